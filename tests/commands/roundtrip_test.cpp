// A macro line's round trip: the plugin stuffs the expanded say_team into the
// client's console, the client sends it back, and the plugin decorates it and
// delivers it to the team. Here we play the client's console ourselves.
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
        EXPECT_EQ(lines[0].text, std::string("\x02" "Alice: ") + row.said + "\n");
    }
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
