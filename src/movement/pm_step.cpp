// One movement step: command preparation, timers, view, the order in which the
// other movement files run, and the dispatch by movement type.
#include <cmath>

#include "movement/movement.h"
#include "movement/pm_math.h"

// Runs one player movement step on the shared pmove state. PM_StepPlayer clamps and clears the
// command in PM_PrepareCommand, counts down timers and builds the view vectors, then either moves
// an observer or frees a stuck player, classifies the position, looks for a ladder, handles
// ducking and dispatches on movetype. Walking splits gravity into two halves around the move, so
// the two halves add up to one frame of gravity. PM_SanitizeVelocity runs after most velocity
// changes; it clears non-finite values and clamps each axis to maxvelocity.
static const double DEGREES_TO_RADIANS = 0.017453292519943295;
static const float ROLL_MULTIPLIER = 4.0f;  // the view roll is applied four times over
// Eye height that PM_PrepareCommand gives a dead player.
static const float DEAD_EYE_HEIGHT = -8.0f;
static const float USE_SLOWDOWN = 0.3f;       // holding use on the ground
static const float PUNCH_DECAY_RATE = 10.0f;  // degrees per second, plus half the punch

// The engine's print functions take a mutable format; these texts never change.
static char MSG_BOGUS_MOVETYPE[] = "Bogus pmove player movetype %i on (%i) 0=cl 1=sv\n";
static char MSG_NAN_VELOCITY[] = "PM  Got a NaN velocity %i\n";
static char MSG_NAN_ORIGIN[] = "PM  Got a NaN origin on %i\n";
static char MSG_VELOCITY_HIGH[] = "PM  Got a velocity too high on %i\n";
static char MSG_VELOCITY_LOW[] = "PM  Got a velocity too low on %i\n";

// WalkSequence uses this to skip both gravity halves while swimming.
bool PM_IsSwimming() { return pmove->waterlevel > 1; }

// onground holds -1 when nothing is under the player; any other value counts as standing.
static bool OnGround() { return pmove->onground != -1; }

// Jump button of the command; a released button unblocks the next jump.
static void JumpButton(bool ladderFound) {
    // A held jump calls PM_HandleJump only when no ladder was found this step.
    if (pmove->cmd.buttons & IN_JUMP) {
        if (!ladderFound) PM_HandleJump();
    } else {
        pmove->oldbuttons &= ~IN_JUMP;
    }
}

// Half of gravity is applied before the move and the other half after it. A running water jump
// bypasses everything else, and waterlevel 2 or more takes the swim branch instead of ground or
// air movement.
static void WalkSequence(bool ladderFound) {
    if (!PM_IsSwimming()) PM_GravityFirstHalf();

    // A water jump in progress only slides along planes and remeasures the water.
    // PM_GravityFirstHalf already returned early for it, and the second half, friction and landing
    // are skipped.
    if (pmove->waterjumptime != 0.0f) {
        PM_ContinueWaterJump();
        PM_SlideAlongPlanes();
        PM_MeasureWater();
        return;
    }

    if (pmove->waterlevel >= 2) {
        if (pmove->waterlevel == 2) PM_TryWaterJump();
        // Falling ends a water jump that is still timed.
        if (pmove->velocity[2] < 0.0f && pmove->waterjumptime != 0.0f) pmove->waterjumptime = 0.0f;
        if (pmove->cmd.buttons & IN_JUMP)
            PM_HandleJump();
        else
            pmove->oldbuttons &= ~IN_JUMP;
        PM_SwimMove();
        VecSubtract(pmove->velocity, pmove->basevelocity, pmove->velocity);
        PM_ClassifyPosition();
    } else {
        JumpButton(ladderFound);
        if (OnGround()) {
            // The ground move starts with no vertical speed.
            pmove->velocity[2] = 0.0f;
            PM_GroundFriction();
        }
        PM_SanitizeVelocity();
        if (OnGround())
            PM_GroundMove();
        else
            PM_AirborneMove();
        PM_ClassifyPosition();
        VecSubtract(pmove->velocity, pmove->basevelocity, pmove->velocity);
        PM_SanitizeVelocity();
        if (!PM_IsSwimming()) PM_GravitySecondHalf();
        // A player who ends up standing carries no vertical speed into the next frame.
        if (OnGround()) pmove->velocity[2] = 0.0f;
        PM_LandingImpact();
    }
    PM_WaterTransitionSound();
}

void PM_StepPlayer(int server) {
    // Only passed to the bogus-movetype message, which reads 0 as client and 1 as server.
    pmove->server = server;
    PM_PrepareCommand();
    pmove->numtouch = 0;
    // Milliseconds to seconds: msec 10 gives a frametime of 0.01.
    pmove->frametime = static_cast<float>(pmove->cmd.msec * 0.001);
    PM_CountDownTimers();
    PM_ViewVectors(pmove->angles, pmove->forward, pmove->right, pmove->up);

    // Spectators, and players whose iuser1 is above zero, get observer movement and skip the stuck
    // check, ladders, ducking and dispatch.
    if (pmove->spectator || pmove->iuser1 > 0) {
        PM_ObserverMove();
        PM_ClassifyPosition();
        return;
    }

    if (pmove->movetype != MOVETYPE_NOCLIP && pmove->movetype != MOVETYPE_NONE) {
        // When PM_FreeIfStuck returns true, the step ends before classification.
        if (PM_FreeIfStuck()) return;
    }

    PM_ClassifyPosition();
    pmove->oldwaterlevel = pmove->waterlevel;
    // Fall speed is positive when moving down: velocity[2] of -300 stores 300.
    if (!OnGround()) pmove->flFallVelocity = -pmove->velocity[2];

    // Dead players and players on a train neither climb nor have their movetype reset here.
    bool canClimb = !pmove->dead && !(pmove->flags & FL_ONTRAIN);
    physent_t *ladder = nullptr;
    // Reset every step, so it is set only while a ladder is found.
    pmOnLadder = 0;
    if (canClimb) {
        ladder = PM_FindLadder();
        if (ladder) pmOnLadder = 1;
    }

    PM_FootstepTimer();
    PM_HandleDuck();

    if (canClimb) {
        // When canClimb holds and no ladder is found, any movetype except walk and noclip becomes
        // walk. Toss, bounce, fly and none therefore reach the switch unchanged only for dead
        // players, players on a train, or when a ladder was found.
        if (ladder)
            PM_ClimbMove(ladder);
        else if (pmove->movetype != MOVETYPE_WALK && pmove->movetype != MOVETYPE_NOCLIP)
            pmove->movetype = MOVETYPE_WALK;
    }

    // Keeps 30% of the velocity on each step: 250 becomes 75.
    if (OnGround() && (pmove->cmd.buttons & IN_USE)) VecScale(pmove->velocity, USE_SLOWDOWN, pmove->velocity);

    switch (pmove->movetype) {
        case MOVETYPE_NONE: break;
        case MOVETYPE_NOCLIP: PM_FreeFlyMove(); break;
        case MOVETYPE_TOSS:
        case MOVETYPE_BOUNCE: PM_TossMove(); break;
        case MOVETYPE_FLY:
            PM_MeasureWater();
            JumpButton(ladder != nullptr);
            // Basevelocity counts only during the slide and is taken off again afterwards.
            VecAdd(pmove->velocity, pmove->basevelocity, pmove->velocity);
            PM_SlideAlongPlanes();
            VecSubtract(pmove->velocity, pmove->basevelocity, pmove->velocity);
            break;
        case MOVETYPE_WALK: WalkSequence(ladder != nullptr); break;
        default: pmove->Con_DPrintf(MSG_BOGUS_MOVETYPE, pmove->movetype, pmove->server); break;
    }
}

void PM_PrepareCommand() {
    usercmd_t &cmd = pmove->cmd;
    float requested =
        std::sqrt(cmd.forwardmove * cmd.forwardmove + cmd.sidemove * cmd.sidemove + cmd.upmove * cmd.upmove);

    // clientmaxspeed can only lower maxspeed, and a value of zero sets no limit.
    if (pmove->clientmaxspeed != 0.0f && pmove->clientmaxspeed < pmove->maxspeed)
        pmove->maxspeed = pmove->clientmaxspeed;

    // All three moves are scaled by one ratio, so the direction is kept. Forward 400 and side 300
    // give 500; with maxspeed 250, the ratio 0.5 makes them 200 and 150.
    if (requested != 0.0f && requested > pmove->maxspeed) {
        float ratio = pmove->maxspeed / requested;
        cmd.forwardmove *= ratio;
        cmd.sidemove *= ratio;
        cmd.upmove *= ratio;
    }

    if ((pmove->flags & (FL_FROZEN | FL_ONTRAIN)) || pmove->dead) {
        cmd.forwardmove = 0.0f;
        cmd.sidemove = 0.0f;
        cmd.upmove = 0.0f;
    }

    // The punch decays before it is added to the view, using frametime as it stands on entry.
    PM_DecayPunch(pmove->punchangle);

    if (!pmove->dead) {
        vec3_t view;
        VecAdd(cmd.viewangles, pmove->punchangle, view);
        // Roll is four times PM_ViewRoll of the punched view; pitch and yaw are copied from that
        // same view.
        pmove->angles[2] = ROLL_MULTIPLIER *
                           PM_ViewRoll(view, pmove->velocity, pmove->movevars->rollangle, pmove->movevars->rollspeed);
        pmove->angles[0] = view[0];
        pmove->angles[1] = view[1];
    } else {
        // A dead player keeps last step's angles.
        VecCopy(pmove->oldangles, pmove->angles);
    }

    if (pmove->dead) pmove->view_ofs[2] = DEAD_EYE_HEIGHT;

    // Yaw above 180 drops by one turn: 270 becomes -90. Values below -180 stay as they are.
    if (pmove->angles[1] > 180.0f) pmove->angles[1] -= 360.0f;
}

// The timers hold milliseconds, count down by cmd.msec and stop at zero: 15 with msec 20 becomes
// 0, not -5.
void PM_CountDownTimers() {
    int msec = pmove->cmd.msec;
    if (pmove->flTimeStepSound > 0) {
        pmove->flTimeStepSound -= msec;
        if (pmove->flTimeStepSound < 0) pmove->flTimeStepSound = 0;
    }
    if (pmove->flDuckTime > 0.0f) {
        pmove->flDuckTime -= msec;
        if (pmove->flDuckTime < 0.0f) pmove->flDuckTime = 0.0f;
    }
    if (pmove->flSwimTime > 0.0f) {
        pmove->flSwimTime -= msec;
        if (pmove->flSwimTime < 0.0f) pmove->flSwimTime = 0.0f;
    }
}

// Takes angles in degrees. A null output is skipped. Forward ignores roll, and positive angles[0]
// points forward downward, since forward[2] is -sin.
void PM_ViewVectors(const vec3_t angles, float *forward, float *right, float *up) {
    float angle = static_cast<float>(angles[1] * DEGREES_TO_RADIANS);
    float sy = std::sin(angle), cy = std::cos(angle);
    angle = static_cast<float>(angles[0] * DEGREES_TO_RADIANS);
    float sp = std::sin(angle), cp = std::cos(angle);
    angle = static_cast<float>(angles[2] * DEGREES_TO_RADIANS);
    float sr = std::sin(angle), cr = std::cos(angle);

    if (forward) {
        forward[0] = cp * cy;
        forward[1] = cp * sy;
        forward[2] = -sp;
    }
    if (right) {
        right[0] = -sr * sp * cy + cr * sy;
        right[1] = -sr * sp * sy - cr * cy;
        right[2] = -sr * cp;
    }
    if (up) {
        up[0] = cr * sp * cy + sr * sy;
        up[1] = cr * sp * sy - sr * cy;
        up[2] = cr * cp;
    }
}

// Side speed is the velocity along right. Below rollSpeed the roll grows linearly; from rollSpeed
// on it is capped at rollAngle, and it keeps the sign of the side speed. With rollangle 2 and
// rollspeed 200, a side speed of -100 gives -1.
float PM_ViewRoll(const vec3_t angles, const vec3_t velocity, float rollAngle, float rollSpeed) {
    vec3_t right;
    PM_ViewVectors(angles, nullptr, right, nullptr);
    float side = VecDot(velocity, right);
    float sign = side >= 0.0f ? 1.0f : -1.0f;
    side = std::fabs(side);
    if (side < rollSpeed)
        side = side * rollAngle / rollSpeed;
    else
        side = rollAngle;
    return side * sign;
}

// Shortens the punch along its own direction by half its length plus 10 per second. Length 4 at
// frametime 0.1 loses (2+10)*0.1 = 1.2, leaving 2.8. The punch stops at zero instead of flipping.
void PM_DecayPunch(float *punch) {
    float length = VecNormalize(punch);
    length -= (length * 0.5f + PUNCH_DECAY_RATE) * pmove->frametime;
    if (length < 0.0f) length = 0.0f;
    VecScale(punch, length, punch);
}

// A player gravity of 0 is treated as the normal factor 1.
static float GravityFactor() { return pmove->gravity != 0.0f ? pmove->gravity : 1.0f; }

// Applies half a frame of gravity, plus the vertical basevelocity for the whole frame, and then
// consumes that basevelocity by zeroing it. Skipped during a water jump.
void PM_GravityFirstHalf() {
    if (pmove->waterjumptime != 0.0f) return;
    pmove->velocity[2] -= GravityFactor() * pmove->movevars->gravity * 0.5f * pmove->frametime;
    pmove->velocity[2] += pmove->basevelocity[2] * pmove->frametime;
    pmove->basevelocity[2] = 0.0f;
    PM_SanitizeVelocity();
}

void PM_GravitySecondHalf() {
    if (pmove->waterjumptime != 0.0f) return;
    pmove->velocity[2] -= GravityFactor() * pmove->movevars->gravity * pmove->frametime * 0.5f;
    PM_SanitizeVelocity();
}

// Applies gravity and vertical basevelocity for a whole frame in one call, with no water-jump
// check.
void PM_GravityFull() {
    pmove->velocity[2] -= GravityFactor() * pmove->movevars->gravity * pmove->frametime;
    pmove->velocity[2] += pmove->basevelocity[2] * pmove->frametime;
    pmove->basevelocity[2] = 0.0f;
    PM_SanitizeVelocity();
}

// Works per axis: a non-finite velocity or origin becomes 0 with a message, then velocity is
// clamped to ±maxvelocity. With maxvelocity 2000, 2500 becomes 2000.
void PM_SanitizeVelocity() {
    float maxVelocity = pmove->movevars->maxvelocity;
    for (int i = 0; i < 3; i++) {
        if (!std::isfinite(pmove->velocity[i])) {
            pmove->Con_Printf(MSG_NAN_VELOCITY, i);
            pmove->velocity[i] = 0.0f;
        }
        if (!std::isfinite(pmove->origin[i])) {
            pmove->Con_Printf(MSG_NAN_ORIGIN, i);
            pmove->origin[i] = 0.0f;
        }
        if (pmove->velocity[i] > maxVelocity) {
            pmove->Con_DPrintf(MSG_VELOCITY_HIGH, i);
            pmove->velocity[i] = maxVelocity;
        } else if (pmove->velocity[i] < -maxVelocity) {
            pmove->Con_DPrintf(MSG_VELOCITY_LOW, i);
            pmove->velocity[i] = -maxVelocity;
        }
    }
}
