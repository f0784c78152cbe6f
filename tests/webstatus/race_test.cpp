// Reports while the game thread is busy changing everything a report reads:
// scores, player names and game objects, the server name, the map. Built with
// ThreadSanitizer (tests/webstatus/run-tsan.sh) any read of game state from
// the worker shows up as a data race and fails the run; in the ordinary
// builds it checks that every report is whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "sim/engine.h"
#include "sim/game.h"
#include "sim/game_objects.h"
#include "sim/tfc_events.h"
#include "tests/webstatus/loopback.h"

namespace {

TEST(WebStatusRace, ReportsWhileTheGameThreadChangesTheirSources) {
    setenv("CORVID_TEST_WEB_WAKE_MS", "10", 1);
    webtest::StatusServer server;
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    ASSERT_TRUE(sim::BootServer(8, &error)) << error;
    sim::SetCvar("corvid_webhost", ("127.0.0.1:" + std::to_string(server.Port())).c_str());
    const char *const maps[] = {"2fort", "well", "rock2", ""};
    const int WANTED_REPORTS = 6;
    const int MAX_ROUNDS = 4000;  // bounded however slow the build

    sim::StartMap(maps[0], 30);
    for (int round = 0; round < MAX_ROUNDS && static_cast<int>(server.Requests().size()) < WANTED_REPORTS; round++) {
        int slot = 1 + round % 8;
        sim::ConnectPlayer(slot, {round % 3 ? "player" + std::to_string(round) : ""});
        if (round % 2) sim::GiveGameObject(slot);
        sim::SendTeamScore(round % 2 ? "Blue" : "Red", round);
        sim::SetCvar("hostname", ("server " + std::to_string(round)).c_str());
        if (round % 50 == 49) sim::StartMap(maps[(round / 50) % 4], 30);  // each start makes a report due
        sim::RunFrame(0.25f);
        if (round % 10 == 0) sim::DisconnectPlayer(slot);
        server.Poll();
        usleep(1000);
    }
    webtest::RunFramesFor(200, [&] { server.Poll(); });
    ASSERT_GE(static_cast<int>(server.Requests().size()), WANTED_REPORTS);
    for (const webtest::ParsedRequest &sent : server.Requests()) {
        SCOPED_TRACE(sent.path);
        EXPECT_EQ(sent.Keys().size(), 13u);
        EXPECT_EQ(sent.Value("server").rfind("server ", 0), 0u);
        EXPECT_EQ(sent.host, "127.0.0.1");
    }
    sim::UnloadPlugin();
}

}  // namespace
