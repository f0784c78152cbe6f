// Moving the player's hull through the world and keeping his position state
// right: slides, deflection, touches, ground and water, unsticking.
#include <cstring>

#include "movement/movement.h"
#include "movement/pm_math.h"

static const int SLIDE_SWEEPS = 4;
static const int SLIDE_PLANES = MAX_CLIP_PLANES;  // 5
static const float FLOOR_NORMAL_Z = 0.7f;         // steeper than this is a wall
static const float DEFLECT_STOP = 0.1f;           // smaller components are dropped
static const float AIRBORNE_RISE_SPEED = 180.0f;  // rising faster never touches ground
static const float GROUND_PROBE_DEPTH = 2.0f;
// Added once per water level: a player at level 3 gets 150 units of current.
static const float CURRENT_SPEED = 50.0f;  // per water level
static const double STUCK_RETEST_SECONDS = 0.05;
// A free nudge position below this index ends the stuck state but leaves the origin where it was.
static const int NUDGE_MOVING_FROM = 27;  // earlier free positions end the stuck state in place
static const int STUCK_SIDES = 2;

static char MSG_TOO_MANY_TOUCHED[] = "Too many entities were touched!\n";

// Directions of the currents, indexed by CONTENTS_CURRENT_0 minus the contents.
static const vec3_t currentTable[] = {
    {1.0f, 0.0f, 0.0f},  {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f},
    {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f},
};

static vec3_t nudgeTable[NUDGE_COUNT];  // offsets tried on a stuck player; rebuilt at PM_Init
// Here index 1 is the server side, the opposite of lastStuckCheck.
static int nudgeCursor[MOVE_STUCK_SLOTS]
                      [STUCK_SIDES];  // next position, by slot and server flag; kept below NUDGE_COUNT
static double lastStuckCheck[MOVE_STUCK_SLOTS][STUCK_SIDES];  // Sys_FloatTime of the last full check; index 0 server

// Hull bounds of usehull; a value outside the engine's four hulls reads as standing.
const float *PM_HullMins() {
    int hull = pmove->usehull;
    return pmove->player_mins[(hull >= 0 && hull < MAX_MAP_HULLS) ? hull : HULL_STANDING];
}

const float *PM_HullMaxs() {
    int hull = pmove->usehull;
    return pmove->player_maxs[(hull >= 0 && hull < MAX_MAP_HULLS) ? hull : HULL_STANDING];
}

// Any contents below solid and above translucent count as water, the current values -9 to -14
// included.
static bool IsWater(int contents) { return contents < CONTENTS_SOLID && contents > CONTENTS_TRANSLUCENT; }

static bool IsCurrent(int contents) { return contents < -8 && contents > CONTENTS_TRANSLUCENT; }

static const physent_t *PhysEnt(int index) {
    // Entries past MAX_PHYSENTS or past the record's count give null.
    int count = pmove->numphysent < MAX_PHYSENTS ? pmove->numphysent : MAX_PHYSENTS;
    return (index >= 0 && index < count) ? &pmove->physents[index] : nullptr;
}

pmtrace_t PM_Sweep(const vec3_t start, const vec3_t end) {
    vec3_t from, to;
    VecCopy(start, from);
    VecCopy(end, to);
    // Works on copies because the trace callback takes non-const vectors.
    return pmove->PM_PlayerTrace(from, to, PM_NORMAL, -1);
}

// Moves the origin along the velocity for one frame, in at most four sweeps. Each hit removes the
// used fraction of the time, records a touch and adds its plane. It returns bit 1 for a floor hit
// and bit 2 for a vertical wall, or 4 alone when the hull was all solid.
int PM_SlideAlongPlanes() {
    vec3_t primal, reference, planes[SLIDE_PLANES];
    VecCopy(pmove->velocity, primal);
    VecCopy(pmove->velocity, reference);
    float timeLeft = pmove->frametime;
    float fractionSum = 0.0f;
    int planeCount = 0;
    int blocked = 0;

    for (int sweep = 0; sweep < SLIDE_SWEEPS; sweep++) {
        if (VecEqual(pmove->velocity, pmVecZero)) break;

        vec3_t end;
        VecMA(pmove->origin, timeLeft, pmove->velocity, end);
        pmtrace_t trace = PM_Sweep(pmove->origin, end);
        fractionSum += trace.fraction;

        if (trace.allsolid) {
            VecClear(pmove->velocity);
            return 4;
        }
        // Any progress restarts the plane list from the velocity at that point.
        if (trace.fraction > 0.0f) {
            VecCopy(trace.endpos, pmove->origin);
            VecCopy(pmove->velocity, reference);
            planeCount = 0;
        }
        if (trace.fraction == 1.0f) break;

        PM_RecordTouch(trace, pmove->velocity);

        if (trace.plane.normal[2] > FLOOR_NORMAL_Z) blocked |= 1;
        if (trace.plane.normal[2] == 0.0f) blocked |= 2;

        timeLeft -= timeLeft * trace.fraction;

        // A sixth plane within one stretch of no progress stops the player.
        if (planeCount >= SLIDE_PLANES) {
            VecClear(pmove->velocity);
            break;
        }
        VecCopy(trace.plane.normal, planes[planeCount]);
        planeCount++;

        if (pmove->movetype == MOVETYPE_WALK && (pmove->onground == -1 || pmove->friction != 1.0f)) {
            // In the air or on a slippery surface: bounce off every plane in turn.
            vec3_t bounced = {0.0f, 0.0f, 0.0f};
            for (int i = 0; i < planeCount; i++) {
                if (planes[i][2] > FLOOR_NORMAL_Z) {
                    PM_DeflectVelocity(reference, planes[i], bounced, 1.0f);
                    VecCopy(bounced, reference);
                } else {
                    // Example: bounce 1 and friction 0.5 give an overbounce of 1.5; normal
                    // friction gives exactly 1.
                    float overbounce = 1.0f + pmove->movevars->bounce * (1.0f - pmove->friction);
                    PM_DeflectVelocity(reference, planes[i], bounced, overbounce);
                }
            }
            VecCopy(bounced, pmove->velocity);
            VecCopy(bounced, reference);
            continue;
        }

        // Looks for a plane whose clipped velocity does not run into any other collected plane;
        // the first one found is kept.
        int accepted = planeCount;
        for (int i = 0; i < planeCount; i++) {
            PM_DeflectVelocity(reference, planes[i], pmove->velocity, 1.0f);
            int j = 0;
            for (; j < planeCount; j++) {
                if (j != i && VecDot(pmove->velocity, planes[j]) < 0.0f) break;
            }
            if (j == planeCount) {
                accepted = i;
                break;
            }
        }
        // With exactly two planes the velocity is projected onto their crease; with more, nothing
        // can satisfy them and the player stops.
        if (accepted == planeCount) {
            if (planeCount != 2) {
                VecClear(pmove->velocity);
                break;
            }
            vec3_t crease;
            VecCross(planes[0], planes[1], crease);
            float along = VecDot(crease, pmove->velocity);
            VecScale(crease, along, pmove->velocity);
        }
        // A result pointing against the frame's starting velocity is dropped, so the player does
        // not jitter back and forth in corners.
        if (VecDot(pmove->velocity, primal) <= 0.0f) {
            VecClear(pmove->velocity);
            break;
        }
    }

    // Zero total progress over all sweeps also stops the player.
    if (fractionSum == 0.0f) VecClear(pmove->velocity);
    return blocked;
}

// Removes the velocity along the normal, times overbounce; components closer to zero than 0.1 snap
// to zero. Example: in (100,0,0) against normal (-1,0,0) with overbounce 1 gives (0,0,0). Bit 1 is
// set for any upward-facing normal and bit 2 for a vertical one.
int PM_DeflectVelocity(const vec3_t in, const vec3_t normal, float *out, float overbounce) {
    int bits = 0;
    if (normal[2] > 0.0f) bits |= 1;
    if (normal[2] == 0.0f) bits |= 2;

    float backoff = VecDot(in, normal) * overbounce;
    for (int i = 0; i < 3; i++) {
        float value = in[i] - normal[i] * backoff;
        if (value > -DEFLECT_STOP && value < DEFLECT_STOP) value = 0.0f;
        out[i] = value;
    }
    return bits;
}

bool PM_RecordTouch(const pmtrace_t &trace, const vec3_t impactVelocity) {
    // A negative count is treated as empty, and each entity is kept at most once.
    int count = pmove->numtouch;
    if (count < 0) count = 0;
    int held = count < MAX_PHYSENTS ? count : MAX_PHYSENTS;
    for (int i = 0; i < held; i++) {
        if (pmove->touchindex[i].ent == trace.ent) return false;
    }
    if (count >= MAX_PHYSENTS) {
        // The list is full: report it and keep the entry out.
        pmove->Con_DPrintf(MSG_TOO_MANY_TOUCHED);
        return false;
    }
    pmtrace_t &entry = pmove->touchindex[count];
    entry = trace;
    VecCopy(impactVelocity, entry.deltavelocity);
    pmove->numtouch = count + 1;
    return true;
}

pmtrace_t PM_PushAlong(const vec3_t displacement) {
    vec3_t end;
    VecAdd(pmove->origin, displacement, end);
    pmtrace_t trace = PM_Sweep(pmove->origin, end);
    // The origin always takes the trace end, even when nothing could move.
    VecCopy(trace.endpos, pmove->origin);
    if (trace.fraction < 1.0f && !trace.allsolid) PM_RecordTouch(trace, pmove->velocity);
    return trace;
}

// Probes three heights: one unit above the hull's bottom, its centre and the eye. These give water
// levels 1, 2 and 3, and the result is true from level 2. Only the lowest probe's true contents
// decide the current.
bool PM_MeasureWater() {
    const float *mins = PM_HullMins();
    const float *maxs = PM_HullMaxs();
    vec3_t point;
    point[0] = pmove->origin[0] + (mins[0] + maxs[0]) * 0.5f;
    point[1] = pmove->origin[1] + (mins[1] + maxs[1]) * 0.5f;
    point[2] = pmove->origin[2] + mins[2] + 1.0f;

    pmove->waterlevel = 0;
    pmove->watertype = CONTENTS_EMPTY;

    int trueContents = CONTENTS_EMPTY;
    int contents = pmove->PM_PointContents(point, &trueContents);
    if (IsWater(contents)) {
        pmove->watertype = contents;
        pmove->waterlevel = 1;
        point[2] = pmove->origin[2] + (mins[2] + maxs[2]) * 0.5f;
        if (IsWater(pmove->PM_PointContents(point, nullptr))) {
            pmove->waterlevel = 2;
            point[2] = pmove->origin[2] + pmove->view_ofs[2];
            if (IsWater(pmove->PM_PointContents(point, nullptr))) pmove->waterlevel = 3;
        }
        if (IsCurrent(trueContents)) {
            VecMA(pmove->basevelocity, CURRENT_SPEED * pmove->waterlevel,
                  currentTable[CONTENTS_CURRENT_0 - trueContents], pmove->basevelocity);
        }
    }
    return pmove->waterlevel > 1;
}

void PM_ClassifyPosition() {
    PM_MeasureWater();

    // Rising this fast always counts as airborne, and no ground touch is recorded.
    if (pmove->velocity[2] > AIRBORNE_RISE_SPEED) {
        pmove->onground = -1;
        return;
    }

    vec3_t below;
    VecCopy(pmove->origin, below);
    below[2] -= GROUND_PROBE_DEPTH;
    pmtrace_t trace = PM_Sweep(pmove->origin, below);
    // A floor steeper than 0.7 in z counts as air, not as ground.
    if (trace.plane.normal[2] < FLOOR_NORMAL_Z)
        pmove->onground = -1;
    else
        pmove->onground = trace.ent;

    if (pmove->onground != -1) {
        pmove->waterjumptime = 0.0f;
        // Snaps down onto the ground only when not deep in water and the trace ended in open
        // space.
        if (pmove->waterlevel < 2 && !trace.startsolid && !trace.allsolid) VecCopy(trace.endpos, pmove->origin);
    }
    // Only entities above 0 are recorded, so the world itself is never a touch.
    if (trace.ent > 0) PM_RecordTouch(trace, pmove->velocity);
}

// Fills entries 0-25 with fine 0.125 and coarse 2-unit steps along single axes or corners. Entries
// 26-52 hold the 3x3x3 grid of ±2 offsets at heights 0, 1 and 6.
void PM_BuildNudgeTable() {
    static const float fine[3] = {-0.125f, 0.0f, 0.125f};
    static const float fineCorners[2] = {-0.125f, 0.125f};
    static const float coarse[3] = {-2.0f, 0.0f, 2.0f};
    static const float heights[3] = {0.0f, 1.0f, 6.0f};

    memset(nudgeTable, 0, sizeof(nudgeTable));
    int n = 0;
    auto put = [&n](float x, float y, float z) {
        nudgeTable[n][0] = x;
        nudgeTable[n][1] = y;
        nudgeTable[n][2] = z;
        n++;
    };
    for (float z : fine) put(0.0f, 0.0f, z);
    for (float y : fine) put(0.0f, y, 0.0f);
    for (float x : fine) put(x, 0.0f, 0.0f);
    for (float x : fineCorners)
        for (float y : fineCorners)
            for (float z : fineCorners) put(x, y, z);
    for (float z : heights) put(0.0f, 0.0f, z);
    for (float y : coarse) put(0.0f, y, 0.0f);
    for (float x : coarse) put(x, 0.0f, 0.0f);
    for (float z : heights)
        for (float x : coarse)
            for (float y : coarse) put(x, y, z);
    // 53 entries are filled; the last stays zero and rotates with the others.
}

static bool ValidStuckSlot(int slot, int side) {
    return slot >= 0 && slot < MOVE_STUCK_SLOTS && side >= 0 && side < STUCK_SIDES;
}

// Returns the index handed out and wraps after 53: a cursor at 53 returns the zero entry, and the
// next call returns 0.
int PM_NextNudge(int slot, int side, float *out) {
    if (!ValidStuckSlot(slot, side)) {
        VecClear(out);
        return -1;
    }
    int position = nudgeCursor[slot][side];
    // Kept below the table size, so the counter never overflows.
    nudgeCursor[slot][side] = (position + 1) % NUDGE_COUNT;
    VecCopy(nudgeTable[position], out);
    return position;
}

void PM_ResetNudges(int slot, int side) {
    if (ValidStuckSlot(slot, side)) nudgeCursor[slot][side] = 0;
}

static bool IsFree(const vec3_t point) {
    vec3_t test;
    VecCopy(point, test);
    return pmove->PM_TestPlayerPosition(test, nullptr) == -1;
}

// Returns 0 when the player ends free and 1 while still stuck. A free start just rewinds that
// slot's nudges.
int PM_FreeIfStuck() {
    int slot = pmove->player_index;
    int side = pmove->server ? 1 : 0;

    pmtrace_t trace;
    memset(&trace, 0, sizeof(trace));
    int hit = pmove->PM_TestPlayerPosition(pmove->origin, &trace);
    if (hit == -1) {
        PM_ResetNudges(slot, side);
        return 0;
    }
    // Without a slot in the bookkeeping there is nothing to rotate through.
    if (!ValidStuckSlot(slot, side)) return 1;

    vec3_t base, nudge, test;
    VecCopy(pmove->origin, base);

    const physent_t *hitEntity = PhysEnt(hit);
    // On the client, when the player is stuck in the world or a brush-model entity, the whole
    // table is tried in one call.
    if (!pmove->server && (hit == 0 || (hitEntity && hitEntity->model))) {
        PM_ResetNudges(slot, side);
        for (int tries = 0; tries < NUDGE_COUNT; tries++) {
            PM_NextNudge(slot, side, nudge);
            VecAdd(base, nudge, test);
            if (IsFree(test)) {
                PM_ResetNudges(slot, side);
                VecCopy(test, pmove->origin);
                return 0;
            }
        }
    }

    double now = pmove->Sys_FloatTime();
    int timeSide = pmove->server ? 0 : 1;
    // Checks that need a touch or a single nudge run at most once per 0.05 s for each slot and
    // side.
    if (lastStuckCheck[slot][timeSide] >= now - STUCK_RETEST_SECONDS) return 1;
    lastStuckCheck[slot][timeSide] = now;

    pmove->PM_StuckTouch(hit, &trace);

    // Only one nudge is tried per check, so the table is walked over successive frames.
    int position = PM_NextNudge(slot, side, nudge);
    VecAdd(base, nudge, test);
    int hitThere = pmove->PM_TestPlayerPosition(test, nullptr);
    if (hitThere == -1) {
        PM_ResetNudges(slot, side);
        if (position >= NUDGE_MOVING_FROM) VecCopy(test, pmove->origin);
        return 0;
    }

    // Stuck in another player and pressing something: look for room above.
    const physent_t *other = PhysEnt(hitThere);
    // Tries up to 45 positions above the base, in steps of 18 up and 8 sideways, and takes the
    // first free one.
    if ((pmove->cmd.buttons & (IN_ATTACK | IN_JUMP | IN_DUCK)) && other && other->player) {
        static const float heights[] = {0.0f, 18.0f, 36.0f, 54.0f, 72.0f};
        static const float sideways[] = {-8.0f, 0.0f, 8.0f};
        for (float z : heights) {
            for (float x : sideways) {
                for (float y : sideways) {
                    test[0] = base[0] + x;
                    test[1] = base[1] + y;
                    test[2] = base[2] + z;
                    if (IsFree(test)) {
                        VecCopy(test, pmove->origin);
                        return 0;
                    }
                }
            }
        }
    }
    return 1;
}

// The table is zeroed too, so until PM_BuildNudgeTable runs every nudge is a zero offset.
void PM_FreshLoadNudges() {
    memset(nudgeTable, 0, sizeof(nudgeTable));
    memset(nudgeCursor, 0, sizeof(nudgeCursor));
    memset(lastStuckCheck, 0, sizeof(lastStuckCheck));
}
