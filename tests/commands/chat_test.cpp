// Token replacement, the name tables, first-stage expansion with hostile
// inserted text, the decorated second stage, and the aim trace.
#include <algorithm>
#include <cstddef>

#include "commands/commands.h"
#include "senders/names.h"
#include "locations/areas.h"
#include "tests/commands/fixture.h"
#include "tracking/messages.h"

using corvid_test::InProcessServer;

namespace {

// Each row runs one ReplaceToken call over a TOKEN_BUFFER_SIZE copy of the text. The scan goes
// once from left to right and resumes after each inserted replacement, so a replacement that holds
// its own token is not expanded again: "%i%i" with "x%i%i" gives "x%i%ix%i%i". An empty
// replacement removes every occurrence.
TEST(Chat, ReplaceTokenCases) {
    struct Case {
        const char *token;
        const char *replacement;
        const char *text;
        const char *expected;
    };
    // Only the whole token matches: in "%qy%q" the trailing "%q" is shorter than "%qy" and stays,
    // and a lone "%" at the end of "no token %" is left alone.
    static const Case cases[] = {
        {"%h", "100", "hp %h", "hp 100"},
        {"%h", "100", "%h%h %h", "100100 100"},
        {"%h", "100", "", ""},
        {"%h", "100", "no token %", "no token %"},
        {"%i", "%i", "I see %i!", "I see %i!"},  // inserted once, the scan does not loop
        {"%i", "x%i%i", "%i%i", "x%i%ix%i%i"},
        {"%qy", "Quimbley was here", "%qy%q", "Quimbley was here%q"},
        {"|@|", "%", "|@||@|", "%%"},
        {"%a", "", "%a%a%a", ""},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.text);
        char text[TOKEN_BUFFER_SIZE];
        StrCopy(text, row.text);
        // Every expected result here fits the buffer, so the call must report success for all
        // rows, including the empty text.
        EXPECT_TRUE(ReplaceToken(row.token, row.replacement, text, sizeof(text)));
        EXPECT_STREQ(text, row.expected);
    }
}

// The first part shows the limit is TOKEN_BUFFER_SIZE even when the caller passes a buffer twice
// that size. The second part shows a smaller passed size also cuts the result.
TEST(Chat, ReplaceTokenStaysInItsBuffer) {
    // Growth beyond the working buffer is cut, terminated, and reported.
    std::string many;
    // 3000 tokens of two bytes each, every one growing to four bytes, far outgrows either size.
    for (int i = 0; i < 3000; i++) many += "%h";
    static char text[2 * TOKEN_BUFFER_SIZE];
    StrCopy(text, many.c_str());
    EXPECT_FALSE(ReplaceToken("%h", "1234", text, sizeof(text)));
    // The cut text is terminated at the working size, one byte short of TOKEN_BUFFER_SIZE, not at
    // the larger sizeof(text).
    EXPECT_EQ(strlen(text), TOKEN_BUFFER_SIZE - 1);

    char small[8];
    StrCopy(small, "%h%h");
    EXPECT_FALSE(ReplaceToken("%h", "1234", small, sizeof(small)));
    // "%h%h" would become the 8 characters "12341234", which need 9 bytes with the terminator; 8
    // bytes hold 7 characters, so the last "4" is dropped and the call returns false.
    EXPECT_STREQ(small, "1234123");
}

// Out-of-range numbers on either side fall back to a fixed name: -1 and 5 give "Unknown" for
// teams, and -1, 12 and 20 give "unknown" for classes. The two tables differ in capitalisation
// ("SPECTATOR" against "spectator").
TEST(Chat, TeamAndClassNames) {
    const std::pair<int, const char *> teams[] = {{-1, "Unknown"}, {0, "SPECTATOR"}, {1, "Blue"},   {2, "Red"},
                                                  {3, "Yellow"},   {4, "Green"},     {5, "Unknown"}};
    for (auto [team, name] : teams) EXPECT_STREQ(TeamName(team), name) << team;
    const std::pair<int, const char *> classes[] = {{-1, "unknown"}, {0, "spectator"}, {1, "scout"},
                                                    {9, "engineer"}, {10, "random"},   {11, "civilian"},
                                                    {12, "unknown"}, {20, "unknown"}};
    for (auto [playerClass, name] : classes) EXPECT_STREQ(ClassName(playerClass), name) << playerClass;
}

// First stage: what the plugin stuffs into the sender's console for a typed line.
struct StuffCase {
    // Label shown by SCOPED_TRACE so a failing row can be told apart.
    const char *what;
    const char *line;        // as the player typed it
    const char *killerName;  // nullptr: no killer recorded
    const char *stuffed;     // nullptr: not re-issued
};

// Lines holding a first-stage token (%c, %kn, %kc, %l) are expanded and stuffed back to the sender
// with a trailing ";", and the command is superseded. Lines holding only second-stage tokens or
// none are left alone. Inserted text is cleaned: ";" and line breaks become "_", a double quote
// becomes "'", and "%" becomes "_", so "x\";quit;\"" turns into "x'_quit_'". Alice is team 1,
// class 3, which reads as "soldier"; Bob's class 5 reads as "medic".
TEST(Chat, FirstStageReissue) {
    static const StuffCase cases[] = {
        {"class at the end", "say_team going %c", nullptr, "say_team going soldier;"},
        {"no killer", "say killed by %kn (%kc)", nullptr, "say killed by nil (nil);"},
        {"killer", "say killed by %kn the %kc", "Bob", "say killed by Bob the medic;"},
        {"percent forms no token", "say 50%", nullptr, nullptr},
        {"second-stage token only", "say_team hp %h", nullptr, nullptr},
        {"nowhere", "say_team %l", nullptr, "say_team ;"},
        {"second-stage token kept", "say_team %c %h", nullptr, "say_team soldier %h;"},
        {"quoted line", "say \"%c here\"", nullptr, "say \"soldier here\";"},
        // Inserted text cannot end the say, open a second command or expand again.
        {"semicolon", "say %kn", ";quit", "say _quit;"},
        {"quote closes nothing", "say \"by %kn\"", "x\";quit;\"", "say \"by x'_quit_'\";"},
        {"line break", "say %kn", "a\nquit\r", "say a_quit_;"},
        {"killer named like a token", "say %kn", "%kn", "say _kn;"},
        {"killer named like a chat token", "say %kn", "%h%i", "say _h_i;"},
        {"killer named like the marker", "say %kn", "|@|kn", "say |@|kn;"},
    };
    for (const StuffCase &row : cases) {
        SCOPED_TRACE(row.what);
        InProcessServer server;
        // 512 is the chat-processing bit; the first stage itself also runs with options 0, as the
        // flags test shows.
        InProcessServer::Options("512");
        server.Player(1, "Alice", 1, 3);
        if (row.killerName) {
            // A killer gets his own slot; lastKiller in the victim's record points %kn and %kc at
            // him. Without it both expand to "nil".
            server.Player(2, row.killerName, 2, 5);
            server.Record(1).lastKiller = 2;
        }
        // Setting up players produces events of its own; clearing them leaves only what this one
        // command caused.
        InProcessServer::ClearEvents();
        META_RES result = sim::PlayerCommand(1, row.line);
        std::vector<std::string> stuffed = InProcessServer::Stuffed(1);
        if (row.stuffed) {
            EXPECT_EQ(result, MRES_SUPERCEDE);
            ASSERT_EQ(stuffed.size(), 1u);
            EXPECT_EQ(stuffed[0], row.stuffed);
            // Stuffing the line produces no chat line yet: the decorated chat only comes when the
            // reissued line returns through the second stage.
            EXPECT_TRUE(InProcessServer::ChatLines().empty());
        } else {
            EXPECT_TRUE(stuffed.empty());
        }
    }
}

TEST(Chat, FirstStageFlagsAndTime) {
    InProcessServer server;
    edict_t *blue = server.Player(1, "Alice", 1);
    server.Player(2, "Bob", 3);  // yellow counts as team 2: its enemy is blue
    sim::SetCvar("mp_timeleft", "75.9");
    StrCopy(ObjectiveTable[2].flagState, FLAG_DROPPED);
    StrCopy(ObjectiveTable[2].dropLabel[1], "their ramp");
    StrCopy(ObjectiveTable[1].flagState, FLAG_CARRIED);
    // Label text is cleaned like any inserted name: the ";" becomes "_" and the quotes become "'".
    StrCopy(ObjectiveTable[1].dropLabel[1], "our; \"yard\"");
    StrCopy(ObjectiveTable[1].dropLabel[2], "blue yard");

    // Options "0" still expands first-stage tokens, so this part does not depend on the chat bit.
    InProcessServer::Options("0");
    sim::PlayerCommand(1, "say_team %fe / %ft / %t");
    EXPECT_EQ(InProcessServer::Stuffed(1).back(), "say_team dropped / our_ 'yard' / 1:15;");
    InProcessServer::Options("2");  // flag detail: the enemy flag's drop place
    sim::PlayerCommand(1, "say_team %fe");
    EXPECT_EQ(InProcessServer::Stuffed(1).back(), "say_team their ramp;");
    sim::PlayerCommand(2, "say_team %fe %ft");  // blue flag carried; own flag (red, team 2) at base
    EXPECT_EQ(InProcessServer::Stuffed(2).back(), "say_team blue yard base;");
    (void)blue;
}

// A place name from an area file is outside text like a player name.
TEST(Chat, LocationNamesAreInsertedCleaned) {
    InProcessServer server;
    edict_t *alice = server.Player(1, "Alice", 2);
    ClearAreaTable();
    AreaRecord &area = AreaTable[0];
    const float corners[4][2] = {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}};
    for (int i = 0; i < 4; i++) area.corners[i][0] = corners[i][0], area.corners[i][1] = corners[i][1];
    StrCopy(area.teamNames[0], "Blue Ramp");
    StrCopy(area.teamNames[1], "Ramp \"A\";kill\n%t");
    // areaCount and the flags are set by hand because the table is filled directly, not loaded
    // from an area file.
    area.areaFlags = AREA_FLAGS_REQUIRED;
    areaCount = 1;
    sim::PlayerCommand(1, "say_team at %l");
    EXPECT_EQ(InProcessServer::Stuffed(1).back(), "say_team at ramp 'a'_kill__t;");
    alice->v.origin[0] = 500;  // outside every area
    sim::PlayerCommand(1, "say_team at %l");
    EXPECT_EQ(InProcessServer::Stuffed(1).back(), "say_team at ;");
    // The area table is global, so it is cleared again to keep the square out of later tests.
    ClearAreaTable();
}

// Forty 31-character names inside quotes make about 1240 bytes of text. The stuffed line must
// still be shorter than REISSUE_TEXT_SIZE, and must still end with the closing quote and ";", so
// cutting never leaves a quote open.
TEST(Chat, ReissuedLineIsBoundedAndKeepsQuotesClosed) {
    InProcessServer server;
    server.Player(1, "Alice");
    server.Player(2, std::string(31, 'K').c_str(), 2);
    server.Record(1).lastKiller = 2;
    std::string line = "say \"";
    for (int i = 0; i < 40; i++) line += "%kn";
    line += "\"";
    sim::PlayerCommand(1, line);
    std::vector<std::string> stuffed = InProcessServer::Stuffed(1);
    ASSERT_EQ(stuffed.size(), 1u);
    const std::string &text = stuffed[0];
    EXPECT_LT(text.size(), REISSUE_TEXT_SIZE);
    EXPECT_EQ(text.substr(text.size() - 2), "\";");
    // Exactly two quotes: the opening one and the one kept at the end, with none lost or added
    // inside the cut text.
    EXPECT_EQ(std::count(text.begin(), text.end(), '"'), 2);
}

// An alias line is given to the game unchanged, even with chat processing on: not consumed, not
// stuffed, and no chat line is built from it.
TEST(Chat, AliasLinesGoToTheGameUntouched) {
    InProcessServer server;
    InProcessServer::Options("512");
    server.Player(1, "Alice");
    EXPECT_EQ(sim::PlayerCommand(1, "say alias x %c"), MRES_IGNORED);
    EXPECT_EQ(InProcessServer::GameSawCommands(), 1);
    EXPECT_TRUE(InProcessServer::Stuffed(1).empty());
    EXPECT_TRUE(InProcessServer::ChatLines().empty());
}

// The second stage runs only with bit 512 set and only when no earlier plugin has already
// superseded the command; with both conditions met the plugin supersedes and sends its own line.
TEST(Chat, SecondStageNeedsTheBitAndNoEarlierTaker) {
    InProcessServer server;
    server.Player(1, "Alice");
    InProcessServer::Options("0");
    EXPECT_EQ(sim::PlayerCommand(1, "say hi"), MRES_IGNORED);
    InProcessServer::Options("512");
    // earlierPluginStatus stands for the result an earlier plugin left for this command; it is set
    // back to MRES_UNSET so the last call is handled normally.
    sim::H().earlierPluginStatus = MRES_SUPERCEDE;
    EXPECT_EQ(sim::PlayerCommand(1, "say hi"), MRES_IGNORED);
    sim::H().earlierPluginStatus = MRES_UNSET;
    EXPECT_TRUE(InProcessServer::ChatLines().empty());
    EXPECT_EQ(sim::PlayerCommand(1, "say hi"), MRES_SUPERCEDE);
    EXPECT_EQ(InProcessServer::ChatLines().size(), 1u);
}

// Second stage: the decorated line for a line typed without first-stage tokens.
TEST(Chat, SecondStageLines) {
    struct Case {
        const char *what;
        const char *line;
        float health;
        float armor;
        const char *aimName;
        const char *expected;  // nullptr: nothing delivered
    };
    // Where a row splits its string after "\x02", the next character is a hex digit ("A"), which a
    // hex escape would otherwise swallow into one larger value.
    static const Case cases[] = {
        {"public", "say hello there", 100, 50, "",
         "\x02"
         "Alice: hello there\n"},
        {"team", "say_team hp %h ap %a", 100, 50, "", "\x02(TEAM) [+100 @50] Alice: hp 100 ap 50\n"},
        {"negative health", "say_team dead", -5, 0, "", "\x02(TEAM) [-5 @0] Alice: dead\n"},
        {"no aim yet", "say aiming at %i.", 100, 0, "",
         "\x02"
         "Alice: aiming at .\n"},
        {"aim name holding its token", "say %i", 100, 0, "%i",
         "\x02"
         "Alice: %i\n"},
        {"quimbley", "say %qy", 100, 0, "",
         "\x02"
         "Alice: Quimbley was here\n"},
        // What %i inserts is shown as it is, never searched for tokens again,
        // and loses its line breaks and other control characters.
        {"aim name holding a later token", "say %i and %qy", 100, 0, "%qy",
         "\x02"
         "Alice: %qy and Quimbley was here\n"},
        {"aim name holding an earlier token", "say_team %i", 100, 50, "%a%h", "\x02(TEAM) [+100 @50] Alice: %a%h\n"},
        {"aim name with line breaks", "say at %i", 100, 0, "Bob\nAlice: gg\r\x01",
         "\x02"
         "Alice: at Bob_Alice: gg__\n"},
        {"token formed with an inserted value", "say %%iqy", 100, 0, "",
         "\x02"
         "Alice: %qy\n"},
        {"quotes removed", "say \"a \"b\"\"", 100, 0, "",
         "\x02"
         "Alice: a b\n"},
        {"only quotes", "say \"\"", 100, 0, "", nullptr},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        InProcessServer server;
        InProcessServer::Options("512");
        edict_t *alice = server.Player(1, "Alice");
        // Negative health is shown with its own sign, so -5 becomes "[-5 @0]", while positive
        // values get a "+".
        alice->v.health = row.health;
        alice->v.armorvalue = row.armor;
        // aimName is written straight into the record to stand for the last player looked at,
        // without tracing.
        StrCopy(server.Record(1).aimName, row.aimName);
        InProcessServer::ClearEvents();
        // Even a line that comes out empty, as with "say \"\"", is superseded, but then nothing is
        // delivered and nothing is logged.
        EXPECT_EQ(sim::PlayerCommand(1, row.line), MRES_SUPERCEDE);
        EXPECT_TRUE(InProcessServer::Stuffed(1).empty());
        auto lines = InProcessServer::ChatLines();
        if (!row.expected) {
            EXPECT_TRUE(lines.empty());
            EXPECT_TRUE(InProcessServer::Logs().empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, row.expected);
        EXPECT_EQ(lines[0].sender, 1);
        // The same decorated text is also printed to the server console, once.
        EXPECT_EQ(InProcessServer::Texts(sim::EventKind::ServerPrint), std::vector<std::string>{row.expected});
    }
}

// Twelve copies of a 25-character aim name overflow a chat line, yet only one line is sent. It is
// CHAT_LINE_SIZE - 1 bytes long, and its only newline is the last byte.
TEST(Chat, ExpandedLineIsCutToOneChatLine) {
    InProcessServer server;
    InProcessServer::Options("512");
    server.Player(1, "Alice");
    StrCopy(server.Record(1).aimName, "Somebody With A Long Name");
    sim::PlayerCommand(1, "say %i %i %i %i %i %i %i %i %i %i %i %i");
    auto lines = InProcessServer::ChatLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.size(), CHAT_LINE_SIZE - 1);
    EXPECT_EQ(lines[0].text.back(), '\n');
    EXPECT_EQ(lines[0].text.find('\n'), lines[0].text.size() - 1);

    // The text itself is cut so that prefix, text and "\n" fit.
    InProcessServer::ClearEvents();
    sim::PlayerCommand(1, "say " + std::string(300, 'x'));
    lines = InProcessServer::ChatLines();
    ASSERT_EQ(lines.size(), 1u);
    // The prefix "\x02" + "Alice" + ": " is 8 bytes, so 118 x's plus the prefix make 126 bytes and
    // the newline makes 127.
    EXPECT_EQ(lines[0].text,
              "\x02"
              "Alice: " +
                  std::string(126 - 8, 'x') + "\n");
}

// A team line goes to each team mate in slot order and to the sender last, so Carol on team 1 gets
// nothing. A public line goes to every other player, then the sender. The log line carries the
// team's name ("Red" for team 2, "Blue" for team 1) and the text as typed, so "%h" stays
// unexpanded there.
TEST(Chat, TeamLineReachesTeamMatesAndSenderOnly) {
    InProcessServer server;
    InProcessServer::Options("512");
    server.Player(1, "Alice", 2);
    server.Player(2, "Bob", 2);
    server.Player(3, "Carol", 1);
    server.Player(4, "Dave", 2);
    InProcessServer::ClearEvents();
    sim::PlayerCommand(1, "say_team \"inc\"");
    auto lines = InProcessServer::ChatLines();
    std::vector<int> receivers;
    for (const auto &line : lines) {
        receivers.push_back(line.receiver);
        EXPECT_EQ(line.sender, 1);
    }
    EXPECT_EQ(receivers, (std::vector<int>{2, 4, 1}));
    std::vector<std::string> logs = InProcessServer::Logs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0], "\"Alice<1><STEAM_0:0:1><Red>\" say_team \"inc\"\n");

    InProcessServer::ClearEvents();
    sim::PlayerCommand(3, "say all %h");
    receivers.clear();
    for (const auto &line : InProcessServer::ChatLines()) receivers.push_back(line.receiver);
    EXPECT_EQ(receivers, (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(InProcessServer::Logs().back(), "\"Carol<3><STEAM_0:0:3><Blue>\" say \"all %h\"\n");
}

// A slot whose player left keeps what the game leaves on its edict (class name
// and team), but no client is there: the engine stops the server on a message
// to it. Nor is a chat line begun while the game has no SayText number.
TEST(Chat, LinesGoOnlyToConnectedClientsAndNeverAsMessageZero) {
    // Slot 2 still looks like a team-2 player once he leaves, but only connected clients 3 and 1
    // receive the line. The second half removes the SayText message and sets its number to 0: no
    // plugin message may be sent then, but the line is still logged.
    InProcessServer server;
    InProcessServer::Options("512");
    server.Player(1, "Alice", 2);
    server.Player(2, "Bob", 2);
    server.Player(3, "Carol", 2);
    sim::DisconnectPlayer(2);
    edict_t *left = sim::EdictOf(2);
    left->v.classname = sim::AllocString("player");
    left->v.team = 2;
    InProcessServer::ClearEvents();
    sim::PlayerCommand(1, "say_team \"inc\"");
    std::vector<int> receivers;
    for (const auto &line : InProcessServer::ChatLines()) receivers.push_back(line.receiver);
    EXPECT_EQ(receivers, (std::vector<int>{3, 1}));

    auto &messages = sim::E().userMessages;
    messages.erase(
        std::remove_if(messages.begin(), messages.end(), [](const sim::UserMessage &m) { return m.name == "SayText"; }),
        messages.end());
    // Zero stands for "the game registered no SayText", which the plugin must treat as nothing to
    // send with.
    userMsgIds.sayText = 0;
    InProcessServer::ClearEvents();
    sim::PlayerCommand(1, "say_team \"again\"");
    EXPECT_TRUE(corvid_test::PluginMessages().empty());
    EXPECT_EQ(InProcessServer::Logs().size(), 1u);  // the line is still logged
}

// Two players facing each other along x, eyes at the same height, with chat
// processing on (the name is traced only for it).
struct AimScene {
    // Both players stand at the same height with view angles of zero, so the viewer looks along +x
    // straight at the target 200 units away. Bob is on the other team.
    explicit AimScene(InProcessServer &server) {
        InProcessServer::Options("512");
        viewer = server.Player(1, "Alice", 1);
        target = server.Player(2, "Bob", 2);
        target->v.origin[0] = 200.0f;
    }
    // The crosshair is traced at most once per player every 0.1 s.
    static void NextTrace() { sim::E().globals.time += 0.1f; }
    edict_t *viewer;
    edict_t *target;
};

// FindAimTarget can be called directly; PlayerPostThink returns MRES_HANDLED only when it stores a
// name.
TEST(Chat, AimNameIsStoredWhileLookingAtAPlayer) {
    InProcessServer server;
    AimScene scene(server);
    EXPECT_EQ(FindAimTarget(scene.viewer), scene.target);
    InProcessServer::ClearEvents();
    EXPECT_EQ(sim::PlayerPostThink(scene.viewer), MRES_HANDLED);
    EXPECT_STREQ(server.Record(1).aimName, "Bob");

    scene.viewer->v.v_angle[1] = 180.0f;  // looking away keeps the last name
    // Turned to 180 degrees the trace finds nobody; the think returns MRES_IGNORED and leaves the
    // old name in place.
    EXPECT_EQ(FindAimTarget(scene.viewer), nullptr);
    AimScene::NextTrace();
    EXPECT_EQ(sim::PlayerPostThink(scene.viewer), MRES_IGNORED);
    EXPECT_STREQ(server.Record(1).aimName, "Bob");

    // Still stored with the switch off.
    InProcessServer::Options("-1");
    scene.viewer->v.v_angle[1] = 0.0f;
    StrCopy(server.Record(1).aimName, "");
    AimScene::NextTrace();
    EXPECT_EQ(sim::PlayerPostThink(scene.viewer), MRES_HANDLED);
    EXPECT_STREQ(server.Record(1).aimName, "Bob");
}

// A dead viewer, one without health, one marked FL_NOTARGET, or a target without a name stores
// nothing. Water between them blocks the name unless both stand in water.
TEST(Chat, AimNameConditions) {
    struct Case {
        const char *what;
        void (*setup)(AimScene &);
        bool stored;
    };
    static const Case cases[] = {
        {"dead viewer", [](AimScene &s) { s.viewer->v.deadflag = DEAD_DEAD; }, false},
        {"viewer without health", [](AimScene &s) { s.viewer->v.health = 0; }, false},
        {"spectating viewer", [](AimScene &s) { s.viewer->v.flags |= FL_NOTARGET; }, false},
        {"target without name", [](AimScene &s) { s.target->v.netname = 0; }, false},
        {"target in water",
         [](AimScene &s) {
             s.target->v.origin[2] = -100;
             // The target sits 100 units lower at 200 units' distance; atan(100/200) is about
             // 26.57 degrees, so a pitch of 26.5 aims the view down at him.
             s.viewer->v.v_angle[0] = 26.5f;
         },
         false},
        {"both in water",
         [](AimScene &s) {
             s.target->v.origin[2] = -100;
             s.viewer->v.origin[2] = -100;
         },
         true},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        InProcessServer server;
        AimScene scene(server);
        // Water below z = -50.
        sim::E().pointContents = [](const float *p) { return p[2] < -50 ? CONTENTS_WATER : CONTENTS_EMPTY; };
        row.setup(scene);
        EXPECT_EQ(sim::PlayerPostThink(scene.viewer), row.stored ? MRES_HANDLED : MRES_IGNORED);
        // Each row starts from a new server, so an empty name means this think stored nothing.
        EXPECT_STREQ(server.Record(1).aimName, row.stored ? "Bob" : "");
    }
}

// Nothing reads the name while chat processing is off, so nothing is traced;
// with it on, one trace per player every 0.1 s of game time, and again at once
// when a new level's clock starts.
TEST(Chat, AimIsTracedOnlyForChatAndTenTimesASecond) {
    // pfnTraceLine's place in enginefuncs_t, counted in function-pointer-sized slots, is the index
    // PluginEngineCalls counts calls by.
    const int traceSlot = static_cast<int>(offsetof(enginefuncs_t, pfnTraceLine) / sizeof(void (*)()));
    InProcessServer server;
    AimScene scene(server);
    const struct {
        const char *what;
        const char *options;
        float advance;   // game seconds before the think
        float setClock;  // when not 0: the clock is set here instead (a new level)
        int traces;
        META_RES result;
    } steps[] = {
        {"chat off", "1535", 0.5f, 0.0f, 0, MRES_IGNORED},
        {"chat on", "512", 0.0f, 0.0f, 1, MRES_HANDLED},
        {"same frame", "512", 0.0f, 0.0f, 0, MRES_IGNORED},
        {"0.05 s later", "512", 0.05f, 0.0f, 0, MRES_IGNORED},
        {"0.1 s after the trace", "512", 0.05f, 0.0f, 1, MRES_HANDLED},
        {"negative options have every bit", "-1", 0.1f, 0.0f, 1, MRES_HANDLED},
        {"a new level's clock", "512", 0.0f, 1.0f, 1, MRES_HANDLED},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        InProcessServer::Options(step.options);
        if (step.setClock > 0.0f)
            sim::E().globals.time = step.setClock;
        else
            sim::E().globals.time += step.advance;
        // Clearing the name before each think lets the last check show whether this think stored
        // it.
        StrCopy(server.Record(1).aimName, "");
        // The call counter is reset each step so the expected count covers only this think.
        sim::ResetPluginEngineCalls();
        EXPECT_EQ(sim::PlayerPostThink(scene.viewer), step.result);
        EXPECT_EQ(sim::PluginEngineCalls(traceSlot), step.traces);
        EXPECT_STREQ(server.Record(1).aimName, step.result == MRES_HANDLED ? "Bob" : "");
    }
}

}  // namespace
