// The movement hook: while corvid_speedlimit is above zero the plugin runs the
// whole movement step itself, so it can cap the speed of a jump off the ground.
#include "base/config.h"
#include "movement/movement.h"
#include "movement/pm_math.h"

playermove_t *pmove;
int pmOnLadder;
const vec3_t pmVecZero = {0.0f, 0.0f, 0.0f};

static const float JUMP_CAP_FACTOR = 0.97f;  // threshold below the limit, and the crop below the threshold

META_RES PM_MoveHook(playermove_t *ppmove, qboolean server) {
    // Read once: the value that switched the step on is the one the cap uses.
    float limit = CvarFloat(Cvar::SpeedLimit);
    if (!(limit > 0.0f)) return MRES_IGNORED;

    // The factor travels in fuser4 for the step; the game library must find
    // its own value there afterwards.
    float keptFuser4 = ppmove->fuser4;
    ppmove->fuser4 = limit;
    PM_RunMovement(ppmove, server);
    ppmove->fuser4 = keptFuser4;
    return MRES_SUPERCEDE;
}

META_RES PM_InitHook(playermove_t *ppmove) {
    PM_SetupMovement(ppmove);
    return MRES_IGNORED;  // the game library initialises its own movement too
}

void PM_RunMovement(playermove_t *ppmove, qboolean server) {
    pmove = ppmove;
    PM_StepPlayer(server ? 1 : 0);

    if (pmove->onground == -1)
        pmove->flags &= ~FL_ONGROUND;
    else
        pmove->flags |= FL_ONGROUND;

    if (!pmove->multiplayer && pmove->movetype == MOVETYPE_WALK) pmove->friction = 1.0f;
}

void PM_SetupMovement(playermove_t *ppmove) {
    pmove = ppmove;
    PM_BuildNudgeTable();
    PM_LoadMaterials();
}

void PM_CapJumpSpeed() {
    float factor = pmove->fuser4;
    float threshold = RoundFloat(pmove->maxspeed * factor * JUMP_CAP_FACTOR);
    if (!(threshold > 0.0f)) return;

    float speed = VecLength(pmove->velocity);
    if (!(speed > threshold)) return;

    float scale = RoundFloat((threshold / speed) * JUMP_CAP_FACTOR);
    VecScale(pmove->velocity, scale, pmove->velocity);
}

void PM_FreshLoad() {
    PM_FreshLoadMaterials();
    PM_FreshLoadNudges();
    pmove = nullptr;
    pmOnLadder = 0;
}
