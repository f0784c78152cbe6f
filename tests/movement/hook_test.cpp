// The movement hook and the jump speed cap.
#include <vector>

#include "move_harness.h"

using namespace movetest;
using pmsim::Vec3;

// Each test sets its own speedLimit, where it changes it, before calling the hook or stepping.
class HookTest : public MoveTest {};

// With a limit of zero or below, the hook reports ignored. It leaves every byte of the record as
// it was, fuser4 included, and makes no trace.
TEST_F(HookTest, LimitOffLeavesRecordUntouchedAndIgnored) {
    AddFloor();
    StandAt(0, 0);
    playermove_t &pm = world->Record();
    pm.velocity[0] = 700.0f;
    pm.fuser4 = 42.5f;
    pm.cmd.buttons = IN_JUMP | IN_FORWARD;
    pm.cmd.forwardmove = 400.0f;
    pm.cmd.msec = 10;
    for (float limit : {0.0f, -1.0f}) {
        SCOPED_TRACE(limit);
        speedLimit = limit;
        std::vector<unsigned char> before(sizeof(playermove_t));
        memcpy(before.data(), &pm, sizeof(playermove_t));
        long tracesBefore = world->TraceCalls();
        metaGlobals.mres = MRES_UNSET;
        GameHookTable.pfnPM_Move(&pm, 1);
        EXPECT_EQ(metaGlobals.mres, MRES_IGNORED);
        EXPECT_EQ(memcmp(before.data(), &pm, sizeof(playermove_t)), 0);
        EXPECT_EQ(world->TraceCalls(), tracesBefore);
    }
}

// Each of the three steps is superseded, and fuser4 reads 123.25 again after each one, including
// the jump, where the cap borrows it for the factor.
TEST_F(HookTest, LimitOnSupersedesAndRestoresFuser4) {
    AddFloor();
    StandAt(0, 0);
    world->Record().fuser4 = 123.25f;
    world->Record().velocity[0] = 700.0f;
    // A plain step, a jump (the cap reads the factor) and a step in the air.
    const unsigned short buttons[] = {0, IN_JUMP, 0};
    for (unsigned short b : buttons) {
        metaGlobals.mres = MRES_UNSET;
        world->Step(Command(400.0f, b));
        EXPECT_EQ(metaGlobals.mres, MRES_SUPERCEDE);
        EXPECT_EQ(world->Record().fuser4, 123.25f);
    }
    EXPECT_EQ(world->Record().onground, -1);  // the jump happened
}

// The init hook reports ignored so the game's own init still runs, and the nudge table must
// already exist afterwards.
TEST_F(HookTest, InitLetsTheGameInitialiseToo) {
    metaGlobals.mres = MRES_UNSET;
    GameHookTable.pfnPM_Init(&world->Record());
    EXPECT_EQ(metaGlobals.mres, MRES_IGNORED);
    // The nudge table was built: position 52 is (2, 2, 6).
    PM_ResetNudges(5, 1);
    float nudge[3];
    for (int i = 0; i < 52; i++) PM_NextNudge(5, 1, nudge);
    EXPECT_EQ(PM_NextNudge(5, 1, nudge), 52);
    EXPECT_EQ(nudge[0], 2.0f);
    EXPECT_EQ(nudge[2], 6.0f);
}

// Cutting starts above 0.97 * factor * maxspeed, and the full 3-D speed is scaled to 0.97 times
// that. Factor 2 with max 300 gives a threshold of 582 and a cut to 564.54. Factor 1 gives 291, so
// (200, 0, 250), with speed 320.2, drops to 282.27. Maxspeed 0 disables the cut.
TEST_F(HookTest, CapTable) {
    struct Row {
        float factor, maxspeed;
        Vec3 velocity;
        float expectedSpeed;
    } rows[] = {
        {2.0f, 300.0f, {700, 0, 0}, 564.54f},     // cut to 0.97 * 582
        {2.0f, 300.0f, {582, 0, 0}, 582.0f},      // exactly the threshold: not cut
        {2.0f, 300.0f, {583, 0, 0}, 564.54f},     // just above: cut
        {2.0f, 0.0f, {700, 0, 0}, 700.0f},        // no threshold
        {1.0f, 300.0f, {200, 0, 250}, 282.27f},   // the vertical component counts
        {1.0f, 300.0f, {200, 100, 0}, 223.607f},  // below 291: kept
    };
    playermove_t &pm = Current();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.expectedSpeed);
        pm.fuser4 = row.factor;
        pm.maxspeed = row.maxspeed;
        pm.velocity[0] = row.velocity.x;
        pm.velocity[1] = row.velocity.y;
        pm.velocity[2] = row.velocity.z;
        float before[3] = {pm.velocity[0], pm.velocity[1], pm.velocity[2]};
        PM_CapJumpSpeed();
        float speed = std::sqrt(pm.velocity[0] * pm.velocity[0] + pm.velocity[1] * pm.velocity[1] +
                                pm.velocity[2] * pm.velocity[2]);
        EXPECT_NEAR(speed, row.expectedSpeed, 0.01f);
        // Direction is kept.
        float scale = row.velocity.x != 0.0f ? pm.velocity[0] / before[0] : 1.0f;
        EXPECT_NEAR(pm.velocity[2], before[2] * scale, 0.01f);
    }
}

// A ground jump through the whole step: cut with the limit, left alone above it.
TEST_F(HookTest, GroundJumpIsCutThroughTheStep) {
    AddFloor();
    struct Row {
        float limit, maxspeed, clientmaxspeed, expected;
    } rows[] = {
        {2.0f, 300.0f, 0.0f, 564.54f},
        {2.0f, 400.0f, 300.0f, 564.54f},  // the client's own cap is applied first
        {100.0f, 300.0f, 0.0f, 700.0f},
    };
    // Limit 2 cuts a 700 units/s jump to 564.54, even when maxspeed is 400 but clientmaxspeed is
    // 300. Limit 100 puts the threshold far above 700.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.limit);
        speedLimit = row.limit;
        StandAt(0, 0, row.maxspeed);
        world->Record().clientmaxspeed = row.clientmaxspeed;
        world->Record().velocity[0] = 700.0f;
        const pmsim::PmStepRecord &r = world->Step(Command(0.0f, IN_JUMP));
        EXPECT_EQ(r.onground, -1);
        EXPECT_NEAR(r.velocity.x, row.expected, 0.05f);
        EXPECT_GT(r.velocity.z, 250.0f);
    }
}

// Situations where the cap must never run: the result equals the run without a limit.
TEST_F(HookTest, NoCapInWaterInAirOrOnHeldButton) {
    enum Situation { WATER, AIR, HELD };
    for (Situation situation : {WATER, AIR, HELD}) {
        SCOPED_TRACE(situation);
        pmsim::Vec3 results[2];
        const float limits[2] = {1.0f, 100.0f};
        for (int i = 0; i < 2; i++) {
            world->ClearMap();
            AddFloor();
            if (situation == WATER) world->AddLiquid({-2048, -2048, 0}, {2048, 2048, 200});
            StandAt(0, 0);
            playermove_t &pm = world->Record();
            if (situation == AIR) {
                pm.origin[2] = 200.0f;
                pm.onground = -1;
            }
            if (situation == HELD) pm.oldbuttons = IN_JUMP;
            pm.velocity[0] = 700.0f;
            speedLimit = limits[i];
            results[i] = world->Step(Command(0.0f, IN_JUMP)).velocity;
        }
        EXPECT_GT(Speed2D(results[0]), 300.0f);
        EXPECT_EQ(results[0].x, results[1].x);
        EXPECT_EQ(results[0].y, results[1].y);
        EXPECT_EQ(results[0].z, results[1].z);
    }
}

TEST_F(HookTest, SinglePlayerWalkingFrictionIsReset) {
    AddFloor();
    StandAt(0, 0);
    world->Record().multiplayer = 0;
    world->Record().friction = 0.25f;
    world->Step(Command(300.0f));
    EXPECT_EQ(world->Record().friction, 1.0f);
    EXPECT_TRUE(world->Record().flags & FL_ONGROUND);

    world->Record().multiplayer = 1;
    world->Record().friction = 0.25f;
    world->Step(Command(300.0f));
    EXPECT_EQ(world->Record().friction, 0.25f);
}
