// The movement step: command preparation, timers, view, velocity repair, dispatch.
#include <limits>

#include "move_harness.h"

using namespace movetest;

class StepTest : public MoveTest {
protected:
    // A maxspeed of 320 makes the scaling in these tests easy to trace.
    void SetUp() override {
        MoveTest::SetUp();
        AddFloor();
        StandAt(0, 0, 320.0f);
    }
};

TEST_F(StepTest, MoveValuesScaledToMaxspeedOrZeroed) {
    struct Row {
        int flags;
        int dead;
        float expectForward, expectSide;
    } rows[] = {
        {0, 0, 256.0f, 192.0f},
        {FL_FROZEN, 0, 0.0f, 0.0f},
        {FL_ONTRAIN, 0, 0.0f, 0.0f},
        {0, 1, 0.0f, 0.0f},
    };
    // A forward 400 and side 300 have length 500, so at maxspeed 320 both scale by 0.64, giving
    // 256 and 192. Frozen, on-train or dead players get zero move values instead.
    for (const Row &row : rows) {
        // The label flags × 10 + dead tells the rows apart.
        SCOPED_TRACE(row.flags * 10 + row.dead);
        StandAt(0, 0, 320.0f);
        world->Record().flags |= row.flags;
        world->Record().dead = row.dead;
        pmsim::PmCommand command = Command(400.0f);
        command.sidemove = 300.0f;
        world->Step(command);
        EXPECT_FLOAT_EQ(world->Record().cmd.forwardmove, row.expectForward);
        EXPECT_FLOAT_EQ(world->Record().cmd.sidemove, row.expectSide);
        EXPECT_FLOAT_EQ(world->Record().cmd.upmove, 0.0f);
    }
}

TEST_F(StepTest, ClientMaxspeedLowersMaxspeed) {
    // A client maxspeed of 200, below the 320, becomes the maxspeed, and the 400 move is cut to
    // it.
    world->Record().clientmaxspeed = 200.0f;
    world->Step(Command(400.0f));
    EXPECT_FLOAT_EQ(world->Record().maxspeed, 200.0f);
    EXPECT_FLOAT_EQ(world->Record().cmd.forwardmove, 200.0f);
}

TEST_F(StepTest, ViewAnglesFromTheCommand) {
    world->Step(Command(0.0f, 0, 190.0f));
    // Yaw 190 wraps to −170, while 180 itself stays 180.
    EXPECT_FLOAT_EQ(world->Record().angles[1], -170.0f);

    world->Step(Command(0.0f, 0, 180.0f));
    EXPECT_FLOAT_EQ(world->Record().angles[1], 180.0f);

    // The punch adds to the view and decays by (half of it + 10) per second.
    world->Record().punchangle[0] = 10.0f;
    pmsim::PmCommand command = Command(0.0f, 0, 0.0f);
    command.viewangles.x = 5.0f;
    world->Step(command);
    // The decay over one 10 ms command is (10 / 2 + 10) × 0.01 = 0.15.
    EXPECT_NEAR(world->Record().punchangle[0], 10.0f - 15.0f * 0.01f, 1e-4f);
    EXPECT_NEAR(world->Record().angles[0], 5.0f + 10.0f - 15.0f * 0.01f, 1e-4f);
}

TEST_F(StepTest, ViewRollFollowsSidewaysSpeed) {
    world->MoveVars().rollangle = 2.0f;
    world->MoveVars().rollspeed = 200.0f;
    playermove_t &pm = Current();
    vec3_t angles = {0, 0, 0};
    // Facing +x the right vector is -y.
    vec3_t slow = {0, -100, 0}, fast = {0, 400, 0};
    // A sideways speed of 100 along the right vector is under rollspeed 200, giving 2 × 100 / 200
    // = 1. A speed of 400 the other way is past rollspeed, giving the full 2 with the sign
    // flipped.
    EXPECT_FLOAT_EQ(PM_ViewRoll(angles, slow, 2.0f, 200.0f), 1.0f);
    EXPECT_FLOAT_EQ(PM_ViewRoll(angles, fast, 2.0f, 200.0f), -2.0f);
    (void)pm;
    // The step applies it four times over.
    world->Record().velocity[1] = -100.0f;
    world->Record().onground = -1;
    world->Record().origin[2] = 500.0f;
    world->Step(Command());
    // The roll for −100 on y is 1, and the step multiplies it by four.
    EXPECT_NEAR(world->Record().angles[2], 4.0f, 1e-4f);
}

TEST_F(StepTest, DeadPlayerKeepsOldAnglesAndLowEye) {
    world->Record().angles[0] = 10.0f;
    world->Record().angles[1] = 20.0f;
    world->Record().dead = 1;
    // A dead player ignores the command's yaw and gets a −8 eye offset.
    world->Step(Command(0.0f, 0, 90.0f));
    EXPECT_FLOAT_EQ(world->Record().angles[0], 10.0f);
    EXPECT_FLOAT_EQ(world->Record().angles[1], 20.0f);
    EXPECT_FLOAT_EQ(world->Record().view_ofs[2], -8.0f);
}

TEST_F(StepTest, ZeroMsecChangesNothing) {
    world->Step(Command(0.0f));  // settle
    playermove_t &pm = world->Record();
    pm.velocity[0] = 100.0f;
    pm.flTimeStepSound = 250;
    pm.flDuckTime = 300.0f;
    pm.flSwimTime = 400.0f;
    float x = pm.origin[0], z = pm.origin[2];
    // msec 0 gives frametime 0, so the origin, velocity and every timer stay untouched.
    world->Step(Command(300.0f, 0, 0.0f, 0));
    EXPECT_EQ(pm.frametime, 0.0f);
    EXPECT_EQ(pm.origin[0], x);
    EXPECT_EQ(pm.origin[2], z);
    EXPECT_EQ(pm.velocity[0], 100.0f);
    EXPECT_EQ(pm.flTimeStepSound, 250);
    EXPECT_EQ(pm.flDuckTime, 300.0f);
    EXPECT_EQ(pm.flSwimTime, 400.0f);
}

TEST_F(StepTest, TimersRunDownToZero) {
    playermove_t &pm = world->Record();
    pm.flTimeStepSound = 25;
    pm.flDuckTime = 5.0f;
    pm.flSwimTime = 30.0f;
    // A 20 ms command takes 20 off each timer: 25 becomes 5, 30 becomes 10, and 5 clamps at 0
    // instead of going negative.
    world->Step(Command(0.0f, 0, 0.0f, 20));
    EXPECT_EQ(pm.flTimeStepSound, 5);
    EXPECT_EQ(pm.flDuckTime, 0.0f);
    EXPECT_EQ(pm.flSwimTime, 10.0f);
}

TEST_F(StepTest, SanitizeRepairsAndReports) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        int axis;
        float velocity, origin, expectVelocity;
        const char *message;
        bool developer;  // Con_DPrintf rather than Con_Printf
    } rows[] = {
        {0, nan, 0.0f, 0.0f, "PM  Got a NaN velocity 0\n", false},
        {2, inf, 0.0f, 0.0f, "PM  Got a NaN velocity 2\n", false},
        {1, -inf, 0.0f, 0.0f, "PM  Got a NaN velocity 1\n", false},
        {1, 0.0f, nan, 0.0f, "PM  Got a NaN origin on 1\n", false},
        {0, 2500.0f, 0.0f, 2000.0f, "PM  Got a velocity too high on 0\n", true},
        {2, -2500.0f, 0.0f, -2000.0f, "PM  Got a velocity too low on 2\n", true},
    };
    playermove_t &pm = Current();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.message);
        world->ClearMessages();
        memset(pm.velocity, 0, sizeof(pm.velocity));
        memset(pm.origin, 0, sizeof(pm.origin));
        pm.velocity[row.axis] = row.velocity;
        pm.origin[row.axis] = row.origin;
        // Non-finite velocities and NaN origins are set to 0 and reported on the console. Finite
        // speeds beyond 2000 are clamped to ±2000 and reported only on the developer channel.
        PM_SanitizeVelocity();
        EXPECT_EQ(pm.velocity[row.axis], row.expectVelocity);
        EXPECT_EQ(pm.origin[row.axis], 0.0f);
        std::vector<std::string> messages =
            world->Messages(row.developer ? pmsim::PmWorld::DEVELOPER_MESSAGES : pmsim::PmWorld::CONSOLE_MESSAGES);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], row.message);
        // Messages() without a channel counts both channels, so each problem is reported once, on
        // one channel only.
        EXPECT_EQ(world->Messages().size(), 1u);
    }
}

TEST_F(StepTest, InfiniteVerticalVelocityRepairedInTheStep) {
    world->Record().velocity[2] = std::numeric_limits<float>::infinity();
    // The infinite z velocity goes through a real step, which reports it first and leaves a finite
    // velocity and origin.
    const pmsim::PmStepRecord &r = world->Step(Command());
    std::vector<std::string> messages = world->Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "PM  Got a NaN velocity 2\n");
    EXPECT_TRUE(std::isfinite(r.velocity.z));
    EXPECT_TRUE(std::isfinite(r.origin.z));
}

TEST_F(StepTest, BogusMovetypeReportedOncePerCommand) {
    // Alive players off trains are turned into walkers; on a train the type stays.
    world->Record().flags |= FL_ONTRAIN;
    world->Record().movetype = MOVETYPE_PUSH;  // 7
    float x = world->Record().origin[0];
    world->Record().velocity[0] = 100.0f;
    // The second argument of Step appears in the message as the 0=cl 1=sv value, with one report
    // per Step.
    world->Step(Command(), 1);
    world->Step(Command(), 0);
    std::vector<std::string> messages = world->Messages(pmsim::PmWorld::DEVELOPER_MESSAGES);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Bogus pmove player movetype 7 on (1) 0=cl 1=sv\n");
    EXPECT_EQ(messages[1], "Bogus pmove player movetype 7 on (0) 0=cl 1=sv\n");
    // The player on the train does not move, despite the 100 on x.
    EXPECT_EQ(world->Record().origin[0], x);
}

TEST_F(StepTest, UseButtonSlowsOnGround) {
    world->Step(Command());
    world->Record().velocity[0] = 100.0f;
    world->Step(Command(0.0f, IN_USE));
    // 0.3 of the speed, then the ground friction of the command (stop speed 100 x 4 x 0.01).
    EXPECT_NEAR(world->Record().velocity[0], 30.0f - 4.0f, 1e-3f);
}

TEST_F(StepTest, ViewVectors) {
    vec3_t forward, right, up;
    vec3_t angles = {0, 90, 0};
    // Yaw 90 faces +y, with right along +x and up along +z.
    PM_ViewVectors(angles, forward, right, up);
    EXPECT_NEAR(forward[0], 0.0f, 1e-6f);
    EXPECT_NEAR(forward[1], 1.0f, 1e-6f);
    EXPECT_NEAR(right[0], 1.0f, 1e-6f);
    EXPECT_NEAR(up[2], 1.0f, 1e-6f);
    vec3_t pitched = {30, 0, 0};
    // Null right and up pointers are accepted when only forward is wanted.
    PM_ViewVectors(pitched, forward, nullptr, nullptr);
    EXPECT_NEAR(forward[2], -0.5f, 1e-6f);  // positive pitch looks down
}
