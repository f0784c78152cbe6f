// Ground, air, swimming, ladders, observers, free flight and tossing.
#include "move_harness.h"

using namespace movetest;

// Adds nothing to MoveTest; each test builds its own map.
class LocomotionTest : public MoveTest {};

TEST_F(LocomotionTest, StairsUpToTheStepSize) {
    struct Row {
        float height;
        bool climbs;
    } rows[] = {{8, true}, {18, true}, {19, false}, {30, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.height);
        world->ClearMap();
        AddFloor();
        // A raised block runs from x 64 onward, and the player runs into it from x 0.
        world->AddBox({64, -512, 0}, {1024, 512, row.height});
        StandAt(0, 0);
        // 60 commands of forward 400, cut to maxspeed 300, give time either to climb or to stop at
        // the face.
        world->Run(Command(400.0f), 60);
        const pmsim::PmStepRecord &r = world->Last();
        if (row.climbs) {
            // Climbing puts the origin the block's height above the standing 36.03125 and keeps
            // the player grounded on top.
            EXPECT_NEAR(r.origin.z, 36.03125f + row.height, 1e-3f);
            EXPECT_GT(r.origin.x, 100.0f);
            EXPECT_EQ(r.onground, 0);
        } else {
            // When blocked, the origin stops 16 units plus a 1/32 gap short of the face: 64 − 16 −
            // 0.03125 = 47.96875.
            EXPECT_NEAR(r.origin.x, 64.0f - 16.0f - 0.03125f, 1e-3f);
            EXPECT_NEAR(r.origin.z, 36.03125f, 1e-3f);
        }
    }
}

// The raised move lands on a slope steeper than 45 degrees: the flat slide's result counts.
TEST_F(LocomotionTest, StepLandingOnSteepSlopeFallsBackToFlatSlide) {
    struct Row {
        float angle;
        bool flat;
    } rows[] = {{60, true}, {35, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.angle);
        float results[2][3];
        for (int pass = 0; pass < 2; pass++) {
            world->ClearMap();
            AddFloor();
            // The ramp starts at x 40. At 300 units/s over 0.1 s the player moves 30 units, so the
            // hull front, 16 ahead of the origin, runs onto it.
            world->AddRamp(40, 400, -512, 512, 0, row.angle);
            playermove_t &pm = Current();
            StandAt(0, 0);
            pm.velocity[0] = 300.0f;
            pm.frametime = 0.1f;
            // Zeroed move values and fixed view vectors leave only the velocity to drive both
            // passes, so the two passes start identically.
            pm.cmd.forwardmove = pm.cmd.sidemove = 0.0f;
            pm.forward[0] = 1.0f;
            pm.right[1] = -1.0f;
            // Pass 0 runs the full ground move with its raised attempt; pass 1 runs only the flat
            // slide.
            if (pass == 0)
                PM_GroundMove();
            else
                PM_SlideAlongPlanes();  // the flat slide alone
            for (int i = 0; i < 3; i++) results[pass][i] = pm.origin[i];
        }
        if (row.flat) {
            // At 60 degrees the ground move ends exactly where the flat slide does.
            for (int i = 0; i < 3; i++) EXPECT_EQ(results[0][i], results[1][i]) << i;
        } else {
            EXPECT_GT(results[0][0], results[1][0]);  // the raised move went farther up the slope
        }
    }
}

// Where the floor is a slope, 45 degrees is still ground and 46 is not.
TEST_F(LocomotionTest, FortyFiveDegreeLimit) {
    struct Row {
        float angle;
        bool ground;
    } rows[] = {{44, true}, {45, true}, {46, false}, {60, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.angle);
        world->ClearMap();
        // The ramp spans the whole test area, so the sweep straight down lands on it.
        world->AddRamp(-512, 512, -512, 512, -600, row.angle);
        playermove_t &pm = Current();
        pm.origin[0] = 0.0f;
        pm.origin[1] = 0.0f;
        pm.origin[2] = 1000.0f;
        memset(pm.velocity, 0, sizeof(pm.velocity));
        pm.usehull = HULL_STANDING;
        // Drop onto the slope, then look at the ground state.
        vec3_t down = {pm.origin[0], pm.origin[1], -1000.0f};
        // Sweeping from z 1000 to -1000 finds the slope surface, and the origin is then lifted one
        // unit off it before classifying.
        pmtrace_t landing = PM_Sweep(pm.origin, down);
        memcpy(pm.origin, landing.endpos, sizeof(pm.origin));
        pm.origin[2] += 1.0f;
        PM_ClassifyPosition();
        // onground is -1 when no ground was found.
        EXPECT_EQ(pm.onground != -1, row.ground);
    }
}

TEST_F(LocomotionTest, RestingPlayerKeepsExactlyZeroVelocity) {
    AddFloor();
    StandAt(0, 0);
    // A speed of only 0.5 must end at exactly zero, not at a small remainder, and the height must
    // stay unchanged.
    world->Record().velocity[0] = 0.5f;
    world->Run(Command(), 3);
    EXPECT_EQ(world->Last().velocity.x, 0.0f);
    EXPECT_EQ(world->Last().velocity.y, 0.0f);
    EXPECT_EQ(world->Last().velocity.z, 0.0f);
    EXPECT_EQ(world->Last().origin.z, 36.03125f);
}

TEST_F(LocomotionTest, EdgeFriction) {
    // The floor here ends at x 0.
    world->AddBox({-2048, -512, -64}, {0, 512, 0});
    struct Row {
        float x;
        float expected;
    } rows[] = {
        {-100.0f, 192.0f},  // 200 - 200 x 4 x 0.01
        {10.0f, 184.0f},    // nothing below 16 units ahead: friction x 2
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.x);
        StandAt(row.x, 0);
        world->Record().velocity[0] = 200.0f;
        // This is one 10 ms command of friction from 200. At x 10 the hull still overlaps the
        // floor edge, so the player stays grounded.
        const pmsim::PmStepRecord &r = world->Step(Command());
        EXPECT_EQ(r.onground, 0);
        EXPECT_NEAR(r.velocity.x, row.expected, 1e-3f);
    }
}

TEST_F(LocomotionTest, AirAccelerationUpToThirty) {
    AddFloor();
    struct Row {
        float startX;
        float expectedAfterOne;
    } rows[] = {{0.0f, 30.0f}, {20.0f, 30.0f}, {30.0f, 30.0f}, {100.0f, 100.0f}, {-50.0f, -20.0f}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.startX);
        StandAt(0, 0);
        // Placing the player at z 1000 above the floor makes the command an air move.
        world->Record().origin[2] = 1000.0f;
        world->Record().onground = -1;
        world->Record().velocity[0] = row.startX;
        world->Step(Command(400.0f));
        EXPECT_NEAR(world->Last().velocity.x, row.expectedAfterOne, 1e-3f);
        EXPECT_EQ(world->Last().velocity.y, 0.0f);
    }
    // Sideways to the motion, the component along the wish is what is capped.
    StandAt(0, 0);
    world->Record().origin[2] = 1000.0f;
    world->Record().onground = -1;
    world->Record().velocity[1] = 500.0f;
    // Over five commands x reaches 30 and y stays 500, because the 500 across the wish does not
    // count against the cap.
    world->Run(Command(400.0f), 5);
    EXPECT_NEAR(world->Last().velocity.x, 30.0f, 1e-3f);
    EXPECT_NEAR(world->Last().velocity.y, 500.0f, 1e-3f);
}

TEST_F(LocomotionTest, SwimmerDriftsDownAtUpToFortyEight) {
    AddFloor();
    // Liquid up to z 2000 puts the player at z 1000 fully under, at waterlevel 3.
    world->AddLiquid({-2048, -2048, 0}, {2048, 2048, 2000});
    StandAt(0, 0);
    world->Record().origin[2] = 1000.0f;
    world->Record().onground = -1;
    world->Step(Command());
    // First command from rest: 10 x 48 x 0.01 of the 48 units/s sink.
    EXPECT_NEAR(world->Last().velocity.z, -4.8f, 1e-3f);
    float lowest = 0.0f;
    // lowest tracks the most negative vertical speed over 200 commands.
    for (int i = 0; i < 200; i++) lowest = std::min(lowest, world->Step(Command()).velocity.z);
    EXPECT_NEAR(world->Last().velocity.z, -48.0f, 1e-3f);
    // The sink never overshoots 48.
    EXPECT_GE(lowest, -48.0f - 1e-3f);
    EXPECT_EQ(world->Last().velocity.x, 0.0f);
    EXPECT_EQ(world->Last().waterlevel, 3);
}

// A ladder in front of a wall at x 100; the player hangs on it off the floor.
class LadderTest : public LocomotionTest {
protected:
    // The ladder volume at x 90 to 100 lies between the player's hull front at 96 and the wall at
    // x 100. The player hangs at z 150, above the floor.
    void SetUp() override {
        LocomotionTest::SetUp();
        AddFloor();
        world->AddBox({100, -512, 0}, {200, 512, 400});
        world->AddLadder({90, -32, 0}, {100, 32, 400});
        StandAt(80, 0);
        world->Record().origin[2] = 150.0f;
        world->Record().onground = -1;
    }
};

TEST_F(LadderTest, ForwardClimbsBackDescends) {
    // Forward on the ladder gives 200 upward and moves the player 2 units in the 10 ms command, to
    // 152.
    const pmsim::PmStepRecord &up = world->Step(Command(400.0f, IN_FORWARD));
    EXPECT_EQ(up.movetype, MOVETYPE_FLY);
    EXPECT_NEAR(up.velocity.z, 200.0f, 1e-3f);
    EXPECT_NEAR(up.origin.z, 152.0f, 1e-3f);
    const pmsim::PmStepRecord &down = world->Step(Command(-400.0f, IN_BACK));
    EXPECT_NEAR(down.velocity.z, -200.0f, 1e-3f);
    const pmsim::PmStepRecord &still = world->Step(Command());
    EXPECT_EQ(still.velocity.z, 0.0f);
    // With no buttons the climb stops at once, and the descent before it brought z back to exactly
    // 150.
    EXPECT_EQ(still.origin.z, 150.0f);
    // Sideways moves along the ladder face.
    const pmsim::PmStepRecord &side = world->Step(Command(0.0f, IN_MOVERIGHT));
    // IN_MOVERIGHT gives 200 along the right vector, which is -y when facing +x.
    EXPECT_NEAR(side.velocity.y, -200.0f, 1e-3f);
    EXPECT_NEAR(side.velocity.z, 0.0f, 1e-3f);
}

TEST_F(LadderTest, JumpOffAtTwoHundredSeventy) {
    // A first command with IN_FORWARD puts the player on the ladder.
    world->Step(Command(0.0f, IN_FORWARD));
    const pmsim::PmStepRecord &r = world->Step(Command(0.0f, IN_JUMP));
    EXPECT_EQ(r.movetype, MOVETYPE_WALK);
    // The jump throws the player 270 away from the wall, along −x.
    EXPECT_NEAR(r.velocity.x, -270.0f, 1e-3f);
    EXPECT_NEAR(r.velocity.y, 0.0f, 1e-3f);
    EXPECT_LT(r.origin.x, 80.0f);
    // No ground jump (it would step on concrete): the button belongs to the ladder.
    EXPECT_EQ(CountSounds(r, "player/pl_step"), 0);
}

// Backing off the ladder descends it; standing on the floor it also pushes away.
TEST_F(LadderTest, BackingOffOnTheFloorStepsAway) {
    // While hanging, backing off descends at 200 without moving away from the wall.
    const pmsim::PmStepRecord &hanging = world->Step(Command(-400.0f, IN_BACK));
    EXPECT_NEAR(hanging.velocity.x, 0.0f, 1e-3f);
    EXPECT_NEAR(hanging.velocity.z, -200.0f, 1e-3f);

    StandAt(80, 0);
    // On the floor, backing off moves the player 200 away along −x, still on the ladder movetype
    // and at floor height.
    const pmsim::PmStepRecord &floor = world->Step(Command(-400.0f, IN_BACK));
    EXPECT_EQ(floor.movetype, MOVETYPE_FLY);
    EXPECT_NEAR(floor.velocity.x, -200.0f, 1e-3f);
    EXPECT_LT(floor.origin.x, 80.0f);
    EXPECT_NEAR(floor.origin.z, 36.03125f, 1e-3f);
}

TEST_F(LocomotionTest, RoamingObserver) {
    AddFloor();
    StandAt(0, 0);
    playermove_t &pm = world->Record();
    // iuser1 3 selects the roaming mode used in this test.
    pm.iuser1 = 3;
    pm.origin[2] = 500.0f;
    pm.velocity[0] = 1000.0f;
    // Faster than the wish along it: friction only, no displacement.
    const pmsim::PmStepRecord &coasting = world->Step(Command(100.0f));
    EXPECT_EQ(coasting.origin.x, 0.0f);
    EXPECT_NEAR(coasting.velocity.x, 940.0f, 1e-2f);  // 1000 - 1000 x 0.01 x 4 x 1.5

    pm.velocity[0] = 0.0f;
    const pmsim::PmStepRecord &moving = world->Step(Command(400.0f));
    EXPECT_NEAR(moving.velocity.x, 30.0f, 1e-3f);  // accelerate 10 x 0.01 x 300 (the move cut to maxspeed)
    // 0.3 is 30 × 0.01, and no gravity acts, so z stays at 500.
    EXPECT_NEAR(moving.origin.x, 0.3f, 1e-4f);
    EXPECT_EQ(moving.origin.z, 500.0f);
}

TEST_F(LocomotionTest, ChaseObserverFollowsItsTarget) {
    AddFloor();
    StandAt(0, 0);
    // The returned index addresses the new entity in physents, and 7 is the id that iuser2 names
    // below.
    int target = world->AddPlayerEntity({300, 40, 36}, 7);
    world->Record().physents[target].angles[1] = 45.0f;
    world->Record().iuser1 = 4;
    world->Record().iuser2 = 7;
    const pmsim::PmStepRecord &r = world->Step(Command(400.0f));
    // With iuser1 4 the command's move has no effect; the position copies the target's x and y and
    // the view takes its yaw.
    EXPECT_EQ(r.origin.x, 300.0f);
    EXPECT_EQ(r.origin.y, 40.0f);
    EXPECT_EQ(world->Record().angles[1], 45.0f);
}

TEST_F(LocomotionTest, NoclipFliesThroughWalls) {
    AddFloor();
    // A wall 10 units thick at x 10 lies across the path.
    world->AddBox({10, -512, 0}, {20, 512, 200});
    StandAt(0, 0);
    world->Record().movetype = MOVETYPE_NOCLIP;
    world->Run(Command(300.0f), 10);
    // 10 commands at 300 × 0.01 each cover 30 units straight through the wall, and no velocity is
    // left after the command.
    EXPECT_NEAR(world->Last().origin.x, 30.0f, 1e-3f);
    EXPECT_EQ(world->Last().velocity.x, 0.0f);
}

TEST_F(LocomotionTest, TossedBodyBouncesThenSettles) {
    AddFloor();
    StandAt(0, 0);
    playermove_t &pm = world->Record();
    pm.dead = 1;  // only the dead keep a toss type
    pm.movetype = MOVETYPE_BOUNCE;
    pm.friction = 0.5f;  // bounces back with half the speed
    pm.origin[2] = 100.0f;
    pm.onground = -1;
    pm.velocity[2] = -300.0f;
    bool bounced = false;
    for (int i = 0; i < 300; i++) {
        const pmsim::PmStepRecord &r = world->Step(Command());
        // Rising faster than 100 after hitting the floor counts as a bounce.
        if (r.velocity.z > 100.0f) bounced = true;
    }
    EXPECT_TRUE(bounced);
    // After 3 s the body rests on the floor with zero vertical speed and still has the bounce
    // movetype.
    EXPECT_EQ(world->Last().onground, 0);
    EXPECT_EQ(world->Last().velocity.z, 0.0f);
    EXPECT_NEAR(world->Last().origin.z, 36.03125f, 1e-3f);
    EXPECT_EQ(world->Last().movetype, MOVETYPE_BOUNCE);
}
