// The vertical side of movement: jumping (where the speed cap applies),
// swimming up, water jumps, ducking and standing up, landings, splashes.
#include <cmath>
#include <cstdlib>
#include <climits>

#include "movement/movement.h"
#include "movement/pm_math.h"

// Drives the vertical parts of a movement step through the shared pmove pointer. PM_HandleJump
// turns a fresh jump press on the ground into upward or long-jump velocity once PM_CapJumpSpeed
// has limited the run-up speed; swimming, a running water jump and a dead player take other paths
// first. PM_TryWaterJump probes for a low wall ahead and arms waterjumptime, which
// PM_ContinueWaterJump counts down while holding horizontal velocity at movedir. PM_HandleDuck
// eases the eye height along a curve before switching to the ducked hull, and PM_TryStandUp undoes
// it only when the standing hull fits. oldbuttons carries IN_JUMP and IN_DUCK between steps so
// each press acts once.
static const float JUMP_SPEED = std::sqrt(72000.0f);  // about 268.33
static const float LONG_JUMP_UP_SPEED = std::sqrt(89600.0f);
static const float LONG_JUMP_SPEED = 350.0f * 1.6f;  // 560 along the view
static const float LONG_JUMP_MIN_SPEED = 50.0f;
static const float LONG_JUMP_KICK = -5.0f;
static const float SWIM_UP_WATER = 100.0f;
static const float SWIM_UP_SLIME = 80.0f;
static const float SWIM_UP_OTHER = 50.0f;
static const float SWIM_SOUND_INTERVAL = 1000.0f;  // ms
static const int TFC_BLOCKED_DEADFLAG = 5;

static const float WATERJUMP_PROBE_HEIGHT = 8.0f;
static const float WATERJUMP_PROBE_REACH = 24.0f;
static const float WATERJUMP_WALL_Z = 0.1f;
static const float WATERJUMP_PUSH_OFF = -50.0f;
static const float WATERJUMP_UP_SPEED = 225.0f;
static const float WATERJUMP_TIME = 2000.0f;  // ms
static const float WATERJUMP_TIME_MAX = 10000.0f;
static const float WATERJUMP_MIN_FALL = -180.0f;

static const float DUCK_MOVE_FACTOR = 0.333f;
static const float DUCK_TIME = 1000.0f;         // ms
static const float DUCK_TRANSITION_END = 0.6f;  // fraction of DUCK_TIME left when the hull switches
static const float DUCK_CURVE_SCALE = 2.5f;
static const float DUCKED_EYE = 12.0f;
static const float STANDING_EYE = 28.0f;
static const float DUCK_CURVE_START_EYE = -6.0f;
static const int CROUCH_UNSTICK_STEPS = 36;

static const float LANDING_KICK_SPEED = 350.0f;
static const float LANDING_HARD_SPEED = 580.0f;
static const float LANDING_ROLL_FACTOR = 0.013f;
static const float LANDING_PITCH_MAX = 8.0f;

static const char JUMP_SAMPLE[] = "player/plyrjmp8.wav";
static const char FALL_PAIN_SAMPLE[] = "player/pl_fallpain3.wav";
static const char *const wadeSamples[] = {
    "player/pl_wade1.wav",
    "player/pl_wade2.wav",
    "player/pl_wade3.wav",
    "player/pl_wade4.wav",
};

static bool OnGround() { return pmove->onground != -1; }

static void PlayBody(const char *sample, float volume) {
    pmove->PM_PlaySound(CHAN_BODY, sample, volume, ATTN_NORM, 0, PITCH_NORM);
}

static void PlayWade() {
    long pick = pmove->RandomLong(0, 3);
    // Clamps the random pick to 0..3 so the index into the four-entry wadeSamples stays in range
    // whatever RandomLong returns.
    if (pick < 0 || pick > 3) pick = 0;
    PlayBody(wadeSamples[pick], 1.0f);
}

// Reads a physinfo key as a base-10 integer. A missing key gives 0, and so does text that strtol
// cannot parse; values outside int range are clamped to INT_MIN or INT_MAX, since long may be
// wider than int.
int PM_PhysInfoInt(const char *key) {
    const char *value = pmove->PM_Info_ValueForKey(pmove->physinfo, key);
    if (!value) return 0;
    long number = std::strtol(value, nullptr, 10);
    if (number > INT_MAX) return INT_MAX;
    if (number < INT_MIN) return INT_MIN;
    return static_cast<int>(number);
}

void PM_HandleJump() {
    if (pmove->dead) {
        // Marks jump as held while dead, so a button still down when the player can move again
        // must be released before the check below allows a jump.
        pmove->oldbuttons |= IN_JUMP;
        return;
    }

    int tfc = PM_PhysInfoInt("tfc");
    // Here IN_JUMP is not marked, so once deadflag changes a held button can jump at once.
    if (tfc == 1 && pmove->deadflag == TFC_BLOCKED_DEADFLAG) return;

    if (pmove->waterjumptime != 0.0f) {
        // While a water jump runs, this call only counts the timer down by the command's msec,
        // clamped at zero, and makes no other jump.
        pmove->waterjumptime -= pmove->cmd.msec;
        if (pmove->waterjumptime < 0.0f) pmove->waterjumptime = 0.0f;
        return;
    }

    // Waist-deep or deeper: leave the ground and swim up at 100 in water, 80 in slime, 50
    // otherwise. IN_JUMP is not marked, so holding the button keeps rising every step.
    if (pmove->waterlevel >= 2) {
        pmove->onground = -1;
        if (pmove->watertype == CONTENTS_WATER)
            pmove->velocity[2] = SWIM_UP_WATER;
        else if (pmove->watertype == CONTENTS_SLIME)
            pmove->velocity[2] = SWIM_UP_SLIME;
        else
            pmove->velocity[2] = SWIM_UP_OTHER;
        // The wade sound plays only when flSwimTime has run out, and then rearms it for 1000 ms.
        if (pmove->flSwimTime <= 0.0f) {
            pmove->flSwimTime = SWIM_SOUND_INTERVAL;
            PlayWade();
        }
        return;
    }

    if (!OnGround()) {
        // Airborne presses are recorded as held, so holding jump through a landing does not bounce
        // the player straight back up.
        pmove->oldbuttons |= IN_JUMP;
        return;
    }
    if (pmove->oldbuttons & IN_JUMP) return;  // the button must be released first

    pmove->onground = -1;
    // The cap runs before velocity[2] is overwritten below, so it crops only the run-up speed,
    // never the jump speed set afterwards.
    PM_CapJumpSpeed();

    // With tfc set to 1 a fixed jump sample plays at half volume; otherwise a footstep for the
    // material underfoot plays at full volume.
    if (tfc == 1)
        PlayBody(JUMP_SAMPLE, 0.5f);
    else
        PM_PlayFootstep(PM_StepKindForMaterial(pmove->chtexturetype), 1.0f);

    int longJumpModule = PM_PhysInfoInt("slj");
    bool ducking = pmove->bInDuck || (pmove->flags & FL_DUCKING);
    // A long jump needs every condition: ducking or mid-transition, physinfo slj equal to 1, duck
    // held, flDuckTime above zero and a speed above 50 after the cap. It replaces all three
    // velocity components, 560 along the view's horizontal components and sqrt(89600) upward, and
    // kicks the view pitch by -5. A plain jump keeps the horizontal velocity and sets only the
    // vertical speed.
    if (ducking && longJumpModule == 1 && (pmove->cmd.buttons & IN_DUCK) && pmove->flDuckTime > 0.0f &&
        VecLength(pmove->velocity) > LONG_JUMP_MIN_SPEED) {
        pmove->punchangle[0] = LONG_JUMP_KICK;
        pmove->velocity[0] = pmove->forward[0] * LONG_JUMP_SPEED;
        pmove->velocity[1] = pmove->forward[1] * LONG_JUMP_SPEED;
        pmove->velocity[2] = LONG_JUMP_UP_SPEED;
    } else {
        pmove->velocity[2] = JUMP_SPEED;
    }

    PM_GravitySecondHalf();
    // Marks the press as used; the next jump needs a release first.
    pmove->oldbuttons |= IN_JUMP;
}

// Out-of-range hull numbers fall back to HULL_STANDING so indexing player_maxs stays within
// MAX_MAP_HULLS.
static int HullIndex(int hull) { return (hull >= 0 && hull < MAX_MAP_HULLS) ? hull : HULL_STANDING; }

void PM_TryWaterJump() {
    if (pmove->waterjumptime != 0.0f) return;
    // No new water jump while one runs, or while falling faster than 180 units/s.
    if (pmove->velocity[2] < WATERJUMP_MIN_FALL) return;

    vec3_t flatVel = {pmove->velocity[0], pmove->velocity[1], 0.0f};
    float flatSpeed = VecNormalize(flatVel);
    vec3_t flatForward = {pmove->forward[0], pmove->forward[1], 0.0f};
    VecNormalize(flatForward);
    // A zero horizontal speed skips the backing-up test, because the normalised zero vector gives
    // no direction.
    if (flatSpeed != 0.0f && VecDot(flatVel, flatForward) < 0.0f) return;  // backing up

    vec3_t start, end;
    VecCopy(pmove->origin, start);
    start[2] += WATERJUMP_PROBE_HEIGHT;
    // First probe: from 8 units above the origin, 24 units ahead along the flattened view.
    VecMA(start, WATERJUMP_PROBE_REACH, flatForward, end);

    int keptHull = pmove->usehull;
    // Probes use the point hull; the player's hull is restored on every path at the end.
    pmove->usehull = HULL_POINT;
    pmtrace_t trace = PM_Sweep(start, end);
    // A hit with a nearly horizontal normal, where |z| is under 0.1, is treated as a wall.
    if (trace.fraction < 1.0f && std::fabs(trace.plane.normal[2]) < WATERJUMP_WALL_Z) {
        // A wall ahead at the waist: is there room above it?
        start[2] += pmove->player_maxs[HullIndex(keptHull)][2] - WATERJUMP_PROBE_HEIGHT;
        // Second probe starts at the top of the player's own hull. With maxs z of 36 it starts 8 +
        // (36 - 8) = 36 above the origin.
        VecMA(start, WATERJUMP_PROBE_REACH, flatForward, end);
        // movedir becomes 50 units/s against the wall normal, so it points into the wall. It is
        // set even if no jump is armed below.
        VecScale(trace.plane.normal, WATERJUMP_PUSH_OFF, pmove->movedir);
        trace = PM_Sweep(start, end);
        // Only a clear path over the wall arms the jump: 2000 ms of timer, 225 upward, jump marked
        // held and FL_WATERJUMP set.
        if (trace.fraction == 1.0f) {
            pmove->waterjumptime = WATERJUMP_TIME;
            pmove->velocity[2] = WATERJUMP_UP_SPEED;
            pmove->oldbuttons |= IN_JUMP;
            pmove->flags |= FL_WATERJUMP;
        }
    }
    pmove->usehull = keptHull;
}

void PM_ContinueWaterJump() {
    // The timer is clamped to 10000 ms before it is counted down.
    if (pmove->waterjumptime > WATERJUMP_TIME_MAX) pmove->waterjumptime = WATERJUMP_TIME_MAX;
    if (pmove->waterjumptime == 0.0f) return;

    pmove->waterjumptime -= pmove->cmd.msec;
    // The jump ends when the timer runs out or the player leaves the water.
    if (pmove->waterjumptime < 0.0f || pmove->waterlevel == 0) {
        pmove->waterjumptime = 0.0f;
        pmove->flags &= ~FL_WATERJUMP;
    }
    // Horizontal velocity is pinned to movedir on every running step, including the one that ends
    // the jump.
    pmove->velocity[0] = pmove->movedir[0];
    pmove->velocity[1] = pmove->movedir[1];
}

// Smoothstep 3v² - 2v³ of value * scale: 0 gives 0, 0.5 gives 0.5, 1 gives 1. With scale 2.5 the
// curve is already at 1 when value reaches 0.4.
float PM_DuckCurve(float value, float scale) {
    float v = value * scale;
    return 3.0f * v * v - 2.0f * v * v * v;
}

void PM_HandleDuck() {
    int buttons = pmove->cmd.buttons;
    // Newly pressed bits are found by comparing with oldbuttons before oldbuttons is updated just
    // below.
    int pressed = (buttons ^ pmove->oldbuttons) & buttons;
    if (buttons & IN_DUCK)
        pmove->oldbuttons |= IN_DUCK;
    else
        pmove->oldbuttons &= ~IN_DUCK;

    // With iuser3 set or when dead, no ducking is allowed; a ducked player tries to stand.
    if (pmove->iuser3 || pmove->dead) {
        if (pmove->flags & FL_DUCKING) PM_TryStandUp();
        return;
    }

    if (pmove->flags & FL_DUCKING) {
        // Ducked movement is cut to a third on all three axes.
        pmove->cmd.forwardmove *= DUCK_MOVE_FACTOR;
        pmove->cmd.sidemove *= DUCK_MOVE_FACTOR;
        pmove->cmd.upmove *= DUCK_MOVE_FACTOR;
    }

    if (!(buttons & IN_DUCK) && !pmove->bInDuck && !(pmove->flags & FL_DUCKING)) return;
    if (!(buttons & IN_DUCK)) {
        PM_TryStandUp();
        return;
    }

    // Only a fresh press while not yet ducked starts the 1000 ms transition.
    if ((pressed & IN_DUCK) && !(pmove->flags & FL_DUCKING)) {
        pmove->flDuckTime = DUCK_TIME;
        pmove->bInDuck = 1;
    }
    if (!pmove->bInDuck) return;

    // fraction is the duck time still left, in seconds. For example, flDuckTime 800 gives fraction
    // about 0.8 and timeIn 0.2. The curve input is then 0.5, so d is 0.5 and the eye height is
    // -6*0.5 + 28*0.5 = 11.
    float fraction = RoundFloat(pmove->flDuckTime * 0.001f);
    float timeIn = 1.0f - fraction;
    if (timeIn < 0.0f) timeIn = 0.0f;

    if (fraction > DUCK_TRANSITION_END && OnGround()) {
        float d = PM_DuckCurve(timeIn, DUCK_CURVE_SCALE);
        pmove->view_ofs[2] = DUCK_CURVE_START_EYE * d + STANDING_EYE * (1.0f - d);
        return;
    }

    // In the air, or once fraction is 0.6 or less, the ducked hull and eye height are applied at
    // once.
    pmove->usehull = HULL_DUCKED;
    pmove->view_ofs[2] = DUCKED_EYE;
    pmove->flags |= FL_DUCKING;
    pmove->bInDuck = 0;
    if (OnGround()) {
        // Lower the origin so the feet stay on the floor.
        for (int i = 0; i < 3; i++)
            pmove->origin[i] -= pmove->player_mins[HULL_DUCKED][i] - pmove->player_mins[HULL_STANDING][i];
        // Shifting the origin can embed the ducked hull, so it is nudged up one unit at a time to
        // free it.
        PM_FreeCrouchStuck(1);
        PM_ClassifyPosition();
    }
}

// Mirrors the duck: on the ground the origin is raised by the difference in hull mins so the feet
// stay put.
void PM_TryStandUp() {
    vec3_t newOrigin;
    VecCopy(pmove->origin, newOrigin);
    if (OnGround()) {
        for (int i = 0; i < 3; i++)
            newOrigin[i] += pmove->player_mins[HULL_DUCKED][i] - pmove->player_mins[HULL_STANDING][i];
    }

    pmtrace_t trace = PM_Sweep(newOrigin, newOrigin);
    // If even the current hull is stuck at the new origin, the player stays ducked and nothing
    // changes.
    if (trace.startsolid) return;

    pmove->usehull = HULL_STANDING;
    trace = PM_Sweep(newOrigin, newOrigin);
    if (trace.startsolid) {
        // Restores the ducked hull even if a different hull was in use before this call.
        pmove->usehull = HULL_DUCKED;  // no room to stand
        return;
    }

    pmove->flags &= ~FL_DUCKING;
    pmove->bInDuck = 0;
    pmove->view_ofs[2] = STANDING_EYE;
    pmove->flDuckTime = 0.0f;
    VecCopy(newOrigin, pmove->origin);
    PM_ClassifyPosition();
}

void PM_FreeCrouchStuck(int direction) {
    // A result of -1 from TestPlayerPosition means the spot is free, so nothing needs moving.
    if (pmove->PM_TestPlayerPosition(pmove->origin, nullptr) == -1) return;
    vec3_t kept;
    VecCopy(pmove->origin, kept);
    // Tries up to 36 one-unit steps in the sign of direction; if none is free, the original origin
    // comes back.
    for (int i = 0; i < CROUCH_UNSTICK_STEPS; i++) {
        pmove->origin[2] += static_cast<float>(direction);
        if (pmove->PM_TestPlayerPosition(pmove->origin, nullptr) == -1) return;
    }
    VecCopy(kept, pmove->origin);
}

void PM_LandingImpact() {
    // Only living players landing at 350 units/s or faster get an impact. Volume is 0.5 in water,
    // 1.0 with a pain sound above 580, and otherwise 0.85, with the pain sound only when tfc is 1.
    if (OnGround() && !pmove->dead && pmove->flFallVelocity >= LANDING_KICK_SPEED) {
        float volume;
        if (pmove->waterlevel > 0) {
            volume = 0.5f;
        } else if (pmove->flFallVelocity > LANDING_HARD_SPEED) {
            pmove->PM_PlaySound(CHAN_VOICE, FALL_PAIN_SAMPLE, 1.0f, ATTN_NORM, 0, PITCH_NORM);
            volume = 1.0f;
        } else {
            volume = 0.85f;
            if (PM_PhysInfoInt("tfc") == 1)
                pmove->PM_PlaySound(CHAN_VOICE, FALL_PAIN_SAMPLE, 1.0f, ATTN_NORM, 0, PITCH_NORM);
        }

        // Zeroing the step delay makes PM_FootstepTimer play a step now and rearm its own delay,
        // before the landing step below.
        pmove->flTimeStepSound = 0;
        PM_FootstepTimer();
        PM_PlayFootstep(PM_StepKindForMaterial(pmove->chtexturetype), volume);

        // Roll kick grows with fall speed: 580 gives 7.54. Pitch kick is capped at 8.
        pmove->punchangle[2] = pmove->flFallVelocity * LANDING_ROLL_FACTOR;
        if (pmove->punchangle[0] > LANDING_PITCH_MAX) pmove->punchangle[0] = LANDING_PITCH_MAX;
    }
    // Fall speed is cleared on any contact with the ground, soft landings included.
    if (OnGround()) pmove->flFallVelocity = 0.0f;
}

void PM_WaterTransitionSound() {
    // Compares with the previous water level, so the sound plays once on entering or leaving the
    // water, not every step.
    bool entered = pmove->oldwaterlevel == 0 && pmove->waterlevel != 0;
    bool left = pmove->oldwaterlevel != 0 && pmove->waterlevel == 0;
    if (entered || left) PlayWade();
}
