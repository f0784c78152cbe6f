// The three rule tables, walked text by text, and the flag state machine.
#include "tests/tracking/harness.h"

#include <cstring>

#include "locations/areas.h"
#include "players/playertable.h"
#include "tracking/objectives.h"
#include "tracking/teamscores.h"

// HudText, HudTextPro and TextMsg go to one player; All sends a TextMsg to everyone.
enum class Via { HudText, HudTextPro, TextMsg, All };

// The receiver is ignored for Via::All.
static void Deliver(Via via, int to, const std::string &text) {
    switch (via) {
        case Via::HudText: sim::SendHudTextTo(to, text); break;
        case Via::HudTextPro: sim::SendHudTextProTo(to, text); break;
        case Via::TextMsg: sim::SendTextMsgTo(to, text); break;
        case Via::All: sim::SendTextMsgToAll(text); break;
    }
}

// Slots: 1 blue (the usual receiver), 2 red, 3 yellow, 4 blue, 5 spectator.
class Objectives : public InProcess {
protected:
    void SetUp() override {
        InProcess::SetUp();
        sim::StartMap("2fort", 30);
        corvid_test::ClearEvents();  // the map start's own lines (configuration files) are not the rules'
        JoinTeam(1, "blue1", 1);
        JoinTeam(2, "red2", 2);
        JoinTeam(3, "yellow3", 3);
        JoinTeam(4, "blue4", 1);
        JoinTeam(5, "spec5", 0);
        // Both flags return 35 seconds after a drop. With the clock at 100, a drop gives flagTime
        // 135.
        ObjectiveTable[1].returnDelay = ObjectiveTable[2].returnDelay = 35.0f;
        sim::E().globals.time = 100.0f;
    }
    // Records the carrier both by slot and by the client's userId. The userId is what later tells
    // a leaver apart from a newcomer in the same slot.
    static void Carry(int team, int carrier) {
        StrCopyState(team, FLAG_CARRIED);
        ObjectiveTable[team].carrier = carrier;
        ObjectiveTable[team].carrierUserId = sim::E().clients[carrier].userId;
    }
    // Copies with snprintf, so a state longer than the buffer is cut short and still ends in a
    // terminator.
    static void StrCopyState(int team, const char *state) {
        snprintf(ObjectiveTable[team].flagState, sizeof(ObjectiveTable[team].flagState), "%s", state);
    }
    static std::string State(int team) { return ObjectiveTable[team].flagState; }
};

// Each take text, by HudText or HudTextPro, from blue player 1 marks red's flag (row 2) as carried
// by 1, stamped with the clock (100). Blue's own flag stays at base.
TEST_F(Objectives, TakeTextsMarkTheEnemyFlagCarried) {
    const char *texts[] = {"#2fort_you_take_enemy_flag", "#well_got_enemy_flag",
                           "You have the ENEMY flag!\nTake it back to base!\n", "#ctf_yougotflag"};
    for (const char *text : texts) {
        for (Via via : {Via::HudText, Via::HudTextPro}) {
            SCOPED_TRACE(text);
            ResetObjectives();
            Deliver(via, 1, text);  // blue takes red
            EXPECT_EQ(State(2), "carried");
            EXPECT_EQ(ObjectiveTable[2].carrier, 1);
            EXPECT_FLOAT_EQ(ObjectiveTable[2].flagTime, 100.0f);
            EXPECT_EQ(State(1), "base");
        }
    }
    ResetObjectives();
    // Yellow player 3 hearing the same text is blue's enemy, so the taken flag is blue's (row 1).
    sim::SendHudTextTo(3, texts[0]);  // yellow (and green) count as enemies of blue
    EXPECT_EQ(State(1), "carried");
    EXPECT_EQ(ObjectiveTable[1].carrier, 3);
    EXPECT_EQ(State(2), "base");
    // A take text as a TextMsg is not a HUD text.
    ResetObjectives();
    sim::SendTextMsgTo(1, texts[0]);
    EXPECT_EQ(State(2), "base");
}

// A capture sends the carried flag home at the current time. Team capture goes to the receiver's
// team (1 and 4), enemy capture to the red and yellow players, and neither goes to the spectator.
TEST_F(Objectives, CaptureTextsReturnTheFlagAndRaiseTriggers) {
    for (const char *text : {"#2fort_you_capped_flag", "#well_capture"}) {
        SCOPED_TRACE(text);
        for (PlayerRecord &record : PlayerTable) record.pendingTeamCapture = record.pendingEnemyCapture = false;
        Carry(2, 1);
        // The clock moves on so that flagTime can only equal it if the capture stamped it.
        sim::E().globals.time += 1.0f;
        sim::SendHudTextTo(1, text);
        EXPECT_EQ(State(2), "base");
        EXPECT_FLOAT_EQ(ObjectiveTable[2].flagTime, sim::E().globals.time);
        EXPECT_TRUE(PlayerTable[1].pendingTeamCapture);
        EXPECT_TRUE(PlayerTable[4].pendingTeamCapture);
        EXPECT_FALSE(PlayerTable[2].pendingTeamCapture);
        EXPECT_TRUE(PlayerTable[2].pendingEnemyCapture);
        EXPECT_TRUE(PlayerTable[3].pendingEnemyCapture);
        EXPECT_FALSE(PlayerTable[1].pendingEnemyCapture);
        EXPECT_FALSE(PlayerTable[5].pendingEnemyCapture);  // spectators are nobody's enemy
        EXPECT_FALSE(PlayerTable[5].pendingTeamCapture);
    }
}

// Drop texts arrive by HudText or TextMsg. From team mate 4 they change nothing; from carrier 1
// the flag becomes dropped, with flagTime at 100 + 35 = 135 and a new label stamp.
TEST_F(Objectives, DropTextsCountOnlyForTheCarrier) {
    const struct {
        Via via;
        const char *text;
    } drops[] = {{Via::HudText, "#2fort_lost_enemy_flag"},
                 {Via::HudText, "#rock_team_dropped_key"},
                 {Via::TextMsg, "#2fort_lost_red_flag"},
                 {Via::TextMsg, "#2fort_lost_blue_flag"}};
    for (const auto &row : drops) {
        SCOPED_TRACE(row.text);
        ResetObjectives();
        Carry(2, 1);
        ObjectiveTable[2].flagTime = 90.0f;
        // The status HUD knows rewritten drop labels by their stamp alone.
        uint32_t stamp = ObjectiveTable[2].labelStamp;
        // The stamp is already nonzero before the drop, so only a changed value shows that the
        // labels were rewritten.
        EXPECT_NE(stamp, 0u);
        Deliver(row.via, 4, row.text);  // a team mate of the carrier: nothing
        EXPECT_EQ(State(2), "carried");
        EXPECT_FLOAT_EQ(ObjectiveTable[2].flagTime, 90.0f);
        EXPECT_EQ(ObjectiveTable[2].labelStamp, stamp);
        Deliver(row.via, 1, row.text);
        EXPECT_EQ(State(2), "dropped");
        EXPECT_NE(ObjectiveTable[2].labelStamp, stamp);
        EXPECT_NE(ObjectiveTable[2].labelStamp, 0u);
        EXPECT_FLOAT_EQ(ObjectiveTable[2].flagTime, 135.0f);
        EXPECT_STREQ(ObjectiveTable[2].dropLabel[1], "dropped");  // no area file
        EXPECT_STREQ(ObjectiveTable[2].dropLabel[2], "dropped");
        // With no area file, indexes 1 and 2 read "dropped" and index 3 keeps "base".
        EXPECT_STREQ(ObjectiveTable[2].dropLabel[3], "base");
        EXPECT_EQ(ObjectiveTable[2].carrier, 1);  // kept after the drop
    }
}

TEST_F(Objectives, ReturnTextsPutAFlagHome) {
    const struct {
        const char *text;
        // For the blue listener, "your" texts name flag 1 and "enemy" texts name flag 2.
        int flag;  // as heard by the blue player 1
    } returns[] = {
        {"#2fort_your_flag_returned", 1},  {"#well_your_flag_returned", 1},  {"#rock_your_key_returned", 1},
        {"#2fort_enemy_flag_returned", 2}, {"#well_enemy_flag_returned", 2}, {"#rock_enemy_key_returned", 2},
    };
    for (const auto &row : returns) {
        SCOPED_TRACE(row.text);
        Carry(1, 2);
        Carry(2, 1);
        sim::SendHudTextTo(1, row.text);
        EXPECT_EQ(State(row.flag), "base");
        // 3 - row.flag is the other of the two flags, which must stay carried.
        EXPECT_EQ(State(3 - row.flag), "carried");
    }
}

// Steal texts set the owner to 0. The cz capture texts set 2 for "r" and 1 for "b".
TEST_F(Objectives, CapturePointTexts) {
    // -1: the receiving player's team (blue, 1).
    const struct {
        Via via;
        const char *text;
        int point;
        int owner;
    } rules[] = {
        {Via::HudText, "#war_u_stole_1", 1, 0},   {Via::HudText, "#war_uhave_flag1", 1, 0},
        {Via::HudText, "#war_u_stole_2", 2, 0},   {Via::HudText, "#war_uhave_flag_2", 2, 0},
        {Via::HudText, "#war_u_stole_3", 3, 0},   {Via::HudText, "#war_uhave_flag_3", 3, 0},
        {Via::HudText, "#war_u_stole_4", 4, 0},   {Via::HudText, "#war_uhave_flag4", 4, 0},
        {Via::HudText, "#war_usec_flag1", 1, -1}, {Via::HudText, "#war_uret_flag1", 1, -1},
        {Via::HudText, "#war_usec_flag2", 2, -1}, {Via::HudText, "#war_uret_flag2", 2, -1},
        {Via::HudText, "#war_usec_flag3", 3, -1}, {Via::HudText, "#war_uret_flag3", 3, -1},
        {Via::HudText, "#war_usec_flag4", 4, -1}, {Via::HudText, "#war_uret_flag4", 4, -1},
        {Via::TextMsg, "#cz_rcap1", 1, 2},        {Via::TextMsg, "#cz_rcap2", 2, 2},
        {Via::TextMsg, "#cz_rcap3", 3, 2},        {Via::TextMsg, "#cz_rcap4", 4, 2},
        {Via::TextMsg, "#cz_rcap5", 5, 2},        {Via::TextMsg, "#cz_bcap1", 1, 1},
        {Via::TextMsg, "#cz_bcap2", 2, 1},        {Via::TextMsg, "#cz_bcap3", 3, 1},
        {Via::TextMsg, "#cz_bcap4", 4, 1},        {Via::TextMsg, "#cz_bcap5", 5, 1},
    };
    for (const auto &row : rules) {
        SCOPED_TRACE(row.text);
        // Every record starts at 7, so any record not named by the rule must still read 7
        // afterwards.
        for (ObjectiveRecord &record : ObjectiveTable) record.pointOwner = 7;  // a marker no rule writes
        Deliver(row.via, 1, row.text);
        for (int point = 0; point < OBJECTIVE_COUNT; point++) {
            // For example, "#cz_bcap3" expects owner 1 at point 3 and 7 everywhere else; a -1 row
            // expects 1, blue's team.
            int expected = point == row.point ? (row.owner < 0 ? 1 : row.owner) : 7;
            EXPECT_EQ(ObjectiveTable[point].pointOwner, expected) << "point " << point;
        }
    }
    // The odd spellings are the only ones that count.
    for (const char *near : {"#war_uhave_flag_1", "#war_uhave_flag2", "#war_uhave_flag3", "#war_uhave_flag_4"}) {
        SCOPED_TRACE(near);
        for (ObjectiveRecord &record : ObjectiveTable) record.pointOwner = 7;
        sim::SendHudTextTo(1, near);
        for (const ObjectiveRecord &record : ObjectiveTable) EXPECT_EQ(record.pointOwner, 7);
    }
}

// The cap_all texts set every point to 0. "r_cc_destroy" clears the points owned by 2, and
// "b_cc_destroy" those owned by 1; for example, record 1 starts at 2 and only the red text zeroes
// it.
TEST_F(Objectives, CapturePointSweeps) {
    const int start[OBJECTIVE_COUNT] = {1, 2, 1, 2, 0, 1, 2, 2, 1, 0};
    const struct {
        const char *text;
        int cleared;  // owner whose points go to 0; -1 every point
    } sweeps[] = {{"#cz_cap_all_1", -1}, {"#cz_cap_all_2", -1}, {"#cz_r_cc_destroy_1", 2}, {"#cz_b_cc_destroy_1", 1}};
    for (const auto &row : sweeps) {
        SCOPED_TRACE(row.text);
        for (int k = 0; k < OBJECTIVE_COUNT; k++) ObjectiveTable[k].pointOwner = start[k];
        sim::SendHudTextTo(2, row.text);
        for (int k = 0; k < OBJECTIVE_COUNT; k++) {
            int expected = (row.cleared < 0 || start[k] == row.cleared) ? 0 : start[k];
            EXPECT_EQ(ObjectiveTable[k].pointOwner, expected) << "record " << k;
        }
    }
    // Red takes point 3, then blue's command centre goes: point 3 stays red.
    for (ObjectiveRecord &record : ObjectiveTable) record.pointOwner = 0;
    // Point 3 becomes red's, so the blue sweep leaves it and the red sweep clears it.
    sim::SendTextMsgTo(1, "#cz_rcap3");
    sim::SendHudTextTo(1, "#cz_b_cc_destroy_1");
    EXPECT_EQ(ObjectiveTable[3].pointOwner, 2);
    sim::SendHudTextTo(1, "#cz_r_cc_destroy_1");
    EXPECT_EQ(ObjectiveTable[3].pointOwner, 0);
}

// Each text resets flags, points, team scores and the cvar. Only the "secured all 4 flags" texts
// also raise team capture, for the named team's players alone.
TEST_F(Objectives, RoundEndTextsReset) {
    const struct {
        const char *text;
        int winners;  // 0: no capture triggers
    } rows[] = {{"#warpath_blue_wins", 0},
                {"#warpath_red_wins", 0},
                {"Blue team secured all 4 flags\nyou won this round!", 1},
                {"Red team secured all 4 flags\nyou won this round!", 2}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        for (PlayerRecord &record : PlayerTable) record.pendingTeamCapture = false;
        // A nonzero score first, so that its reset to 0 and the cvar going back to "0" can be
        // seen.
        sim::SendTeamScore("Blue", 4);
        Carry(2, 1);
        ObjectiveTable[3].pointOwner = 2;
        // The receiver is the spectator, so the winners come from the text and not from the
        // receiver's team.
        sim::SendHudTextTo(5, row.text);
        EXPECT_EQ(State(2), "base");
        EXPECT_EQ(ObjectiveTable[3].pointOwner, 0);
        EXPECT_EQ(TeamTable[1].score, 0);
        EXPECT_EQ(sim::CvarText("corvid_scores"), "0");
        for (int i = 1; i <= 5; i++)
            EXPECT_EQ(PlayerTable[i].pendingTeamCapture, row.winners != 0 && sim::EdictOf(i)->v.team == row.winners)
                << "player " << i;
    }
}

// Unknown texts to one player are logged with their kind and the quoted text, "%s" left as it is.
// The game-wide text adds no line.
TEST_F(Objectives, UnknownTextsGoToTheDeveloperLog) {
    sim::SendHudTextTo(1, "#2fort_unknown");
    sim::SendTextMsgTo(1, "#Game_unknown %s");
    sim::SendTextMsgToAll("#not_a_rule");  // game-wide: no log line
    std::vector<std::string> lines = DeveloperLines();
    EXPECT_EQ(lines, (std::vector<std::string>{"message_HudText: \"#2fort_unknown\".",
                                               "message_TextMsg: \"#Game_unknown %s\"."}));
}

// Slot 2 gets pendingSentryLost and slot 1 gets pendingSentryKill; slot 1 does not get the loss.
TEST_F(Objectives, SentryLostGoesToTheReceiver) {
    sim::PlaySentryDestroyed(2, 1);
    EXPECT_TRUE(PlayerTable[2].pendingSentryLost);
    EXPECT_TRUE(PlayerTable[1].pendingSentryKill);
    EXPECT_FALSE(PlayerTable[1].pendingSentryLost);
}

TEST_F(Objectives, GameWideTexts) {
    sim::PlayPrematchEnding();
    // Every row of the table is raised, from row 0 to the rows beyond the server's slots.
    for (int i = 0; i < PLAYER_TABLE_SIZE; i++) EXPECT_TRUE(PlayerTable[i].pendingPrepare) << i;
    // The same text to one player is not a game-wide text.
    sim::SendHudTextTo(1, "#Match_results");
    EXPECT_FALSE(PlayerTable[1].pendingRoundEnd);
}

// Red leads 5 to 3, so red player 2 wins and blue players 1 and 4 are beaten. Every row from 0 to
// 5 gets the round end and none is tied.
TEST_F(Objectives, MatchResultsWinnerLoserTie) {
    sim::SendTeamScore("Blue", 3);
    sim::SendTeamScore("Red", 5);
    sim::PlayMatchResult();
    EXPECT_TRUE(PlayerTable[2].pendingTeamWin);
    EXPECT_TRUE(PlayerTable[1].pendingTeamOwned);
    EXPECT_TRUE(PlayerTable[4].pendingTeamOwned);
    EXPECT_FALSE(PlayerTable[3].pendingTeamWin || PlayerTable[3].pendingTeamOwned);  // yellow: neither
    for (int i = 0; i <= 5; i++) {
        EXPECT_TRUE(PlayerTable[i].pendingRoundEnd) << i;
        EXPECT_FALSE(PlayerTable[i].pendingTeamTied) << i;
    }

    for (PlayerRecord &record : PlayerTable) record = PlayerRecord{};
    // Blue still has 3 from before, so red's 3 makes the score level and every row from 0 to 5 is
    // tied.
    sim::SendTeamScore("Red", 3);
    sim::PlayMatchResult();
    for (int i = 0; i <= 5; i++) EXPECT_TRUE(PlayerTable[i].pendingTeamTied) << i;  // spectators and the world too
    EXPECT_TRUE(PlayerTable[20].pendingRoundEnd);  // beyond the server's slots: no entity
    EXPECT_FALSE(PlayerTable[20].pendingTeamTied);
}

// Map names are matched case sensitively: "Hunted" gets mode 0 while "hunted" gets 2.
TEST_F(Objectives, PerMapSetUp) {
    const struct {
        const char *map;
        int mode;
    } maps[] = {{"hunted", 2},   {"scrummage", 4}, {"flagrun", 4}, {"warpath", 4}, {"cz2", 4},
                {"canalzon", 4}, {"tiger", 4},     {"2fort", 0},   {"Hunted", 0}};
    for (const auto &row : maps) {
        SCOPED_TRACE(row.map);
        sim::StartMap(row.map, 30);
        EXPECT_EQ(hudMode, row.mode);
    }
    sim::StartMap("hunted", 30);
    // Hunted's own names replace rows 1 and 3; row 4 keeps "Green".
    EXPECT_STREQ(TeamTable[1].name, "#Hunted_team1");
    EXPECT_STREQ(TeamTable[3].name, "#Hunted_team3");
    EXPECT_STREQ(TeamTable[4].name, "Green");
    sim::StartMap("tiger", 30);
    EXPECT_STREQ(TeamTable[1].name, "Blue");
    EXPECT_STREQ(ObjectiveTable[1].pointName, "[sniper deck]");
    EXPECT_STREQ(ObjectiveTable[5].pointName, "[lighthouse]");
    // Points with no name of their own on tiger read as their number in brackets, for example
    // "[6]".
    EXPECT_STREQ(ObjectiveTable[6].pointName, "[6]");
    EXPECT_STREQ(ObjectiveTable[0].pointName, "[0]");
    sim::StartMap("scrummage", 30);
    EXPECT_STREQ(ObjectiveTable[2].pointName, "[center arena]");
    sim::StartMap("flagrun", 30);
    // Flagrun and warpath start some points already owned, here at 2 and 1.
    EXPECT_EQ(ObjectiveTable[1].pointOwner, 2);
    EXPECT_EQ(ObjectiveTable[4].pointOwner, 1);
    sim::StartMap("warpath", 30);
    EXPECT_EQ(ObjectiveTable[1].pointOwner, 1);
    EXPECT_EQ(ObjectiveTable[5].pointOwner, 2);
    EXPECT_EQ(ObjectiveTable[4].pointOwner, 0);
}

// The carrier is the player who took the flag, not his slot: once he leaves,
// a newcomer in the slot is neither named nor able to drop the flag.
TEST_F(Objectives, ACarrierIsThePlayerNotHisSlot) {
    Deliver(Via::HudText, 1, "#2fort_you_take_enemy_flag");  // blue1 takes red
    // After the take, the carrier resolves to slot 1's edict and holds that client's userId.
    EXPECT_EQ(FlagCarrier(ObjectiveTable[2]), sim::EdictOf(1));
    EXPECT_EQ(ObjectiveTable[2].carrierUserId, sim::E().clients[1].userId);

    // Once the carrier leaves, no carrier is found. A newcomer in slot 1 has a different userId,
    // so he is not the carrier and his drop text leaves the flag carried.
    sim::DisconnectPlayer(1);
    EXPECT_EQ(FlagCarrier(ObjectiveTable[2]), nullptr);
    JoinTeam(1, "newcomer", 1);
    EXPECT_EQ(FlagCarrier(ObjectiveTable[2]), nullptr);
    Deliver(Via::HudText, 1, "#2fort_lost_enemy_flag");
    EXPECT_EQ(State(2), "carried");

    // Taking it himself makes the newcomer the carrier.
    Deliver(Via::HudText, 1, "#2fort_you_take_enemy_flag");
    EXPECT_EQ(FlagCarrier(ObjectiveTable[2]), sim::EdictOf(1));
    Deliver(Via::HudText, 1, "#2fort_lost_enemy_flag");
    EXPECT_EQ(State(2), "dropped");
    // The reset clears the carrier along with the flag state.
    ResetObjectives();
    EXPECT_EQ(FlagCarrier(ObjectiveTable[2]), nullptr);
}

// Where a carrier drops the flag, in each team's words, from the map's area file.
TEST_F(Objectives, DropPlaceFromTheAreaTable) {
    // A square area from 0 to 100 on x and y, whose name for team 1 is the first entry and for
    // team 2 the second.
    AreaRecord &area = AreaTable[0];
    const float corners[4][3] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
    memcpy(area.corners, corners, sizeof(corners));
    snprintf(area.teamNames[0], AREA_NAME_SIZE, "Our Ramp");
    snprintf(area.teamNames[1], AREA_NAME_SIZE, "Their RAMP");
    area.areaFlags = 15;
    // Only this one record is searched.
    areaCount = 1;
    edict_t *carrier = sim::EdictOf(1);
    // The carrier stands at 50, 50, inside the square.
    carrier->v.origin[0] = 50;
    carrier->v.origin[1] = 50;
    Carry(2, 1);
    sim::PlayFlagDrop(1);
    EXPECT_EQ(State(2), "dropped");
    // Each team's label is that team's area name in lower case. Index 0 keeps "base".
    EXPECT_STREQ(ObjectiveTable[2].dropLabel[1], "our ramp");
    EXPECT_STREQ(ObjectiveTable[2].dropLabel[2], "their ramp");
    EXPECT_STREQ(ObjectiveTable[2].dropLabel[0], "base");
}
