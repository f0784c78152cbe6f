// The web status reporter end to end: the plugin loaded in the emulated
// server, its worker thread sending real HTTP requests to loopback peers.
// The worker's 30 s sleep is shortened through CORVID_TEST_WEB_WAKE_MS; game
// time is the emulation's own and stands still while the tests wait.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sim/engine.h"
#include "sim/game.h"
#include "sim/game_objects.h"
#include "sim/tfc_events.h"
#include "tests/webstatus/loopback.h"

namespace {

using webtest::DeveloperLines;
using webtest::RunFramesFor;
using webtest::RunFramesUntil;

const int WAKE_MS = 100;
const int REPORT_WAIT_MS = 5000;  // generous: a report needs one wake plus a frame
const char STARTING[] = "Starting web update thread.";
const char SUCCESS[] = "Succesfully updated web info.";

std::string Loopback(int port) { return "127.0.0.1:" + std::to_string(port); }

class WebStatus : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("CORVID_TEST_WEB_WAKE_MS", std::to_string(WAKE_MS).c_str(), 1);
        std::string error;
        ASSERT_TRUE(sim::BootServer(16, &error)) << error;
        // The engine's own variables the report reads.
        sim::RegisterEngineCvar("ip", "127.0.0.1");
        sim::RegisterEngineCvar("port", "27015");
    }
    void TearDown() override { sim::UnloadPlugin(); }

    // The worker starts on the 17th frame after the first map start.
    static void RunStartFrames() {
        for (int i = 0; i < 17; i++) sim::RunFrame(0.25f);
    }
};

TEST_F(WebStatus, EachMapStartSendsOneReportWithTheServerState) {
    webtest::StatusServer server;
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    sim::SetCvar("corvid_webhost", Loopback(server.Port()).c_str());
    sim::SetCvar("hostname", "Corvid #1 Public Server");
    sim::SetCvar("corvid_speedlimit", "1.5");
    sim::SetCvar("corvid_options", "1536");

    struct Case {
        const char *map, *visibleMax, *sentMap, *sentMax;
    } cases[] = {
        {"", "-1", "unknown", "16"},
        {"2fort", "0", "2fort", "16"},
        {"well_b2", "10", "well_b2", "10"},
    };
    bool first = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.map);
        sim::StartMap(c.map, 30);
        sim::SetCvar("sv_visiblemaxplayers", c.visibleMax);
        // Two named players with game objects, one connected client without a
        // name, one named client the game has not made an object for yet.
        sim::ConnectPlayer(1, {"alpha"});
        sim::ConnectPlayer(2, {""});
        sim::ConnectPlayer(3, {"botty", 0, "", sim::ClientKind::Bot});
        sim::ConnectPlayer(4, {"late"});
        for (int index : {1, 2, 3}) sim::GiveGameObject(index);
        sim::TakeGameObject(4);
        sim::SendTeamScore("Blue", 3);
        sim::SendTeamScore("Red", -2);
        sim::SendTeamScore("Green", 7);
        if (first) RunStartFrames();
        first = false;

        size_t before = server.Requests().size();
        ASSERT_TRUE(
            RunFramesUntil([&] { return server.Requests().size() > before; }, REPORT_WAIT_MS, [&] { server.Poll(); }));
        // Several more wakes: still exactly one report for this map start.
        RunFramesFor(WAKE_MS * 4, [&] { server.Poll(); });
        ASSERT_EQ(server.Requests().size(), before + 1);

        const webtest::ParsedRequest &sent = server.Requests().back();
        EXPECT_EQ(sent.Keys(),
                  (std::vector<std::string>{"server", "ip", "port", "version", "options", "team1", "team2", "team3",
                                            "team4", "speedlimit", "map", "maxplayers", "players"}));
        EXPECT_EQ(sent.Value("server"), "Corvid #1 Public Server");
        EXPECT_NE(sent.path.find("server=Corvid%20%231%20Public%20Server&"), std::string::npos) << sent.path;
        EXPECT_NE(sent.path.find("&speedlimit=1.5&"), std::string::npos) << sent.path;
        EXPECT_EQ(sent.Value("ip"), "127.0.0.1");
        EXPECT_EQ(sent.Value("port"), "27015");
        EXPECT_EQ(sent.Value("version"), "2.02.1");
        EXPECT_EQ(sent.Value("options"), "1536");
        EXPECT_EQ(sent.Value("team1"), "3");
        EXPECT_EQ(sent.Value("team2"), "-2");
        EXPECT_EQ(sent.Value("team3"), "0");
        EXPECT_EQ(sent.Value("team4"), "7");
        EXPECT_EQ(sent.Value("map"), c.sentMap);
        EXPECT_EQ(sent.Value("maxplayers"), c.sentMax);
        EXPECT_EQ(sent.Value("players"), "2");
        EXPECT_EQ(sent.host, "127.0.0.1");
    }
    EXPECT_EQ(DeveloperLines(SUCCESS), 3);
}

TEST_F(WebStatus, NextReportOnlyAfterMoreThan300SecondsOfGameTime) {
    webtest::StatusServer server;
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    sim::SetCvar("corvid_webhost", Loopback(server.Port()).c_str());
    auto poll = [&] { server.Poll(); };
    auto reports = [&] { return server.Requests().size(); };

    sim::StartMap("2fort", 30);
    RunStartFrames();  // game time 4.25
    ASSERT_TRUE(RunFramesUntil([&] { return reports() == 1; }, REPORT_WAIT_MS, poll));

    sim::RunFrame(300.0f);  // exactly 300 s after the report: not more
    RunFramesFor(WAKE_MS * 5, poll);
    EXPECT_EQ(reports(), 1u);

    sim::RunFrame(0.25f);
    ASSERT_TRUE(RunFramesUntil([&] { return reports() == 2; }, REPORT_WAIT_MS, poll));
    RunFramesFor(WAKE_MS * 4, poll);
    EXPECT_EQ(reports(), 2u);
}

TEST_F(WebStatus, WebUpdateOffFromTheStartStartsNoWorkerUntilSwitchedOn) {
    webtest::StatusServer server;
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    sim::SetCvar("corvid_webhost", Loopback(server.Port()).c_str());
    sim::SetCvar("corvid_webupdate", "0.9");  // truncates to 0
    int lowBefore = webtest::LowestPriorityThreads();

    sim::StartMap("2fort", 30);
    for (int i = 0; i < 40; i++) sim::RunFrame(0.25f);
    RunFramesFor(WAKE_MS * 4, [&] { server.Poll(); });
    EXPECT_EQ(DeveloperLines(STARTING), 0);
    EXPECT_EQ(server.Requests().size(), 0u);
    EXPECT_EQ(webtest::LowestPriorityThreads(), lowBefore);

    // Switched on: the countdown goes on from where the map start left it.
    sim::SetCvar("corvid_webupdate", "1");
    for (int i = 0; i < 16; i++) sim::RunFrame(0.25f);
    EXPECT_EQ(DeveloperLines(STARTING), 0);
    sim::RunFrame(0.25f);
    EXPECT_EQ(DeveloperLines(STARTING), 1);
    EXPECT_TRUE(RunFramesUntil([&] { return server.Requests().size() == 1; }, REPORT_WAIT_MS, [&] { server.Poll(); }));
}

TEST_F(WebStatus, OneWorkerPerProcessAtTheLowestPriorityThatKeepsReportingWhenSwitchedOff) {
    webtest::StatusServer server;
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    sim::SetCvar("corvid_webhost", Loopback(server.Port()).c_str());
    int lowBefore = webtest::LowestPriorityThreads();

    for (const char *map : {"2fort", "well", "rock2"}) {
        sim::StartMap(map, 30);
        for (int i = 0; i < 25; i++) sim::RunFrame(0.25f);
    }
    EXPECT_EQ(DeveloperLines(STARTING), 1);
    // The worker lowers itself as it begins to run.
    EXPECT_TRUE(RunFramesUntil([&] { return webtest::LowestPriorityThreads() == lowBefore + 1; }, 2000));
    RunFramesFor(WAKE_MS);
    EXPECT_EQ(webtest::LowestPriorityThreads(), lowBefore + 1);

    auto lastMapIs = [&](const char *map) {
        return !server.Requests().empty() && server.Requests().back().Value("map") == map;
    };
    ASSERT_TRUE(RunFramesUntil([&] { return lastMapIs("rock2"); }, REPORT_WAIT_MS, [&] { server.Poll(); }));

    sim::SetCvar("corvid_webupdate", "0");
    sim::StartMap("hunted", 30);
    EXPECT_TRUE(RunFramesUntil([&] { return lastMapIs("hunted"); }, REPORT_WAIT_MS, [&] { server.Poll(); }));
}

TEST_F(WebStatus, RequestBytesOnTheWireEndWithBlankLineAndOneZeroByte) {
    webtest::RawListener listener;
    std::string error;
    ASSERT_TRUE(listener.Start(webtest::RawListener::Capture, &error)) << error;
    // A name, resolved through the hosts file; the Host header carries only the name.
    sim::SetCvar("corvid_webhost", ("localhost:" + std::to_string(listener.Port())).c_str());
    sim::SetCvar("hostname", "corvid");

    sim::StartMap("2fort", 30);
    RunStartFrames();
    ASSERT_TRUE(RunFramesUntil([&] { return !listener.Closed().empty(); }, REPORT_WAIT_MS, [&] { listener.Poll(); }));
    std::string expected =
        "GET /update.php?server=corvid&ip=127.0.0.1&port=27015&version=2.02.1&options=0&team1=0&team2=0&team3=0"
        "&team4=0&speedlimit=0&map=2fort&maxplayers=16&players=0 HTTP/1.1\r\nHost: localhost\r\n\r\n";
    expected.push_back('\0');
    EXPECT_EQ(listener.Closed().front(), expected);
}

// Each failure is logged once and ends only that attempt; the next map start
// tries again with whatever corvid_webhost then says.
TEST_F(WebStatus, FailedAttemptsAreLoggedAndNeverHoldTheWorker) {
    webtest::RawListener silent, deaf;
    std::string error;
    ASSERT_TRUE(silent.Start(webtest::RawListener::NeverAccept, &error)) << error;
    ASSERT_TRUE(deaf.Start(webtest::RawListener::NeverRead, &error)) << error;
    const std::string tooLongLabel(64, 'a');  // no DNS query can carry it: fails without leaving the host

    struct Case {
        const char *what;
        std::string host;
        const char *line;
    } cases[] = {
        {"unresolvable", tooLongLabel + ".invalid", "Couldn't resolve address."},
        {"refused", Loopback(webtest::UnusedLoopbackPort()), "Couldn't connect to host."},
        {"never answers", Loopback(silent.Port()), "Couldn't connect to host."},
        {"never reads", Loopback(deaf.Port()), SUCCESS},
        {"never reads, again", Loopback(deaf.Port()), SUCCESS},
    };
    bool first = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sim::SetCvar("corvid_webhost", c.host.c_str());
        sim::StartMap("2fort", 30);
        if (first) RunStartFrames();
        first = false;
        int before = DeveloperLines(c.line);
        EXPECT_TRUE(
            RunFramesUntil([&] { return DeveloperLines(c.line) == before + 1; }, REPORT_WAIT_MS, [&] { deaf.Poll(); }));
        // The failed attempt used up the report: no retry at the next wakes.
        RunFramesFor(WAKE_MS * 3, [&] { deaf.Poll(); });
        EXPECT_EQ(DeveloperLines(c.line), before + 1);
    }
    EXPECT_EQ(deaf.Accepted(), 2);
}

TEST_F(WebStatus, EmptyHostMakesNoConnectionAndKeepsTheReportDue) {
    webtest::StatusServer server;
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    const char OFF[] = "Web updates off: corvid_webhost is empty.";

    sim::StartMap("2fort", 30);
    RunStartFrames();
    RunFramesFor(WAKE_MS * 5, [&] { server.Poll(); });
    EXPECT_EQ(DeveloperLines(OFF), 1);
    EXPECT_EQ(DeveloperLines(SUCCESS), 0);

    sim::SetCvar("corvid_webhost", Loopback(server.Port()).c_str());
    ASSERT_TRUE(RunFramesUntil([&] { return server.Requests().size() == 1; }, REPORT_WAIT_MS, [&] { server.Poll(); }));
    EXPECT_EQ(server.Requests().front().Value("map"), "2fort");
}

TEST_F(WebStatus, ReportThatWouldNotFitIsNotSent) {
    webtest::RawListener listener;
    std::string error;
    ASSERT_TRUE(listener.Start(webtest::RawListener::Capture, &error)) << error;
    sim::SetCvar("corvid_webhost", Loopback(listener.Port()).c_str());

    struct Case {
        std::string hostname, map, bad, malformedHost;
        const char *line;
    } cases[] = {
        // 342 bytes encode to 1026 characters: more than an encoded value holds.
        {std::string(342, '#'), "2fort", "", "", "Web update skipped: a value is too long to encode."},
        // 300 bytes encode to 900: the value fits, the request does not.
        {std::string(300, '#'), "2fort", "", "", "Web update skipped: request is too long."},
        {"corvid", std::string(52, 'm'), "", "", "Web update skipped: map name is too long."},
        {"corvid", "2fort", "", "127.0.0.1:http", "Web update skipped: corvid_webhost is not host or host:port."},
    };
    bool first = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        sim::SetCvar("hostname", c.hostname.c_str());
        if (!c.malformedHost.empty()) sim::SetCvar("corvid_webhost", c.malformedHost.c_str());
        sim::StartMap(c.map, 30);
        if (first) RunStartFrames();
        first = false;
        EXPECT_TRUE(
            RunFramesUntil([&] { return DeveloperLines(c.line) == 1; }, REPORT_WAIT_MS, [&] { listener.Poll(); }));
    }
    EXPECT_EQ(listener.Accepted(), 0);

    // A 51-character map name still fits.
    sim::SetCvar("corvid_webhost", Loopback(listener.Port()).c_str());
    sim::StartMap(std::string(51, 'm'), 30);
    ASSERT_TRUE(RunFramesUntil([&] { return !listener.Closed().empty(); }, REPORT_WAIT_MS, [&] { listener.Poll(); }));
    EXPECT_NE(listener.Closed().front().find("&map=" + std::string(51, 'm') + "&"), std::string::npos);
}

}  // namespace
