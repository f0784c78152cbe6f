#include "sim/world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "sim/engine.h"

namespace sim {

static World worldState;
World &TheWorld() { return worldState; }
void ClearWorld() { worldState = World{}; }

// The engine's current contents: CONTENTS_CURRENT_0 (-9) to CONTENTS_CURRENT_DOWN (-14).
static const int CONTENTS_CURRENT_FIRST = -9;
static const int CONTENTS_CURRENT_LAST = -14;

bool AddWorldLine(const std::string &line, std::string *error) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    WorldBox box;
    if (kind == "solid") {
        box.contents = CONTENTS_SOLID;
    } else if (kind == "water") {
        box.contents = CONTENTS_WATER;
    } else if (kind == "slime") {
        box.contents = CONTENTS_SLIME;
    } else if (kind == "lava") {
        box.contents = CONTENTS_LAVA;
    } else if (kind == "ladder") {
        box.contents = CONTENTS_LADDER;
    } else if (kind == "ramp") {
        box.contents = CONTENTS_SOLID;
        box.ramp = true;
    } else if (kind == "current") {
        int direction = -1;
        if (!(in >> direction) || direction < 0 || direction > 5) {
            *error = "current needs a direction 0..5 (0, 90, 180, 270 degrees, up, down)";
            return false;
        }
        box.contents = CONTENTS_CURRENT_FIRST - direction;
    } else {
        *error = "unknown world volume \"" + kind + "\" (solid, water, slime, lava, current N, ladder, ramp)";
        return false;
    }
    float corners[6];
    for (float &corner : corners) {
        if (!(in >> corner)) {
            *error = "a box needs six numbers: x1 y1 z1 x2 y2 z2";
            return false;
        }
    }
    for (int a = 0; a < 3; a++) {
        box.mins[a] = std::min(corners[a], corners[a + 3]);
        box.maxs[a] = std::max(corners[a], corners[a + 3]);
    }
    // Only one direction of slope: the corners must say the same, not be turned round silently.
    if (box.ramp && ((corners[3] - corners[0]) * (corners[5] - corners[2]) <= 0.0f)) {
        *error = "a ramp rises along +x: x1 y1 z1 is its low end, x2 > x1 and z2 > z1";
        return false;
    }
    std::string word;
    while (in >> word) {
        if (word == "texture" && (in >> box.texture)) continue;
        *error = "unexpected \"" + word + "\" after the box (only: texture NAME)";
        return false;
    }
    worldState.boxes.push_back(box);
    return true;
}

bool LoadWorldFile(const std::string &path, std::string *error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read world file " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::string why;
        if (!AddWorldLine(line, &why)) {
            *error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

static bool Inside(const float *p, const float *mins, const float *maxs) {
    for (int a = 0; a < 3; a++)
        if (p[a] < mins[a] || p[a] > maxs[a]) return false;
    return true;
}

// The slope of a ramp as a plane n.p = dist, n pointing out of the solid (up and back).
static void RampPlane(const WorldBox &box, float *normal, float *dist) {
    float rise = box.maxs[2] - box.mins[2], run = box.maxs[0] - box.mins[0];
    float length = sqrtf(rise * rise + run * run);
    normal[0] = -rise / length;
    normal[1] = 0.0f;
    normal[2] = run / length;
    *dist = normal[0] * box.mins[0] + normal[2] * box.mins[2];
}

static bool InsideVolume(const float *p, const WorldBox &box) {
    if (!Inside(p, box.mins, box.maxs)) return false;
    if (!box.ramp) return true;
    float normal[3], dist;
    RampPlane(box, normal, &dist);
    return normal[0] * p[0] + normal[2] * p[2] <= dist;
}

// Slab test of the segment against a box: entry fraction and the axis of the
// entered face, or false when the segment misses.
static bool SegmentBox(const float *start, const float *end, const float *mins, const float *maxs, float *fraction,
                       int *axisOut, int *signOut) {
    float tMin = 0.0f, tMax = 1.0f;
    int axisHit = -1, signHit = 0;
    for (int axis = 0; axis < 3; axis++) {
        float delta = end[axis] - start[axis];
        if (fabsf(delta) < 1e-6f) {
            if (start[axis] < mins[axis] || start[axis] > maxs[axis]) return false;
            continue;
        }
        float t1 = (mins[axis] - start[axis]) / delta;
        float t2 = (maxs[axis] - start[axis]) / delta;
        int sign = -1;  // entering through the min face: normal points to -axis
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1;
        }
        if (t1 > tMin) {
            tMin = t1;
            axisHit = axis;
            signHit = sign;
        }
        if (t2 < tMax) tMax = t2;
        if (tMin > tMax) return false;
    }
    *fraction = tMin;
    *axisOut = axisHit;
    *signOut = signHit;
    return true;
}

// The engine stops a line this far short of the surface it hits, so the end
// point lies in the open, not in the wall.
static const float DIST_EPSILON = 0.03125f;

static void Hit(const float *start, const float *end, float fraction, edict_t *hit, int axis, int sign,
                TraceResult *trace, const float *slopeNormal = nullptr) {
    float length = sqrtf((end[0] - start[0]) * (end[0] - start[0]) + (end[1] - start[1]) * (end[1] - start[1]) +
                         (end[2] - start[2]) * (end[2] - start[2]));
    if (length > 0.0f && fraction > 0.0f) {
        fraction -= DIST_EPSILON / length;
        if (fraction < 0.0f) fraction = 0.0f;
    }
    trace->flFraction = fraction;
    trace->pHit = hit;
    for (int a = 0; a < 3; a++) {
        trace->vecEndPos[a] = start[a] + (end[a] - start[a]) * fraction;
        trace->vecPlaneNormal[a] = a == axis ? static_cast<float>(sign) : 0.0f;
    }
    trace->flPlaneDist = axis >= 0 ? trace->vecEndPos[axis] * static_cast<float>(sign) : 0.0f;
    if (slopeNormal) {
        trace->flPlaneDist = 0.0f;
        for (int a = 0; a < 3; a++) {
            trace->vecPlaneNormal[a] = slopeNormal[a];
            trace->flPlaneDist += slopeNormal[a] * trace->vecEndPos[a];
        }
    }
}

// A segment against a world volume: the box's slabs, then for a ramp its slope
// cuts the interval. *slope is set when the slope is the face entered.
static bool SegmentVolume(const float *start, const float *end, const WorldBox &box, float *fraction, int *axis,
                          int *sign, bool *slope, float *slopeNormal) {
    *slope = false;
    if (!SegmentBox(start, end, box.mins, box.maxs, fraction, axis, sign)) return false;
    if (!box.ramp) return true;
    float dist;
    RampPlane(box, slopeNormal, &dist);
    float d1 = slopeNormal[0] * start[0] + slopeNormal[2] * start[2] - dist;
    float d2 = slopeNormal[0] * end[0] + slopeNormal[2] * end[2] - dist;
    float tMin = *fraction, tMax = 1.0f;
    // the far end of the box interval
    for (int a = 0; a < 3; a++) {
        float delta = end[a] - start[a];
        if (fabsf(delta) < 1e-6f) continue;
        float t1 = (box.mins[a] - start[a]) / delta, t2 = (box.maxs[a] - start[a]) / delta;
        tMax = std::min(tMax, std::max(t1, t2));
    }
    if (d1 > 0.0f && d2 > 0.0f) return false;
    if (d1 > 0.0f) {
        float t = d1 / (d1 - d2);
        if (t > tMin) {
            tMin = t;
            *slope = true;
        }
    } else if (d2 > 0.0f) {
        tMax = std::min(tMax, d1 / (d1 - d2));
    }
    if (tMin > tMax) return false;
    *fraction = tMin;
    return true;
}

// ignore_monsters 1 leaves out everything but brush entities; 0x100 (ignore glass) changes nothing here.
static const int IGNORE_MONSTERS = 1;

// An entity a trace can hit: solid as a box, not the skipped one nor owned by
// it (a trace never hits what the skipped entity owns), a client only while
// connected. Its box in world coordinates.
static bool TraceableBox(const Engine &e, int index, edict_t *ed, edict_t *skip, float *mins, float *maxs) {
    if (ed == skip || ed->free) return false;
    if (index <= e.globals.maxClients && !e.clients[index].connected) return false;
    if (ed->v.solid != SOLID_BBOX && ed->v.solid != SOLID_SLIDEBOX) return false;
    if (skip && ed->v.owner == skip) return false;
    for (int a = 0; a < 3; a++) {
        mins[a] = ed->v.origin[a] + ed->v.mins[a];
        maxs[a] = ed->v.origin[a] + ed->v.maxs[a];
    }
    return true;
}

void WorldTraceLine(const float *start, const float *end, int noMonsters, edict_t *skip, TraceResult *trace) {
    Engine &e = E();
    memset(trace, 0, sizeof(*trace));
    trace->flFraction = 1.0f;
    trace->fInOpen = 1;
    for (int a = 0; a < 3; a++) trace->vecEndPos[a] = end[a];

    for (const WorldBox &box : worldState.boxes) {
        if (box.contents != CONTENTS_SOLID) continue;
        if (InsideVolume(start, box)) {
            trace->fStartSolid = 1;
            trace->fInOpen = 0;
            if (InsideVolume(end, box)) {
                trace->fAllSolid = 1;
                Hit(start, end, 0.0f, EdictOf(0), -1, 0, trace);
                return;
            }
            continue;
        }
        float fraction, slopeNormal[3];
        int axis, sign;
        bool slope;
        if (SegmentVolume(start, end, box, &fraction, &axis, &sign, &slope, slopeNormal) &&
            fraction < trace->flFraction)
            Hit(start, end, fraction, EdictOf(0), axis, sign, trace, slope ? slopeNormal : nullptr);
    }
    if ((noMonsters & 0xFF) != IGNORE_MONSTERS) {
        for (int i = 1; i < e.numEdicts; i++) {
            edict_t *ed = EdictOf(i);
            float mins[3], maxs[3];
            if (!TraceableBox(e, i, ed, skip, mins, maxs)) continue;
            float fraction;
            int axis, sign;
            if (SegmentBox(start, end, mins, maxs, &fraction, &axis, &sign) && fraction < trace->flFraction)
                Hit(start, end, fraction, ed, axis, sign, trace);
        }
    }
    trace->fInWater =
        WorldPointContents(trace->vecEndPos) <= CONTENTS_WATER && WorldPointContents(trace->vecEndPos) >= CONTENTS_LAVA;
}

// The engine's hulls by number: point, standing player, large, ducked player.
static const float HULL_MINS[4][3] = {{0, 0, 0}, {-16, -16, -36}, {-32, -32, -32}, {-16, -16, -18}};
static const float HULL_MAXS[4][3] = {{0, 0, 0}, {16, 16, 36}, {32, 32, 32}, {16, 16, 18}};

// A solid grown by the hull, as the set of planes the hull's origin must stay
// outside of: inside is n.p < dist for every plane. A box grown by a box is a
// box; a ramp grown by a box is the grown bounds cut by the shifted slope.
struct GrownSolid {
    float normal[7][3];
    float dist[7];
    int count = 0;
};

static void AddPlane(GrownSolid &solid, const float *normal, float dist) {
    for (int a = 0; a < 3; a++) solid.normal[solid.count][a] = normal[a];
    solid.dist[solid.count] = dist;
    solid.count++;
}

static GrownSolid GrowBox(const float *mins, const float *maxs, const float *hullMins, const float *hullMaxs) {
    GrownSolid solid;
    for (int a = 0; a < 3; a++) {
        float up[3] = {0, 0, 0}, down[3] = {0, 0, 0};
        up[a] = 1.0f;
        down[a] = -1.0f;
        AddPlane(solid, up, maxs[a] - hullMins[a]);
        AddPlane(solid, down, -(mins[a] - hullMaxs[a]));
    }
    return solid;
}

static GrownSolid GrowVolume(const WorldBox &box, const float *hullMins, const float *hullMaxs) {
    GrownSolid solid = GrowBox(box.mins, box.maxs, hullMins, hullMaxs);
    if (box.ramp) {
        float normal[3], dist;
        RampPlane(box, normal, &dist);
        // The hull corner deepest into the slope decides how far it moves out.
        for (int a = 0; a < 3; a++) dist += normal[a] * (normal[a] > 0.0f ? -hullMins[a] : -hullMaxs[a]);
        AddPlane(solid, normal, dist);
    }
    return solid;
}

// The segment against a grown solid: whether start and end lie inside, and
// where it enters (fraction and the plane entered) when it does.
struct SolidClip {
    bool startInside = true;
    bool endInside = true;
    bool enters = false;
    float fraction = 0.0f;
    float normal[3] = {0, 0, 0};
};

static SolidClip ClipToSolid(const GrownSolid &solid, const float *start, const float *end) {
    SolidClip clip;
    float enter = -1.0f, leave = 1.0f;
    int entered = -1;
    bool misses = false;
    for (int i = 0; i < solid.count; i++) {
        const float *n = solid.normal[i];
        float d1 = n[0] * start[0] + n[1] * start[1] + n[2] * start[2] - solid.dist[i];
        float d2 = n[0] * end[0] + n[1] * end[1] + n[2] * end[2] - solid.dist[i];
        if (d1 >= 0.0f) clip.startInside = false;
        if (d2 >= 0.0f) clip.endInside = false;
        if (d1 >= 0.0f && d2 >= 0.0f) {
            misses = true;  // wholly on the open side of this plane
            continue;
        }
        if (d1 >= 0.0f) {
            float t = d1 / (d1 - d2);
            if (t > enter) {
                enter = t;
                entered = i;
            }
        } else if (d2 >= 0.0f) {
            leave = std::min(leave, d1 / (d1 - d2));
        }
    }
    if (misses || clip.startInside || entered < 0 || enter > leave) return clip;
    clip.enters = true;
    clip.fraction = enter;
    for (int a = 0; a < 3; a++) clip.normal[a] = solid.normal[entered][a];
    return clip;
}

void WorldTraceHull(const float *start, const float *end, int noMonsters, int hullNumber, edict_t *skip,
                    TraceResult *trace) {
    Engine &e = E();
    if (hullNumber < 0 || hullNumber > 3) hullNumber = 0;  // the engine takes the point hull then
    const float *hullMins = HULL_MINS[hullNumber], *hullMaxs = HULL_MAXS[hullNumber];
    memset(trace, 0, sizeof(*trace));
    trace->flFraction = 1.0f;
    trace->fInOpen = 1;
    for (int a = 0; a < 3; a++) trace->vecEndPos[a] = end[a];

    // One solid, world or entity: a start inside names it; otherwise the nearest entry wins.
    auto consider = [&](const GrownSolid &solid, edict_t *owner) {
        SolidClip clip = ClipToSolid(solid, start, end);
        if (clip.startInside) {
            if (!trace->fStartSolid) trace->pHit = owner;
            trace->fStartSolid = 1;
            trace->fInOpen = 0;
            if (clip.endInside) {
                trace->fAllSolid = 1;
                trace->flFraction = 0.0f;
                for (int a = 0; a < 3; a++) trace->vecEndPos[a] = start[a];
            }
            return;
        }
        if (clip.enters && clip.fraction < trace->flFraction && !trace->fAllSolid)
            Hit(start, end, clip.fraction, owner, -1, 0, trace, clip.normal);
    };
    for (const WorldBox &box : worldState.boxes)
        if (box.contents == CONTENTS_SOLID) consider(GrowVolume(box, hullMins, hullMaxs), EdictOf(0));
    if ((noMonsters & 0xFF) != IGNORE_MONSTERS) {
        for (int i = 1; i < e.numEdicts; i++) {
            edict_t *ed = EdictOf(i);
            float mins[3], maxs[3];
            if (!TraceableBox(e, i, ed, skip, mins, maxs)) continue;
            consider(GrowBox(mins, maxs, hullMins, hullMaxs), ed);
        }
    }
    trace->fInWater =
        WorldPointContents(trace->vecEndPos) <= CONTENTS_WATER && WorldPointContents(trace->vecEndPos) >= CONTENTS_LAVA;
}

int WorldPointContents(const float *point) {
    int found = CONTENTS_EMPTY;
    for (const WorldBox &box : worldState.boxes) {
        if (box.contents == CONTENTS_LADDER || !InsideVolume(point, box)) continue;
        if (box.contents == CONTENTS_SOLID) return CONTENTS_SOLID;
        if (found == CONTENTS_EMPTY) found = box.contents;
    }
    return found;
}

std::string WorldTraceTexture(const float *start, const float *end) {
    float best = 2.0f;
    std::string texture;
    for (const WorldBox &box : worldState.boxes) {
        if (box.contents != CONTENTS_SOLID) continue;
        float fraction, slopeNormal[3];
        int axis, sign;
        bool slope;
        if (SegmentVolume(start, end, box, &fraction, &axis, &sign, &slope, slopeNormal) && fraction < best) {
            best = fraction;
            texture = box.texture;
        }
    }
    return texture;
}

void InstallWorld() {
    E().traceLine = WorldTraceLine;
    E().traceHull = WorldTraceHull;
    E().pointContents = WorldPointContents;
    E().traceTexture = WorldTraceTexture;
}

}  // namespace sim
