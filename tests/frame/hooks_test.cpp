// Hook dispatch through the emulated Metamod: every hook writes one result,
// the switch gates the per-player work, the game library always runs.
#include <gtest/gtest.h>

#include <string>

#include "sim/engine.h"
#include "sim/game.h"
#include "sim/host.h"

namespace {

// Each test boots a 16-slot server and starts a map, so hooks run against a live level.
class Hooks : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim::BootServer(16, &error)) << error;
        sim::StartMap("2fort", 30);
    }
    void TearDown() override { sim::UnloadPlugin(); }
};

TEST_F(Hooks, EveryHookWritesOneResultOnEveryPath) {
    // By the switch rule, "-1" turns per-player work off, while "0" and "2047" leave it on. Each
    // value must still give one result per hook.
    for (const char *options : {"0", "-1", "2047"}) {
        SCOPED_TRACE(options);
        sim::SetCvar("corvid_options", options);
        sim::E().events.clear();
        edict_t *player = sim::ConnectPlayer(1, {"alpha"});
        sim::ConnectPlayer(2, {"botty", 0, "", sim::ClientKind::Bot});
        sim::PlayerCommand(1, "kill");
        sim::RunFrame(0.1f);
        sim::ClientUserInfoChanged(player, sim::E().clients[1].infoStorage);
        sim::Think(player);
        sim::Touch(player, sim::EdictOf(0));
        char reason[256] = {};
        sim::InconsistentFile(player, "models/player.mdl", reason);
        sim::StartMap("well", 30);
        sim::DisconnectPlayer(1);
        sim::DisconnectPlayer(2);

        auto results = sim::EventsOf(sim::EventKind::HookResult);
        // Requiring more than 10 results keeps the loop from passing when no hook recorded
        // anything.
        ASSERT_GT(results.size(), 10u);
        // Nothing here is a plugin command; only a stored crosshair name is "handled".
        for (const sim::Event *result : results) {
            SCOPED_TRACE(result->text);
            // PlayerPostThink is the only hook allowed MRES_HANDLED; every other result must be
            // MRES_IGNORED.
            if (result->text == "PlayerPostThink" && result->value == MRES_HANDLED) continue;
            EXPECT_EQ(result->value, MRES_IGNORED);
        }
        EXPECT_EQ(sim::UnexpectedCalls(), 0);
    }
}

// A command the plugin does not take returns MRES_IGNORED. The GameSaw events for client 1 show
// the game library still received it.
TEST_F(Hooks, GameLibraryStillSeesCommandsThePluginDoesNotTake) {
    sim::ConnectPlayer(1, {"alpha"});
    EXPECT_EQ(sim::PlayerCommand(1, "kill"), MRES_IGNORED);
    bool seen = false;
    for (const sim::Event *event : sim::EventsOf(sim::EventKind::GameSaw, 1))
        seen = seen || event->text == "ClientCommand kill";
    EXPECT_TRUE(seen);
}

// The health floor needs both the switch (options not negative) and bit 0x80.
TEST_F(Hooks, HealthFloorFollowsSwitchAndBit) {
    // Fractional options count as their integer part, so 0.9 acts as 0 and 128.7 as 128. A
    // negative value turns the switch off. A dying player is left alone. 255 contains 0x80, so
    // health 0.5 is raised to 1.0.
    struct Case {
        const char *options;
        int deadflag;
        float expectedHealth;
    };
    const Case cases[] = {
        {"0", DEAD_NO, 0.5f},  {"0.9", DEAD_NO, 0.5f},  {"128", DEAD_NO, 1.0f},    {"128.7", DEAD_NO, 1.0f},
        {"-1", DEAD_NO, 0.5f}, {"-128", DEAD_NO, 0.5f}, {"128", DEAD_DYING, 0.5f}, {"255", DEAD_NO, 1.0f},
    };
    edict_t *player = sim::ConnectPlayer(1, {"alpha"});
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.options) + " deadflag " + std::to_string(c.deadflag));
        sim::SetCvar("corvid_options", c.options);
        // Health and deadflag are reset for each case so that one case's floor does not carry into
        // the next.
        player->v.health = 0.5f;
        player->v.deadflag = c.deadflag;
        sim::PlayerPreThink(player);
        EXPECT_FLOAT_EQ(player->v.health, c.expectedHealth);
    }
}

// Even with bit 0x80 on and the switch on, bot and proxy clients keep health 0.25.
TEST_F(Hooks, BotsAndProxiesGetNoHealthFloor) {
    sim::SetCvar("corvid_options", "128");
    edict_t *bot = sim::ConnectPlayer(1, {"botty", 0, "", sim::ClientKind::Bot});
    edict_t *proxy = sim::ConnectPlayer(2, {"tv", 0, "", sim::ClientKind::Proxy});
    for (edict_t *ed : {bot, proxy}) {
        ed->v.health = 0.25f;
        sim::PlayerPreThink(ed);
        EXPECT_FLOAT_EQ(ed->v.health, 0.25f);
    }
}

// With options -1 no line is logged. With 0, exactly one line is logged, carrying user id 42 and
// the auth id. The GameSaw event for client 3 shows the game library's hook ran both times.
TEST_F(Hooks, InconsistentFileLogsOnlyWhileTheSwitchIsOn) {
    edict_t *player = sim::ConnectPlayer(3, {"alpha", 42, "STEAM_0:1:99"});
    char reason[256] = {};
    sim::SetCvar("corvid_options", "-1");
    sim::E().events.clear();
    sim::InconsistentFile(player, "models/player.mdl", reason);
    EXPECT_TRUE(sim::EventsOf(sim::EventKind::ServerLog).empty());
    sim::SetCvar("corvid_options", "0");
    sim::InconsistentFile(player, "models/player.mdl", reason);
    auto lines = sim::EventsOf(sim::EventKind::ServerLog);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0]->text.find("<42><STEAM_0:1:99><>\" disconnected, inconsistency on \"models/player.mdl\"\n"),
              std::string::npos);
    // The game library decides on the disconnect: it still ran.
    bool gameRan = false;
    for (const sim::Event *event : sim::EventsOf(sim::EventKind::GameSaw, 3))
        gameRan = gameRan || event->text == "InconsistentFile models/player.mdl";
    EXPECT_TRUE(gameRan);
}

}  // namespace
