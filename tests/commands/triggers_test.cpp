// The trigger step: order within one frame, disabled triggers, the spawn
// trigger, the announcer's time warnings, demo names and file-name cleaning.
#include <ctime>
#include <regex>

#include "commands/commands.h"
#include "sim/console.h"
#include "tests/commands/fixture.h"

using corvid_test::InProcessServer;

namespace {

// Sets fourteen pending event flags through pointers to members. It leaves pendingRecord and
// awaitingSpawn alone, so tests that need those set them on their own.
void RaiseAllEvents(PlayerRecord &record) {
    for (bool PlayerRecord::*flag :
         {&PlayerRecord::pendingKill, &PlayerRecord::pendingDeath, &PlayerRecord::pendingSuicide,
          &PlayerRecord::pendingSentryLost, &PlayerRecord::pendingSentryKill, &PlayerRecord::pendingTeamCapture,
          &PlayerRecord::pendingEnemyCapture, &PlayerRecord::pendingRoundEnd, &PlayerRecord::pendingPrepare,
          &PlayerRecord::pendingBlueLeads, &PlayerRecord::pendingRedLeads, &PlayerRecord::pendingTeamTied,
          &PlayerRecord::pendingTeamWin, &PlayerRecord::pendingTeamOwned})
        record.*flag = true;
}

// Checks the same fourteen flags plus pendingRecord. awaitingSpawn is not looked at, so a record
// still waiting for its spawn trigger counts as having nothing raised.
bool AnyEventRaised(const PlayerRecord &record) {
    return record.pendingKill || record.pendingDeath || record.pendingSuicide || record.pendingSentryLost ||
           record.pendingSentryKill || record.pendingTeamCapture || record.pendingEnemyCapture ||
           record.pendingRoundEnd || record.pendingRecord || record.pendingPrepare || record.pendingBlueLeads ||
           record.pendingRedLeads || record.pendingTeamTied || record.pendingTeamWin || record.pendingTeamOwned;
}

// Every source of stuffed text fires in one frame. The expected order is the seven announcer
// lines, then the demo record, then the ten trigger aliases: 7 + 1 + 10 = 18 texts.
TEST(Triggers, EverythingInOneFrameInItsOrder) {
    InProcessServer server("2fort");
    server.Player(1, "Alice");
    PlayerRecord &record = server.Record(1);
    // 255 turns on all eight trigger bits, 0x01 through 0x80.
    InProcessServer::Triggers("255");
    // Sixty seconds left makes the announcer's one-minute warning part of this frame, at the head
    // of the list.
    sim::SetCvar("mp_timeleft", "60");
    // Without announcerOn no spk line is sent, and the announcer flags wait (see the next test).
    record.announcerOn = true;
    // pendingRecord is not raised by RaiseAllEvents, so the demo record is asked for here.
    record.pendingRecord = true;
    RaiseAllEvents(record);
    InProcessServer::ClearEvents();
    sim::RunFrame(0.01f);

    std::vector<std::string> stuffed = InProcessServer::Stuffed(1);
    ASSERT_EQ(stuffed.size(), 18u);
    const std::vector<std::string> expectedHead = {
        "spk \"bizwarn 1min_warning\";", "spk \"bizwarn prepare\";",  "spk \"bizwarn blue_leads\";",
        "spk \"bizwarn red_leads\";",    "spk \"bizwarn teamtied\";", "spk \"bizwarn team_win\";",
        "spk \"bizwarn teamowned\";",
    };
    const std::vector<std::string> expectedTail = {
        "strigger_killedsg;",  "strigger_yoursgdown;",      "strigger_teamcap;",
        "strigger_enemycap;",  "stop;strigger_endofround;", "strigger_spawn;",
        "strigger_redrawhud;", "strigger_suicide;",         "strigger_die;",
        "strigger_kill;",
    };
    EXPECT_EQ(std::vector<std::string>(stuffed.begin(), stuffed.begin() + 7), expectedHead);
    // The demo name ends in a local timestamp, so only its "stop;record <map>-" prefix is
    // compared.
    EXPECT_EQ(stuffed[7].rfind("stop;record 2fort-", 0), 0u) << stuffed[7];
    EXPECT_EQ(std::vector<std::string>(stuffed.begin() + 8, stuffed.end()), expectedTail);
    // After one frame every flag has been consumed, announcer flags included.
    EXPECT_FALSE(AnyEventRaised(record));
}

TEST(Triggers, DisabledTriggersAreDroppedNotKept) {
    InProcessServer server;
    server.Player(1, "Alice");
    PlayerRecord &record = server.Record(1);
    // Cleared so the spawn pair does not show up among the expected texts.
    record.awaitingSpawn = false;
    InProcessServer::Triggers("0");
    RaiseAllEvents(record);
    InProcessServer::ClearEvents();
    sim::RunFrame(0.01f);
    // The match result still stops the demo; announcer flags wait for the announcer.
    EXPECT_EQ(InProcessServer::Stuffed(1), std::vector<std::string>{"stop;"});
    // The eight trigger flags are cleared even though their bits were off, so disabled triggers
    // are discarded rather than queued.
    EXPECT_FALSE(record.pendingKill || record.pendingDeath || record.pendingSuicide || record.pendingTeamCapture ||
                 record.pendingRoundEnd || record.pendingSentryKill || record.pendingSentryLost ||
                 record.pendingEnemyCapture);
    // With the announcer off, its flags stay raised until the announcer is turned on.
    EXPECT_TRUE(record.pendingTeamWin && record.pendingPrepare);

    // Turning the triggers on later does not replay them.
    InProcessServer::Triggers("255");
    // Only the stop from the round end was queued; nothing else is left to replay.
    InProcessServer::ClearEvents();
    sim::RunFrame(0.01f);
    EXPECT_TRUE(InProcessServer::Stuffed(1).empty());

    // The announcer plays what waited for it, once.
    sim::PlayerCommand(1, "sannouncer");
    // Two frames after "sannouncer"; the six announcer flags from RaiseAllEvents must be played
    // exactly once across both.
    sim::RunFrame(0.01f);
    sim::RunFrame(0.01f);
    std::vector<std::string> played = InProcessServer::Stuffed(1);
    // Six announcer lines: prepare, blue_leads, red_leads, teamtied, team_win and teamowned. No
    // time warning is sent because mp_timeleft was never set here.
    EXPECT_EQ(played.size(), 6u);
    EXPECT_EQ(std::count(played.begin(), played.end(), "spk \"bizwarn team_win\";"), 1);
    EXPECT_FALSE(AnyEventRaised(record));
}

TEST(Triggers, SingleTriggerBits) {
    struct Case {
        bool PlayerRecord::*flag;
        int bit;  // the documented value of corvid_triggers, not the code's constant: a swap must show
        const char *sent;
    };
    static const Case cases[] = {
        {&PlayerRecord::pendingSentryKill, 0x01, "strigger_killedsg;"},
        {&PlayerRecord::pendingSentryLost, 0x02, "strigger_yoursgdown;"},
        {&PlayerRecord::pendingTeamCapture, 0x04, "strigger_teamcap;"},
        {&PlayerRecord::pendingEnemyCapture, 0x08, "strigger_enemycap;"},
        {&PlayerRecord::pendingRoundEnd, 0x10, "stop;strigger_endofround;"},
        {&PlayerRecord::pendingSuicide, 0x20, "strigger_suicide;"},
        {&PlayerRecord::pendingDeath, 0x40, "strigger_die;"},
        {&PlayerRecord::pendingKill, 0x80, "strigger_kill;"},
    };
    // Each row gets a fresh server, so no flag or trigger setting leaks between rows.
    for (const Case &row : cases) {
        SCOPED_TRACE(row.sent);
        InProcessServer server;
        server.Player(1, "Alice");
        server.Record(1).awaitingSpawn = false;
        // Only this row's bit is on, e.g. 0x20 becomes the cvar text "32".
        InProcessServer::Triggers(std::to_string(row.bit).c_str());
        server.Record(1).*row.flag = true;
        InProcessServer::ClearEvents();
        sim::RunFrame(0.01f);
        EXPECT_EQ(InProcessServer::Stuffed(1), std::vector<std::string>{row.sent});
        // Every other bit on: this flag alone sends nothing but what is always sent.
        InProcessServer::Triggers(std::to_string(0xFF & ~row.bit).c_str());
        // The flag is raised again with every other bit on. For 0x10 the complement is 0xEF = 239.
        server.Record(1).*row.flag = true;
        InProcessServer::ClearEvents();
        sim::RunFrame(0.01f);
        std::vector<std::string> rest = InProcessServer::Stuffed(1);
        // The round end sends "stop;" whatever the bits are, as DisabledTriggersAreDroppedNotKept
        // also shows; every other flag sends nothing.
        if (row.bit == 0x10)
            EXPECT_EQ(rest, std::vector<std::string>{"stop;"});
        else
            EXPECT_TRUE(rest.empty());
    }
}

TEST(Triggers, SpawnTriggerOncePerLife) {
    InProcessServer server;
    // Class 0 means no class has been chosen yet, and no spawn trigger fires while classless.
    edict_t *player = server.Player(1, "Alice", 1, 0);  // connected, no class yet
    const std::vector<std::string> spawn = {"strigger_spawn;", "strigger_redrawhud;"};
    InProcessServer::ClearEvents();
    sim::RunFrame(0.01f);
    EXPECT_TRUE(InProcessServer::Stuffed(1).empty());
    player->v.playerclass = 9;
    // Two frames are run so that a pair sent on every frame would show up twice.
    sim::RunFrame(0.01f);
    sim::RunFrame(0.01f);
    EXPECT_EQ(InProcessServer::Stuffed(1), spawn);

    InProcessServer::ClearEvents();
    player->v.deadflag = DEAD_DYING;
    // Neither dying nor respawnable counts as a new life, so no spawn pair is sent.
    sim::RunFrame(0.01f);
    player->v.deadflag = DEAD_RESPAWNABLE;
    sim::RunFrame(0.01f);
    EXPECT_TRUE(InProcessServer::Stuffed(1).empty());
    player->v.deadflag = DEAD_NO;
    // Alive again: the pair is sent once more, once only across two frames.
    sim::RunFrame(0.01f);
    sim::RunFrame(0.01f);
    EXPECT_EQ(InProcessServer::Stuffed(1), spawn);
}

TEST(Triggers, FiveMinuteWarningOnceOnTheFirstFrameAt300) {
    InProcessServer server;
    server.Player(1, "Alice");
    server.Record(1).awaitingSpawn = false;
    server.Record(1).announcerOn = true;
    const char *warning = "spk \"bizwarn 5min_warning\";";
    struct Step {
        const char *timeLeft;
        int warningsSoFar;
    };
    // warningsSoFar is a running count, since the events are cleared only once before the loop.
    // The warning fires on the first frame at 300, and neither rising back to 301 nor returning to
    // 300 repeats it.
    static const Step steps[] = {
        {"300.9", 1}, {"300.0", 1}, {"299.9", 1},  // 300.9 truncates to 300
        {"301", 1},   {"300", 1},                  // the map was extended: not again
        {"60.5", 1},  {"59.9", 1},
    };
    InProcessServer::ClearEvents();
    for (const Step &step : steps) {
        SCOPED_TRACE(step.timeLeft);
        sim::SetCvar("mp_timeleft", step.timeLeft);
        sim::RunFrame(0.01f);
        std::vector<std::string> stuffed = InProcessServer::Stuffed(1);
        EXPECT_EQ(std::count(stuffed.begin(), stuffed.end(), warning), step.warningsSoFar);
    }
    std::vector<std::string> stuffed = InProcessServer::Stuffed(1);
    // The full list shows the five-minute warning and the one-minute warning each sent once, in
    // that order.
    EXPECT_EQ(stuffed, (std::vector<std::string>{warning, "spk \"bizwarn 1min_warning\";"}));
}

TEST(Triggers, NoWarningWhileTheAnnouncerIsOff) {
    InProcessServer server;
    server.Player(1, "Alice");
    server.Record(1).awaitingSpawn = false;
    sim::SetCvar("mp_timeleft", "300");
    InProcessServer::ClearEvents();
    // With the announcer off the frame sends nothing.
    sim::RunFrame(0.01f);
    EXPECT_TRUE(InProcessServer::Stuffed(1).empty());
    // The due flag survives, so the warning is held back rather than consumed.
    EXPECT_TRUE(server.Record(1).fiveMinuteWarningDue);
}

TEST(Triggers, EasyRecordStartsADemoNamedAfterMapAndLocalTime) {
    // A blank in the map name would split the demo name into two arguments.
    InProcessServer server("dm.test v2");
    server.Player(1, "Alice");
    server.Record(1).awaitingSpawn = false;
    // The command is superseded, so the game never sees easyrecord.
    EXPECT_EQ(sim::PlayerCommand(1, "easyrecord"), MRES_SUPERCEDE);
    EXPECT_TRUE(InProcessServer::Stuffed(1).empty());  // only on the next think frame
    // Every second between before and after is an accepted stamp, so a clock tick during the frame
    // cannot fail the test.
    time_t before = time(nullptr);
    sim::RunFrame(0.01f);
    time_t after = time(nullptr);
    std::vector<std::string> stuffed = InProcessServer::Stuffed(1);
    ASSERT_EQ(stuffed.size(), 1u);
    std::smatch match;
    const std::string &text = stuffed[0];
    ASSERT_TRUE(std::regex_match(text, match, std::regex(R"(stop;record dm_test_v2-(\d{4}-\d\d-\d\d-\d{6});)")))
        << text;
    std::vector<std::string> possible;
    for (time_t t = before; t <= after; t++) {
        char stamp[32];
        strftime(stamp, sizeof(stamp), "%Y-%m-%d-%H%M%S", localtime(&t));
        possible.push_back(stamp);
    }
    EXPECT_NE(std::find(possible.begin(), possible.end(), match[1].str()), possible.end()) << match[1];
    // The request is consumed, so the next frame does not start a second demo.
    EXPECT_FALSE(server.Record(1).pendingRecord);
}

TEST(Triggers, SanitizeFileName) {
    char name[DEMO_NAME_SIZE];
    // Punctuation, quotes, tabs and newlines become "_", while letters, "-", "_" and "%" are kept.
    StrCopy(name, "a.b,c/d:e;f\\g\"h'i*j?k~l`m@n|o\tp\nq<r>s-t_u v%w");
    SanitizeFileName(name, sizeof(name));
    EXPECT_STREQ(name, "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r_s-t_u_v%w");

    // Nothing that would end or split "record <name>;" in the client's console.
    StrCopy(name, "map\rquit\x01\x1f\x7f x\xe9");
    // Control bytes (\r, \x01, \x1f, \x7f) and the blank become "_", and the byte \xe9 passes
    // unchanged: four underscores between "quit" and "x".
    SanitizeFileName(name, sizeof(name));
    EXPECT_STREQ(name, "map_quit____x\xe9");

    std::string longName(300, 'm');
    char big[400];
    StrCopy(big, longName.c_str());
    SanitizeFileName(big, sizeof(big));
    // A 300-character name in a 400-byte buffer is cut to 255 characters, a cap below the buffer
    // size.
    EXPECT_EQ(strlen(big), 255u);

    char small[6];
    memcpy(small, "ab.cd", 6);
    SanitizeFileName(small, sizeof(small));
    // A buffer holding exactly the text and its terminator is handled without losing a character.
    EXPECT_STREQ(small, "ab_cd");

    char empty[4] = "";
    // An empty name stays empty.
    SanitizeFileName(empty, sizeof(empty));
    EXPECT_STREQ(empty, "");
}

TEST(Triggers, InertWhileTheSwitchIsOff) {
    InProcessServer server;
    server.Player(1, "Alice");
    // With corvid_options at -1, the frame sends nothing and leaves the pending flags and
    // awaitingSpawn exactly as they were.
    InProcessServer::Options("-1");
    InProcessServer::Triggers("255");
    server.Record(1).pendingKill = true;
    sim::RunFrame(0.01f);
    EXPECT_TRUE(InProcessServer::Stuffed(1).empty());
    EXPECT_TRUE(server.Record(1).pendingKill && server.Record(1).awaitingSpawn);
}

TEST(Triggers, BotsAndOtherEntitiesAreSkipped) {
    InProcessServer server;
    sim::ConnectOptions options{"Robot"};
    options.kind = sim::ClientKind::Bot;
    edict_t *bot = sim::ConnectPlayer(2, options);
    // Slot 2 gets a reset record, then a class and a pending kill, so the frame has a flag to act
    // on if it did not skip bots.
    ResetPlayerRecord(2);
    bot->v.playerclass = 3;
    server.Record(2).pendingKill = true;
    InProcessServer::Triggers("255");
    InProcessServer::ClearEvents();
    sim::RunFrame(0.01f);
    EXPECT_TRUE(InProcessServer::Stuffed(2).empty());
    // The bot's flag is left raised, not consumed.
    EXPECT_TRUE(server.Record(2).pendingKill);

    edict_t *thing = sim::CreateEntity("info_thing");
    // A non-player entity passed straight to RunPlayerEvents must produce no stuffed text.
    RunPlayerEvents(thing);  // not a player: nothing to do, nothing touched
    EXPECT_TRUE(InProcessServer::Stuffed(-1).empty());
}

// Every alias name the plugin runs in a player's console, as a client without
// that alias sends it back: taken silently, never passed to the game. Taken
// from what the plugin really sends, so a new trigger cannot be forgotten.
TEST(Triggers, OwnAliasNamesSentBackAreTakenSilently) {
    InProcessServer server("2fort");
    // Connecting first captures the configuration alias the connect stuffs; Player connects again
    // and clears events, which would lose it.
    sim::ConnectPlayer(1, sim::ConnectOptions{"Alice"});  // the connect sends the configuration alias
    std::vector<std::string> sent = InProcessServer::Stuffed(1);
    server.Player(1, "Alice");
    PlayerRecord &record = server.Record(1);
    InProcessServer::Triggers("255");
    RaiseAllEvents(record);
    // Set so that the spawn and redrawhud aliases are among the sent texts.
    record.awaitingSpawn = true;
    InProcessServer::ClearEvents();
    sim::RunFrame(0.01f);
    for (const std::string &text : InProcessServer::Stuffed(1)) sent.push_back(text);

    // Texts with a blank, such as "spk ..." or "record <name>", are not alias names; "stop" is the
    // game's own.
    std::vector<std::string> names;  // bare words of the sent text that are no client command of the game's own
    for (const std::string &text : sent)
        for (const std::string &command : sim::SplitConsoleText(text))
            if (!command.empty() && command.find(' ') == std::string::npos && command != "stop")
                names.push_back(command);
    ASSERT_EQ(names.size(), 11u);  // corvidconfig and the ten trigger aliases
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        InProcessServer::ClearEvents();
        EXPECT_EQ(sim::PlayerCommand(1, name), MRES_SUPERCEDE);
        EXPECT_EQ(InProcessServer::GameSawCommands(), 0);
        // redrawhud does work of its own, so its events are not checked; every other alias must
        // yield only the hook's result.
        if (name == "strigger_redrawhud") continue;      // a command of its own: it redraws the HUD
        for (const sim::Event &event : sim::E().events)  // nothing but the hook's result
            EXPECT_EQ(event.kind, sim::EventKind::HookResult) << event.text;
    }
}

}  // namespace
