/*
 * Builds a small brush world and answers the engine's player-movement service calls from it.
 * Brushes are convex plane sets: boxes, ramps and liquids in one list, and ladders kept apart as
 * move entities. Traces sweep the player's hull box against planes grown by that box, and position
 * and point tests check containment the same way. PmWorld owns one playermove_t whose function
 * pointers lead to static Services methods, which reach the world through a single active-world
 * pointer. Init and Step activate their world, run the game's hook, and Step copies the resulting
 * player state, sounds and trace count into the last step record. BuildCourse lays out a test map
 * with ground, stairs, a low ceiling, a pool, a ladder, crates and ramps.
 */
#include "pmworld.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace pmsim {

// Served as sound/materials.txt from the in-memory file table; FindFile reads only from disk once
// a game directory is set, so it is then ignored. Each line pairs a letter with a texture name,
// and the names match the textures BuildCourse puts on its faces.
const char STANDARD_MATERIALS[] =
    "// Materials of the test maps\n"
    "C CONCRETE1\n"
    "M METAL1\n"
    "D DIRT1\n"
    "V VENT1\n"
    "G GRATE1\n"
    "T TILE1\n"
    "S SLOSH1\n"
    "W WOOD1\n";

// Traces stop this far short of a surface, as the engine's do.
static const double DIST_EPSILON = 0.03125;

// The hulls' clipnodes pointers lead back to this Ladder, which is how HullPointContents recovers
// the brush; its position in ladders is FakeModel::ladder.
struct PmWorld::Ladder {
    Brush brush;      // in the ladder entity's own coordinates
    int moveent = 0;  // index in moveents
    // One hull per player hull size, each with that size's clip box, so HullForBsp can pick the
    // hull by the current usehull.
    hull_t hulls[MAX_MAP_HULLS];
};

// What every physent model pointer made here really points to; Services reinterprets model_s
// pointers back to this type.
struct PmWorld::FakeModel {
    int type = 0;  // 0 brush model
    float mins[3] = {0, 0, 0};
    float maxs[3] = {0, 0, 0};
    // Index into ladders, or -1 for the world and plain brush entities, which HullForBsp and
    // TraceModel then treat as having no hull.
    int ladder = -1;
};

// Accumulated over many brushes: fraction only shrinks toward the nearest hit, entity -1 means
// nothing was hit, and plane points into a brush's plane list, so it is valid only while brushes
// is unchanged.
struct PmWorld::TraceResult {
    double fraction = 1.0;
    bool startsolid = false;
    bool allsolid = false;
    int entity = -1;
    const PmPlane *plane = nullptr;
    // The grown distance of the hit plane, the one the box's origin touches, not the face's own
    // distance.
    double planeDist = 0.0;
};

// The world every Services function reads; set by Activate and cleared by the destructor only when
// it still points at that world.
static PmWorld *activeWorld;

// Summed in double so near-zero plane distances keep their sign better than a float sum would.
static double Dot(const float *a, const Vec3 &n) {
    return double(a[0]) * n.x + double(a[1]) * n.y + double(a[2]) * n.z;
}

// Distance of a plane grown by a box: the box touches the face when its origin is on the grown plane.
static double GrownDist(const PmPlane &plane, const float *mins, const float *maxs) {
    const float n[3] = {plane.normal.x, plane.normal.y, plane.normal.z};
    double offset = 0.0;
    // Takes the box corner deepest behind the face. Example: normal (0,0,1) with hull 0 mins z -36
    // gives offset -36, so the plane rises 36 and an origin 36 above the top face touches it;
    // normal (0,0,-1) uses maxs z 36 and also moves the plane 36 outward.
    for (int k = 0; k < 3; k++) offset += n[k] * (n[k] > 0.0f ? mins[k] : maxs[k]);
    return plane.dist - offset;
}

// Out-of-range hull numbers fall back to hull 0, so usehull 7 traces with the 72-unit box.
static int HullIndex(int hull) { return (hull >= 0 && hull < MAX_MAP_HULLS) ? hull : 0; }

// ---- Geometry -------------------------------------------------------------

void PmWorld::FinishBrush(Brush &brush) {
    // Bounds from the corners the face planes cut out (brushes are small: try every triple).
    const std::vector<PmPlane> &faces = brush.planes;
    // Counts only the authored faces, before the six bevels are appended, so SetFaceTexture can
    // address authored faces alone.
    brush.faceCount = static_cast<int>(faces.size());
    // Start past any real coordinate so the first corner found replaces both; a brush whose planes
    // cut out no corner keeps these bounds.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    int n = brush.faceCount;
    for (int a = 0; a < n; a++) {
        for (int b = a + 1; b < n; b++) {
            for (int c = b + 1; c < n; c++) {
                const Vec3 &p = faces[a].normal, &q = faces[b].normal, &r = faces[c].normal;
                // Triple product of the three normals; near zero when they are not independent
                // (two parallel faces, say), and then the planes meet in no single corner.
                double det =
                    p.x * (q.y * r.z - q.z * r.y) - p.y * (q.x * r.z - q.z * r.x) + p.z * (q.x * r.y - q.y * r.x);
                if (std::fabs(det) < 1e-9) continue;
                double da = faces[a].dist, db = faces[b].dist, dc = faces[c].dist;
                // Cramer's rule for the corner x where each of the three planes has normal·x =
                // dist.
                double x =
                    (da * (q.y * r.z - q.z * r.y) - p.y * (db * r.z - q.z * dc) + p.z * (db * r.y - q.y * dc)) / det;
                double y =
                    (p.x * (db * r.z - q.z * dc) - da * (q.x * r.z - q.z * r.x) + p.z * (q.x * dc - db * r.x)) / det;
                double z =
                    (p.x * (q.y * dc - db * r.y) - p.y * (q.x * dc - db * r.x) + da * (q.x * r.y - q.y * r.x)) / det;
                float point[3] = {float(x), float(y), float(z)};
                bool inside = true;
                for (const PmPlane &f : faces) {
                    // The 0.01 slack keeps corners rounded to float from being judged outside the
                    // faces that made them.
                    if (Dot(point, f.normal) - f.dist > 0.01) {
                        inside = false;
                        break;
                    }
                }
                if (!inside) continue;
                for (int k = 0; k < 3; k++) {
                    lo[k] = std::fmin(lo[k], point[k]);
                    hi[k] = std::fmax(hi[k], point[k]);
                }
            }
        }
    }
    for (int k = 0; k < 3; k++) {
        brush.mins[k] = lo[k];
        brush.maxs[k] = hi[k];
    }
    // Axis bevels keep a grown slope from reaching past the brush's bounds.
    std::string texture = faces.empty() ? std::string() : faces[0].texture;
    // Bevels are appended after faceCount and take the first face's texture, so TraceTexture can
    // return that texture when a bevel is the plane hit.
    for (int k = 0; k < 3; k++) {
        PmPlane low, high;
        float *lowN = &low.normal.x, *highN = &high.normal.x;
        lowN[k] = -1.0f;
        low.dist = -lo[k];
        highN[k] = 1.0f;
        high.dist = hi[k];
        low.texture = high.texture = texture;
        brush.planes.push_back(low);
        brush.planes.push_back(high);
    }
}

// Returns the brush's index; entity is the physent index that traces and position tests report
// when this brush blocks, 0 for the world.
int PmWorld::AddBrush(const std::vector<PmPlane> &planes, int contents, int entity) {
    Brush brush;
    brush.planes = planes;
    brush.contents = contents;
    brush.entity = entity;
    FinishBrush(brush);
    brushes.push_back(std::move(brush));
    return static_cast<int>(brushes.size()) - 1;
}

// Faces come out in the order -x, +x, -y, +y, -z, +z; AddRamp removes faces by that order and
// SetFaceTexture numbers box faces by it.
static std::vector<PmPlane> BoxPlanes(Vec3 mins, Vec3 maxs, const char *texture) {
    std::vector<PmPlane> planes(6);
    planes[0].normal = {-1, 0, 0};
    planes[0].dist = -mins.x;
    planes[1].normal = {1, 0, 0};
    planes[1].dist = maxs.x;
    planes[2].normal = {0, -1, 0};
    planes[2].dist = -mins.y;
    planes[3].normal = {0, 1, 0};
    planes[3].dist = maxs.y;
    planes[4].normal = {0, 0, -1};
    planes[4].dist = -mins.z;
    planes[5].normal = {0, 0, 1};
    planes[5].dist = maxs.z;
    for (PmPlane &plane : planes) plane.texture = texture;
    return planes;
}

int PmWorld::AddBox(Vec3 mins, Vec3 maxs, const char *texture, int contents, int entity) {
    return AddBrush(BoxPlanes(mins, maxs, texture), contents, entity);
}

// Rises along +x from z0 at x0. Example: x0 -200, x1 -40 at 30 degrees gives top = 160 * tan 30 ≈
// 92.4; the -x face would have zero height at the low end, so it is dropped with the flat top.
int PmWorld::AddRamp(float x0, float x1, float y0, float y1, float z0, float angleDegrees, const char *texture) {
    double angle = angleDegrees * 3.14159265358979323846 / 180.0;
    float s = float(std::sin(angle)), c = float(std::cos(angle));
    float top = z0 + float((x1 - x0) * std::tan(angle));
    std::vector<PmPlane> planes = BoxPlanes({x0, y0, z0}, {x1, y1, top}, texture);
    planes.pop_back();             // the slope replaces the top
    planes.erase(planes.begin());  // and the low end
    PmPlane slope;
    slope.normal = {-s, 0.0f, c};
    // Puts (x0, z0) on the slope: its points satisfy -s*x + c*z = -s*x0 + c*z0, so z = z0 +
    // tan(angle) * (x - x0) along the slope.
    slope.dist = -s * x0 + c * z0;
    slope.texture = texture;
    planes.push_back(slope);
    return AddBrush(planes, CONTENTS_SOLID, 0);
}

// A non-solid brush: TraceSolids and TestPosition skip it, and only PointContents reports it.
int PmWorld::AddLiquid(Vec3 mins, Vec3 maxs, int contents) { return AddBox(mins, maxs, "!WATER", contents, 0); }

// Out-of-range brush or face numbers are ignored; bevel planes past faceCount cannot be
// retextured.
void PmWorld::SetFaceTexture(int brush, int face, const char *texture) {
    if (brush < 0 || brush >= BrushCount()) return;
    Brush &b = brushes[brush];
    if (face < 0 || face >= b.faceCount) return;
    b.planes[face].texture = texture;
}

// Adds only the physent and its model; it blocks nothing until brushes are added with this index
// as their entity. Returns -1 when all MAX_PHYSENTS slots are used.
int PmWorld::AddBrushEntity(int info) {
    playermove_t &p = *pm;
    if (p.numphysent >= MAX_PHYSENTS) return -1;
    int index = p.numphysent++;
    physent_t &pe = p.physents[index];
    memset(&pe, 0, sizeof(pe));
    snprintf(pe.name, sizeof(pe.name), "brush%d", index);
    models.push_back(std::make_unique<FakeModel>());
    pe.model = reinterpret_cast<model_s *>(models.back().get());
    pe.info = info;
    pe.solid = SOLID_BSP;
    return index;
}

// Gives the physent hull 0's bounds and adds a solid box brush owned by its index, so traces hit
// the player as a brush. Example: origin (0,0,36) makes the box (-16,-16,0) to (16,16,72).
int PmWorld::AddPlayerEntity(Vec3 origin, int info) {
    playermove_t &p = *pm;
    if (p.numphysent >= MAX_PHYSENTS) return -1;
    int index = p.numphysent++;
    physent_t &pe = p.physents[index];
    memset(&pe, 0, sizeof(pe));
    snprintf(pe.name, sizeof(pe.name), "player%d", index);
    pe.player = 1;
    pe.info = info;
    pe.solid = SOLID_SLIDEBOX;
    pe.origin[0] = origin.x;
    pe.origin[1] = origin.y;
    pe.origin[2] = origin.z;
    for (int k = 0; k < 3; k++) {
        pe.mins[k] = p.player_mins[0][k];
        pe.maxs[k] = p.player_maxs[0][k];
    }
    AddBox({origin.x + pe.mins[0], origin.y + pe.mins[1], origin.z + pe.mins[2]},
           {origin.x + pe.maxs[0], origin.y + pe.maxs[1], origin.z + pe.maxs[2]}, "PLAYER", CONTENTS_SOLID, index);
    return index;
}

// The ladder is kept out of brushes, so it never blocks traces or shows in PointContents; the game
// sees it only through moveents, HullForBsp, TraceModel and HullPointContents. Returns the moveent
// index, or -1 when moveents are full.
int PmWorld::AddLadder(Vec3 mins, Vec3 maxs) {
    playermove_t &p = *pm;
    if (p.nummoveent >= MAX_MOVEENTS) return -1;
    auto ladder = std::make_unique<Ladder>();
    ladder->brush.planes = BoxPlanes(mins, maxs, "LADDER1");
    ladder->brush.contents = CONTENTS_LADDER;
    FinishBrush(ladder->brush);
    ladder->moveent = p.nummoveent++;

    models.push_back(std::make_unique<FakeModel>());
    FakeModel *model = models.back().get();
    model->type = 0;
    // The physent's origin is left zero, so the model's bounds and the ladder's own coordinates
    // match world coordinates.
    model->mins[0] = mins.x, model->mins[1] = mins.y, model->mins[2] = mins.z;
    model->maxs[0] = maxs.x, model->maxs[1] = maxs.y, model->maxs[2] = maxs.z;
    model->ladder = static_cast<int>(ladders.size());

    for (int h = 0; h < MAX_MAP_HULLS; h++) {
        hull_t &hull = ladder->hulls[h];
        memset(&hull, 0, sizeof(hull));
        // The Ladder lives in a unique_ptr, so this address stays put when the ladders vector
        // grows.
        hull.clipnodes = ladder.get();
        hull.firstclipnode = 0;
        for (int k = 0; k < 3; k++) {
            hull.clip_mins[k] = p.player_mins[h][k];
            hull.clip_maxs[k] = p.player_maxs[h][k];
        }
    }

    physent_t &pe = p.moveents[ladder->moveent];
    memset(&pe, 0, sizeof(pe));
    snprintf(pe.name, sizeof(pe.name), "func_ladder");
    pe.model = reinterpret_cast<model_s *>(model);
    pe.skin = CONTENTS_LADDER;
    pe.solid = SOLID_NOT;
    int index = ladder->moveent;
    ladders.push_back(std::move(ladder));
    return index;
}

// models[0] and physent 0 stay as the world; the other physents are dropped by resetting the
// count, and their models are freed with them.
void PmWorld::ClearMap() {
    brushes.clear();
    ladders.clear();
    models.resize(1);  // the world model stays
    pm->numphysent = 1;
    pm->nummoveent = 0;
}

// ---- Tracing --------------------------------------------------------------

void PmWorld::TraceBrush(const Brush &brush, const float *start, const float *end, const float *mins, const float *maxs,
                         TraceResult &result) const {
    // Rejects brushes the swept box's bounds miss by more than a unit. Example: start x 0, end x
    // 10, mins -16, maxs 16 covers -16 to 26.
    for (int k = 0; k < 3; k++) {
        float lo = std::fmin(start[k], end[k]) + mins[k];
        float hi = std::fmax(start[k], end[k]) + maxs[k];
        if (hi < brush.mins[k] - 1.0f || lo > brush.maxs[k] + 1.0f) return;
    }

    // enterFrac starts at -1 so any entering face beats it; clipPlane stays null if the move
    // enters no face.
    double enterFrac = -1.0, leaveFrac = 1.0, clipDist = 0.0;
    const PmPlane *clipPlane = nullptr;
    bool startOut = false, getOut = false;
    for (const PmPlane &plane : brush.planes) {
        double dist = GrownDist(plane, mins, maxs);
        double d1 = Dot(start, plane.normal) - dist;
        double d2 = Dot(end, plane.normal) - dist;
        if (d2 > 0.0) getOut = true;
        if (d1 > 0.0) startOut = true;
        // For a convex brush a move wholly in front of any one face cannot touch it, so the rest
        // of the faces need no test.
        if (d1 > 0.0 && d2 >= 0.0) return;  // ends in front of this face: the engine registers only a crossing
        if (d1 <= 0.0 && d2 <= 0.0) continue;
        if (d1 > d2) {
            // Entry is backed off by DIST_EPSILON. Example: d1 10, d2 -10 gives (10 - 0.03125) /
            // 20 ≈ 0.498; a start already within the epsilon clamps to 0.
            double f = (d1 - DIST_EPSILON) / (d1 - d2);
            if (f < 0.0) f = 0.0;
            if (f > enterFrac) {
                enterFrac = f;
                clipPlane = &plane;
                clipDist = dist;
            }
        } else {
            // Exit is pushed later by the epsilon. Example: d1 -5, d2 5 gives (-5 + 0.03125) / -10
            // ≈ 0.497.
            double f = (d1 + DIST_EPSILON) / (d1 - d2);
            if (f > 1.0) f = 1.0;
            if (f < leaveFrac) leaveFrac = f;
        }
    }

    // Behind every face at the start: the brush gives startsolid but no fraction, and allsolid
    // with fraction 0 only if the end is inside too.
    if (!startOut) {
        result.startsolid = true;
        // The first start-inside brush names the entity unless a later one traps the whole move.
        if (result.entity == -1 || !getOut) result.entity = brush.entity;
        if (!getOut) {
            result.allsolid = true;
            result.fraction = 0.0;
        }
        return;
    }
    // Accepted only if entry comes before exit, some face was entered, and the hit is nearer than
    // what earlier brushes gave.
    if (enterFrac < leaveFrac && enterFrac > -1.0 && enterFrac < result.fraction && clipPlane) {
        result.fraction = enterFrac < 0.0 ? 0.0 : enterFrac;
        result.plane = clipPlane;
        result.planeDist = clipDist;
        result.entity = brush.entity;
    }
}

// Liquids and other non-solid brushes are skipped; ignore drops one entity's brushes and
// onlyEntity keeps just one entity's. The loop stops at allsolid, since no brush can give a nearer
// result.
PmWorld::TraceResult PmWorld::TraceSolids(const float *start, const float *end, const float *mins, const float *maxs,
                                          int ignore, int onlyEntity) const {
    TraceResult result;
    for (const Brush &brush : brushes) {
        if (brush.contents != CONTENTS_SOLID) continue;
        if (brush.entity == ignore) continue;
        if (onlyEntity >= 0 && brush.entity != onlyEntity) continue;
        TraceBrush(brush, start, end, mins, maxs, result);
        if (result.allsolid) break;
    }
    return result;
}

// Touching a grown face (distance exactly 0) counts as inside; with zero mins and maxs this is a
// plain point test.
static bool InsideBrushPlanes(const std::vector<PmPlane> &planes, const float *point, const float *mins,
                              const float *maxs) {
    for (const PmPlane &plane : planes) {
        if (Dot(point, plane.normal) - GrownDist(plane, mins, maxs) > 0.0) return false;
    }
    return true;
}

// Returns the entity of the first solid brush the hull overlaps at origin, or -1 if none, and
// fills trace, if given, as a zero-length trace at origin.
int PmWorld::TestPosition(const float *origin, int hull, pmtrace_t *trace) const {
    const float *mins = pm->player_mins[HullIndex(hull)];
    const float *maxs = pm->player_maxs[HullIndex(hull)];
    int hit = -1;
    for (const Brush &brush : brushes) {
        if (brush.contents != CONTENTS_SOLID) continue;
        if (InsideBrushPlanes(brush.planes, origin, mins, maxs)) {
            hit = brush.entity;
            break;
        }
    }
    if (trace) {
        memset(trace, 0, sizeof(*trace));
        trace->fraction = hit == -1 ? 1.0f : 0.0f;
        trace->startsolid = trace->allsolid = hit != -1;
        trace->inopen = hit == -1;
        for (int k = 0; k < 3; k++) trace->endpos[k] = origin[k];
        trace->ent = hit;
    }
    return hit;
}

// Solid brushes are tried first so they win where a liquid overlaps them; otherwise the first
// non-solid brush in insertion order decides.
int PmWorld::PointContents(Vec3 point, int *trueContents) const {
    static const float zero[3] = {0, 0, 0};
    const float p[3] = {point.x, point.y, point.z};
    int contents = CONTENTS_EMPTY;
    for (const Brush &brush : brushes) {
        if (brush.contents == CONTENTS_SOLID && InsideBrushPlanes(brush.planes, p, zero, zero)) {
            contents = CONTENTS_SOLID;
            break;
        }
    }
    if (contents == CONTENTS_EMPTY) {
        for (const Brush &brush : brushes) {
            if (brush.contents != CONTENTS_SOLID && InsideBrushPlanes(brush.planes, p, zero, zero)) {
                contents = brush.contents;
                break;
            }
        }
    }
    if (trueContents) *trueContents = contents;
    // Currents read as plain water; only the true contents tell them apart.
    if (contents <= -9 && contents >= -14) contents = CONTENTS_WATER;
    return contents;
}

bool PmWorld::HullFree(Vec3 origin, int hull) const {
    const float p[3] = {origin.x, origin.y, origin.z};
    return TestPosition(p, hull, nullptr) == -1;
}

// ---- Engine services --------------------------------------------------------

struct Services {
    // Every service acts on the world last activated.
    static PmWorld &W() { return *activeWorld; }

    // Uses the record's current usehull; the trace flags are ignored. Counted both as an engine
    // call and as a hull trace.
    static pmtrace_t PlayerTrace(float *start, float *end, int /*traceFlags*/, int ignore) {
        PmWorld &w = W();
        w.traceCalls++;
        w.engineCalls++;
        int hull = HullIndex(w.pm->usehull);
        return MakeTrace(w, start, end, w.pm->player_mins[hull], w.pm->player_maxs[hull], ignore, -1);
    }

    // inopen is just the negation of startsolid, ent stays -1 when nothing is hit, and the plane
    // stays zeroed without a hit. Example: start z 100, end z 0, fraction 0.5 gives endpos z 50.
    static pmtrace_t MakeTrace(PmWorld &w, const float *start, const float *end, const float *mins, const float *maxs,
                               int ignore, int onlyEntity) {
        PmWorld::TraceResult r = w.TraceSolids(start, end, mins, maxs, ignore, onlyEntity);
        pmtrace_t trace;
        memset(&trace, 0, sizeof(trace));
        trace.allsolid = r.allsolid;
        trace.startsolid = r.startsolid;
        trace.inopen = !r.startsolid;
        trace.fraction = float(r.fraction);
        for (int k = 0; k < 3; k++) trace.endpos[k] = float(start[k] + r.fraction * (double(end[k]) - start[k]));
        if (r.plane) {
            trace.plane.normal[0] = r.plane->normal.x;
            trace.plane.normal[1] = r.plane->normal.y;
            trace.plane.normal[2] = r.plane->normal.z;
            trace.plane.dist = float(r.planeDist);
        }
        trace.ent = r.entity;
        return trace;
    }

    static int TestPlayerPosition(float *pos, pmtrace_t *trace) {
        PmWorld &w = W();
        w.engineCalls++;
        return w.TestPosition(pos, w.pm->usehull, trace);
    }

    static int PointContents(float *p, int *trueContents) {
        W().engineCalls++;
        return W().PointContents({p[0], p[1], p[2]}, trueContents);
    }

    // Not counted in engineCalls, and returns the contents before currents are folded into water.
    static int TruePointContents(float *p) {
        int contents = CONTENTS_EMPTY;
        W().PointContents({p[0], p[1], p[2]}, &contents);
        return contents;
    }

    // Only hulls from HullForBsp carry clipnodes, which point at a Ladder; the clip box grows the
    // ladder's planes and num is ignored. Inside is CONTENTS_SOLID, anything else CONTENTS_EMPTY.
    static int HullPointContents(hull_s *hull, int /*num*/, float *p) {
        W().engineCalls++;
        if (!hull || !hull->clipnodes) return CONTENTS_EMPTY;
        const PmWorld::Ladder *ladder = static_cast<const PmWorld::Ladder *>(hull->clipnodes);
        return InsideBrushPlanes(ladder->brush.planes, p, hull->clip_mins, hull->clip_maxs) ? CONTENTS_SOLID
                                                                                            : CONTENTS_EMPTY;
    }

    static PmWorld::FakeModel *Model(model_s *mod) { return reinterpret_cast<PmWorld::FakeModel *>(mod); }

    // offset is the entity's origin; any model that is not a ladder, the world included, gives
    // nullptr.
    static void *HullForBsp(physent_t *pe, float *offset) {
        PmWorld &w = W();
        w.engineCalls++;
        for (int k = 0; k < 3; k++) offset[k] = pe->origin[k];
        PmWorld::FakeModel *model = Model(pe->model);
        if (!model || model->ladder < 0 || model->ladder >= static_cast<int>(w.ladders.size())) return nullptr;
        return &w.ladders[model->ladder]->hulls[HullIndex(w.pm->usehull)];
    }

    // A line trace in the entity's coordinates against the ladder brush; models without a ladder
    // return a cleared trace at full fraction. endpos is turned back into world coordinates.
    static float TraceModel(physent_t *pe, float *start, float *end, trace_t *trace) {
        PmWorld &w = W();
        w.engineCalls++;
        memset(trace, 0, sizeof(*trace));
        trace->fraction = 1.0f;
        PmWorld::FakeModel *model = Model(pe->model);
        if (!model || model->ladder < 0) return 1.0f;
        static const float zero[3] = {0, 0, 0};
        float s[3], e[3];
        for (int k = 0; k < 3; k++) {
            s[k] = start[k] - pe->origin[k];
            e[k] = end[k] - pe->origin[k];
        }
        PmWorld::TraceResult r;
        w.TraceBrush(w.ladders[model->ladder]->brush, s, e, zero, zero, r);
        // Like the engine's hull walk: a line wholly inside stays complete.
        trace->allsolid = r.allsolid;
        trace->startsolid = r.startsolid;
        trace->fraction = r.allsolid ? 1.0f : float(r.fraction);
        for (int k = 0; k < 3; k++) trace->endpos[k] = start[k] + trace->fraction * (end[k] - start[k]);
        if (r.plane && !r.allsolid) {
            trace->plane.normal[0] = r.plane->normal.x;
            trace->plane.normal[1] = r.plane->normal.y;
            trace->plane.normal[2] = r.plane->normal.z;
            trace->plane.dist = float(r.planeDist);
        }
        return trace->fraction;
    }

    static int GetModelType(model_s *mod) {
        PmWorld::FakeModel *model = Model(mod);
        return model ? model->type : -1;
    }

    static void GetModelBounds(model_s *mod, float *mins, float *maxs) {
        PmWorld::FakeModel *model = Model(mod);
        for (int k = 0; k < 3; k++) {
            mins[k] = model ? model->mins[k] : 0.0f;
            maxs[k] = model ? model->maxs[k] : 0.0f;
        }
    }

    // A line trace against only the ground entity's solid brushes. The returned text is the hit
    // plane's texture string, valid until brushes change; nullptr for a bad index, no hit, or a
    // start and end both inside.
    static const char *TraceTexture(int ground, float *vstart, float *vend) {
        PmWorld &w = W();
        w.engineCalls++;
        if (ground < 0 || ground >= w.pm->numphysent) return nullptr;
        static const float zero[3] = {0, 0, 0};
        PmWorld::TraceResult r = w.TraceSolids(vstart, vend, zero, zero, -1, ground);
        if (!r.plane || r.allsolid) return nullptr;
        return r.plane->texture.c_str();
    }

    // Sounds go into the last step record, which Step empties before the hook, so they belong to
    // the current command; past PMSIM_SOUNDS_PER_COMMAND they are dropped, and a null sample is
    // stored as empty.
    static void PlaySound(int channel, const char *sample, float volume, float attenuation, int flags, int pitch) {
        PmWorld &w = W();
        w.engineCalls++;
        PmStepRecord &last = w.last;
        if (last.soundCount >= PMSIM_SOUNDS_PER_COMMAND) return;
        PmSound &sound = last.sounds[last.soundCount++];
        sound.channel = channel;
        snprintf(sound.sample, sizeof(sound.sample), "%s", sample ? sample : "");
        sound.volume = volume;
        sound.attenuation = attenuation;
        sound.flags = flags;
        sound.pitch = pitch;
    }

    // Reads a "\key\value\key\value" string. Example: "\slj\1\foo\bar" with key "foo" skips slj
    // and gives "bar". The result sits in the world's one buffer, is overwritten by the next call,
    // and is empty when the key is missing.
    static const char *InfoValueForKey(const char *s, const char *key) {
        PmWorld &w = W();
        w.infoValue[0] = '\0';
        size_t keyLength = strlen(key);
        while (s && *s) {
            if (*s == '\\') s++;
            const char *k = s;
            while (*s && *s != '\\') s++;
            size_t kLength = static_cast<size_t>(s - k);
            if (!*s) break;
            s++;
            const char *v = s;
            while (*s && *s != '\\') s++;
            if (kLength == keyLength && strncmp(k, key, keyLength) == 0) {
                snprintf(w.infoValue, sizeof(w.infoValue), "%.*s", static_cast<int>(s - v), v);
                break;
            }
        }
        return w.infoValue;
    }

    // xorshift on randomState, so the sequence depends only on that state.
    static uint32_t NextRandom() {
        uint32_t &x = W().randomState;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }

    // The range includes high. Example: low 0, high 2 gives span 3 and values 0, 1 or 2; high <=
    // low returns low.
    static int32 RandomLong(int32 low, int32 high) {
        if (high <= low) return low;
        uint32_t span = static_cast<uint32_t>(high - low) + 1u;
        return low + static_cast<int32>(NextRandom() % span);
    }

    // Steps of a millionth of the span; high itself is never returned. Example: 0 to 1 gives at
    // most 0.999999.
    static float RandomFloat(float low, float high) {
        return low + (high - low) * static_cast<float>(NextRandom() % 1000000u) / 1000000.0f;
    }

    // Simulated time, which Step moves forward only when autoAdvance is set.
    static double SysFloatTime() { return W().now; }

    // One message per call, truncated to PMSIM_MESSAGE_SIZE; the developer flag is what Messages
    // filters on.
    static void Print(bool developer, const char *fmt, va_list args) {
        char line[PMSIM_MESSAGE_SIZE];
        vsnprintf(line, sizeof(line), fmt, args);
        W().AddMessage(line, developer);
    }

    static void ConPrintf(char *fmt, ...) {
        va_list args;
        va_start(args, fmt);
        Print(false, fmt, args);
        va_end(args);
    }

    static void ConDPrintf(char *fmt, ...) {
        va_list args;
        va_start(args, fmt);
        Print(true, fmt, args);
        va_end(args);
    }

    // The index argument is ignored and the text is stored as a console message.
    static void ConNPrintf(int /*idx*/, char *fmt, ...) {
        va_list args;
        va_start(args, fmt);
        Print(false, fmt, args);
        va_end(args);
    }

    // The trace is ignored; only a count and the last entity are kept.
    static void StuckTouch(int hitent, pmtrace_t * /*trace*/) {
        PmWorld &w = W();
        w.stuckTouches++;
        w.lastStuckEntity = hitent;
    }

    static void Particle(float *, int, float, int, int) {}

    // The result lives in the world's single traceLineResult and is overwritten by the next
    // TraceLine. Not counted as an engine or trace call; the box comes from usehull, so hull 2
    // makes it a point trace.
    static pmtrace_s *TraceLine(float *start, float *end, int /*flags*/, int usehull, int ignore) {
        PmWorld &w = W();
        int hull = HullIndex(usehull);
        w.traceLineResult = MakeTrace(w, start, end, w.pm->player_mins[hull], w.pm->player_maxs[hull], ignore, -1);
        return &w.traceLineResult;
    }

    // -1 means the file is not found.
    static int FileSize(char *name) {
        const std::string *file = W().FindFile(name);
        return file ? static_cast<int>(file->size()) : -1;
    }

    // The copy is malloc'ed with a trailing zero so text files can be read as C strings, and is to
    // be released with FreeFile, which counts frees against fileLoads. usehunk is ignored and
    // length is 0 on failure.
    static byte *LoadFile(char *path, int /*usehunk*/, int *length) {
        PmWorld &w = W();
        const std::string *file = w.FindFile(path);
        if (length) *length = 0;
        if (!file) return nullptr;
        byte *copy = static_cast<byte *>(malloc(file->size() + 1));
        if (!copy) return nullptr;
        memcpy(copy, file->data(), file->size());
        copy[file->size()] = 0;
        if (length) *length = static_cast<int>(file->size());
        w.fileLoads++;
        return copy;
    }

    static void FreeFile(void *buffer) {
        if (!buffer) return;
        W().fileFrees++;
        free(buffer);
    }

    // The engine's line reader: up to bufferSize - 1 characters, a line break included.
    static char *MemFgets(byte *memory, int fileSize, int *position, char *buffer, int bufferSize) {
        if (!memory || !position || !buffer || bufferSize <= 0) return nullptr;
        int start = *position;
        if (start >= fileSize) return nullptr;
        int last = fileSize;
        // Example: "ab\ncd", position 0, bufferSize 10 copies "ab\n" and moves to 3; the next call
        // copies "cd". With bufferSize 3 only "ab" fits, and the line is split.
        if (last - start > bufferSize - 1) last = start + bufferSize - 1;
        int i = start;
        bool lineEnd = false;
        while (i < last && !lineEnd) {
            if (memory[i] == '\n') lineEnd = true;
            i++;
        }
        if (i == start) return nullptr;
        memcpy(buffer, memory + start, static_cast<size_t>(i - start));
        buffer[i - start] = '\0';
        *position = i;
        return buffer;
    }

    // Events are ignored.
    static void PlaybackEventFull(int, int, unsigned short, float, float *, float *, float, float, int, int, int, int) {
    }

    // The Ex variants ignore the filter callback and test all solid brushes, ignoring no entity.
    static pmtrace_t PlayerTraceEx(float *start, float *end, int traceFlags, int (*)(physent_t *)) {
        return PlayerTrace(start, end, traceFlags, -1);
    }

    static int TestPlayerPositionEx(float *pos, pmtrace_t *trace, int (*)(physent_t *)) {
        return TestPlayerPosition(pos, trace);
    }

    static pmtrace_s *TraceLineEx(float *start, float *end, int flags, int usehull, int (*)(physent_t *)) {
        return TraceLine(start, end, flags, usehull, -1);
    }
};

// ---- World ------------------------------------------------------------------

PmWorld::PmWorld(PmMoveFn move, PmInitFn init) : pm(std::make_unique<playermove_t>()), moveHook(move), initHook(init) {
    // Zeroed first so any movevars field not set here reads 0.
    memset(&movevars, 0, sizeof(movevars));
    movevars.gravity = 800.0f;
    movevars.stopspeed = 100.0f;
    movevars.maxspeed = 320.0f;
    movevars.spectatormaxspeed = 500.0f;
    movevars.accelerate = 10.0f;
    movevars.airaccelerate = 10.0f;
    movevars.wateraccelerate = 10.0f;
    movevars.friction = 4.0f;
    movevars.edgefriction = 2.0f;
    movevars.waterfriction = 1.0f;
    movevars.entgravity = 1.0f;
    movevars.bounce = 1.0f;
    movevars.stepsize = 18.0f;
    movevars.maxvelocity = 2000.0f;
    movevars.zmax = 4096.0f;
    movevars.footsteps = 1;
    snprintf(movevars.skyName, sizeof(movevars.skyName), "desert");
    movevars.rollangle = 0.0f;
    movevars.rollspeed = 200.0f;

    playermove_t &p = *pm;
    p.movevars = &movevars;
    // Indexed by usehull: hull 0 is 32x32x72, hull 1 32x32x36, hull 2 a point, hull 3 a 64-unit
    // cube.
    static const float hullMins[MAX_MAP_HULLS][3] = {{-16, -16, -36}, {-16, -16, -18}, {0, 0, 0}, {-32, -32, -32}};
    static const float hullMaxs[MAX_MAP_HULLS][3] = {{16, 16, 36}, {16, 16, 18}, {0, 0, 0}, {32, 32, 32}};
    memcpy(p.player_mins, hullMins, sizeof(hullMins));
    memcpy(p.player_maxs, hullMaxs, sizeof(hullMaxs));

    p.PM_Info_ValueForKey = Services::InfoValueForKey;
    p.PM_Particle = Services::Particle;
    p.PM_TestPlayerPosition = Services::TestPlayerPosition;
    p.Con_NPrintf = Services::ConNPrintf;
    p.Con_DPrintf = Services::ConDPrintf;
    p.Con_Printf = Services::ConPrintf;
    p.Sys_FloatTime = Services::SysFloatTime;
    p.PM_StuckTouch = Services::StuckTouch;
    p.PM_PointContents = Services::PointContents;
    p.PM_TruePointContents = Services::TruePointContents;
    p.PM_HullPointContents = Services::HullPointContents;
    p.PM_PlayerTrace = Services::PlayerTrace;
    p.PM_TraceLine = Services::TraceLine;
    p.RandomLong = Services::RandomLong;
    p.RandomFloat = Services::RandomFloat;
    p.PM_GetModelType = Services::GetModelType;
    p.PM_GetModelBounds = Services::GetModelBounds;
    p.PM_HullForBsp = Services::HullForBsp;
    p.PM_TraceModel = Services::TraceModel;
    p.COM_FileSize = Services::FileSize;
    p.COM_LoadFile = Services::LoadFile;
    p.COM_FreeFile = Services::FreeFile;
    p.memfgets = Services::MemFgets;
    p.PM_PlaySound = Services::PlaySound;
    p.PM_TraceTexture = Services::TraceTexture;
    p.PM_PlaybackEventFull = Services::PlaybackEventFull;
    p.PM_PlayerTraceEx = Services::PlayerTraceEx;
    p.PM_TestPlayerPositionEx = Services::TestPlayerPositionEx;
    p.PM_TraceLineEx = Services::TraceLineEx;

    // Entity 0: the world, a brush model.
    models.push_back(std::make_unique<FakeModel>());
    // Physent 0 is the world; brushes with entity 0 count as hitting it.
    physent_t &world = p.physents[0];
    snprintf(world.name, sizeof(world.name), "world");
    world.model = reinterpret_cast<model_s *>(models.back().get());
    world.solid = SOLID_BSP;
    p.numphysent = 1;

    memset(messages, 0, sizeof(messages));
    memset(messageDeveloper, 0, sizeof(messageDeveloper));
    memset(infoValue, 0, sizeof(infoValue));
    memset(&traceLineResult, 0, sizeof(traceLineResult));
    files["sound/materials.txt"] = STANDARD_MATERIALS;
    // Hull 0's mins z is -36, so the feet start 0.03125 above z 0, one DIST_EPSILON clear of
    // ground topped at 0.
    Spawn({0.0f, 0.0f, 36.03125f});
    // The newest world becomes the one the services use.
    Activate();
}

PmWorld::~PmWorld() {
    if (activeWorld == this) activeWorld = nullptr;
}

void PmWorld::Activate() { activeWorld = this; }

void PmWorld::SetFile(const std::string &name, const std::string &contents) { files[name] = contents; }

void PmWorld::RemoveFile(const std::string &name) { files.erase(name); }

void PmWorld::SetGameDir(const std::string &directory) { gameDir = directory; }

// With a game directory set, only disk is read and the table is ignored. A disk file's text goes
// into diskFile, which the next lookup overwrites, so callers copy it at once, as LoadFile does.
const std::string *PmWorld::FindFile(const std::string &name) {
    if (!gameDir.empty()) {
        std::ifstream in(gameDir + "/" + name, std::ios::binary);
        if (!in) return nullptr;
        std::ostringstream text;
        text << in.rdbuf();
        diskFile = text.str();
        return &diskFile;
    }
    auto found = files.find(name);
    return found == files.end() ? nullptr : &found->second;
}

// Text longer than physinfo is truncated.
void PmWorld::SetPhysInfo(const char *info) { snprintf(pm->physinfo, sizeof(pm->physinfo), "%s", info); }

// Lines past PMSIM_MESSAGE_LINES are dropped; nothing here resets the count.
void PmWorld::AddMessage(const char *text, bool developer) {
    if (messageCount >= PMSIM_MESSAGE_LINES) return;
    messageDeveloper[messageCount] = developer;
    snprintf(messages[messageCount++], PMSIM_MESSAGE_SIZE, "%s", text);
}

// A kind other than those two filters keeps every line.
std::vector<std::string> PmWorld::Messages(MessageKind kind) const {
    std::vector<std::string> lines;
    for (int i = 0; i < messageCount; i++) {
        if (kind == CONSOLE_MESSAGES && messageDeveloper[i]) continue;
        if (kind == DEVELOPER_MESSAGES && !messageDeveloper[i]) continue;
        lines.emplace_back(messages[i]);
    }
    return lines;
}

// Resets only the player's state; the map, time and messages stay.
void PmWorld::Spawn(Vec3 origin, float maxspeed) {
    playermove_t &p = *pm;
    p.player_index = 0;
    p.server = 1;
    p.multiplayer = 1;
    p.runfuncs = 1;
    p.origin[0] = origin.x;
    p.origin[1] = origin.y;
    p.origin[2] = origin.z;
    memset(p.velocity, 0, sizeof(p.velocity));
    memset(p.basevelocity, 0, sizeof(p.basevelocity));
    memset(p.angles, 0, sizeof(p.angles));
    memset(p.oldangles, 0, sizeof(p.oldangles));
    memset(p.punchangle, 0, sizeof(p.punchangle));
    memset(p.movedir, 0, sizeof(p.movedir));
    p.view_ofs[0] = p.view_ofs[1] = 0.0f;
    p.view_ofs[2] = 28.0f;
    p.usehull = 0;
    p.flags = FL_CLIENT;
    p.movetype = MOVETYPE_WALK;
    p.onground = -1;
    p.waterlevel = 0;
    p.watertype = CONTENTS_EMPTY;
    p.oldwaterlevel = 0;
    p.dead = 0;
    p.deadflag = 0;
    p.spectator = 0;
    p.iuser1 = p.iuser2 = p.iuser3 = p.iuser4 = 0;
    p.bInDuck = 0;
    p.flDuckTime = 0.0f;
    p.flTimeStepSound = 0;
    p.iStepLeft = 0;
    p.flFallVelocity = 0.0f;
    p.flSwimTime = 0.0f;
    p.waterjumptime = 0.0f;
    p.oldbuttons = 0;
    p.maxspeed = maxspeed;
    p.clientmaxspeed = 0.0f;
    p.gravity = 1.0f;
    p.friction = 1.0f;
    p.numtouch = 0;
}

void PmWorld::Init() {
    Activate();
    if (initHook) initHook(pm.get());
}

const PmStepRecord &PmWorld::Step(const PmCommand &command, int server) {
    Activate();
    playermove_t &p = *pm;
    memset(&p.cmd, 0, sizeof(p.cmd));
    p.cmd.msec = command.msec;
    p.cmd.viewangles[0] = command.viewangles.x;
    p.cmd.viewangles[1] = command.viewangles.y;
    p.cmd.viewangles[2] = command.viewangles.z;
    p.cmd.forwardmove = command.forwardmove;
    p.cmd.sidemove = command.sidemove;
    p.cmd.upmove = command.upmove;
    p.cmd.buttons = command.buttons;
    memcpy(p.oldangles, p.angles, sizeof(p.oldangles));
    p.server = server;
    p.frametime = command.msec * 0.001f;
    // Taken before the hook, so the services and the move see the time before this command, in
    // milliseconds.
    p.time = static_cast<float>(now * 1000.0);

    long tracesBefore = traceCalls;
    last.soundCount = 0;
    if (moveHook) moveHook(pm.get(), server);
    if (autoAdvance) now += command.msec / 1000.0;

    last.origin = {p.origin[0], p.origin[1], p.origin[2]};
    last.velocity = {p.velocity[0], p.velocity[1], p.velocity[2]};
    last.flags = p.flags;
    last.usehull = p.usehull;
    last.onground = p.onground;
    last.waterlevel = p.waterlevel;
    last.movetype = p.movetype;
    last.viewHeight = p.view_ofs[2];
    // Counts PlayerTrace calls alone, including those made through PlayerTraceEx; TraceLine is not
    // included.
    last.traceCalls = static_cast<int>(traceCalls - tracesBefore);
    return last;
}

// Repeats one command count times, appending a copy of each step's record to history if given.
void PmWorld::Run(const PmCommand &command, int count, std::vector<PmStepRecord> *history) {
    for (int i = 0; i < count; i++) {
        Step(command);
        if (history) history->push_back(last);
    }
}

// ---- The course ---------------------------------------------------------------

void BuildCourse(PmWorld &world) {
    const float yLo = -256.0f, yHi = 256.0f;
    // Ground before the pool, the pool's bottom, ground after it; the pit's sides are the blocks' ends.
    world.AddBox({-512, yLo, -116}, {900, yHi, 0}, "CONCRETE1");
    world.AddBox({900, yLo, -132}, {1060, yHi, -116}, "DIRT1");
    world.AddBox({1060, yLo, -116}, {1600, yHi, 0}, "TILE1");
    // Side walls and the end walls.
    world.AddBox({-512, yLo - 16, -132}, {1600, yLo, 400}, "CONCRETE1");
    world.AddBox({-512, yHi, -132}, {1600, yHi + 16, 400}, "CONCRETE1");
    world.AddBox({-528, yLo, -132}, {-512, yHi, 400}, "CONCRETE1");
    world.AddBox({1600, yLo, -132}, {1616, yHi, 400}, "CONCRETE1");
    // Four stairs of 16 units up to a platform at 64, ending at x 600.
    for (int k = 0; k < 4; k++)
        world.AddBox({200.0f + 32.0f * k, yLo, 0}, {600, yHi, 16.0f * (k + 1)}, k == 3 ? "METAL1" : "CONCRETE1");
    // A low ceiling, 50 units clear, to pass ducked.
    world.AddBox({700, yLo, 50}, {820, yHi, 400}, "VENT1");
    // Water in the pit, the surface 10 below the ground.
    world.AddLiquid({900, yLo, -116}, {1060, yHi, -10}, CONTENTS_WATER);
    // A wall with a ladder up to its top, a platform at 200.
    world.AddBox({1450, yLo, 0}, {1600, yHi, 200}, "METAL1");
    // A 10-unit-deep ladder box against the wall's face at x 1450, 64 wide, 0 to 200 high.
    world.AddLadder({1440, -32, 0}, {1450, 32, 200});
    // Some crates and a ramp along the sides, out of the way of the course line.
    world.AddBox({-300, 150, 0}, {-250, 200, 40}, "WOOD1");
    world.AddBox({100, -220, 0}, {150, -170, 60}, "WOOD1");
    world.AddBox({1200, 150, 0}, {1260, 210, 30}, "GRATE1");
    // 160 units long at 30 degrees, so it tops out near z 92.4; the 45-degree one tops out at 150.
    world.AddRamp(-200, -40, -240, -180, 0, 30.0f, "DIRT1");
    world.AddRamp(1150, 1300, -240, -180, 0, 45.0f, "CONCRETE1");
}

}  // namespace pmsim
