// A macro line's round trip: the plugin stuffs the expanded say_team into the
// client's console, the client sends it back, and the plugin decorates it and
// delivers it to the team. Here we play the client's console ourselves.
#include <cstring>

#include "commands/commands.h"
#include "tests/commands/fixture.h"

using corvid_test::InProcessServer;

namespace {

// What the client's console does with one stuffed text: run each command.
void ClientRunsStuffedText(int index, const std::string &text) {
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.back(), ';');
    sim::PlayerCommand(index, text.substr(0, text.size() - 1));
}

void CheckRoundTrip(InProcessServer::ChatLine expectedOwn, const std::vector<int> &expectedReceivers) {
    std::vector<std::string> stuffed = InProcessServer::Stuffed(1);
    ASSERT_EQ(stuffed.size(), 1u);
    EXPECT_EQ(stuffed[0], "say_team need help at the ramp, I am soldier;");
    EXPECT_TRUE(InProcessServer::ChatLines().empty());  // nothing said before the line comes back

    InProcessServer::ClearEvents();
    ClientRunsStuffedText(1, stuffed[0]);
    EXPECT_TRUE(InProcessServer::Stuffed(1).empty());  // the returned line has no token left
    std::vector<int> receivers;
    for (const auto &line : InProcessServer::ChatLines()) {
        receivers.push_back(line.receiver);
        EXPECT_EQ(line.sender, expectedOwn.sender);
        EXPECT_EQ(line.text, expectedOwn.text);
    }
    EXPECT_EQ(receivers, expectedReceivers);
}

const char *const DECORATED = "\x02(TEAM) [+100 @50] Alice: need help at the ramp, I am soldier\n";

TEST(RoundTrip, MacroLineComesBackDecoratedToTheTeamOnly) {
    InProcessServer server;
    InProcessServer::Options("512");
    edict_t *alice = server.Player(1, "Alice", 1, 3);
    alice->v.armorvalue = 50;
    server.Player(2, "Bob", 1);
    server.Player(3, "Carol", 2);
    InProcessServer::ClearEvents();
    EXPECT_EQ(sim::PlayerCommand(1, "say_team need help at the ramp, I am %c"), MRES_SUPERCEDE);
    CheckRoundTrip({0, 1, DECORATED}, {2, 1});
    EXPECT_EQ(InProcessServer::Texts(sim::EventKind::ServerPrint), std::vector<std::string>{DECORATED});
}

// A hostile killer name makes one say command and is said once, literally.
TEST(RoundTrip, HostileNamesStayInsideOneSay) {
    struct Case {
        const char *killer;
        const char *stuffed;
        const char *said;
    };
    static const Case cases[] = {
        {";quit", "say got me _quit;", "got me _quit"},
        {"a\";quit;\"", "say got me a'_quit_';", "got me a'_quit_'"},
        {"two\nlines", "say got me two_lines;", "got me two_lines"},
        {"%kn", "say got me _kn;", "got me _kn"},
        {"%h", "say got me _h;", "got me _h"},
        {"|@|kn", "say got me |@|kn;", "got me |@|kn"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.killer);
        InProcessServer server;
        InProcessServer::Options("512");
        server.Player(1, "Alice", 1);
        server.Player(2, row.killer, 2);
        server.Record(1).lastKiller = 2;
        sim::PlayerCommand(1, "say got me %kn");
        std::vector<std::string> stuffed = InProcessServer::Stuffed(1);
        ASSERT_EQ(stuffed, std::vector<std::string>{row.stuffed});
        InProcessServer::ClearEvents();
        ClientRunsStuffedText(1, stuffed[0]);
        EXPECT_TRUE(InProcessServer::Stuffed(1).empty());  // nothing expands on the way back
        auto lines = InProcessServer::ChatLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].text, std::string("\x02"
                                             "Alice: ") +
                                     row.said + "\n");
    }
}

// Plays the client: runs every say the plugin stuffs, until nothing more comes
// back or the limit is reached. Returns the number of round trips.
int RoundTrips(int index, int limit) {
    int trips = 0;
    for (std::vector<std::string> stuffed = InProcessServer::Stuffed(index); !stuffed.empty() && trips < limit;
         stuffed = InProcessServer::Stuffed(index)) {
        InProcessServer::ClearEvents();
        for (const std::string &text : stuffed) ClientRunsStuffedText(index, text);
        trips++;
    }
    return trips;
}

// A "%" typed next to a token forms a new token with the inserted value
// ("%%kn" with a killer named "lol" comes back as "%lol"); the line the plugin
// sent is recognised on its return and not expanded again.
TEST(RoundTrip, EveryLineCostsOneRoundTrip) {
    struct Case {
        const char *typed;
        const char *stuffed;
        const char *said;  // what everyone reads
    };
    const std::string manyPercents(400, '%');
    const std::string cutPercents(CHAT_LINE_SIZE - 2 -
                                      strlen("\x02"
                                             "Alice: "),
                                  '%');
    const Case cases[] = {
        {"say %%kn", "say %lol;", "%lol"},
        {"say %k%en", "say %knil;", "%knil"},
        {"say_team %%c", "say_team %civilian;", "%civilian"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.typed);
        InProcessServer server;
        InProcessServer::Options("512");
        server.Player(1, "Alice", 1, 11);
        server.Player(2, "lol", 2);
        server.Record(1).lastKiller = 2;
        sim::PlayerCommand(1, row.typed);
        EXPECT_EQ(InProcessServer::Stuffed(1), std::vector<std::string>{row.stuffed});
        EXPECT_EQ(RoundTrips(1, 10), 1);
        auto lines = InProcessServer::ChatLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().text.find(std::string(": ") + row.said + "\n"), std::string::npos) << lines.back().text;
    }

    // 400 "%" signs and "c" from a civilian: one trip, not one per "%".
    InProcessServer server;
    InProcessServer::Options("512");
    server.Player(1, "Alice", 1, 11);
    sim::PlayerCommand(1, "say " + manyPercents + "c");
    EXPECT_EQ(RoundTrips(1, 500), 1);
    auto lines = InProcessServer::ChatLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text,
              "\x02"
              "Alice: " +
                  cutPercents + "\n");
}

// A bind can send several macro lines at once: each is recognised on its
// return, in any order, and a line typed by hand is still expanded.
TEST(RoundTrip, SeveralLinesOnTheWayAtOnce) {
    InProcessServer server;
    InProcessServer::Options("512");
    server.Player(1, "Alice", 1, 11);
    server.Player(2, "lol", 2);
    server.Record(1).lastKiller = 2;
    sim::PlayerCommand(1, "say_team %%kn");
    sim::PlayerCommand(1, "say_team %%c");
    std::vector<std::string> stuffed = InProcessServer::Stuffed(1);
    ASSERT_EQ(stuffed, (std::vector<std::string>{"say_team %lol;", "say_team %civilian;"}));
    InProcessServer::ClearEvents();
    ClientRunsStuffedText(1, stuffed[1]);
    ClientRunsStuffedText(1, stuffed[0]);
    EXPECT_TRUE(InProcessServer::Stuffed(1).empty());
    EXPECT_EQ(InProcessServer::ChatLines().size(), 2u);  // one line each, to Alice alone

    // Back once only: the same text typed again is the player's own line.
    InProcessServer::ClearEvents();
    sim::PlayerCommand(1, "say_team %lol");
    EXPECT_EQ(InProcessServer::Stuffed(1), std::vector<std::string>{"say_team ol;"});
}

// A client that refuses server-sent say commands never returns the line: a
// player has a few lines on the way at most, and a line not back after a while
// is forgotten. Meanwhile further macro lines are dropped, never sent twice.
TEST(RoundTrip, LinesThatNeverReturnAreForgotten) {
    InProcessServer server;
    InProcessServer::Options("512");
    server.Player(1, "Alice", 1, 11);
    for (int i = 0; i < REISSUE_MEMORY_SLOTS + 2; i++) sim::PlayerCommand(1, "say %c " + std::to_string(i));
    std::vector<std::string> stuffed = InProcessServer::Stuffed(1);
    ASSERT_EQ(stuffed.size(), static_cast<size_t>(REISSUE_MEMORY_SLOTS));
    EXPECT_EQ(stuffed.back(), "say civilian " + std::to_string(REISSUE_MEMORY_SLOTS - 1) + ";");

    sim::E().globals.time += REISSUE_RETURN_SECONDS + 0.5f;
    InProcessServer::ClearEvents();
    sim::PlayerCommand(1, "say %c again");
    EXPECT_EQ(InProcessServer::Stuffed(1), std::vector<std::string>{"say civilian again;"});
    // A line that comes back that late is taken for the player's own.
    ClientRunsStuffedText(1, stuffed[0]);
    EXPECT_EQ(InProcessServer::ChatLines().size(), 1u);
}

// Another player in the slot does not inherit the lines on the way.
TEST(RoundTrip, NewPlayerInTheSlotStartsWithNothingOnTheWay) {
    InProcessServer server;
    InProcessServer::Options("512");
    server.Player(1, "Alice", 1, 11);
    sim::PlayerCommand(1, "say %%c");
    ASSERT_EQ(InProcessServer::Stuffed(1), std::vector<std::string>{"say %civilian;"});
    sim::DisconnectPlayer(1);
    server.Player(1, "Bob", 1, 11);
    sim::PlayerCommand(1, "say %civilian");
    EXPECT_EQ(InProcessServer::Stuffed(1), std::vector<std::string>{"say civilianivilian;"});
}

// The same trip through the built plugin library, as Metamod loads it.
TEST(RoundTrip, ThroughTheLoadedPlugin) {
    std::string error;
    ASSERT_TRUE(sim::BootServer(8, &error)) << error;
    sim::StartMap("2fort", 30);
    sim::SetCvar("corvid_options", "512");
    auto join = [](int index, const char *name, int team) {
        edict_t *ed = sim::ConnectPlayer(index, sim::ConnectOptions{name});
        ed->v.team = team;
        ed->v.playerclass = 3;
        ed->v.health = 100;
        ed->v.armorvalue = 50;
        return ed;
    };
    join(1, "Alice", 1);
    join(2, "Bob", 1);
    join(3, "Carol", 2);
    sim::RunFrame(0.01f);
    InProcessServer::ClearEvents();
    EXPECT_EQ(sim::PlayerCommand(1, "say_team need help at the ramp, I am %c"), MRES_SUPERCEDE);
    CheckRoundTrip({0, 1, DECORATED}, {2, 1});
    sim::UnloadPlugin();
}

}  // namespace
