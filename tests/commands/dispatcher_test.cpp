// The client command table: gates, replies, what is consumed, and the edge
// cases of the HUD, speedometer, unstuck, spectate, nextmap and timeleft commands.
#include <fstream>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "sim/world.h"
#include "tests/commands/fixture.h"

using corvid_test::InProcessServer;

namespace {

// consumed means the plugin superseded the command and the game never saw it.
struct CommandCase {
    const char *line;
    const char *options;  // corvid_options
    const char *reply;    // nullptr: no reply expected
    bool consumed;
};

TEST(Dispatcher, CommandTable) {
    static const CommandCase cases[] = {
        {"easyrecord", "0", nullptr, true},
        {"unstuck", "0", nullptr, true},  // gate off: still consumed
        {"unstuck", "256", nullptr, true},
        {"strigger_redrawhud", "0", nullptr, true},
        {"spectate", "16", nullptr, false},
        {"spectate", "0", nullptr, false},
        {"soldier", "16", nullptr, false},
        {"randompc", "0", nullptr, false},
        {"timeleft", "0", "timeleft on this map: 2:05\n", true},
        {"maxents", "0", "The maximum of entities is : 512\n", true},
        {"sversion", "0", "This server is running corvid v2.02.1 - visit us at https://corvid.invalid/\n", true},
        {"sannouncer", "0", nullptr, true},
        {"shudcolors 255 0", "0", "[CORVIDV2] Usage: shudcolors r g b\n[CORVIDV2] Current Hudcolors: 100 100 100\n",
         true},
        {"shudcolors 255 0 0", "0", nullptr, true},
        {"shudcolors", "0", "[CORVIDV2] Usage: shudcolors r g b\n[CORVIDV2] Current Hudcolors: 100 100 100\n", true},
        {"shud", "0", nullptr, true},
        {"shud x", "0", "[CORVIDV2] Current HUD X = 0.010\n", true},
        {"shud y", "0", "[CORVIDV2] Current HUD Y = 0.500\n", true},
        {"shud x 0.3", "0", nullptr, true},
        {"shud z", "0", nullptr, true},
        {"sspeedo", "0", nullptr, true},
        {"sspeedo x", "0", "[CORVIDV2] Current speedo X = 0.010\n", true},
        {"sspeedo y", "0", "[CORVIDV2] Current speedo Y = -1.000\n", true},
        {"sspeedo text", "0", nullptr, true},
        {"sspeedo fast", "0", nullptr, true},
        {"say hello", "0", nullptr, false},  // chat processing off
        {"say hello", "512", nullptr, true},
        {"say", "512", nullptr, false},  // no text
        // Our own alias names, sent back bare by a client that has not defined them: taken
        // silently, whatever the switch; the configuration alias is sent whatever it holds.
        {"strigger_kill", "0", nullptr, true},
        {"strigger_endofround", "0", nullptr, true},
        {"corvidconfig", "0", nullptr, true},
        {"corvidconfig", "-1", nullptr, true},
        {"strigger_kill now", "0", nullptr, false},  // not the bare name
        {"strigger_other", "0", nullptr, false},     // not a name we send
        {"Corvidconfig", "0", nullptr, false},
        {"Shud", "0", nullptr, false},   // words are case-sensitive
        {"shud", "-1", nullptr, false},  // switch off: nothing is ours
        {"menuselect 1", "0", nullptr, false},
    };
    for (const CommandCase &row : cases) {
        SCOPED_TRACE(std::string(row.line) + " / options " + row.options);
        InProcessServer server;
        server.Player(1, "Alice");
        sim::SetCvar("mp_timeleft", "125");
        InProcessServer::Options(row.options);
        InProcessServer::ClearEvents();
        META_RES result = sim::PlayerCommand(1, row.line);
        EXPECT_EQ(result, row.consumed ? MRES_SUPERCEDE : MRES_IGNORED);
        // GameSawCommands counts what reached the game, so it must be 0 exactly when the plugin
        // consumed the command.
        EXPECT_EQ(InProcessServer::GameSawCommands(), row.consumed ? 0 : 1);
        std::vector<std::string> replies = InProcessServer::Replies(1);
        if (row.reply) {
            ASSERT_EQ(replies.size(), 1u);
            EXPECT_EQ(replies[0], row.reply);
        } else {
            // Google Test evaluates the streamed message only when the check fails, so replies[0]
            // is read only when a reply exists.
            EXPECT_TRUE(replies.empty()) << replies[0];
        }
    }
}

// Settings commands write straight into the sender's PlayerRecord.
TEST(Dispatcher, SettingsCommandsChangeTheRecord) {
    InProcessServer server;
    server.Player(1, "Alice");
    PlayerRecord &record = server.Record(1);

    sim::PlayerCommand(1, "shudcolors 255 0 12.5");
    EXPECT_FLOAT_EQ(record.hudColor[0], 255.0f);
    EXPECT_FLOAT_EQ(record.hudColor[1], 0.0f);
    EXPECT_FLOAT_EQ(record.hudColor[2], 12.5f);
    // The usage reply prints the colours as whole numbers, so the stored 12.5 shows as "12".
    sim::PlayerCommand(1, "shudcolors 1 2");  // two numbers: usage only, colours kept
    EXPECT_FLOAT_EQ(record.hudColor[0], 255.0f);
    EXPECT_EQ(InProcessServer::Replies(1).back(),
              "[CORVIDV2] Usage: shudcolors r g b\n[CORVIDV2] Current Hudcolors: 255 0 12\n");

    sim::PlayerCommand(1, "shud x 0.25");
    sim::PlayerCommand(1, "shud y -1");
    sim::PlayerCommand(1, "sspeedo x 0.5");
    sim::PlayerCommand(1, "sspeedo y abc");  // atof of a non-number is 0
    EXPECT_FLOAT_EQ(record.hudX, 0.25f);
    EXPECT_FLOAT_EQ(record.hudY, -1.0f);
    EXPECT_FLOAT_EQ(record.speedoX, 0.5f);
    EXPECT_FLOAT_EQ(record.speedoY, 0.0f);

    sim::PlayerCommand(1, "sspeedo graph");
    EXPECT_EQ(record.speedoMode, SPEEDO_GRAPH);
    sim::PlayerCommand(1, "sspeedo text");
    EXPECT_EQ(record.speedoMode, SPEEDO_TEXT);
    InProcessServer::ClearEvents();
    sim::PlayerCommand(1, "sspeedo off");
    EXPECT_EQ(record.speedoMode, SPEEDO_OFF);
    using Hud = std::vector<std::pair<int, std::string>>;
    // Turning the speedometer off sends one blank text on channel 10 to wipe what was shown.
    EXPECT_EQ(InProcessServer::HudTexts(1), (Hud{{10, " "}}));

    // sannouncer takes no argument and flips the flag on each use.
    sim::PlayerCommand(1, "sannouncer");
    EXPECT_TRUE(record.announcerOn);
    sim::PlayerCommand(1, "sannouncer");
    EXPECT_FALSE(record.announcerOn);

    sim::PlayerCommand(1, "easyrecord");
    EXPECT_TRUE(record.pendingRecord);
}

// Each "shud" flips hudOn, and both turning it on and turning it off blank channels 10 and 12 with
// a single space.
TEST(Dispatcher, ShudTogglesAndBlanksBothChannelsEachTime) {
    InProcessServer server;
    server.Player(1, "Alice");
    using Hud = std::vector<std::pair<int, std::string>>;
    InProcessServer::ClearEvents();
    sim::PlayerCommand(1, "shud");
    EXPECT_TRUE(server.Record(1).hudOn);
    EXPECT_EQ(InProcessServer::HudTexts(1), (Hud{{10, " "}, {12, " "}}));
    sim::PlayerCommand(1, "shud");
    EXPECT_FALSE(server.Record(1).hudOn);
    EXPECT_EQ(InProcessServer::HudTexts(1), (Hud{{10, " "}, {12, " "}, {10, " "}, {12, " "}}));
}

// Setting both stored texts to "updateme" makes them differ from any real text, so the next HUD
// update sends both again. Eight spaces are sent at once on channels 10 and 12.
TEST(Dispatcher, RedrawHudForcesBothTextsAgain) {
    InProcessServer server;
    server.Player(1, "Alice");
    StrCopy(server.Record(1).lastHudText, "[ timeleft - 1:00 ]");
    InProcessServer::ClearEvents();
    EXPECT_EQ(sim::PlayerCommand(1, "strigger_redrawhud"), MRES_SUPERCEDE);
    EXPECT_STREQ(server.Record(1).lastSpeedoText, "updateme");
    EXPECT_STREQ(server.Record(1).lastHudText, "updateme");
    using Hud = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(InProcessServer::HudTexts(1), (Hud{{10, "        "}, {12, "        "}}));
}

// Bots and proxies are connected directly, so their record is reset by hand. Neither HUD nor reply
// commands do anything for them, and the game still gets the command.
TEST(Dispatcher, BotsAndProxiesHaveNoCommands) {
    for (sim::ClientKind kind : {sim::ClientKind::Bot, sim::ClientKind::Proxy}) {
        InProcessServer server;
        sim::ConnectOptions options{"Robot"};
        options.kind = kind;
        sim::ConnectPlayer(2, options);
        ResetPlayerRecord(2);
        InProcessServer::ClearEvents();
        EXPECT_EQ(sim::PlayerCommand(2, "shud"), MRES_IGNORED);
        EXPECT_FALSE(server.Record(2).hudOn);
        EXPECT_TRUE(InProcessServer::HudTexts(2).empty());
        EXPECT_EQ(sim::PlayerCommand(2, "timeleft"), MRES_IGNORED);
        EXPECT_TRUE(InProcessServer::Replies(2).empty());
    }
}

// The simulator's world of boxes, answering the engine's traces for this test.
static void UseWorld(const std::vector<std::string> &lines) {
    sim::ClearWorld();
    for (const std::string &line : lines) {
        std::string error;
        EXPECT_TRUE(sim::AddWorldLine(line, &error)) << error;
    }
    sim::InstallWorld();
}

// Each row stands one player with his feet inside the floor. He moves up only when bit 256 is set,
// he is alive with health, and he is on a team; the command is consumed in every case. The name
// "Al%sce" shows the log line copies the name literally.
TEST(Dispatcher, UnstuckOnlyForLivingTeamPlayersWithTheBit) {
    struct Case {
        const char *what;
        const char *options;
        int team;
        int deadflag;
        float health;
        bool moves;
    };
    static const Case cases[] = {
        {"alive on a team", "256", 2, DEAD_NO, 100, true}, {"bit clear", "255", 2, DEAD_NO, 100, false},
        {"dead", "256", 2, DEAD_DEAD, 100, false},         {"no health", "256", 2, DEAD_NO, 0, false},
        {"no team", "256", 0, DEAD_NO, 100, false},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        InProcessServer server;
        // The box spans z 0 to 40; an origin of 64 puts the standing hull's feet at 28, 36 units
        // below, inside the box.
        UseWorld({"solid -100 -100 0 100 100 40"});  // a floor he is stuck in: his feet are at 28
        edict_t *ed = server.Player(1, "Al%sce", row.team);
        ed->v.deadflag = row.deadflag;
        ed->v.health = row.health;
        ed->v.origin[2] = 64.0f;
        InProcessServer::Options(row.options);
        InProcessServer::ClearEvents();
        EXPECT_EQ(sim::PlayerCommand(1, "unstuck"), MRES_SUPERCEDE);
        // One use lifts him exactly one unit, from 64 to 65.
        EXPECT_FLOAT_EQ(ed->v.origin[2], row.moves ? 65.0f : 64.0f);
        std::vector<std::string> logs = InProcessServer::Logs();
        if (row.moves) {
            ASSERT_EQ(logs.size(), 1u);
            EXPECT_EQ(logs[0], "\"Al%sce<1><STEAM_0:0:1><Red>\" used command \"unstuck\"\n");
        } else {
            EXPECT_TRUE(logs.empty());
        }
    }
    sim::ClearWorld();
}

// Only a player whose own hull (ducked while he ducks) starts in solid world
// or in another player is moved; anyone else repeating the command stays put
// and leaves no log line.
TEST(Dispatcher, UnstuckMovesOnlyAStuckPlayer) {
    struct Case {
        const char *what;
        std::vector<std::string> world;
        float z;
        bool ducking;
        bool otherPlayerBelow;  // another player standing at z 0 under him
        bool moves;
    } cases[] = {
        {"feet in the floor", {"solid -100 -100 0 100 100 40"}, 64.0f, false, false, true},
        {"standing on the floor", {"solid -100 -100 0 100 100 40"}, 76.0f, false, false, false},
        {"head against a ceiling",
         {"solid -100 -100 0 100 100 40", "solid -100 -100 112 100 100 128"},
         76.0f,
         false,
         false,
         false},
        {"head in a ceiling",
         {"solid -100 -100 0 100 100 40", "solid -100 -100 111 100 100 128"},
         76.0f,
         false,
         false,
         true},
        {"ducked in a crawlspace",
         {"solid -100 -100 0 100 100 40", "solid -100 -100 80 100 100 128"},
         58.5f,
         true,
         false,
         false},
        {"standing in that crawlspace",
         {"solid -100 -100 0 100 100 40", "solid -100 -100 80 100 100 128"},
         58.5f,
         false,
         false,
         true},
        {"in another player", {}, 71.0f, false, true, true},
        {"on another player's head", {}, 72.0f, false, true, false},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        InProcessServer server;
        UseWorld(row.world);
        InProcessServer::Options("256");
        edict_t *ed = server.Player(1, "Alice", 2);
        ed->v.origin[2] = row.z;
        if (row.ducking) ed->v.flags |= FL_DUCKING;
        if (row.otherPlayerBelow) server.Player(2, "Bob", 1);  // at the origin, standing, solid
        InProcessServer::ClearEvents();
        // Three uses in a row: a stuck player rises one unit and logs one line per use. With his
        // feet at 28 and the floor top at 40 he is still stuck after three, so he rises 3 units
        // and leaves 3 log lines.
        for (int use = 0; use < 3; use++) EXPECT_EQ(sim::PlayerCommand(1, "unstuck"), MRES_SUPERCEDE);
        if (row.moves) {
            EXPECT_GT(ed->v.origin[2], row.z);
            // Adding 0.5 before the cast rounds the float rise to the nearest whole count of log
            // lines.
            EXPECT_EQ(InProcessServer::Logs().size(), static_cast<size_t>(ed->v.origin[2] - row.z + 0.5f));
        } else {
            EXPECT_FLOAT_EQ(ed->v.origin[2], row.z);
            EXPECT_TRUE(InProcessServer::Logs().empty());
        }
    }
    sim::ClearWorld();
}

// With bit 16, a teamless player who types "spectate" is made a spectator: flags, iuser1 3, no
// solid, no movement, maxspeed 400, health 1, armor 100. A player on a team is left byte for byte
// unchanged. The command is never consumed. Without the bit a teamless player stays a plain
// client.
TEST(Dispatcher, SpectateMakesTeamlessPlayersSpectators) {
    InProcessServer server;
    InProcessServer::Options("16");
    edict_t *teamless = server.Player(1, "Alice", 0, 0);
    edict_t *onTeam = server.Player(2, "Bob", 1, 3);
    EXPECT_EQ(sim::PlayerCommand(1, "spectate"), MRES_IGNORED);
    EXPECT_EQ(teamless->v.flags, FL_SPECTATOR | FL_NOTARGET);
    EXPECT_EQ(teamless->v.iuser1, 3);
    EXPECT_EQ(teamless->v.solid, SOLID_NOT);
    EXPECT_EQ(teamless->v.movetype, MOVETYPE_NONE);
    EXPECT_FLOAT_EQ(teamless->v.maxspeed, 400.0f);
    EXPECT_FLOAT_EQ(teamless->v.health, 1.0f);
    EXPECT_FLOAT_EQ(teamless->v.armorvalue, 100.0f);

    entvars_t before = onTeam->v;
    EXPECT_EQ(sim::PlayerCommand(2, "spectate"), MRES_IGNORED);
    EXPECT_EQ(memcmp(&before, &onTeam->v, sizeof(before)), 0);

    InProcessServer::Options("0");
    edict_t *late = server.Player(3, "Carol", 0, 0);
    sim::PlayerCommand(3, "spectate");
    EXPECT_EQ(late->v.flags, FL_CLIENT);
}

// Under bit 16 a class command parks playerclass at CLASS_HELD_BACK and saves the old class 3; one
// frame later the class is restored and the saved value is cleared back to 0.
TEST(Dispatcher, ClassCommandHoldsTheClassBackForOneFrame) {
    InProcessServer server;
    InProcessServer::Options("16");
    edict_t *player = server.Player(1, "Alice", 1, 3);
    EXPECT_EQ(sim::PlayerCommand(1, "medic"), MRES_IGNORED);
    EXPECT_EQ(player->v.playerclass, CLASS_HELD_BACK);
    EXPECT_EQ(server.Record(1).savedClass, 3);
    sim::RunFrame(0.01f);
    EXPECT_EQ(player->v.playerclass, 3);
    EXPECT_EQ(server.Record(1).savedClass, 0);

    // A spectator who has joined a team becomes a plain client again.
    edict_t *spectator = server.Player(2, "Bob", 2, 0);
    spectator->v.flags = FL_SPECTATOR | FL_NOTARGET;
    spectator->v.iuser3 = 7;
    sim::PlayerCommand(2, "scout");
    EXPECT_EQ(spectator->v.flags, FL_CLIENT);
    EXPECT_EQ(spectator->v.iuser3, 0);
    EXPECT_EQ(spectator->v.playerclass, 0);
}

class NextMap : public ::testing::Test {
protected:
    // The folder name joins the test's name and the process id, so tests running in parallel never
    // share a cycle file.
    void WriteCycle(const std::string &text) {
        // One folder per test and process: ctest -j runs tests side by side.
        dir = ::testing::TempDir() + "corvid-cycle-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
              "-" + std::to_string(getpid());
        std::string command = "mkdir -p '" + dir + "'";
        ASSERT_EQ(system(command.c_str()), 0);
        std::ofstream(dir + "/mapcycle.txt", std::ios::binary) << text;
    }
    // Builds a server on the given current map, points its game folder and mapcyclefile at the
    // written cycle, and returns the one reply to "nextmap". Any other reply count is returned as
    // a marker string, so the comparison fails visibly.
    std::string Ask(const char *currentMap, std::vector<std::string> valid) {
        InProcessServer server(currentMap);
        sim::E().gameDir = dir;
        sim::E().validMaps = valid;
        sim::SetCvar("mapcyclefile", "mapcycle.txt");
        server.Player(1, "Alice");
        InProcessServer::ClearEvents();
        EXPECT_EQ(sim::PlayerCommand(1, "nextmap"), MRES_SUPERCEDE);
        std::vector<std::string> replies = InProcessServer::Replies(1);
        return replies.size() == 1 ? replies[0] : "(" + std::to_string(replies.size()) + " replies)";
    }
    std::string dir;
};

TEST_F(NextMap, EachPositionOfAThreeMapCycle) {
    // Words are split on any whitespace, so "\r\n" line ends and leading spaces still give the
    // three words 2fort, well and rock2.
    WriteCycle("2fort\nwell\r\n  rock2\n");
    const std::vector<std::string> all = {"2fort", "well", "rock2"};
    struct Case {
        const char *current;
        std::vector<std::string> valid;
        const char *answer;
    };
    const Case cases[] = {
        {"2fort", all, "well"},
        {"well", all, "rock2"},
        {"rock2", all, "2fort"},               // wraps to the first word
        {"hunted", all, "2fort"},              // not in the file
        {"well", {"2fort", "well"}, "2fort"},  // the next map is not on the server
        {"WELL", all, "2fort"},                // names compare exactly
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.current);
        EXPECT_EQ(Ask(row.current, row.valid), std::string("Next map in cycle: ") + row.answer + "\n");
    }
}

// An empty file, a file of only whitespace, and a folder that does not exist all give the same
// "none" reply.
TEST_F(NextMap, NoFileOrNoWordNamesNoMap) {
    const std::string none = "Next map in cycle: none (no map cycle file or it is empty)\n";
    WriteCycle("");
    EXPECT_EQ(Ask("2fort", {"2fort"}), none);
    WriteCycle(" \n\t\n");
    EXPECT_EQ(Ask("2fort", {"2fort"}), none);
    dir = ::testing::TempDir() + "corvid-no-such-dir";
    EXPECT_EQ(Ask("2fort", {"2fort"}), none);
}

TEST_F(NextMap, LongWordsAndControlBytes) {
    // A word is read 32 characters at a time; a control byte ends the list.
    WriteCycle(std::string(40, 'a') + " well rock2 \x01 2fort");
    EXPECT_EQ(Ask("well", {"rock2", "2fort"}), "Next map in cycle: rock2\n");
    // rock2 is the last word read, so the answer wraps to the first word, the 32-character piece.
    EXPECT_EQ(Ask("rock2", {"rock2", "2fort"}), "Next map in cycle: " + std::string(32, 'a') + "\n");
}

// mp_timeleft "0" gives "0:00". When an earlier plugin has already superseded "timeleft", this
// plugin neither replies nor supersedes, and earlierPluginStatus is reset so later tests see no
// earlier plugin.
TEST(Dispatcher, TimeleftLeavesCommandToAnEarlierPluginThatTookIt) {
    InProcessServer server;
    server.Player(1, "Alice");
    sim::SetCvar("mp_timeleft", "0");
    EXPECT_EQ(sim::PlayerCommand(1, "timeleft"), MRES_SUPERCEDE);
    EXPECT_EQ(InProcessServer::Replies(1).back(), "timeleft on this map: 0:00\n");
    InProcessServer::ClearEvents();
    sim::H().earlierPluginStatus = MRES_SUPERCEDE;
    EXPECT_EQ(sim::PlayerCommand(1, "timeleft"), MRES_IGNORED);
    sim::H().earlierPluginStatus = MRES_UNSET;
    EXPECT_TRUE(InProcessServer::Replies(1).empty());
}

}  // namespace
