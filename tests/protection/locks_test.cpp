// Locks: the operator's command, the push into connecting clients, the
// command check and the "showlocks" listing.
#include <string>
#include <vector>

#include "tests/support/server_fixture.h"

using sim::EventKind;

namespace {

// Every test starts with a map already running, so each lock added through Config is added
// mid-map.
class Locks : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        StartMap("2fort", 30);
    }
    // The lines run as operator console commands, through Operator.
    static void Config(const std::vector<std::string> &lines) { Operator(lines); }
    // The print count is taken first so that only this call's prints are joined; the tests can
    // then compare the whole listing whatever way it was split. The plugin must supersede
    // "showlocks" and answer it itself.
    static std::string ShowLocksOutput(int index) {
        size_t before = Texts(EventKind::ClientPrint, index).size();
        EXPECT_EQ(sim::PlayerCommand(index, "showlocks"), MRES_SUPERCEDE);
        std::vector<std::string> prints = Texts(EventKind::ClientPrint, index);
        std::string all;
        for (size_t i = before; i < prints.size(); i++) all += prints[i];
        return all;
    }
};

// A lock with a value pushes "name value;" and then an alias that routes the name to crvd_wrn; a
// lock without a value pushes only the alias. Locks follow the order they were added in.
TEST_F(Locks, ConnectingClientGetsValueThenAliasInTableOrder) {
    Config({"corvid_addcvarlock cl_lw 1", "corvid_addcvarlock cl_lc"});
    EXPECT_EQ(Texts(EventKind::MetaLog), (std::vector<std::string>{"Added lock for cvar/cmd \"cl_lw\" to \"1\".",
                                                                   "Added lock for cvar/cmd \"cl_lc\"."}));
    Connect(1, "Alice", 5);
    EXPECT_EQ(Texts(EventKind::StuffText, 1), (std::vector<std::string>{"cl_lw 1;", "alias cl_lw \"crvd_wrn cl_lw\";",
                                                                        "alias cl_lc \"crvd_wrn cl_lc\";"}));

    // The client runs it: the value is forced, and the player's own attempt
    // later only runs crvd_wrn, which the server's game gets as a plain command.
    ConsoleOf(1).cvars["cl_lw"] = "0";  // his own setting
    // Running the pushed text overwrites the player's own "0" with the locked value.
    sim::DeliverStuffedText();
    EXPECT_EQ(ConsoleOf(1).cvars["cl_lw"], "1");
    // The alias now shadows the name, so the typed line runs the alias, and the alias sends
    // "crvd_wrn cl_lw" to the server instead of setting the cvar.
    sim::PlayerTypes(1, "cl_lw 0");
    EXPECT_EQ(ConsoleOf(1).cvars["cl_lw"], "1");
    EXPECT_EQ(Forwarded(1), (std::vector<std::string>{"crvd_wrn cl_lw"}));
    EXPECT_TRUE(GameSaw("ClientCommand crvd_wrn cl_lw", 1));

    // The welcome's config alias runs before the locked values.
    sim::ServerConnect(2, {"Bob"}, "Bob");
    std::vector<std::string> stuffed = Texts(EventKind::StuffText, 2);
    // Four texts: the welcome's config alias, cl_lw's value and alias, and cl_lc's alias.
    ASSERT_EQ(stuffed.size(), 4u);
    EXPECT_EQ(stuffed[0], "corvidconfig;");
    EXPECT_EQ(stuffed[1], "cl_lw 1;");
}

// Bots, proxies and anyone who connects while corvid_options is -1 get no pushed text; once it is
// back at 0, a new client gets cl_lw's value and alias, two texts.
TEST_F(Locks, BotsProxiesAndSwitchedOffPluginGetNothing) {
    Config({"corvid_addcvarlock cl_lw 1"});
    Connect(2, "bot", 0, sim::ClientKind::Bot);
    Connect(3, "tv", 0, sim::ClientKind::Proxy);
    sim::SetCvar("corvid_options", "-1");
    Connect(4, "Off", 0);
    EXPECT_TRUE(Texts(EventKind::StuffText).empty());
    sim::SetCvar("corvid_options", "0");
    Connect(5, "On", 0);
    EXPECT_EQ(Texts(EventKind::StuffText, 5).size(), 2u);
}

// The line's first word must equal a locked name exactly and case-sensitively, and its arguments
// do not matter ("timeleft now" is taken). Case changes, longer or shorter names, and a locked
// name used as an argument all pass through.
TEST_F(Locks, LockedCommandIsSwallowedAndLoggedExactMatchOnly) {
    Config({"corvid_addcvarlock nextmap", "corvid_addcvarlock timeleft"});
    // The "%s" in the name checks that it reaches the log literally rather than as a format.
    Connect(1, "Al%sce", 5);
    SetTeam(1, 2);
    struct Case {
        const char *line;
        bool taken;
    } cases[] = {
        {"nextmap", true},   {"timeleft now", true}, {"NextMap", false},
        {"nextmap2", false}, {"next", false},        {"say nextmap", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        ClearEvents();
        META_RES result = sim::PlayerCommand(1, c.line);
        // When the plugin supersedes, the game never sees the command; when it ignores it, the
        // game gets it unchanged.
        EXPECT_EQ(result, c.taken ? MRES_SUPERCEDE : MRES_IGNORED);
        EXPECT_EQ(GameSaw(std::string("ClientCommand ") + c.line, 1), !c.taken);
        EXPECT_TRUE(Texts(EventKind::ClientPrint, 1).empty());  // the player is told nothing
        std::vector<std::string> log = Texts(EventKind::ServerLog);
        if (c.taken) {
            // The logged word runs up to the first blank. With no blank, find returns npos and
            // substr takes the whole line.
            std::string word = std::string(c.line).substr(0, std::string(c.line).find(' '));
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0], "\"Al%sce<5><STEAM_0:0:5><Red>\" used illegal command \"" + word + "\"\n");
        } else {
            EXPECT_TRUE(log.empty());
        }
    }
    // The switch off: nothing is checked.
    sim::SetCvar("corvid_options", "-1");
    // When switched off, the plugin checks nothing, not even a locked name.
    EXPECT_EQ(sim::PlayerCommand(1, "nextmap"), MRES_IGNORED);
    // Bots are never checked.
    Connect(2, "bot", 0, sim::ClientKind::Bot);
    sim::SetCvar("corvid_options", "0");
    // The plugin is on again, but the bot's locked command still passes.
    EXPECT_EQ(sim::PlayerCommand(2, "nextmap"), MRES_IGNORED);
}

// The second cl_lw is dropped silently and the first value, 1, stays. The second _special is
// logged as added again, yet the listing shows it only once, after the table's entries.
TEST_F(Locks, DuplicatesKeepTheFirstAndSpecialIsListedOnceAfterTheTable) {
    Config({"corvid_addcvarlock cl_lc", "corvid_addcvarlock cl_lw 1", "corvid_addcvarlock cl_lw 2",
            "corvid_addcvarlock _special", "corvid_addcvarlock _special", "corvid_forceconsistency models/player.mdl"});
    EXPECT_EQ(
        Texts(EventKind::MetaLog),
        (std::vector<std::string>{"Added lock for cvar/cmd \"cl_lc\".", "Added lock for cvar/cmd \"cl_lw\" to \"1\".",
                                  "Added lock for cvar/cmd \"_special\".", "Added lock for cvar/cmd \"_special\".",
                                  "Added consistency check for \"models/player.mdl\"."}));
    Connect(1, "Alice", 5);
    EXPECT_EQ(ShowLocksOutput(1),
              "The following commands are locked:\ncl_lc\ncl_lw \"1\"\n_special\n"
              "The following files are checked:\nmodels/player.mdl\n");
    // The whole listing fits one print here.
    EXPECT_EQ(Texts(EventKind::ClientPrint, 1).size(), 1u);  // one print when it fits
    EXPECT_FALSE(GameSaw("ClientCommand showlocks", 1));
}

// A missing argument prints the usage to the server console and logs nothing. An empty name, or a
// name or value over 99 characters, is refused with a logged reason. A duplicate of an accepted
// name is silent.
TEST_F(Locks, RefusedEntriesAreLoggedWithTheReason) {
    // 99 is the longest length accepted and 100 the shortest refused.
    const std::string name99(99, 'n'), name100(100, 'n'), value99(99, 'v'), value100(100, 'v');
    const std::string lockUsage =
        "Usage: corvid_addcvarlock <name> [value]  (locks a client variable or command for this map;"
        " add it from addons/corvid/corvid.cfg)\n";
    const std::string consistencyUsage =
        "Usage: corvid_forceconsistency <file>  (clients must have this file exactly as the server;"
        " add it from addons/corvid/corvid.cfg)\n";
    // In the log, a control character in a refused name shows as "?", so "cl_lw\nquit" appears as
    // "cl_lw?quit".
    struct Case {
        std::string line;
        std::string log;      // empty: nothing logged
        std::string console;  // the server console's line; empty: none
    } cases[] = {
        {"corvid_addcvarlock", "", lockUsage},  // no argument at all: the usage, nothing stored
        {"corvid_addcvarlock \"\" 1", "Refused lock for cvar/cmd \"\": no name given."},
        {"corvid_addcvarlock " + name100,
         "Refused lock for cvar/cmd \"" + name100 + "\": name longer than 99 characters."},
        {"corvid_addcvarlock x " + value100, "Refused lock for cvar/cmd \"x\": value longer than 99 characters."},
        {"corvid_addcvarlock " + name99 + " " + value99,
         "Added lock for cvar/cmd \"" + name99 + "\" to \"" + value99 + "\"."},
        {"corvid_addcvarlock " + name99, ""},  // duplicate: silent
        // Name and value must stay one word of the commands pushed to clients.
        {"corvid_addcvarlock cl_lw \"1;quit\"",
         "Refused lock for cvar/cmd \"cl_lw\": a value cannot hold quotes, \";\" or control characters."},
        {"corvid_addcvarlock cl_lw \"1\nquit\"",
         "Refused lock for cvar/cmd \"cl_lw\": a value cannot hold quotes, \";\" or control characters."},
        {"corvid_addcvarlock cl_lw \"1\rx\"",
         "Refused lock for cvar/cmd \"cl_lw\": a value cannot hold quotes, \";\" or control characters."},
        {"corvid_addcvarlock \"cl_lw;quit\" 1",
         "Refused lock for cvar/cmd \"cl_lw;quit\": a name cannot hold blanks, quotes, \";\" or control characters."},
        {"corvid_addcvarlock \"cl lw\"",
         "Refused lock for cvar/cmd \"cl lw\": a name cannot hold blanks, quotes, \";\" or control characters."},
        {"corvid_addcvarlock \"cl_lw\nquit\" 1",
         "Refused lock for cvar/cmd \"cl_lw?quit\": a name cannot hold blanks, quotes, \";\" or control characters."},
        {"corvid_forceconsistency", "", consistencyUsage},
        {"corvid_forceconsistency \"\"", "Refused consistency check for \"\": no name given."},
        {"corvid_forceconsistency " + name100,
         "Refused consistency check for \"" + name100 + "\": name longer than 99 characters."},
        {"corvid_forceconsistency " + name99, "Added consistency check for \"" + name99 + "\"."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        ClearEvents();
        // The line goes straight to the command, so a quoted line break or ";" reaches the
        // argument checks instead of splitting the line.
        sim::ExecuteServerCommand(c.line);
        std::vector<std::string> log = Texts(EventKind::MetaLog);
        if (c.log.empty())
            EXPECT_TRUE(log.empty());
        else
            EXPECT_EQ(log, std::vector<std::string>{c.log});
        std::vector<std::string> console = Texts(EventKind::ServerPrint);
        if (c.console.empty())
            EXPECT_TRUE(console.empty());
        else
            EXPECT_EQ(console, std::vector<std::string>{c.console});
    }
    // Only the 99-character lock and the 99-character file survive; every refused line stored
    // nothing.
    Connect(1, "Alice", 5);
    EXPECT_EQ(ShowLocksOutput(1), "The following commands are locked:\n" + name99 + " \"" + value99 +
                                      "\"\nThe following files are checked:\n" + name99 + "\n");
}

// An operator's typo in a lock must not run commands in every connecting
// client's console; a value with blanks arrives as one quoted value.
TEST_F(Locks, PushedLocksStayOneCommandEach) {
    // Straight to the command: the console's buffer would already split the line break.
    for (const char *line : {"corvid_addcvarlock cl_lw \"1;quit\"", "corvid_addcvarlock \"cl_lc\nquit\" 0",
                             "corvid_addcvarlock cl_lc 0", "corvid_addcvarlock name \"Mr Nobody\""})
        sim::ExecuteServerCommand(line);
    // The two malformed locks were refused. The value with a blank is pushed inside quotes, so it
    // stays one argument.
    Connect(1, "Alice", 5);
    EXPECT_EQ(Texts(EventKind::StuffText, 1),
              (std::vector<std::string>{"cl_lc 0;", "alias cl_lc \"crvd_wrn cl_lc\";", "name \"Mr Nobody\";",
                                        "alias name \"crvd_wrn name\";"}));
    sim::DeliverStuffedText();
    // The client is still connected and ran no "quit", so no pushed text split into a second
    // command.
    EXPECT_TRUE(sim::E().clients[1].connected);
    for (const sim::Event *action : sim::EventsOf(EventKind::ClientAction, 1)) EXPECT_NE(action->text, "quit");
    EXPECT_EQ(ConsoleOf(1).cvars["cl_lc"], "0");
}

// The 255 locks fill the table. Each name carries 40 padding characters, so the listing is too
// long for one print.
TEST_F(Locks, FullTableRefusesTheNextEntryAndLongListingArrivesWhole) {
    std::string expected = "The following commands are locked:";
    for (int i = 0; i < 255; i++) {
        std::string name = "lock_" + std::to_string(i) + std::string(40, 'x');
        sim::ExecuteServerCommand("corvid_addcvarlock " + name + " value" + std::to_string(i));
        expected += "\n" + name + " \"value" + std::to_string(i) + "\"";
    }
    ClearEvents();
    // The 256th entry is refused, and the log gives the capacity as the reason.
    sim::ExecuteServerCommand("corvid_addcvarlock one_more 1");
    EXPECT_EQ(Texts(EventKind::MetaLog),
              std::vector<std::string>{"Refused lock for cvar/cmd \"one_more\": table full (255 entries)."});
    // A duplicate of an entry in the full table stays silent.
    ClearEvents();
    // The duplicate check comes before the capacity check, so this line is silent rather than
    // "table full".
    sim::ExecuteServerCommand("corvid_addcvarlock lock_0" + std::string(40, 'x'));
    EXPECT_TRUE(Texts(EventKind::MetaLog).empty());
    expected += "\nThe following files are checked:\n";

    Connect(1, "Alice", 5);
    ClearEvents();
    EXPECT_EQ(ShowLocksOutput(1), expected);
    std::vector<std::string> prints = Texts(EventKind::ClientPrint, 1);
    EXPECT_GT(prints.size(), 1u);
    // Each print stays within 511 characters plus the terminator.
    for (const std::string &print : prints) EXPECT_LT(print.size(), 512u);
    // The full table reaches a connecting client too: two texts per lock.
    Connect(2, "Bob", 6);
    // 510 is 255 locks times two texts each, a value and an alias.
    EXPECT_EQ(Texts(EventKind::StuffText, 2).size(), 510u);
}

// One print holds 511 characters and the terminator. A listing line that ends
// exactly there stays in the print; one character more moves it to the next.
TEST_F(Locks, ListingLineEndingAtThePrintBoundary) {
    const std::string heading = "The following commands are locked:";  // 34 characters
    struct Case {
        size_t lastNameLength;
        size_t firstPrintLength;
    };
    // 34 + 4 * (1 + 99) + (1 + 76) = 511: the whole print; with 77 the last line moves on.
    static const Case cases[] = {{76, 511}, {77, 434}};
    // Each case restarts the map so the table starts empty, then reconnects Alice.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lastNameLength);
        StartMap("2fort", 30);  // a new map empties the table
        std::string expected = heading;
        for (int i = 0; i < 5; i++) {
            // Four names of 99 characters and a fifth of 76 or 77. Each starts with a different
            // letter, because a repeated name would be dropped as a duplicate.
            size_t length = i < 4 ? 99 : c.lastNameLength;
            std::string name = std::string(1, static_cast<char>('a' + i)) + std::string(length - 1, 'x');
            sim::ExecuteServerCommand("corvid_addcvarlock " + name);
            expected += "\n" + name;
        }
        expected += "\nThe following files are checked:\n";
        Connect(1, "Alice", 5);
        ClearEvents();
        EXPECT_EQ(ShowLocksOutput(1), expected);
        std::vector<std::string> prints = Texts(EventKind::ClientPrint, 1);
        ASSERT_EQ(prints.size(), 2u);
        // With 77, the first print ends after four lines: 34 + 4 × 100 = 434.
        EXPECT_EQ(prints[0].size(), c.firstPrintLength);
    }
}

// A value lock, _special and a checked file all go at the map change.
TEST_F(Locks, LocksAndCheckedFilesLastOneMap) {
    Config({"corvid_addcvarlock cl_lw 1", "corvid_addcvarlock _special", "corvid_forceconsistency sound/a.wav"});
    Connect(1, "Alice", 5);
    EXPECT_NE(ShowLocksOutput(1).find("cl_lw"), std::string::npos);

    ClearEvents();
    sim::ExecuteServerCommand("changelevel well");
    EXPECT_EQ(sim::SV().mapName, "well");
    ForgetWelcome(1);
    // Alice reconnected into the new map: no lock is pushed any more.
    EXPECT_TRUE(Texts(EventKind::StuffText, 1).empty());
    EXPECT_EQ(ShowLocksOutput(1), "The following commands are locked:\nThe following files are checked:\n");
    // cl_lw is no longer locked, so the command passes through.
    EXPECT_EQ(sim::PlayerCommand(1, "cl_lw"), MRES_IGNORED);
    sim::PlayerCommand(1, "jointeam 1");  // no probe without the lock
    EXPECT_TRUE(Texts(EventKind::StuffText, 1).empty());
}

// Every entry of a full table is found, none other; the next map's locks,
// as many again under other names, replace the old ones in the look-up too.
TEST_F(Locks, EveryEntryOfAFullTableIsFoundAndTheNextMapsReplaceThem) {
    // 255 names per prefix fill the table exactly.
    auto addLocks = [](const std::string &prefix) {
        for (int i = 0; i < 255; i++) sim::ExecuteServerCommand("corvid_addcvarlock " + prefix + std::to_string(i));
    };
    struct Case {
        const char *command;
        bool taken;
    };
    auto check = [](const std::vector<Case> &cases) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.command);
            EXPECT_EQ(sim::PlayerCommand(1, c.command), c.taken ? MRES_SUPERCEDE : MRES_IGNORED);
        }
    };
    addLocks("cl_lock");
    Connect(1, "Alice", 5);
    // The first, middle and last indices are found. One past the end, the bare prefix, a longer
    // name, a case change and an empty line are not.
    check({{"cl_lock0", true},
           {"cl_lock127", true},
           {"cl_lock254", true},
           {"cl_lock255", false},
           {"cl_lock", false},
           {"cl_lock2540", false},
           {"CL_LOCK1", false},
           {"", false}});

    // The map change empties the table, so another 255 names fit, and the old names must stop
    // matching.
    sim::ExecuteServerCommand("changelevel well");
    addLocks("sv_other");
    check({{"cl_lock0", false}, {"cl_lock254", false}, {"sv_other0", true}, {"sv_other254", true}});
}

}  // namespace
