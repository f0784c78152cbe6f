// How the command's requested movement becomes velocity and displacement:
// on the ground, in the air, swimming, on a ladder, observing, flying free
// and tossed.
#include <cstring>

#include "movement/movement.h"
#include "movement/pm_math.h"

// Turns the command's forward, side and up moves into velocity and position for each movement
// type, all through the shared pmove. Ground and air moves flatten the view vectors with FlatWish,
// then accelerate with PM_AccelerateToward or PM_AirAccelerateToward. The air version caps only
// the target speed at 30, not the push. PM_GroundMove tries the move flat and again raised by a
// step and set down, and keeps whichever goes farther. Swimming, ladders, observers, free flight
// and tossed objects each have their own rules, and several paths add basevelocity before moving.
static const float EDGE_PROBE_AHEAD = 16.0f;
static const float EDGE_PROBE_DEPTH = 34.0f;
static const float AIR_WISH_CAP = 30.0f;
static const float SWIM_DRIFT = 60.0f;
static const float SWIM_SPEED_FACTOR = 0.8f;
static const float LADDER_CLIMB_SPEED = 200.0f;
static const float LADDER_JUMP_OFF_SPEED = 270.0f;
static const float OBSERVER_FRICTION = 1.5f;
static const float TOSS_SETTLE_SPEED_SQUARED = 900.0f;  // 30 units/s
static const float TOSS_SLIDE_DAMPING = 0.9f;
static const float FLOOR_NORMAL_Z = 0.7f;
static const int OBSERVER_ROAMING = 3;
static const int MODEL_TYPE_BRUSH = 0;

static bool OnGround() { return pmove->onground != -1; }

// Wish velocity on the ground and in the air: the view flattened to the
// horizontal. Returns the wish speed, capped at maxspeed.
static float FlatWish(float *wishDir) {
    // Flattens the shared forward and right vectors in place, so any later use in this step sees
    // the flattened ones.
    pmove->forward[2] = 0.0f;
    pmove->right[2] = 0.0f;
    VecNormalize(pmove->forward);
    VecNormalize(pmove->right);

    vec3_t wishVel;
    for (int i = 0; i < 2; i++)
        wishVel[i] = pmove->forward[i] * pmove->cmd.forwardmove + pmove->right[i] * pmove->cmd.sidemove;
    wishVel[2] = 0.0f;

    VecCopy(wishVel, wishDir);
    float wishSpeed = VecNormalize(wishDir);
    // The speed is capped while wishDir stays a unit vector. For example, forwardmove 400 with
    // maxspeed 320 gives 320.
    if (wishSpeed > pmove->maxspeed) wishSpeed = pmove->maxspeed;
    return wishSpeed;
}

void PM_AccelerateToward(const vec3_t wishDir, float wishSpeed, float accel) {
    if (pmove->dead || pmove->waterjumptime != 0.0f) return;
    // addSpeed is how far the velocity's component along wishDir falls short of the wish. The push
    // is accel * frametime * wishSpeed * friction, clamped to that shortfall. For example, accel
    // 10, frametime 0.01 and wishSpeed 320 give 32; if the velocity already has 300 along wishDir,
    // only 20 is added.
    float addSpeed = wishSpeed - VecDot(pmove->velocity, wishDir);
    if (addSpeed <= 0.0f) return;
    float accelSpeed = accel * pmove->frametime * wishSpeed * pmove->friction;
    if (accelSpeed > addSpeed) accelSpeed = addSpeed;
    VecMA(pmove->velocity, accelSpeed, wishDir, pmove->velocity);
}

void PM_AirAccelerateToward(const vec3_t wishDir, float wishSpeed, float accel) {
    if (pmove->dead || pmove->waterjumptime != 0.0f) return;
    // Only the target is capped at 30; the push still scales with the full wishSpeed. Steering in
    // the air is therefore strong, but speed along wishDir stops growing once its projection
    // reaches 30.
    float cappedSpeed = wishSpeed > AIR_WISH_CAP ? AIR_WISH_CAP : wishSpeed;
    float addSpeed = cappedSpeed - VecDot(pmove->velocity, wishDir);
    if (addSpeed <= 0.0f) return;
    float accelSpeed = accel * wishSpeed * pmove->frametime * pmove->friction;
    if (accelSpeed > addSpeed) accelSpeed = addSpeed;
    VecMA(pmove->velocity, accelSpeed, wishDir, pmove->velocity);
}

void PM_GroundFriction() {
    if (pmove->waterjumptime != 0.0f) return;
    float speed = VecLength(pmove->velocity);
    // Below 0.1 units/s there is no braking, which also keeps the division by speed at the end
    // away from zero.
    if (speed < 0.1f) return;

    float drop = 0.0f;
    // In the air drop stays 0, so the final scale is 1 and the velocity is unchanged.
    if (OnGround()) {
        // Nothing below a point ahead of the feet: an edge, so brake harder.
        vec3_t start, stop;
        // Edge probe: 16 units ahead in the direction of motion, from the bottom of the hull, 34
        // units down. If nothing is hit, friction is multiplied by edgefriction.
        start[0] = pmove->origin[0] + pmove->velocity[0] / speed * EDGE_PROBE_AHEAD;
        start[1] = pmove->origin[1] + pmove->velocity[1] / speed * EDGE_PROBE_AHEAD;
        start[2] = pmove->origin[2] + PM_HullMins()[2];
        VecCopy(start, stop);
        stop[2] -= EDGE_PROBE_DEPTH;
        pmtrace_t trace = PM_Sweep(start, stop);

        float friction = pmove->movevars->friction;
        if (trace.fraction == 1.0f) friction *= pmove->movevars->edgefriction;
        friction *= pmove->friction;

        // Slow movement brakes as if at stopspeed, so it stops in finite time. For example,
        // stopspeed 100, speed 50, friction 4 and frametime 0.01 give drop 4, leaving 46.
        float control = speed < pmove->movevars->stopspeed ? pmove->movevars->stopspeed : speed;
        drop = control * friction * pmove->frametime;
    }

    float newSpeed = speed - drop;
    if (newSpeed < 0.0f) newSpeed = 0.0f;
    VecScale(pmove->velocity, newSpeed / speed, pmove->velocity);
}

void PM_GroundMove() {
    vec3_t wishDir;
    float wishSpeed = FlatWish(wishDir);

    // Vertical speed is zeroed before acceleration so the projection ignores it, and again after
    // so the ground move stays flat.
    pmove->velocity[2] = 0.0f;
    PM_AccelerateToward(wishDir, wishSpeed, pmove->movevars->accelerate);
    pmove->velocity[2] = 0.0f;

    // basevelocity is added into velocity and stays there. Under 1 unit/s the player is stopped
    // and not moved.
    VecAdd(pmove->velocity, pmove->basevelocity, pmove->velocity);
    if (VecLength(pmove->velocity) < 1.0f) {
        VecClear(pmove->velocity);
        return;
    }

    int groundBefore = pmove->onground;
    vec3_t dest;
    dest[0] = pmove->origin[0] + pmove->velocity[0] * pmove->frametime;
    dest[1] = pmove->origin[1] + pmove->velocity[1] * pmove->frametime;
    dest[2] = pmove->origin[2];
    pmtrace_t trace = PM_Sweep(pmove->origin, dest);
    // An unobstructed flat sweep moves the player straight to its end.
    if (trace.fraction == 1.0f) {
        VecCopy(trace.endpos, pmove->origin);
        return;
    }

    // When blocked and already airborne out of water, or during a water jump, the player stays
    // where they are this step.
    if ((groundBefore == -1 && pmove->waterlevel == 0) || pmove->waterjumptime != 0.0f) return;

    // Try the move flat, then raised by a step and set down again; keep the farther.
    vec3_t start, startVel, down, downVel;
    // The flat slide's result is saved and the start restored, so the stepped attempt begins from
    // the same place and velocity.
    VecCopy(pmove->origin, start);
    VecCopy(pmove->velocity, startVel);
    PM_SlideAlongPlanes();
    VecCopy(pmove->origin, down);
    VecCopy(pmove->velocity, downVel);
    VecCopy(start, pmove->origin);
    VecCopy(startVel, pmove->velocity);

    VecCopy(pmove->origin, dest);
    dest[2] += pmove->movevars->stepsize;
    trace = PM_Sweep(pmove->origin, dest);
    // Raised by stepsize only when the upward sweep did not start or stay in solid.
    if (!trace.startsolid && !trace.allsolid) VecCopy(trace.endpos, pmove->origin);
    PM_SlideAlongPlanes();

    VecCopy(pmove->origin, dest);
    dest[2] -= pmove->movevars->stepsize;
    trace = PM_Sweep(pmove->origin, dest);
    // If the surface found below the stepped move is steeper than a 0.7 normal z, the stepped
    // result is dropped for the flat one.
    if (trace.plane.normal[2] < FLOOR_NORMAL_Z) {
        VecCopy(down, pmove->origin);
        VecCopy(downVel, pmove->velocity);
        return;
    }
    if (!trace.startsolid && !trace.allsolid) VecCopy(trace.endpos, pmove->origin);

    // Compares squared horizontal distances. The flat result wins only when strictly farther;
    // otherwise the stepped position stays, with the flat attempt's vertical speed.
    float downDist = (down[0] - start[0]) * (down[0] - start[0]) + (down[1] - start[1]) * (down[1] - start[1]);
    float upDist = (pmove->origin[0] - start[0]) * (pmove->origin[0] - start[0]) +
                   (pmove->origin[1] - start[1]) * (pmove->origin[1] - start[1]);
    if (downDist > upDist) {
        VecCopy(down, pmove->origin);
        VecCopy(downVel, pmove->velocity);
    } else {
        pmove->velocity[2] = downVel[2];
    }
}

void PM_AirborneMove() {
    vec3_t wishDir;
    float wishSpeed = FlatWish(wishDir);
    // No friction is applied in this function; it only steers, adds basevelocity and slides.
    PM_AirAccelerateToward(wishDir, wishSpeed, pmove->movevars->airaccelerate);
    VecAdd(pmove->velocity, pmove->basevelocity, pmove->velocity);
    PM_SlideAlongPlanes();
}

void PM_SwimMove() {
    const usercmd_t &cmd = pmove->cmd;
    vec3_t wishVel;
    // The wish uses the full forward and right vectors, so looking up or down swims up or down.
    for (int i = 0; i < 3; i++) wishVel[i] = pmove->forward[i] * cmd.forwardmove + pmove->right[i] * cmd.sidemove;
    // With no input at all the player sinks at 60 units/s.
    if (cmd.forwardmove == 0.0f && cmd.sidemove == 0.0f && cmd.upmove == 0.0f)
        wishVel[2] -= SWIM_DRIFT;
    else
        wishVel[2] += cmd.upmove;

    vec3_t wishDir;
    VecCopy(wishVel, wishDir);
    float wishSpeed = VecNormalize(wishDir);
    if (wishSpeed > pmove->maxspeed) {
        VecScale(wishVel, pmove->maxspeed / wishSpeed, wishVel);
        wishSpeed = pmove->maxspeed;
    }
    // After the maxspeed cap the wish is cut to 0.8 of it. For example, maxspeed 320 gives 256.
    wishSpeed *= SWIM_SPEED_FACTOR;

    VecAdd(pmove->velocity, pmove->basevelocity, pmove->velocity);
    float speed = VecLength(pmove->velocity);
    float newSpeed = 0.0f;
    if (speed != 0.0f) {
        // Water friction is proportional and has no stopspeed floor. For example, friction 4 at
        // frametime 0.01 removes 4% of the speed.
        newSpeed = speed - pmove->frametime * speed * pmove->movevars->friction * pmove->friction;
        if (newSpeed < 0.0f) newSpeed = 0.0f;
        VecScale(pmove->velocity, newSpeed / speed, pmove->velocity);
    }

    // A wish under 0.1 returns before the position update, so the origin is not moved this step.
    if (wishSpeed < 0.1f) return;

    // The shortfall is measured against the total speed, not its component along the wish.
    float addSpeed = wishSpeed - newSpeed;
    if (addSpeed > 0.0f) {
        VecNormalize(wishVel);
        float accelSpeed = pmove->movevars->accelerate * wishSpeed * pmove->frametime * pmove->friction;
        if (accelSpeed > addSpeed) accelSpeed = addSpeed;
        VecMA(pmove->velocity, accelSpeed, wishVel, pmove->velocity);
    }

    // Settle onto whatever lies just below the destination, else slide.
    vec3_t dest, start;
    VecMA(pmove->origin, pmove->frametime, pmove->velocity, dest);
    VecCopy(dest, start);
    // The sweep runs from stepsize + 1 above the destination down to it. A clean result can leave
    // the player higher than dest, resting on a step.
    start[2] += pmove->movevars->stepsize + 1.0f;
    pmtrace_t trace = PM_Sweep(start, dest);
    if (!trace.startsolid && !trace.allsolid) {
        VecCopy(trace.endpos, pmove->origin);
        return;
    }
    PM_SlideAlongPlanes();
}

physent_t *PM_FindLadder() {
    // The loop is bounded by MAX_MOVEENTS whatever nummoveent says.
    int count = pmove->nummoveent < MAX_MOVEENTS ? pmove->nummoveent : MAX_MOVEENTS;
    for (int i = 0; i < count; i++) {
        physent_t *entity = &pmove->moveents[i];
        if (!entity->model) continue;
        // Only brush models whose skin is CONTENTS_LADDER count. The first one whose hull contents
        // at the player's origin are not empty is returned.
        if (pmove->PM_GetModelType(entity->model) != MODEL_TYPE_BRUSH) continue;
        if (entity->skin != CONTENTS_LADDER) continue;

        vec3_t offset, test;
        hull_t *hull = static_cast<hull_t *>(pmove->PM_HullForBsp(entity, offset));
        if (!hull) continue;
        VecSubtract(pmove->origin, offset, test);
        if (pmove->PM_HullPointContents(hull, hull->firstclipnode, test) != CONTENTS_EMPTY) return entity;
    }
    return nullptr;
}

void PM_ClimbMove(physent_t *ladder) {
    // Noclip ignores ladders entirely.
    if (pmove->movetype == MOVETYPE_NOCLIP) return;

    vec3_t modelMins, modelMaxs, centre;
    pmove->PM_GetModelBounds(ladder->model, modelMins, modelMaxs);
    VecAdd(modelMins, modelMaxs, centre);
    VecScale(centre, 0.5f, centre);

    // movetype becomes FLY even on the early return below; PM_FootstepTimer treats FLY as being on
    // a ladder.
    pmove->movetype = MOVETYPE_FLY;

    vec3_t floor;
    VecCopy(pmove->origin, floor);
    floor[2] += PM_HullMins()[2] - 1.0f;
    // Standing on the floor means the point 1 unit below the hull bottom is solid.
    bool onFloor = pmove->PM_PointContents(floor, nullptr) == CONTENTS_SOLID;

    pmove->gravity = 0.0f;
    trace_t trace;
    memset(&trace, 0, sizeof(trace));
    vec3_t from;
    VecCopy(pmove->origin, from);
    // Traces from the origin to the centre of the ladder's bounds to find its face normal. With no
    // hit, the player is left with zero gravity and FLY.
    pmove->PM_TraceModel(ladder, from, centre, &trace);
    if (trace.fraction == 1.0f) return;

    vec3_t forward, right;
    PM_ViewVectors(pmove->angles, forward, right, nullptr);
    int buttons = pmove->cmd.buttons;
    float climb = 0.0f, side = 0.0f;
    // Speeds come from the button bits, not the command's move amounts, so opposite buttons cancel
    // out.
    if (buttons & IN_BACK) climb -= LADDER_CLIMB_SPEED;
    if (buttons & IN_FORWARD) climb += LADDER_CLIMB_SPEED;
    if (buttons & IN_MOVELEFT) side -= LADDER_CLIMB_SPEED;
    if (buttons & IN_MOVERIGHT) side += LADDER_CLIMB_SPEED;

    const float *normal = trace.plane.normal;
    if (buttons & IN_JUMP) {
        pmove->movetype = MOVETYPE_WALK;
        // Jumping leaves the ladder at 270 units/s along the face normal.
        VecScale(normal, LADDER_JUMP_OFF_SPEED, pmove->velocity);
        return;
    }
    // With no direction held the player hangs still.
    if (climb == 0.0f && side == 0.0f) {
        VecClear(pmove->velocity);
        return;
    }

    // Split the wish into the part along the ladder face and the part into it;
    // pushing into the ladder climbs.
    static const vec3_t vertical = {0.0f, 0.0f, 1.0f};
    vec3_t wish, perp, lateral, tangent;
    VecScale(forward, climb, wish);
    VecMA(wish, side, right, wish);
    // For a vertical face, perp runs sideways along the face and tangent is straight up. The
    // velocity is the wish without its normal part, minus into along up. Facing the ladder with
    // forward held, climb 200 gives into -200 and 200 upward.
    VecCross(vertical, normal, perp);
    VecNormalize(perp);
    float into = VecDot(wish, normal);
    VecMA(wish, -into, normal, lateral);
    VecCross(normal, perp, tangent);
    VecMA(lateral, -into, tangent, pmove->velocity);
    // On the floor while moving away from the face, 200 along the normal is added so the player
    // walks off instead of pressing down into the floor.
    if (onFloor && into > 0.0f) VecMA(pmove->velocity, LADDER_CLIMB_SPEED, normal, pmove->velocity);
}

void PM_ObserverMove() {
    // Roaming observers brake at 1.5 times the friction with the stopspeed floor. They then
    // accelerate in three dimensions up to spectatormaxspeed, ignoring pmove->friction, and move
    // without collision.
    if (pmove->iuser1 == OBSERVER_ROAMING) {
        const movevars_t *mv = pmove->movevars;
        float speed = VecLength(pmove->velocity);
        if (speed < 1.0f) {
            VecClear(pmove->velocity);
        } else {
            float control = speed < mv->stopspeed ? mv->stopspeed : speed;
            float drop = control * pmove->frametime * mv->friction * OBSERVER_FRICTION;
            float newSpeed = speed - drop;
            if (newSpeed < 0.0f) newSpeed = 0.0f;
            VecScale(pmove->velocity, newSpeed / speed, pmove->velocity);
        }

        VecNormalize(pmove->forward);
        VecNormalize(pmove->right);
        vec3_t wishVel, wishDir;
        for (int i = 0; i < 3; i++)
            wishVel[i] = pmove->forward[i] * pmove->cmd.forwardmove + pmove->right[i] * pmove->cmd.sidemove;
        wishVel[2] += pmove->cmd.upmove;
        VecCopy(wishVel, wishDir);
        float wishSpeed = VecNormalize(wishDir);
        if (wishSpeed > mv->spectatormaxspeed) wishSpeed = mv->spectatormaxspeed;

        float addSpeed = wishSpeed - VecDot(pmove->velocity, wishDir);
        if (addSpeed <= 0.0f) return;
        float accelSpeed = mv->accelerate * pmove->frametime * wishSpeed;
        if (accelSpeed > addSpeed) accelSpeed = addSpeed;
        VecMA(pmove->velocity, accelSpeed, wishDir, pmove->velocity);
        VecMA(pmove->origin, pmove->frametime, pmove->velocity, pmove->origin);
        return;
    }

    // Otherwise a positive iuser2 locks the view to the first physent whose info matches, copying
    // its angles and origin.
    if (pmove->iuser2 > 0) {
        int count = pmove->numphysent < MAX_PHYSENTS ? pmove->numphysent : MAX_PHYSENTS;
        for (int i = 0; i < count; i++) {
            const physent_t &target = pmove->physents[i];
            if (target.info != pmove->iuser2) continue;
            VecCopy(target.angles, pmove->angles);
            VecCopy(target.origin, pmove->origin);
            VecClear(pmove->velocity);
            return;
        }
    }
}

void PM_FreeFlyMove() {
    VecNormalize(pmove->forward);
    VecNormalize(pmove->right);
    vec3_t wishVel;
    for (int i = 0; i < 3; i++)
        wishVel[i] = pmove->forward[i] * pmove->cmd.forwardmove + pmove->right[i] * pmove->cmd.sidemove;
    wishVel[2] += pmove->cmd.upmove;
    // Position moves straight by the wish each frame with no collision; velocity is cleared so no
    // momentum builds up.
    VecMA(pmove->origin, pmove->frametime, wishVel, pmove->origin);
    VecClear(pmove->velocity);
}

void PM_TossMove() {
    PM_MeasureWater();
    // Any upward speed lifts the object off the ground; a resting object with no velocity or base
    // velocity does nothing.
    if (pmove->velocity[2] > 0.0f) pmove->onground = -1;
    if (OnGround() && VecEqual(pmove->basevelocity, pmVecZero) && VecEqual(pmove->velocity, pmVecZero)) return;

    PM_SanitizeVelocity();
    int type = pmove->movetype;
    // Gravity applies to every type except FLY, BOUNCEMISSILE and FLYMISSILE.
    if (type != MOVETYPE_FLY && type != MOVETYPE_BOUNCEMISSILE && type != MOVETYPE_FLYMISSILE) PM_GravityFull();

    vec3_t move;
    // basevelocity is added only to compute this frame's displacement and is then taken back out,
    // so the stored velocity stays the object's own.
    VecAdd(pmove->velocity, pmove->basevelocity, pmove->velocity);
    PM_SanitizeVelocity();
    VecScale(pmove->velocity, pmove->frametime, move);
    VecSubtract(pmove->velocity, pmove->basevelocity, pmove->velocity);

    pmtrace_t trace = PM_PushAlong(move);
    PM_SanitizeVelocity();

    // Wholly stuck: the object is grounded on the entity hit and stopped.
    if (trace.allsolid) {
        pmove->onground = trace.ent;
        VecClear(pmove->velocity);
        return;
    }
    if (trace.fraction == 1.0f) {
        PM_MeasureWater();
        return;
    }

    // Bounce strength: 2 - friction for BOUNCE, so friction 0.5 gives 1.5; 2 for BOUNCEMISSILE; 1
    // for everything else.
    float overbounce = 1.0f;
    if (type == MOVETYPE_BOUNCE)
        overbounce = 2.0f - pmove->friction;
    else if (type == MOVETYPE_BOUNCEMISSILE)
        overbounce = 2.0f;
    PM_DeflectVelocity(pmove->velocity, trace.plane.normal, pmove->velocity, overbounce);

    if (trace.plane.normal[2] > FLOOR_NORMAL_Z) {
        // On a floor-like surface, vertical speed under one frame of gravity lands the object.
        if (pmove->velocity[2] < pmove->movevars->gravity * pmove->frametime) {
            pmove->onground = trace.ent;
            pmove->velocity[2] = 0.0f;
        }
        bool bouncing = type == MOVETYPE_BOUNCE || type == MOVETYPE_BOUNCEMISSILE;
        // Slower than 30 units/s, or any non-bouncing type, stops on the floor. Bouncers instead
        // slide the unused part of the move at 0.9. For example, fraction 0.25 at frametime 0.01
        // gives velocity * 0.75 * 0.01 * 0.9.
        if (VecDot(pmove->velocity, pmove->velocity) < TOSS_SETTLE_SPEED_SQUARED || !bouncing) {
            pmove->onground = trace.ent;
            VecClear(pmove->velocity);
        } else {
            VecScale(pmove->velocity, (1.0f - trace.fraction) * pmove->frametime * TOSS_SLIDE_DAMPING, move);
            PM_PushAlong(move);
        }
    }
    PM_MeasureWater();
}
