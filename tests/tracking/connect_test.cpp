// The connect step: record reset, connect name, configuration alias, welcome text.
#include "tests/tracking/harness.h"

#include <cstring>

#include "players/playertable.h"

using sim::EventKind;

// Builds the expected welcome print: the 82-character rule above and below, the name and the
// minute count inserted as plain text, then the showlocks hint.
static std::string Welcome(const std::string &name, int minutes, const std::string &map) {
    std::string rule(82, '=');
    return "   corvid utilities v2.02.1 - https://corvid.invalid/\n" + rule + "\n\n" + "   Hello " + name +
           ". There are " + std::to_string(minutes) + " minutes left on map " + map + ".\n" +
           "   To view enabled protections, type \"showlocks\" in console.\n\n" + rule + "\n";
}

class Connect : public InProcess {
protected:
    void SetUp() override {
        InProcess::SetUp();
        sim::StartMap("2fort", 30);
        // Events from the map start are dropped, so each test counts only what its own connects
        // produce.
        sim::E().events.clear();
    }
};

TEST_F(Connect, WelcomeTextAndConfigAlias) {
    const struct {
        const char *timeLeft;
        int minutes;
    } cases[] = {{"1799", 29}, {"59", 0}, {"1800", 30}, {"0", 0}};
    int slot = 1;
    for (const auto &row : cases) {
        SCOPED_TRACE(row.timeLeft);
        sim::SetCvar("mp_timeleft", row.timeLeft);
        // Each row uses a new slot, which keeps each connect's print and stuffed text apart. The
        // percent signs in the name must come out verbatim, not be read as format directives.
        sim::ConnectPlayer(slot, sim::ConnectOptions{"100% sure %s"});
        auto prints = sim::EventsOf(EventKind::ClientPrint, slot);
        ASSERT_EQ(prints.size(), 1u);
        EXPECT_EQ(prints[0]->text, Welcome("100% sure %s", row.minutes, "2fort"));
        auto stuffed = sim::EventsOf(EventKind::StuffText, slot);
        ASSERT_GE(stuffed.size(), 1u);
        // The first text stuffed to the client runs the configuration alias.
        EXPECT_EQ(stuffed[0]->text, "corvidconfig;");
        slot++;
    }
}

TEST_F(Connect, HumanGetsAFreshRecordBotKeepsHis) {
    // A record with non-default HUD, speedometer, pending and colour values is copied into slots 1
    // and 2, to show which kinds of connect reset it.
    PlayerRecord before{};
    before.hudOn = true;
    before.speedoMode = 2;
    before.pendingKill = true;
    before.hudColor[0] = 7;
    PlayerTable[1] = before;
    PlayerTable[2] = before;
    snprintf(PlayerTable[2].connectName, sizeof(PlayerTable[2].connectName), "old");

    // A human's record is replaced by defaults. These are colours of 100, the speedometer at
    // (0.01, −1), the HUD at (0.01, 0.5), no killer or victim, a dead time of 0.1, awaiting spawn,
    // both time warnings due, and the new connect name.
    sim::ConnectPlayer(1, sim::ConnectOptions{"human"});
    const PlayerRecord &human = PlayerTable[1];
    EXPECT_FALSE(human.hudOn);
    EXPECT_EQ(human.speedoMode, 0);
    EXPECT_FALSE(human.pendingKill);
    for (float channel : human.hudColor) EXPECT_FLOAT_EQ(channel, 100.0f);
    EXPECT_FLOAT_EQ(human.speedoX, 0.01f);
    EXPECT_FLOAT_EQ(human.speedoY, -1.0f);
    EXPECT_FLOAT_EQ(human.hudX, 0.01f);
    EXPECT_FLOAT_EQ(human.hudY, 0.5f);
    EXPECT_EQ(human.lastKiller, -1);
    EXPECT_EQ(human.lastVictim, -1);
    EXPECT_FLOAT_EQ(human.lastDeadTime, 0.1f);
    EXPECT_TRUE(human.awaitingSpawn);
    EXPECT_TRUE(human.oneMinuteWarningDue);
    EXPECT_TRUE(human.fiveMinuteWarningDue);
    EXPECT_STREQ(human.connectName, "human");

    // Cleared so the checks below see only the bot and proxy connects. Neither of these may be
    // sent the welcome or the alias.
    sim::E().events.clear();
    sim::ConnectPlayer(2, sim::ConnectOptions{"bot", 0, "", sim::ClientKind::Bot});
    sim::ConnectPlayer(3, sim::ConnectOptions{"tv", 0, "", sim::ClientKind::Proxy});
    // The bot's record, its old connect name included, is left as it was.
    EXPECT_EQ(memcmp(&PlayerTable[2].hudColor, &before.hudColor, sizeof(before.hudColor)), 0);
    EXPECT_TRUE(PlayerTable[2].hudOn);
    EXPECT_TRUE(PlayerTable[2].pendingKill);
    EXPECT_STREQ(PlayerTable[2].connectName, "old");
    EXPECT_TRUE(sim::EventsOf(EventKind::ClientPrint).empty());
    EXPECT_TRUE(sim::EventsOf(EventKind::StuffText).empty());
}

TEST_F(Connect, LongNameIsCutToTheField) {
    std::string name(400, 'n');
    // 400 characters are cut to the first 255.
    sim::ConnectPlayer(1, sim::ConnectOptions{name});
    EXPECT_EQ(std::string(PlayerTable[1].connectName), name.substr(0, 255));
}

// Through the built library: the connect name reaches the log line as data.
TEST(ConnectBuilt, InconsistentFileLogsTheNameLiterally) {
    std::string error;
    // Boots the built library with four client slots rather than the linked code. This test has no
    // fixture, so it unloads the plugin itself at the end.
    ASSERT_TRUE(sim::BootServer(4, &error)) << error;
    sim::StartMap("2fort", 30);
    // A name carrying %s and %d, with user id 17 and an auth id, must appear unchanged in the
    // disconnect log line.
    edict_t *player = sim::ConnectPlayer(2, sim::ConnectOptions{"50%s of %d", 17, "STEAM_0:1:99"});
    sim::E().events.clear();
    // A zeroed reason buffer is handed to the inconsistency hook.
    char reason[256] = {};
    sim::InconsistentFile(player, "models/player.mdl", reason);
    auto lines = sim::EventsOf(EventKind::ServerLog);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->text,
              "\"50%s of %d<17><STEAM_0:1:99><>\" disconnected, inconsistency on \"models/player.mdl\"\n");
    sim::UnloadPlugin();
}
