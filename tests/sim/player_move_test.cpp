// Player movement in the simulator: commands reach PM_Move as the engine sends
// them, the movement record is initialised once a level, the other players are
// in the movement world, and nothing of it outlives the server it ran on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "pmworld.h"
#include "sim/engine.h"
#include "sim/scenario.h"
#include "sim/world.h"

namespace {

struct PlayResult {
    int status;
    std::string err;
};

PlayResult Play(const std::string &name, const std::string &text) {
    std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << text;
    sim::ScenarioOptions options;
    const char *plugin = getenv("CORVID_PLUGIN");
    options.pluginPath = plugin ? plugin : "";
    options.strict = true;
    options.out = tmpfile();
    options.err = tmpfile();
    PlayResult run{sim::RunScenarioFile(path, options), {}};
    rewind(options.err);
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), options.err)) > 0) run.err.append(buffer, got);
    fclose(options.out);
    fclose(options.err);
    return run;
}

int HookCalls(const std::string &hook) {
    int count = 0;
    for (const sim::Event *event : sim::EventsOf(sim::EventKind::HookResult))
        if (event->text == hook) count++;
    return count;
}

const char FLOOR[] = "world solid -1024 -1024 -64 1024 1024 0\nmap 2fort\ncvar corvid_speedlimit 2\n";

TEST(PlayerMovement, OneCommandAFrameAndInitOnceALevel) {
    PlayResult run = Play("dispatch.scn", std::string(FLOOR) +
                                              "connect Alice\nspawn Alice scout blue\nset Alice origin=0,0,36.03125\n"
                                              "move Alice forward=400 count=5\n"
                                              "frame 4\n"  // his client keeps sending: idle commands
                                              "map 2fort\nmove Alice count=3\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(HookCalls("PM_Move"), 12);
    EXPECT_EQ(HookCalls("PM_Init"), 2);
}

TEST(PlayerMovement, OtherPlayersBlockAndAreTouched) {
    PlayResult run = Play("block.scn", std::string(FLOOR) +
                                           "connect Alice\nconnect Bob\nspawn Alice scout blue\nspawn Bob soldier red\n"
                                           "set Alice origin=0,0,36.03125\nset Bob origin=100,0,36.03125\n"
                                           "move Alice forward=400 count=60 quiet\n"
                                           "expect field Alice origin 67.97,0,36.03~0.01\n"
                                           "expect field Bob origin 100,0,36.03~0.01\n"
                                           "expect field Alice origin 100,0,36~1\n");
    EXPECT_EQ(run.status, 1) << run.err;  // the last line is meant to fail, with what was there
    EXPECT_NE(run.err.find("block.scn:13: expect field Alice origin 100,0,36~1: origin is 67.9688,0,36.0312"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("block.scn:11"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("block.scn:12"), std::string::npos) << run.err;
    EXPECT_GT(HookCalls("Touch"), 0);
}

TEST(PlayerMovement, NothingMovesOnAServerWhereNobodyWasMoved) {
    PlayResult first =
        Play("first.scn", std::string(FLOOR) + "connect Alice\nspawn Alice scout blue\nmove Alice count=3\n");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(HookCalls("PM_Move"), 3);
    PlayResult second = Play("second.scn", std::string(FLOOR) + "connect Alice\nspawn Alice scout blue\nframe 10\n");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(HookCalls("PM_Move"), 0);
}

// Traces and contents see the ramp's slope, not its bounding box.
TEST(World, RampStopsLinesAtTheSlope) {
    sim::ClearWorld();
    std::string error;
    ASSERT_TRUE(sim::AddWorldLine("ramp 0 -50 0 200 50 100 texture DIRT1", &error)) << error;
    const float start[3] = {100, 0, 500}, end[3] = {100, 0, -10};
    TraceResult trace;
    sim::WorldTraceLine(start, end, 1, nullptr, &trace);
    EXPECT_NEAR(trace.vecEndPos[2], 50.0f, 0.05f);
    EXPECT_NEAR(trace.vecPlaneNormal[0], -0.4472f, 0.001f);
    EXPECT_NEAR(trace.vecPlaneNormal[2], 0.8944f, 0.001f);
    EXPECT_EQ(sim::WorldTraceTexture(start, end), "DIRT1");
    // Over the low end, under the bounding box's top: open.
    const float sideStart[3] = {20, 0, 90}, sideEnd[3] = {20, 0, -10};
    sim::WorldTraceLine(sideStart, sideEnd, 1, nullptr, &trace);
    EXPECT_NEAR(trace.vecEndPos[2], 10.0f, 0.05f);
    const float under[3] = {150, 0, 70}, over[3] = {150, 0, 80};
    EXPECT_EQ(sim::WorldPointContents(under), CONTENTS_SOLID);
    EXPECT_EQ(sim::WorldPointContents(over), CONTENTS_EMPTY);
    EXPECT_FALSE(sim::AddWorldLine("ramp 0 0 100 200 50 0", &error));  // falling along +x
    EXPECT_FALSE(sim::AddWorldLine("ramp 0 0 0 200 50 0", &error));    // flat
    sim::ClearWorld();
}

// A hull gliding along a slope a little nearer than the trace's back-off but
// not crossing it is not stopped: only a crossing is a hit, as in the engine's
// hull traces. (Stopping there held players on steep slopes instead of letting
// them slide.)
TEST(MovementWorld, GlidingAlongASlopeWithoutCrossingIsNoHit) {
    pmsim::PmWorld world(nullptr, nullptr);
    world.ClearMap();
    world.AddRamp(100, 200, -100, 100, 0, 50.0f);
    const float s = std::sin(50.0f * 3.14159265f / 180.0f), c = std::cos(50.0f * 3.14159265f / 180.0f);
    // The slope grown by the standing hull, and a point 1/32 in front of it.
    float grown = -s * 100.0f + 16.0f * s + 36.0f * c;
    float start[3] = {150.0f, 0.0f, (grown + 0.03125f + s * 150.0f) / c};
    // Ten units down the slope, ending 0.021 in front of it.
    float end[3] = {start[0] - 10.0f * c + 0.01f * s, 0.0f, start[2] - 10.0f * s - 0.01f * c};
    pmtrace_t glide = world.Record().PM_PlayerTrace(start, end, 0, -1);
    EXPECT_EQ(glide.fraction, 1.0f);
    EXPECT_FALSE(glide.startsolid);
    // Straight into it: stopped 1/32 before the slope.
    float into[3] = {start[0] + 10.0f * s, 0.0f, start[2] - 10.0f * c};
    pmtrace_t hit = world.Record().PM_PlayerTrace(start, into, 0, -1);
    EXPECT_LT(hit.fraction, 0.01f);
    EXPECT_NEAR(hit.plane.normal[2], c, 0.001f);
}

}  // namespace
