// The speedometer and the status block: texts byte for byte, and sending only on change.
#include "tests/tracking/harness.h"

#include <cmath>
#include <cstring>

#include "senders/senders.h"
#include "hud/statushud.h"
#include "players/playertable.h"
#include "tracking/objectives.h"
#include "tracking/teamscores.h"

// Builds the expected graph: 14 cells, filled ones as "x" and empty ones as two spaces, with "|"
// placed after `mark` cells. A mark of −1 puts no bar at all. For example, Bar(8, 8) is eight "x",
// the bar, then six empty cells.
static std::string Bar(int filled, int mark) {
    std::string bar = "[";
    for (int i = 1; i <= 14; i++) {
        if (i - 1 == mark) bar += "|";
        bar += i <= filled ? "x" : "  ";
    }
    return bar + "]";
}

TEST(SpeedometerText, Cases) {
    // Text mode shows speed·100/maxspeed as an integer, zero-padded to two digits: 15/300 gives
    // "05" and 450/300 gives 150. A zero maxspeed gives 00, a negative one gives a signed value,
    // and a quotient beyond the int range is clamped to its limits. Any mode but 1 draws the
    // graph, with the mark at 8 cells for maxspeed, or at 7 with a speed limit of 2. Filling stops
    // at 14 cells, and with no maxspeed there is no mark.
    const struct {
        const char *name;
        int mode;
        int speed;
        float maxSpeed;
        float limit;
        std::string text;
        int red, green;  // -1: left as given (text mode)
    } cases[] = {
        {"standing still", 1, 0, 300, 0, "[ speed - 00% ]", -1, -1},
        {"half speed", 1, 150, 300, 0, "[ speed - 50% ]", -1, -1},
        {"over the maximum", 1, 450, 300, 0, "[ speed - 150% ]", -1, -1},
        {"no maxspeed", 1, 250, 0, 0, "[ speed - 00% ]", -1, -1},
        {"one digit padded", 1, 15, 300, 0, "[ speed - 05% ]", -1, -1},
        {"negative maxspeed", 1, 15, -300, 0, "[ speed - -5% ]", -1, -1},
        {"beyond the int range", 1, 300, 1e-30f, 0, "[ speed - 2147483647% ]", -1, -1},
        {"beyond the int range, negative", 1, 300, -1e-30f, 0, "[ speed - -2147483648% ]", -1, -1},
        {"graph at maxspeed", 2, 300, 300, 0, Bar(8, 8), 0, 255},
        {"graph standing", 2, 0, 300, 0, Bar(0, 8), 0, 255},
        {"graph beyond full scale", 2, 600, 300, 0, Bar(14, 8), 255, 0},
        {"graph between", 2, 400, 300, 0, Bar(11, 8), 200, 55},
        {"graph with a speed limit", 2, 300, 300, 2.0f, Bar(7, 7), 0, 255},
        {"graph with no maxspeed", 2, 0, 0, 0, Bar(0, -1), 0, 255},
        {"graph moving with no maxspeed", 2, 100, 0, 0, Bar(0, -1), 255, 0},
        {"any other mode draws the graph", 5, 300, 300, 0, Bar(8, 8), 0, 255},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        char text[HUD_BUILD_SIZE];
        // Colours start at 7 so an untouched channel shows. Text rows leave all three at 7, while
        // graph rows set blue to 0 and split 255 between red and green.
        byte red = 7, green = 7, blue = 7;
        BuildSpeedometerText(text, sizeof(text), row.mode, row.speed, row.maxSpeed, row.limit, &red, &green, &blue);
        EXPECT_EQ(std::string(text), row.text);
        EXPECT_EQ(red, row.red < 0 ? 7 : row.red);
        EXPECT_EQ(green, row.green < 0 ? 7 : row.green);
        EXPECT_EQ(blue, row.red < 0 ? 7 : 0);
    }
}

// Bob (blue) is the viewer and Ann plays red. 725 s left reads 12:05, and the clock stands at 500.
class StatusHud : public InProcess {
protected:
    void SetUp() override {
        InProcess::SetUp();
        sim::StartMap("2fort", 30);
        viewer = JoinTeam(1, "Bob", 1);
        JoinTeam(2, "Ann", 2);
        sim::SetCvar("corvid_options", "11");  // 0x001 | 0x002 | 0x008
        sim::SetCvar("mp_timeleft", "725");
        sim::E().globals.time = 500.0f;
    }
    // Builds the viewer's block directly, without running a frame or sending anything.
    std::string Build() {
        char text[HUD_BUILD_SIZE];
        BuildStatusText(text, sizeof(text), viewer);
        return text;
    }
    edict_t *viewer = nullptr;
};

TEST_F(StatusHud, FlagsExample) {
    hudMode = HUDMODE_FLAGS;
    TeamTable[1].score = 2;
    TeamTable[2].score = 1;
    ObjectiveTable[1].flagTime = 430.0f;
    snprintf(ObjectiveTable[2].flagState, FLAG_STATE_SIZE, "carried");
    ObjectiveTable[2].carrier = 2;
    // The carrier is named only while this stored user id matches the one now in his slot.
    ObjectiveTable[2].carrierUserId = sim::E().clients[2].userId;
    ObjectiveTable[2].flagTime = 496.0f;
    // Blue's base timer counts up from 430: 500 − 430 = 70, shown as 1:10. Red's counts up from
    // the take at 496, shown as 0:04.
    EXPECT_EQ(Build(), "[ timeleft - 12:05 ]\n[ blue - 2 - 1:10 - base ]\n[ red - 1 - 0:04 - carried by Ann ]");

    sim::SetCvar("corvid_options", "9");  // no detail: the bare state, no name
    EXPECT_EQ(Build(), "[ timeleft - 12:05 ]\n[ blue - 2 - 1:10 - base ]\n[ red - 1 - 0:04 - carried ]");
    sim::SetCvar("corvid_options", "8");  // no timer either
    EXPECT_EQ(Build(), "[ timeleft - 12:05 ]\n[ blue - 2 - base ]\n[ red - 1 - carried ]");
}

TEST_F(StatusHud, DroppedFlagShowsPlaceAndCountdown) {
    hudMode = HUDMODE_FLAGS;
    ObjectiveTable[2] = ObjectiveRecord{};
    snprintf(ObjectiveTable[2].flagState, FLAG_STATE_SIZE, "dropped");
    // Drop labels are kept per viewing team: index 1 is shown to blue and index 2 to red.
    snprintf(ObjectiveTable[2].dropLabel[1], DROP_LABEL_SIZE, "our ramp");
    snprintf(ObjectiveTable[2].dropLabel[2], DROP_LABEL_SIZE, "their ramp");
    // A dropped flag's time is its return time, so 535 counts down and shows 0:35 left.
    ObjectiveTable[2].flagTime = 535.0f;
    snprintf(ObjectiveTable[1].flagState, FLAG_STATE_SIZE, "base");
    ObjectiveTable[1].flagTime = 500.0f;
    EXPECT_EQ(Build(), "[ timeleft - 12:05 ]\n[ blue - 0 - 0:00 - base ]\n[ red - 0 - 0:35 - our ramp ]");
    viewer->v.team = 2;
    EXPECT_EQ(Build(), "[ timeleft - 12:05 ]\n[ blue - 0 - 0:00 - base ]\n[ red - 0 - 0:35 - their ramp ]");
    // Past the return time without a return text: negative parts.
    sim::E().globals.time = 600.0f;
    // Minutes and seconds are each truncated toward zero: 535 − 600 = −65 gives −1 and −5. Blue's
    // base timer reads 600 − 500 = 100, shown as 1:40.
    EXPECT_EQ(Build(), "[ timeleft - 12:05 ]\n[ blue - 0 - 1:40 - base ]\n[ red - 0 - -1:-5 - their ramp ]");
    // A viewer on a team with no drop label sees the state word.
    viewer->v.team = 9;
    EXPECT_EQ(Build(), "[ timeleft - 12:05 ]\n[ blue - 0 - 1:40 - base ]\n[ red - 0 - -1:-5 - dropped ]");
    viewer->v.team = -1;
    EXPECT_EQ(Build(), "[ timeleft - 12:05 ]\n[ blue - 0 - 1:40 - base ]\n[ red - 0 - -1:-5 - dropped ]");
}

TEST_F(StatusHud, CarrierWithoutEntityShowsTheState) {
    hudMode = HUDMODE_FLAGS;
    // 10 keeps the status block and the detail but drops the timer, so the lines carry no time.
    sim::SetCvar("corvid_options", "10");
    // −1, 300 and 40 are not connected players' slots, so no name is shown.
    for (int carrier : {-1, 300, 40}) {
        SCOPED_TRACE(carrier);
        snprintf(ObjectiveTable[1].flagState, FLAG_STATE_SIZE, "carried");
        ObjectiveTable[1].carrier = carrier;
        EXPECT_EQ(Build(), "[ timeleft - 12:05 ]\n[ blue - 0 - carried ]\n[ red - 0 - base ]");
    }
}

// The carrier left and another player took his slot: the block shows the
// flag's state, not the newcomer's name.
TEST_F(StatusHud, ANewcomerInTheCarriersSlotIsNotNamed) {
    hudMode = HUDMODE_FLAGS;
    sim::SetCvar("corvid_options", "10");
    // The take text sent to Ann records her, with her user id, as the blue flag's carrier.
    sim::SendHudTextTo(2, "#2fort_you_take_enemy_flag");  // Ann (red) takes the blue flag
    EXPECT_EQ(Build(), "[ timeleft - 12:05 ]\n[ blue - 0 - carried by Ann ]\n[ red - 0 - base ]");
    sim::DisconnectPlayer(2);
    // Zed gets slot 2 with a new user id, which no longer matches the stored one.
    JoinTeam(2, "Zed", 2);
    EXPECT_EQ(Build(), "[ timeleft - 12:05 ]\n[ blue - 0 - carried ]\n[ red - 0 - base ]");
}

TEST_F(StatusHud, OtherModes) {
    TeamTable[1].score = 4;
    TeamTable[2].score = 1;
    hudMode = HUDMODE_SCORES;
    // The scores mode always shows blue and red, and every line, the last one included, ends in a
    // newline.
    EXPECT_EQ(Build(), "[ timeleft - 12:05 ]\n[ blue - 4 ]\n[ red - 1 ]\n");
    TeamTable[4].score = 1;
    // A positive green score adds both the yellow and the green lines.
    EXPECT_EQ(Build(), "[ timeleft - 12:05 ]\n[ blue - 4 ]\n[ red - 1 ]\n[ yellow - 0 ]\n[ green - 1 ]\n");
    TeamTable[4].score = -2;  // only scores above 0 add the lines
    EXPECT_EQ(Build(), "[ timeleft - 12:05 ]\n[ blue - 4 ]\n[ red - 1 ]\n");

    TeamTable[3].score = 6;
    hudMode = HUDMODE_HUNTED;
    // In the hunted mode, blue's score is shown for the hunted and team 3's for the assassins.
    EXPECT_EQ(Build(), "[ timeleft - 12:05 ]\n[ hunted - 4 ]\n[ assassins - 6 ]\n");

    sim::StartMap("tiger", 30);
    sim::SetCvar("mp_timeleft", "725");
    // After the map start, blue's score is set again, while red's reads 0.
    TeamTable[1].score = 4;
    // Held points are listed under the owning team in point order, named from the map's point
    // table.
    ObjectiveTable[1].pointOwner = 1;
    ObjectiveTable[5].pointOwner = 1;
    ObjectiveTable[3].pointOwner = 2;
    ObjectiveTable[0].pointOwner = 1;  // record 0 is no capture point
    EXPECT_EQ(Build(),
              "[ timeleft - 12:05 ]\n[ blue - 4 - controlling [sniper deck] [lighthouse] ]\n"
              "[ red - 0 - controlling [boat] ]\n");

    // 59.9 s is cut to whole seconds, giving 0:59. An unknown mode such as 77 still starts with
    // the timeleft line.
    sim::SetCvar("mp_timeleft", "59.9");
    hudMode = 77;
    EXPECT_EQ(Build().substr(0, 20), "[ timeleft - 0:59 ]\n");
}

// The status block travels only when its text changed, on the status channel.
TEST_F(StatusHud, SentOnlyOnChange) {
    hudMode = HUDMODE_FLAGS;
    PlayerTable[1].hudOn = true;
    // 300 is sent as its low byte, 300 − 256 = 44, and −1 as 255, as items 5 and 6 show.
    PlayerTable[1].hudColor[0] = 300.0f;  // out of range: the integer's low byte
    PlayerTable[1].hudColor[1] = -1.0f;
    PlayerTable[1].hudColor[2] = 1e20f;  // far out: no overflow
    sim::E().events.clear();
    for (int i = 0; i < 30; i++) sim::RunFrame(0.01f);  // within one second: the timers do not move
    std::vector<const sim::Event *> sent = PluginMessages(SVC_TEMPENTITY);
    // Thirty frames give one message: the text is sent once and afterwards matches the stored
    // copy.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->player, 1);
    EXPECT_EQ(sent[0]->items[1].number, statusChannel);
    EXPECT_EQ(sent[0]->items[5].number, 44);
    EXPECT_EQ(sent[0]->items[6].number, 255);
    // The sent text is kept as lastHudText for the next comparison.
    EXPECT_EQ(sent[0]->items.back().text, PlayerTable[1].lastHudText);

    // A score change causes one more send over the next two frames.
    sim::SendTeamScore("Blue", 1);
    sim::RunFrame(0.01f);
    sim::RunFrame(0.01f);
    EXPECT_EQ(PluginMessages(SVC_TEMPENTITY).size(), 2u);

    // Status HUD off (bit 0x008), or the player's switch off: nothing.
    snprintf(PlayerTable[1].lastHudText, sizeof(PlayerTable[1].lastHudText), "updateme");
    sim::SetCvar("corvid_options", "3");
    sim::RunFrame(0.01f);
    sim::SetCvar("corvid_options", "-1");
    sim::RunFrame(0.01f);
    sim::SetCvar("corvid_options", "11");
    PlayerTable[1].hudOn = false;
    sim::RunFrame(0.01f);
    EXPECT_EQ(PluginMessages(SVC_TEMPENTITY).size(), 2u);
    PlayerTable[1].hudOn = true;
    sim::RunFrame(0.01f);
    EXPECT_EQ(PluginMessages(SVC_TEMPENTITY).size(), 3u);
}

TEST_F(StatusHud, SpeedometerOnChangeAndAfterRespawn) {
    // Option 4 is the speedometer bit; the 8 set further below leaves it off.
    sim::SetCvar("corvid_options", "4");
    PlayerRecord &record = PlayerTable[1];
    record.speedoMode = SPEEDO_TEXT;
    viewer->v.maxspeed = 300;
    viewer->v.velocity[0] = 90;
    viewer->v.velocity[1] = 120;  // 150 units/s
    sim::E().events.clear();
    for (int i = 0; i < 5; i++) sim::RunFrame(0.01f);
    std::vector<const sim::Event *> sent = PluginMessages(SVC_TEMPENTITY);
    ASSERT_EQ(sent.size(), 1u);
    // 150 of a maxspeed of 300 gives 50%.
    EXPECT_EQ(sent[0]->items.back().text, "[ speed - 50% ]");
    EXPECT_EQ(sent[0]->items[1].number, speedoChannel);
    EXPECT_EQ(sent[0]->items[3].number, -8192);  // speedoY -1

    // Dead: the dead-time bookkeeping renews lastDeadTime, yet nothing is resent
    // while he lies dead; once alive, the unchanged line is sent again on every
    // frame until 0.1 s after the last dead frame.
    viewer->v.deadflag = DEAD_RESPAWNABLE;
    for (int i = 0; i < 50; i++) sim::RunFrame(0.01f);
    EXPECT_EQ(PluginMessages(SVC_TEMPENTITY).size(), 1u);
    viewer->v.deadflag = DEAD_NO;
    viewer->v.health = 100;
    for (int i = 0; i < 20; i++) sim::RunFrame(0.01f);
    // Twenty frames of 0.01 s follow the respawn. The 0.1 s window after the last dead frame gives
    // about ten resends, so 9 to 12 are allowed.
    size_t resent = PluginMessages(SVC_TEMPENTITY).size() - 1;
    EXPECT_GE(resent, 9u);
    EXPECT_LE(resent, 12u);

    // Speedometer off by bit, or by the player's mode.
    size_t before = PluginMessages(SVC_TEMPENTITY).size();
    // Speed is set to 0 so that any send would carry new text; none may come.
    viewer->v.velocity[0] = 0;
    sim::SetCvar("corvid_options", "8");
    sim::RunFrame(0.01f);
    sim::SetCvar("corvid_options", "4");
    record.speedoMode = SPEEDO_OFF;
    sim::RunFrame(0.01f);
    EXPECT_EQ(PluginMessages(SVC_TEMPENTITY).size(), before);
}

TEST_F(StatusHud, BotsAndProxiesGetNoHud) {
    // 12 turns on both the status block (8) and the speedometer (4).
    sim::SetCvar("corvid_options", "12");
    edict_t *bot = sim::ConnectPlayer(3, sim::ConnectOptions{"bot", 0, "", sim::ClientKind::Bot});
    ASSERT_NE(bot, nullptr);
    PlayerTable[3].hudOn = true;
    PlayerTable[3].speedoMode = SPEEDO_TEXT;
    bot->v.maxspeed = 300;
    sim::E().events.clear();
    sim::RunFrame(0.01f);
    // No plugin message of any type goes to the bot's slot.
    for (const sim::Event *message : PluginMessages()) EXPECT_NE(message->player, 3);
}

// Both texts are formatted again only when an input changed. Every input the
// builders read is changed alone here, after a frame that sent nothing: the
// next frame must send the new text, equal to a fresh build. Colour and
// position are no inputs of the texts: alone they send nothing, as before.
class HudInputs : public StatusHud {
public:
    // Channel numbers as read from item 1 of each sent message.
    static constexpr int STATUS = 12, SPEEDO = 10;  // channels
    using StatusHud::viewer;
    edict_t *ann = nullptr;

protected:
    void SetUp() override {
        StatusHud::SetUp();
        ann = sim::EdictOf(2);
    }
    // Flags map, blue flag dropped, red flag carried by Ann; timer and detail on.
    void Scene() {
        // 15 turns on the status block, the speedometer, the timer and the detail.
        sim::SetCvar("corvid_options", "15");
        sim::SetCvar("mp_timeleft", "725");
        sim::SetCvar("corvid_speedlimit", "0");
        sim::E().globals.time = 500.0f;
        hudMode = HUDMODE_FLAGS;
        // Scores equal the team number, 1 to 4, so every team has a line in the scores mode.
        for (int team = 1; team <= 4; team++) TeamTable[team].score = team;
        ObjectiveTable[1] = ObjectiveRecord{};
        snprintf(ObjectiveTable[1].flagState, FLAG_STATE_SIZE, "dropped");
        snprintf(ObjectiveTable[1].dropLabel[1], DROP_LABEL_SIZE, "our ramp");
        snprintf(ObjectiveTable[1].dropLabel[2], DROP_LABEL_SIZE, "their ramp");
        // The labels are stamped after they are written, as the case that changes the drop place
        // also does.
        StampDropLabels(ObjectiveTable[1]);
        ObjectiveTable[1].flagTime = 540.0f;
        ObjectiveTable[1].carrier = NO_PLAYER;
        snprintf(ObjectiveTable[2].flagState, FLAG_STATE_SIZE, "carried");
        ObjectiveTable[2].carrier = 2;
        ObjectiveTable[2].carrierUserId = sim::E().clients[2].userId;
        ObjectiveTable[2].flagTime = 430.0f;
        for (int point = 1; point <= POINT_COUNT; point++) {
            // Point owners cycle through 1, 2 and 0 across the points.
            ObjectiveTable[point].pointOwner = point % 3;
            snprintf(ObjectiveTable[point].pointName, POINT_NAME_SIZE, "[point %d]", point);
        }
        // Ann's entity is in use and named, so red's flag line reads "carried by Ann".
        ann->free = 0;
        ann->v.netname = sim::AllocString("Ann");
        viewer->v.team = 1;
        viewer->v.maxspeed = 300.0f;
        viewer->v.velocity[0] = 240.0f;
        viewer->v.velocity[1] = 0.0f;
        viewer->v.deadflag = DEAD_NO;
        viewer->v.health = 100.0f;
        PlayerRecord &record = PlayerTable[1];
        record.hudOn = true;
        record.speedoMode = SPEEDO_GRAPH;
        // A dead time of 0.1 lies far behind the clock at 500, so no respawn resend runs.
        record.lastDeadTime = 0.1f;
        for (float &colour : record.hudColor) colour = 100.0f;
        // Colours and positions are fixed, so the last two cases change them from a known start.
        record.hudX = record.speedoX = 0.01f;
    }
    // Texts the viewer got on a channel since the last look.
    std::vector<std::string> Sent(int channel) {
        std::vector<std::string> texts;
        for (const sim::Event *event : PluginMessages(SVC_TEMPENTITY))
            if (event->player == 1 && event->items.size() > 3 && event->items[1].number == channel)
                texts.push_back(event->items.back().text);
        return texts;
    }
    std::string FreshSpeedometer() {
        const entvars_t &pev = viewer->v;
        // The horizontal speed is truncated to an integer, as the builder receives it: 240 in the
        // scene.
        int speed = static_cast<int>(std::sqrt(pev.velocity[0] * pev.velocity[0] + pev.velocity[1] * pev.velocity[1]));
        char text[HUD_BUILD_SIZE];
        byte r = 0, g = 0, b = 0;
        // The limit is read from the speed-limit cvar, so a fresh build uses the same value the
        // frame saw.
        BuildSpeedometerText(text, sizeof(text), PlayerTable[1].speedoMode, speed, pev.maxspeed,
                             sim::E().cvars["corvid_speedlimit"].value, &r, &g, &b);
        return text;
    }
};

TEST_F(HudInputs, EachInputAloneChangesTheText) {
    using Step = void (*)(HudInputs & t);
    const Step none = [](HudInputs &) {};
    struct Case {
        const char *input;
        Step prepare;   // part of the scene, before the frames that send nothing
        Step change;    // the one input changed
        int channel;    // where the change shows; 0: nothing is sent
        bool sameText;  // sent again unchanged (the respawn resend)
    };
    // Renaming the carrier in place keeps the same string handle, so the text must still change
    // from the name's content. In the "carried by" case, blue's label for red's flag reads "Ann",
    // so carried to dropped turns "carried by Ann" into "Ann".
    const Case cases[] = {
        {"seconds of time left", none, [](HudInputs &) { sim::SetCvar("mp_timeleft", "724"); }, STATUS},
        {"blue score", none, [](HudInputs &) { TeamTable[1].score = 10; }, STATUS},
        {"red score", none, [](HudInputs &) { TeamTable[2].score = 10; }, STATUS},
        {"seconds of a flag's timer", none, [](HudInputs &) { sim::E().globals.time = 501.0f; }, STATUS},
        {"a flag's time", none, [](HudInputs &) { ObjectiveTable[1].flagTime = 550.0f; }, STATUS},
        {"a flag's state", none, [](HudInputs &) { snprintf(ObjectiveTable[2].flagState, FLAG_STATE_SIZE, "base"); },
         STATUS},
        {"drop place for the viewer's team", none,
         [](HudInputs &) {
             snprintf(ObjectiveTable[1].dropLabel[1], DROP_LABEL_SIZE, "the bridge");
             StampDropLabels(ObjectiveTable[1]);  // as every writer of the labels does
         },
         STATUS},
        {"viewer's team", none, [](HudInputs &t) { t.viewer->v.team = 2; }, STATUS},
        {"carrier", none,
         [](HudInputs &) {
             ObjectiveTable[2].carrier = 1;
             ObjectiveTable[2].carrierUserId = sim::E().clients[1].userId;
         },
         STATUS},
        {"carrier's slot taken by another player", none, [](HudInputs &) { sim::E().clients[2].userId += 100; },
         STATUS},
        {"carrier's name", none, [](HudInputs &t) { t.ann->v.netname = sim::AllocString("Annabel"); }, STATUS},
        {"carrier's name rewritten in place", none,
         [](HudInputs &t) { const_cast<char *>(sim::StringOf(t.ann->v.netname))[0] = 'E'; }, STATUS},
        {"carrier's entity gone", none, [](HudInputs &t) { t.ann->free = 1; }, STATUS},
        {"\"carried by\" alone (a place named like the carrier)",
         [](HudInputs &) {
             sim::SetCvar("corvid_options", "14");
             snprintf(ObjectiveTable[2].dropLabel[1], DROP_LABEL_SIZE, "Ann");
             StampDropLabels(ObjectiveTable[2]);
         },
         [](HudInputs &) { snprintf(ObjectiveTable[2].flagState, FLAG_STATE_SIZE, "dropped"); }, STATUS},
        {"state word alone (no timer, no detail)", [](HudInputs &) { sim::SetCvar("corvid_options", "12"); },
         [](HudInputs &) { snprintf(ObjectiveTable[2].flagState, FLAG_STATE_SIZE, "base"); }, STATUS},
        {"timer bit", none, [](HudInputs &) { sim::SetCvar("corvid_options", "14"); }, STATUS},
        {"detail bit", none, [](HudInputs &) { sim::SetCvar("corvid_options", "13"); }, STATUS},
        {"mode", none, [](HudInputs &) { hudMode = HUDMODE_SCORES; }, STATUS},
        {"yellow score (scores)", [](HudInputs &) { hudMode = HUDMODE_SCORES; },
         [](HudInputs &) { TeamTable[3].score = 0; }, STATUS},
        {"green score (scores)", [](HudInputs &) { hudMode = HUDMODE_SCORES; },
         [](HudInputs &) { TeamTable[4].score = 9; }, STATUS},
        {"assassins' score (hunted)", [](HudInputs &) { hudMode = HUDMODE_HUNTED; },
         [](HudInputs &) { TeamTable[3].score = 9; }, STATUS},
        {"point owner (points)", [](HudInputs &) { hudMode = HUDMODE_POINTS; },
         [](HudInputs &) { ObjectiveTable[1].pointOwner = TEAM_RED; }, STATUS},
        {"held point's name (points)", [](HudInputs &) { hudMode = HUDMODE_POINTS; },
         [](HudInputs &) { snprintf(ObjectiveTable[1].pointName, POINT_NAME_SIZE, "[the tank]"); }, STATUS},
        {"speed", none, [](HudInputs &t) { t.viewer->v.velocity[1] = 200.0f; }, SPEEDO},
        {"maxspeed", none, [](HudInputs &t) { t.viewer->v.maxspeed = 200.0f; }, SPEEDO},
        {"speed limit (graph scale)", none, [](HudInputs &) { sim::SetCvar("corvid_speedlimit", "2"); }, SPEEDO},
        {"speedometer mode", none, [](HudInputs &) { PlayerTable[1].speedoMode = SPEEDO_TEXT; }, SPEEDO},
        {"respawned", none, [](HudInputs &) { PlayerTable[1].lastDeadTime = sim::E().globals.time; }, SPEEDO, true},
        {"colour alone", none, [](HudInputs &) { PlayerTable[1].hudColor[0] = 200.0f; }, 0},
        {"positions alone", none, [](HudInputs &) { PlayerTable[1].hudX = PlayerTable[1].speedoX = 0.5f; }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        // Each case starts from the full scene, so one case's change does not carry into the next.
        Scene();
        c.prepare(*this);
        // This first frame sends whatever the scene itself changed; its output is not checked.
        sim::RunFrame(0.0f);
        // The texts before the change are kept, to check afterwards that the change shows.
        std::vector<std::string> before = {Build(), FreshSpeedometer()};
        sim::E().events.clear();
        // A second frame at the same time must send nothing, because no input moved and a
        // zero-length frame keeps every timer still.
        sim::RunFrame(0.0f);
        ASSERT_TRUE(PluginMessages(SVC_TEMPENTITY).empty()) << "nothing changed, yet something was sent";

        c.change(*this);
        // RunFrame(0) leaves the clock where it is, so only the changed input can alter a text.
        sim::RunFrame(0.0f);
        if (c.channel == 0) {
            EXPECT_TRUE(PluginMessages(SVC_TEMPENTITY).empty());
            continue;
        }
        // Exactly one message must arrive on the expected channel, equal to a fresh build, and the
        // other channel must stay silent.
        std::string fresh = c.channel == STATUS ? Build() : FreshSpeedometer();
        EXPECT_EQ(Sent(c.channel), std::vector<std::string>{fresh});
        EXPECT_TRUE(Sent(c.channel == STATUS ? SPEEDO : STATUS).empty());
        // The respawn case resends the unchanged speedometer line; every other case must produce a
        // new text.
        if (c.sameText)
            EXPECT_EQ(fresh, before[1]);
        else
            EXPECT_NE(fresh, before[c.channel == STATUS ? 0 : 1]);
    }
}
