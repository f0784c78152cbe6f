// Runs across the course map, a few hundred commands each: run, jump, climb
// stairs, duck under a low ceiling, cross a pool, climb a ladder to a platform.
#include <vector>

#include "move_harness.h"

using namespace movetest;

namespace {

struct CourseRun {
    std::vector<pmsim::PmStepRecord> steps;
    int jumps = 0;
    float fastestTakeOff = 0.0f;  // horizontal speed just after a jump
    int firstOnPlatform = -1;
    bool ducked = false, swam = false, waterJumped = false, climbed = false, topOfStairs = false;
    std::vector<std::string> messages;
};

// A simple driver: forward along +x, jump now and then on the run-up and over
// the pool (held while in it, which swims up), duck near the low ceiling, stop
// once on the platform.
CourseRun RunCourse(float limit, int commands) {
    std::unique_ptr<pmsim::PmWorld> world(NewWorld());
    pmsim::BuildCourse(*world);
    speedLimit = limit;
    world->Init();
    world->Spawn(pmsim::COURSE_START);

    CourseRun run;
    bool airborne = false;
    for (int i = 0; i < commands; i++) {
        float x = world->Record().origin[0];
        float z = world->Record().origin[2];
        unsigned short buttons = IN_FORWARD;
        float forward = 400.0f;
        if (x < 150.0f && i % 50 == 10) buttons |= IN_JUMP;
        if (x > 640.0f && x < 840.0f) buttons |= IN_DUCK;
        if (x > 860.0f && x < 1100.0f) buttons |= IN_JUMP;
        if (x > 1480.0f && z > 230.0f) {
            buttons = 0;
            forward = 0.0f;
        }
        const pmsim::PmStepRecord &r = world->Step(Command(forward, buttons));
        run.steps.push_back(r);

        if (r.onground == -1 && !airborne && r.velocity.z > 200.0f && r.waterlevel == 0) {
            run.jumps++;
            run.fastestTakeOff = std::max(run.fastestTakeOff, Speed2D(r.velocity));
        }
        airborne = r.onground == -1;
        if (r.origin.z > 99.0f && r.origin.z < 101.0f && r.onground == 0) run.topOfStairs = true;
        if (r.usehull == 1 && r.origin.x > 700.0f && r.origin.x < 820.0f) run.ducked = true;
        if (r.waterlevel >= 2) run.swam = true;
        if (r.flags & FL_WATERJUMP) run.waterJumped = true;
        if (r.movetype == MOVETYPE_FLY && r.velocity.z > 100.0f) run.climbed = true;
        if (run.firstOnPlatform < 0 && r.onground == 0 && r.origin.x > 1434.0f && r.origin.z > 235.0f)
            run.firstOnPlatform = i;
    }
    run.messages = world->Messages();
    return run;
}

}  // namespace

TEST(CourseRun, CappedPlayerFallsIntoThePoolAndStillMakesIt) {
    const float limit = 0.8f;  // take-off at most 0.9409 * 0.8 * 300 = 225.8
    CourseRun run = RunCourse(limit, 1100);
    ASSERT_EQ(run.steps.size(), 1100u);
    const pmsim::PmStepRecord &end = run.steps.back();

    EXPECT_TRUE(run.topOfStairs);
    EXPECT_TRUE(run.ducked);
    EXPECT_TRUE(run.swam);
    EXPECT_TRUE(run.waterJumped);
    EXPECT_TRUE(run.climbed);
    EXPECT_EQ(run.jumps, 2);  // one on the run-up, one at the pool
    EXPECT_LE(run.fastestTakeOff, 0.9409f * limit * 300.0f + 0.05f);
    EXPECT_GT(run.fastestTakeOff, 200.0f);

    // Standing on the platform on top of the ladder wall.
    EXPECT_GE(run.firstOnPlatform, 0);
    EXPECT_EQ(end.onground, 0);
    EXPECT_NEAR(end.origin.z, 236.03f, 0.01f);
    EXPECT_GT(end.origin.x, 1480.0f);
    EXPECT_LT(end.origin.x, 1584.0f);
    EXPECT_NEAR(end.origin.y, 0.0f, 0.01f);
    EXPECT_TRUE(run.messages.empty());
}

TEST(CourseRun, UncappedPlayerClearsThePool) {
    CourseRun run = RunCourse(100.0f, 1100);
    CourseRun capped = RunCourse(0.8f, 1100);
    const pmsim::PmStepRecord &end = run.steps.back();

    EXPECT_TRUE(run.topOfStairs);
    EXPECT_TRUE(run.ducked);
    EXPECT_FALSE(run.swam);  // the full-speed jump carries him over the water
    EXPECT_FALSE(run.waterJumped);
    EXPECT_TRUE(run.climbed);
    EXPECT_NEAR(run.fastestTakeOff, 300.0f, 0.5f);
    EXPECT_EQ(end.onground, 0);
    EXPECT_NEAR(end.origin.z, 236.03f, 0.01f);
    EXPECT_GT(end.origin.x, 1480.0f);
    // Not swimming is the quicker way.
    ASSERT_GE(capped.firstOnPlatform, 0);
    EXPECT_LT(run.firstOnPlatform, capped.firstOnPlatform);
    EXPECT_TRUE(run.messages.empty());
}

// Jumping again on every landing at a speed above the cap: each take-off is
// cut back, so the capped player covers far less ground.
TEST(CourseRun, BunnyHoppingIsHeldToTheCap) {
    float covered[2];
    const float limits[2] = {1.0f, 100.0f};
    for (int k = 0; k < 2; k++) {
        std::unique_ptr<pmsim::PmWorld> world(NewWorld());
        world->AddBox({-4096, -512, -64}, {4096, 512, 0});
        speedLimit = limits[k];
        world->Init();
        world->Spawn({-3000.0f, 0.0f, 36.03125f});
        world->Record().velocity[0] = 800.0f;
        bool held = false;
        for (int i = 0; i < 300; i++) {
            // Press jump on ground, release it in the air.
            bool grounded = world->Record().onground != -1;
            unsigned short buttons = grounded && !held ? IN_JUMP : 0;
            held = buttons != 0;
            const pmsim::PmStepRecord &r = world->Step(Command(0.0f, buttons));
            if (k == 0 && held) EXPECT_LE(Speed2D(r.velocity), 0.9409f * 300.0f + 0.05f);
        }
        covered[k] = world->Record().origin[0] + 3000.0f;
    }
    EXPECT_GT(covered[1], 2000.0f);            // 800 units/s kept in the air, little ground friction
    EXPECT_LT(covered[0], covered[1] * 0.5f);  // held to about 282 units/s
}
