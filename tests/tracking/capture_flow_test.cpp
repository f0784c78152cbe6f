// A flag capture on a two-team map from the game's first text to the redrawn
// status block, and a drop with its return timer, through the hooks.
#include "tests/tracking/harness.h"

#include "players/playertable.h"
#include "tracking/objectives.h"

class CaptureFlow : public InProcess {
protected:
    void SetUp() override {
        InProcess::SetUp();
        // The clock is set before the map starts, so flag timers begin at 10 s. The blue base
        // timer below reads 1:00 at 70.5 because 70.5 − 10 = 60.5 s.
        sim::E().globals.time = 10.0f;
        sim::StartMap("2fort", 30);
        // A pausetime of 30 on the first flag gives a return delay of 35 s. The drop test sees
        // this as 120 + 35 = 155.
        KeyValueData data{const_cast<char *>("item_tfgoal"), const_cast<char *>("pausetime"), const_cast<char *>("30"),
                          0};
        sim::KeyValue(sim::CreateEntity("item_tfgoal"), &data);
        // Options 11 turn on the timer (0x001), the detail (0x002) and the status block (0x008).
        sim::SetCvar("corvid_options", "11");
        JoinTeam(1, "Ann", 1);
        JoinTeam(2, "Rex", 2);
        JoinTeam(3, "Bea", 1);
        // All three players have their HUD switched on, so each one gets a block on every redraw.
        for (int i = 1; i <= 3; i++) PlayerTable[i].hudOn = true;
        // 725 s left shows as 12:05 in every block.
        sim::SetCvar("mp_timeleft", "725");
    }
    // The latest status block a player was sent.
    static std::string LastBlock(int player) {
        // Keeps the text of the last message sent to that player on channel 12, the status
        // channel. Returns empty if no such message was sent.
        std::string text;
        for (const sim::Event *message : PluginMessages(SVC_TEMPENTITY))
            if (message->player == player && message->items[1].number == 12) text = message->items.back().text;
        return text;
    }
};

TEST_F(CaptureFlow, TakeCaptureScoreAndRedraw) {
    sim::RunFrame(0.5f);  // time 10.5
    EXPECT_EQ(LastBlock(2), "[ timeleft - 12:05 ]\n[ blue - 0 - 0:00 - base ]\n[ red - 0 - 0:00 - base ]");

    sim::E().globals.time = 70.0f;
    // Ann (blue) takes the red flag. Red's line names her, and its timer restarts at the take, so
    // it reads 0:00 at 70.5.
    sim::PlayFlagTake(1);
    sim::RunFrame(0.5f);  // 70.5
    EXPECT_EQ(LastBlock(2), "[ timeleft - 12:05 ]\n[ blue - 0 - 1:00 - base ]\n[ red - 0 - 0:00 - carried by Ann ]");

    sim::E().globals.time = 80.0f;
    size_t sentBefore = PluginMessages(SVC_TEMPENTITY).size();
    // A capture worth 10 at time 80 is published at once, before any frame runs. It marks pending
    // announcements: a team capture for both blue players, an enemy capture for Rex, and blue
    // leading.
    sim::PlayCapture(1, 10);
    EXPECT_EQ(sim::CvarText("corvid_scores"), "Team1:10");
    EXPECT_TRUE(PlayerTable[1].pendingTeamCapture);
    EXPECT_TRUE(PlayerTable[3].pendingTeamCapture);
    EXPECT_TRUE(PlayerTable[2].pendingEnemyCapture);
    EXPECT_TRUE(PlayerTable[1].pendingBlueLeads);
    sim::RunFrame(0.5f);  // 80.5: every HUD redrawn once
    // Three HUDs give three messages: the score change redraws each block exactly once.
    EXPECT_EQ(PluginMessages(SVC_TEMPENTITY).size(), sentBefore + 3);
    // Blue's base timer reads 1:10 (80.5 − 10). Red's flag is home again with its timer back at
    // 0:00.
    EXPECT_EQ(LastBlock(3), "[ timeleft - 12:05 ]\n[ blue - 10 - 1:10 - base ]\n[ red - 0 - 0:00 - base ]");
}

TEST_F(CaptureFlow, DropShowsPlaceAndCountdownUntilReturned) {
    sim::E().globals.time = 100.0f;
    sim::PlayFlagTake(2);  // red takes the blue flag
    sim::E().globals.time = 120.0f;
    sim::PlayFlagDrop(2);
    // The return time is the drop time plus the delay: 120 + 35.
    EXPECT_FLOAT_EQ(ObjectiveTable[1].flagTime, 155.0f);
    sim::RunFrame(0.5f);
    // Blue's countdown is 155 − 120.5 = 34.5, shown as 0:34. Red's base timer is 120.5 − 10, shown
    // as 1:50.
    EXPECT_EQ(LastBlock(1), "[ timeleft - 12:05 ]\n[ blue - 0 - 0:34 - dropped ]\n[ red - 0 - 1:50 - base ]");
    // No timer of its own: still dropped after the return time.
    sim::E().globals.time = 200.0f;
    sim::RunFrame(0.5f);
    EXPECT_EQ(std::string(ObjectiveTable[1].flagState), "dropped");
    // 155 − 200.5 = −45.5 is truncated to −45 s, shown as 0 minutes and −45 seconds. Red's base
    // timer reads 190.5 s, shown as 3:10.
    EXPECT_EQ(LastBlock(1), "[ timeleft - 12:05 ]\n[ blue - 0 - 0:-45 - dropped ]\n[ red - 0 - 3:10 - base ]");
    // Only an explicit return puts the flag back to base and restarts its timer, which reads 0:00
    // half a second later.
    sim::PlayFlagReturn(1);
    EXPECT_EQ(std::string(ObjectiveTable[1].flagState), "base");
    sim::RunFrame(0.5f);
    EXPECT_EQ(LastBlock(1), "[ timeleft - 12:05 ]\n[ blue - 0 - 0:00 - base ]\n[ red - 0 - 3:11 - base ]");
}
