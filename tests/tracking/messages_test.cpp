// The five message hooks: death notices, team scores, the HudTextPro repeat,
// and that every message the game writes goes out as it was written.
#include "tests/tracking/harness.h"

#include <algorithm>
#include <cstring>

#include "players/playertable.h"
#include "tracking/messages.h"
#include "tracking/teamscores.h"

using sim::EventKind;

// Slots 1 and 2 join team 1 and slot 3 joins team 2, so a notice between 3 and 1 is an enemy kill
// and one between 1 and 2 is a team kill.
class DeathNotices : public InProcess {
protected:
    void SetUp() override {
        InProcess::SetUp();
        sim::StartMap("2fort", 30);
        JoinTeam(1, "blue1", 1);
        JoinTeam(2, "blue2", 1);
        JoinTeam(3, "red3", 2);
    }
};

// The arguments are killer, victim, weapon. Here slot 3 kills slot 1, so the killer's row gets the
// kill and the victim slot, and the victim's row gets the death and the killer slot.
TEST_F(DeathNotices, EnemyKillCreditsBothSides) {
    sim::SendDeathNotice(3, 1, "rocket");
    EXPECT_TRUE(PlayerTable[3].pendingKill);
    EXPECT_EQ(PlayerTable[3].lastVictim, 1);
    EXPECT_EQ(PlayerTable[1].lastKiller, 3);
    EXPECT_TRUE(PlayerTable[1].pendingDeath);
    EXPECT_FALSE(PlayerTable[1].pendingSuicide);
}

// A killer equal to the victim sets pendingSuicide and nothing else. Neither a death nor a kill is
// raised for the same row.
TEST_F(DeathNotices, SuicideMarksOnlySuicide) {
    sim::SendDeathNotice(2, 2, "world");
    EXPECT_TRUE(PlayerTable[2].pendingSuicide);
    EXPECT_FALSE(PlayerTable[2].pendingDeath);
    EXPECT_FALSE(PlayerTable[2].pendingKill);
}

// In a team kill the victim still gets pendingDeath. Neither row records the other, though: -1 is
// the value both slot fields keep when untouched.
TEST_F(DeathNotices, TeamKillMarksOnlyTheDeath) {
    sim::SendDeathNotice(1, 2, "rocket");
    EXPECT_TRUE(PlayerTable[2].pendingDeath);
    EXPECT_EQ(PlayerTable[2].lastKiller, -1);
    EXPECT_EQ(PlayerTable[1].lastVictim, -1);
    EXPECT_FALSE(PlayerTable[1].pendingKill);
}

// Victim -1 stands for a building. Only the weapon text "sentrygun" raises pendingSentryKill, and
// neither notice is counted as a player kill.
TEST_F(DeathNotices, SentryKillNeedsBuildingVictimAndSentryWeapon) {
    sim::SendDeathNotice(3, -1, "rocket");
    EXPECT_FALSE(PlayerTable[3].pendingSentryKill);
    EXPECT_FALSE(PlayerTable[3].pendingKill);
    sim::SendDeathNotice(3, -1, "sentrygun");
    EXPECT_TRUE(PlayerTable[3].pendingSentryKill);
    EXPECT_FALSE(PlayerTable[3].pendingKill);
}

// A dispenser entity as the victim is not a player, so the killer gets no kill and lastVictim
// stays at -1.
TEST_F(DeathNotices, NonPlayerVictimIsIgnored) {
    edict_t *dispenser = sim::CreateEntity("building_dispenser");
    sim::SendDeathNotice(3, sim::IndexOf(dispenser), "rocket");
    EXPECT_FALSE(PlayerTable[3].pendingKill);
    EXPECT_EQ(PlayerTable[3].lastVictim, -1);
}

// Entities beyond the player table (a "player" entity at a high index, or a
// byte naming nothing) never reach past the table.
TEST_F(DeathNotices, IndexesOutsideThePlayerTableWriteNothingThere) {
    // Boots again with a larger count so that a newly created entity can get an index at or beyond
    // PLAYER_TABLE_SIZE. The ASSERT below stops the test if the index falls inside the table.
    BootInProcess(32);
    sim::StartMap("2fort", 30);
    JoinTeam(1, "blue1", 1);
    edict_t *stray = sim::CreateEntity("player");
    // Team 2 makes the stray an enemy of blue1, so the notice is treated as a kill rather than a
    // team kill.
    stray->v.team = 2;
    int strayIndex = sim::IndexOf(stray);
    ASSERT_GE(strayIndex, PLAYER_TABLE_SIZE);

    // The killer's own row records the out-of-table index as it is; no row at that index is
    // written.
    sim::SendDeathNotice(1, strayIndex, "rocket");
    EXPECT_TRUE(PlayerTable[1].pendingKill);
    EXPECT_EQ(PlayerTable[1].lastVictim, strayIndex);

    // In the reverse direction only row 1 is written: it stores the stray index as its killer.
    sim::SendDeathNotice(strayIndex, 1, "rocket");
    EXPECT_EQ(PlayerTable[1].lastKiller, strayIndex);
    EXPECT_TRUE(PlayerTable[1].pendingDeath);

    // Both notices name slots with no table row (255) or no entity (200). The only check left is
    // that row 1 still holds the death set by the earlier notice.
    sim::SendDeathNotice(255, 255, "world");  // suicide of nobody
    sim::SendDeathNotice(200, 1, "world");    // killer without an entity: nobody credited
    EXPECT_TRUE(PlayerTable[1].pendingDeath);
}

// Slot 1 joins team 1 and slot 2 joins team 2, the rows that the names "Blue" and "Red" fill on
// 2fort.
class TeamScores : public InProcess {
protected:
    void SetUp() override {
        InProcess::SetUp();
        sim::StartMap("2fort", 30);
        JoinTeam(1, "blue1", 1);
        JoinTeam(2, "red2", 2);
    }
};

// Only the first short after the team name is taken as the score: 3 and 5 are stored, 7 and 9 are
// not logged. The cvar then lists both teams, as "Team1:3 Team2:5".
TEST_F(TeamScores, FirstShortOfAKnownTeamIsTheScore) {
    EXPECT_EQ(sim::CvarText("corvid_scores"), "0");
    sim::SendTeamScore("Blue", 3, 7);
    sim::SendTeamScore("Red", 5, 9);
    EXPECT_EQ(TeamTable[1].score, 3);
    EXPECT_EQ(TeamTable[2].score, 5);
    EXPECT_EQ(sim::CvarText("corvid_scores"), "Team1:3 Team2:5");
    std::vector<std::string> lines = DeveloperLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "TeamScore: Blue 3"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "TeamScore: Blue 7"), 0);
}

// Name matching is case sensitive: "blue" is unknown, so row 1 keeps 2 and every short is logged
// on its own line. The cvar is still written, with its text unchanged.
TEST_F(TeamScores, UnknownNameChangesNothingAndLogsEveryShort) {
    sim::SendTeamScore("Blue", 2);
    sim::E().events.clear();
    sim::SendTeamScore("blue", 4, 6);  // case matters
    EXPECT_EQ(TeamTable[1].score, 2);
    std::vector<std::string> lines = DeveloperLines();
    EXPECT_EQ(lines, (std::vector<std::string>{"TeamScore: blue 4", "TeamScore: blue 6"}));
    // Republished, unchanged.
    auto changes = sim::EventsOf(EventKind::CvarChanged);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0]->text, "corvid_scores Team1:2");
}

// A team at zero does not appear in the cvar text, so only Team2 shows, with its minus sign.
TEST_F(TeamScores, NegativeScoreKeepsItsSign) {
    sim::SendTeamScore("Red", -4);
    EXPECT_EQ(sim::CvarText("corvid_scores"), "Team2:-4");
}

// On hunted the team names are not "Blue" and "Red", so the first score matches no row. The
// round's scores fill rows 1 and 3.
TEST_F(TeamScores, HuntedNamesFillTheirRows) {
    sim::StartMap("hunted", 30);
    sim::SendTeamScore("Blue", 9);  // not a team name on this map
    sim::PlayHuntedRound(2, 1);
    EXPECT_EQ(TeamTable[1].score, 2);
    EXPECT_EQ(TeamTable[3].score, 1);
    EXPECT_EQ(sim::CvarText("corvid_scores"), "Team1:2 Team3:1");
}

// Neither a ScoreInfo to all nor a TeamScore sent to one player (receiver 1) touches the table or
// the cvar.
TEST_F(TeamScores, OtherAllPlayerShortsHandNothing) {
    sim::SendUserMessage("ScoreInfo", 0, {sim::ByteItem(1), sim::ShortItem(10), sim::ShortItem(2)});
    sim::SendUserMessage("TeamScore", 1, {sim::StringItem("Blue"), sim::ShortItem(4)});  // to one player
    EXPECT_EQ(TeamTable[1].score, 0);
    EXPECT_EQ(sim::CvarText("corvid_scores"), "0");
}

// 1 to 0 gives blue the lead, and pendingBlueLeads is raised on every player row, red's included.
// After the flags are cleared, staying ahead or drawing level raises nothing; only red going
// ahead, 3 to 2, raises pendingRedLeads.
TEST_F(TeamScores, LeadChangesRaiseTheLeadTriggers) {
    sim::SendTeamScore("Blue", 1);
    EXPECT_TRUE(PlayerTable[1].pendingBlueLeads);
    EXPECT_TRUE(PlayerTable[2].pendingBlueLeads);
    EXPECT_FALSE(PlayerTable[1].pendingRedLeads);

    for (PlayerRecord &record : PlayerTable) record.pendingBlueLeads = record.pendingRedLeads = false;
    sim::SendTeamScore("Blue", 2);  // still ahead: nothing new
    sim::SendTeamScore("Red", 2);   // level: nobody leads
    EXPECT_FALSE(PlayerTable[1].pendingBlueLeads);
    EXPECT_FALSE(PlayerTable[1].pendingRedLeads);
    sim::SendTeamScore("Red", 3);
    EXPECT_TRUE(PlayerTable[1].pendingRedLeads);
    EXPECT_FALSE(PlayerTable[1].pendingBlueLeads);
}

// The game registers its messages in GameInit; a message written before that
// finds no numbers, and the lookup is tried again at the next message.
TEST(UserMessageLookup, RepeatedUntilTheGameRegistered) {
    // GameInit has registered the messages at this point. Wiping the stored ids and the engine's
    // registered list puts the plugin back where the game has registered nothing.
    BootInProcess(4);  // GameInit registers
    memset(&userMsgIds, 0, sizeof(userMsgIds));
    sim::E().userMessages.clear();
    // A message with no registered id. The lookup finds nothing, so textMsg stays 0.
    sim::GameMessageBegin(MSG_ALL, 23, nullptr, nullptr);
    sim::GameMessageEnd();
    EXPECT_EQ(userMsgIds.textMsg, 0);
    // After registration, the next message written triggers the lookup again. It fills the ids and
    // the TeamScore is handled.
    sim::InitGame();
    sim::StartMap("2fort", 30);
    sim::SendTeamScore("Blue", 1);
    EXPECT_NE(userMsgIds.textMsg, 0);
    EXPECT_NE(userMsgIds.statusValue, 0);
    EXPECT_EQ(TeamTable[1].score, 1);
    // This test has no fixture teardown, so it unloads the plugin itself.
    sim::UnloadPlugin();
}

// Through the built library: what the game writes reaches the engine item for
// item, every hook answers "ignored", and the HudTextPro repeat follows the switch.
class BuiltPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // Loads the built library; if the boot fails, the error text is shown with the failure.
        ASSERT_TRUE(sim::BootServer(4, &error)) << error;
        sim::StartMap("2fort", 30);
        JoinTeam(1, "blue1", 1);
        JoinTeam(2, "red2", 2);
    }
    void TearDown() override {
        // Fatal errors are checked before the unload, while the plugin that raised them is still
        // loaded.
        corvid_test::ExpectNoFatalErrors();
        sim::UnloadPlugin();
    }
};

// Seven messages of five kinds, to all (0) or to one slot. Each must reach the engine with the
// same name, receiver and items, in order.
TEST_F(BuiltPlugin, GameMessagesLeaveUnchangedAndIgnored) {
    sim::E().events.clear();
    struct Sent {
        std::string name;
        int to;
        std::vector<sim::MessageItem> items;
    };
    const std::vector<Sent> sent = {
        {"DeathMsg", 0, {sim::ByteItem(2), sim::ByteItem(1), sim::StringItem("rocket")}},
        {"TeamScore", 0, {sim::StringItem("Blue"), sim::ShortItem(-3), sim::ShortItem(1)}},
        {"HudText", 1, {sim::StringItem("#2fort_you_take_enemy_flag")}},
        {"HudTextPro", 2, {sim::StringItem("#2fort_you_capped_flag"), sim::ByteItem(1)}},
        {"TextMsg", 1, {sim::ByteItem(4), sim::StringItem("#Sentry_destroyed")}},
        {"TextMsg", 0, {sim::ByteItem(4), sim::StringItem("#Match_results")}},
        {"SayText", 0, {sim::ByteItem(1), sim::StringItem("hello %s")}},
    };
    for (const Sent &message : sent) sim::SendUserMessage(message.name, message.to, message.items);

    std::vector<const sim::Event *> written = GameMessages();
    // Equal counts: no message is swallowed and none is added.
    ASSERT_EQ(written.size(), sent.size());
    for (size_t i = 0; i < sent.size(); i++) {
        SCOPED_TRACE(sent[i].name);
        EXPECT_EQ(written[i]->msgName, sent[i].name);
        EXPECT_EQ(written[i]->player, sent[i].to);
        ASSERT_EQ(written[i]->items.size(), sent[i].items.size());
        for (size_t k = 0; k < sent[i].items.size(); k++) {
            EXPECT_EQ(written[i]->items[k].kind, sent[i].items[k].kind);
            EXPECT_EQ(written[i]->items[k].number, sent[i].items[k].number);
            EXPECT_EQ(written[i]->items[k].text, sent[i].items[k].text);
        }
    }
    // With corvid_fixhudmsgs off, not even the HudTextPro is repeated.
    EXPECT_TRUE(PluginMessages().empty());  // fixhudmsgs is off
    for (const sim::Event *result : sim::EventsOf(EventKind::HookResult)) {
        SCOPED_TRACE(result->text);
        EXPECT_EQ(result->value, MRES_IGNORED);
    }
    EXPECT_EQ(sim::UnexpectedCalls(), 0);
}

// The switch counts as on only when its value reads as one: "1" and "1.0" repeat, while "0", "2"
// and "0.5" do not.
TEST_F(BuiltPlugin, HudTextProRepeatedAsHudTextWhenSwitchedOn) {
    const struct {
        const char *value;
        bool repeats;
    } cases[] = {{"1", true}, {"1.0", true}, {"0", false}, {"2", false}, {"0.5", false}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.value);
        sim::SetCvar("corvid_fixhudmsgs", row.value);
        sim::E().events.clear();
        // Off, the two messages pass alone. On, the repeat comes directly after the HudTextPro and
        // before the plain HudText.
        sim::SendHudTextProTo(2, "Your flag is in danger");
        sim::SendHudTextTo(2, "plain");  // never repeated
        std::vector<const sim::Event *> messages = sim::EventsOf(EventKind::Message);
        if (!row.repeats) {
            EXPECT_EQ(messages.size(), 2u);
            continue;
        }
        ASSERT_EQ(messages.size(), 3u);
        EXPECT_EQ(messages[0]->msgName, "HudTextPro");
        EXPECT_EQ(messages[1]->msgName, "HudText");
        EXPECT_TRUE(messages[1]->fromPlugin);
        EXPECT_EQ(messages[1]->player, 2);
        // The repeat goes reliably to the same single player and carries only the text, without
        // the HudTextPro's trailing byte.
        EXPECT_EQ(messages[1]->msgDest, MSG_ONE);
        ASSERT_EQ(messages[1]->items.size(), 1u);
        EXPECT_EQ(messages[1]->items[0].text, "Your flag is in danger");
        EXPECT_EQ(sim::UnexpectedCalls(), 0);
    }
}

// The repeat goes where its HudTextPro went: the same destination and origin,
// that message's own receiver for the one-client destinations and none for the
// broadcasts. A HudTextPro to player 2 alone comes first each time: its
// receiver must not leak into the next repeat.
TEST_F(BuiltPlugin, HudTextProRepeatGoesToTheSameReceivers) {
    sim::SetCvar("corvid_fixhudmsgs", "1");
    // Gets the HudTextPro id from the engine table so the test can write the message by hand with
    // any destination and origin.
    int hudTextPro = sim::EngineTable().pfnRegUserMsg("HudTextPro", -1);
    const float origin[3] = {64.0f, -128.0f, 32.0f};
    const struct {
        const char *name;
        int dest;
        int to;
        const float *origin;
    } cases[] = {
        {"one", MSG_ONE, 1, nullptr},
        {"one unreliable", MSG_ONE_UNRELIABLE, 1, nullptr},
        {"all", MSG_ALL, 0, nullptr},
        {"broadcast", MSG_BROADCAST, 0, nullptr},
        {"potentially visible set", MSG_PVS, 0, origin},
        {"all reliable, with an origin", MSG_ALL, 0, origin},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // The earlier HudTextPro to player 2 is sent before the events are cleared, so only this
        // case's own message and its repeat are counted.
        sim::SendHudTextProTo(2, "to player 2 alone");
        sim::E().events.clear();
        // Receiver 0 means no edict, which is used for the broadcast destinations.
        sim::GameMessageBegin(row.dest, hudTextPro, row.origin, row.to ? sim::EdictOf(row.to) : nullptr);
        sim::GameWriteString("#2fort_enemy_flag_returned");
        sim::GameWriteByte(0);
        sim::GameMessageEnd();
        std::vector<const sim::Event *> messages = sim::EventsOf(EventKind::Message);
        ASSERT_EQ(messages.size(), 2u);
        const sim::Event &repeat = *messages[1];
        EXPECT_EQ(repeat.msgName, "HudText");
        EXPECT_TRUE(repeat.fromPlugin);
        EXPECT_EQ(repeat.msgDest, row.dest);
        EXPECT_EQ(repeat.player, row.to);
        // A case with no origin expects all three axes to be 0.
        for (int axis = 0; axis < 3; axis++) EXPECT_EQ(repeat.origin[axis], row.origin ? row.origin[axis] : 0.0f);
        ASSERT_EQ(repeat.items.size(), 1u);
        // The byte 0 written after the string is not carried into the repeat.
        EXPECT_EQ(repeat.items[0].text, "#2fort_enemy_flag_returned");
    }
    // An end with no message begun (a game's slip) repeats nothing.
    sim::SendHudTextProTo(2, "to player 2 alone");
    sim::E().events.clear();
    sim::GameMessageEnd();
    EXPECT_TRUE(PluginMessages().empty());
}

TEST_F(BuiltPlugin, HudTextToAllIsNotAPlayerRule) {
    // This is one of the take texts, but sent to all as a HudText it gives no "message_HudText"
    // log line.
    sim::SendHudTextToAll("#2fort_you_take_enemy_flag");
    for (const std::string &line : DeveloperLines()) EXPECT_EQ(line.find("message_HudText"), std::string::npos);
    // An unknown key sent as a HudText to one player is logged, quoted, in the form checked below.
    sim::SendHudTextTo(1, "#some_unknown_key");
    std::vector<std::string> lines = DeveloperLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "message_HudText: \"#some_unknown_key\"."), lines.end());
}
