// Player movement in the simulator: commands reach PM_Move as the engine sends
// them, the movement record is initialised once a level, the other players are
// in the movement world, and nothing of it outlives the server it ran on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sim/engine.h"
#include "sim/scenario.h"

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
    PlayResult first = Play("first.scn", std::string(FLOOR) +
                                      "connect Alice\nspawn Alice scout blue\nmove Alice count=3\n");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(HookCalls("PM_Move"), 3);
    PlayResult second = Play("second.scn", std::string(FLOOR) + "connect Alice\nspawn Alice scout blue\nframe 10\n");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(HookCalls("PM_Move"), 0);
}

}  // namespace
