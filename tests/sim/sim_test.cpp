// The simulator is test equipment: its console, world, HUD decoding and
// scenario reporting must be right for a passing scenario to mean anything.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "sim/console.h"
#include "sim/engine.h"
#include "sim/scenario.h"
#include "sim/transcript.h"
#include "sim/world.h"

#include "tests/support/scenario_run.h"

namespace {

// Control bytes and bytes above 127 separate words as in the engine; they
// once made the tokenizer push empty words without end.
TEST(CommandLine, TokenizeSeparatesAtControlAndHighBytes) {
    // \x01 is a control byte and \xe0\xff are high bytes, so the words are "say", "a", "b" and
    // "c". args keeps everything after the first word byte for byte.
    sim::CommandArgs args = sim::Tokenize(
        "say a\x01"
        "b\xe0\xff c");
    ASSERT_EQ(args.argv.size(), 4u);
    EXPECT_EQ(args.argv[1], "a");
    EXPECT_EQ(args.argv[2], "b");
    EXPECT_EQ(args.argv[3], "c");
    EXPECT_EQ(args.args,
              "a\x01"
              "b\xe0\xff c");
    // 0x80 separates words and DEL does not, so the text is one word.
    EXPECT_EQ(sim::Tokenize("\x80\x7f").argv.size(), 1u);  // DEL (127) is a word character
}

TEST(ClientConsole, SplitsOnSemicolonsOutsideQuotesAndOnEveryLineEnd) {
    // The semicolon inside the quotes stays in the command. The trailing ";" leaves an empty
    // fourth piece.
    std::vector<std::string> lines = sim::SplitConsoleText("say \"a; b\";echo x\nstop;");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "say \"a; b\"");
    EXPECT_EQ(lines[1], "echo x");
    EXPECT_EQ(lines[2], "stop");
    EXPECT_EQ(lines[3], "");
    // A line break ends the command even inside quotes, and the quote with it.
    lines = sim::SplitConsoleText("say \"a\nquit;\"b\";c");
    // The line break closes the open quote, so "quit" becomes a command of its own.
    std::vector<std::string> expected = {"say \"a", "quit", "\"b\"", "c"};
    EXPECT_EQ(lines, expected);
}

TEST(ClientConsole, BuiltInsThenAliasesThenVariablesThenServer) {
    sim::ClientConsole console;
    // Three aliases; "record" shares its name with a built-in, and "cl_lw" with a variable.
    console.Execute("alias record \"say never\";alias cl_lw \"crvd_wrn cl_lw\";alias go \"cl_lc 0;unknown_cmd a b\"");
    // "record" is the client's own command: the alias of that name never runs.
    console.Execute("record demo1;cl_lw 0;go;strigger_kill");
    // "cl_lw 0" ran the alias, which sends a command instead of setting the variable, so cl_lw
    // keeps "1". cl_lc was set through the "go" alias.
    EXPECT_EQ(console.cvars["cl_lw"], "1");
    EXPECT_EQ(console.cvars["cl_lc"], "0");
    std::vector<std::string> sent = console.TakeOutgoing();
    // Order sent: the cl_lw alias's command, the cl_lc change as setinfo, the unknown command with
    // its arguments, then strigger_kill. "record" sends nothing.
    std::vector<std::string> expected = {"crvd_wrn cl_lw", "setinfo \"cl_lc\" \"0\"", "unknown_cmd a b",
                                         "strigger_kill"};
    EXPECT_EQ(sent, expected);
}

TEST(ClientConsole, SetinfoIsSentAndSelfCallingAliasStops) {
    sim::ClientConsole console;
    // The userinfo key is stored and sent quoted. The self-calling alias ends in an Overflow
    // action instead of running forever, and sends nothing.
    console.Execute("setinfo _special 1;alias loop \"loop\";loop");
    std::vector<std::string> sent = console.TakeOutgoing();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "setinfo \"_special\" \"1\"");
    EXPECT_EQ(console.userInfo["_special"], "1");
    bool stopped = false;
    for (const sim::ConsoleAction &action : console.TakeActions())
        if (action.kind == sim::ConsoleAction::Overflow) stopped = true;
    EXPECT_TRUE(stopped);
}

// Today's client refuses some commands from a server's stuffed text: connect
// and retry always, the filtered names and prefixes with cl_filterstuffcmd 1.
// What he types himself is never filtered.
TEST(ClientConsole, StuffedTextIsFilteredAsTheClientDoes) {
    // One row per cl_filterstuffcmd value: the outgoing commands expected, and the cl_lw value
    // expected after the stuffed text runs.
    struct Case {
        const char *filter;
        std::vector<std::string> sent;
        const char *lw;
    } cases[] = {
        {"0", {"setinfo \"cl_lw\" \"0\"", "unknown_cmd"}, "0"},
        {"1", {"unknown_cmd"}, "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("cl_filterstuffcmd ") + c.filter);
        sim::ClientConsole console;
        console.cvars["cl_filterstuffcmd"] = c.filter;
        // With filter 0, cl_lw changes and is sent as setinfo, the alias is defined, and connect
        // and retry are refused (2). With filter 1, the cl_lw change and the alias are refused as
        // well (4), and only unknown_cmd goes out.
        console.ExecuteFromServer("cl_lw 0;alias x \"say hi\";connect 10.0.0.1;retry;unknown_cmd");
        EXPECT_EQ(console.TakeOutgoing(), c.sent);
        EXPECT_EQ(console.cvars["cl_lw"], c.lw);
        EXPECT_EQ(console.aliases.count("x"), c.filter[0] == '0' ? 1u : 0u);
        int refused = 0;
        for (const sim::ConsoleAction &action : console.TakeActions())
            if (action.kind == sim::ConsoleAction::Refused) refused++;
        EXPECT_EQ(refused, c.filter[0] == '0' ? 2 : 4);
        // Typed by the player, so it goes through even with the filter on.
        console.Execute("cl_lw 5");
        EXPECT_EQ(console.cvars["cl_lw"], "5");
    }
}

// Each test gets a 4-client engine and a world with a solid wall at x 100..120 and a water box
// below it. InstallWorld runs after the lines are added; TearDown clears the world so the next
// test starts empty.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim::ResetEngine(4);
        sim::ClearWorld();
        std::string error;
        ASSERT_TRUE(sim::AddWorldLine("solid 100 -50 -50 120 50 50 texture C1A0_WX", &error)) << error;
        ASSERT_TRUE(sim::AddWorldLine("water 0 -50 -100 200 50 -60", &error)) << error;
        ASSERT_TRUE(sim::AddWorldLine("current 2 0 100 -100 50 150 -60", &error)) << error;
        sim::InstallWorld();
    }
    void TearDown() override { sim::ClearWorld(); }
};

// The wall's face is at x 100, half of the 0..200 line, so the fraction is 0.5. The trace backs
// off a little, so it is strictly less. Edict 0 is the world, and the normal faces -x.
TEST_F(WorldTest, LineStopsAtSolidBoxAndPassesWater) {
    const float start[3] = {0, 0, 0}, end[3] = {200, 0, 0};
    TraceResult trace;
    sim::E().traceLine(start, end, 0, nullptr, &trace);
    EXPECT_NEAR(trace.flFraction, 0.5f, 0.001f);
    EXPECT_LT(trace.flFraction, 0.5f);  // stopped just short of the wall
    EXPECT_EQ(trace.pHit, sim::EdictOf(0));
    EXPECT_FLOAT_EQ(trace.vecPlaneNormal[0], -1.0f);
    EXPECT_EQ(sim::WorldTraceTexture(start, end), "C1A0_WX");

    // At z -80 the line passes under the wall (z -50..50) and through water only, which does not
    // stop it.
    const float under[3] = {0, 0, -80}, underEnd[3] = {200, 0, -80};
    sim::E().traceLine(under, underEnd, 0, nullptr, &trace);
    EXPECT_FLOAT_EQ(trace.flFraction, 1.0f);
    EXPECT_EQ(sim::E().pointContents(under), CONTENTS_WATER);
    const float inCurrent[3] = {25, 120, -80};
    EXPECT_EQ(sim::E().pointContents(inCurrent), -11);
    const float inWall[3] = {110, 0, 0};
    EXPECT_EQ(sim::E().pointContents(inWall), CONTENTS_SOLID);
}

// The player's box spans x 34..66 around origin 50, so the line meets it at 34: fraction 34/200 =
// 0.17. With flag 1 the player is passed and the wall is hit; with the player as the skipped
// entity the same happens.
TEST_F(WorldTest, PlayersAreHitUnlessMonstersAreIgnored) {
    sim::Engine &e = sim::E();
    e.clients[2].connected = true;
    edict_t *player = sim::EdictOf(2);
    player->v.solid = SOLID_SLIDEBOX;
    player->v.origin[0] = 50;
    for (int a = 0; a < 3; a++) {
        player->v.mins[a] = a == 2 ? -36 : -16;
        player->v.maxs[a] = a == 2 ? 36 : 16;
    }
    const float start[3] = {0, 0, 0}, end[3] = {200, 0, 0};
    TraceResult trace;
    e.traceLine(start, end, 0x100, sim::EdictOf(1), &trace);
    EXPECT_EQ(trace.pHit, player);
    EXPECT_NEAR(trace.flFraction, 34.0f / 200.0f, 0.001f);
    e.traceLine(start, end, 1, nullptr, &trace);
    EXPECT_EQ(trace.pHit, sim::EdictOf(0));
    e.traceLine(start, end, 0, player, &trace);  // the skipped entity is never hit
    EXPECT_EQ(trace.pHit, sim::EdictOf(0));
}

// pfnTraceHull as unstuck asks it (start = end): inside only when the hull
// overlaps a solid box, a ramp's slope or another player; touching is free.
TEST_F(WorldTest, HullTraceStartsSolidOnlyWhereTheHullOverlaps) {
    std::string error;
    // The ramp rises 100 over 100 along +x, so its height at x is x - 200; at x 250 it is 50.
    ASSERT_TRUE(sim::AddWorldLine("ramp 200 -50 0 300 50 100", &error)) << error;  // 45 degrees
    sim::Engine &e = sim::E();
    e.clients[2].connected = true;
    edict_t *player = sim::EdictOf(2);
    player->v.solid = SOLID_SLIDEBOX;
    player->v.origin[0] = 0;
    player->v.origin[1] = 400;
    for (int a = 0; a < 3; a++) {
        player->v.mins[a] = a == 2 ? -36 : -16;
        player->v.maxs[a] = a == 2 ? 36 : 16;
    }
    // Each row is a zero-length hull trace at origin. inside is the expected start/all-solid
    // result, and hit is the expected pHit.
    struct Case {
        const char *what;
        float origin[3];
        int hull;
        int noMonsters;
        edict_t *skip;
        bool inside;
        edict_t *hit;
    } cases[] = {
        {"standing, clear of the wall", {83.9f, 0, 0}, 1, 0, nullptr, false, nullptr},
        {"standing, touching the wall", {84, 0, 0}, 1, 0, nullptr, false, nullptr},
        {"standing, into the wall", {84.5f, 0, 0}, 1, 0, nullptr, true, sim::EdictOf(0)},
        {"point hull, into the wall", {100.5f, 0, 0}, 0, 0, nullptr, true, sim::EdictOf(0)},
        {"standing on the block, feet in it", {110, 0, 85}, 1, 0, nullptr, true, sim::EdictOf(0)},
        {"ducked there: touching", {110, 0, 68}, 3, 0, nullptr, false, nullptr},
        {"large hull, reaching into the block", {110, 0, 81}, 2, 0, nullptr, true, sim::EdictOf(0)},
        {"point under the slope", {250, 0, 49}, 0, 0, nullptr, true, sim::EdictOf(0)},
        {"point over the slope", {250, 0, 51}, 0, 0, nullptr, false, nullptr},
        {"standing, a corner in the slope", {250, 0, 101}, 1, 0, nullptr, true, sim::EdictOf(0)},
        {"standing, clear of the slope", {250, 0, 103}, 1, 0, nullptr, false, nullptr},
        {"standing in another player", {0, 400, 71}, 1, 0, nullptr, true, player},
        {"standing on another player", {0, 400, 72}, 1, 0, nullptr, false, nullptr},
        {"monsters ignored", {0, 400, 71}, 1, 1, nullptr, false, nullptr},
        {"that player skipped", {0, 400, 71}, 1, 0, player, false, nullptr},
    };
    // With start equal to end, the trace only asks whether the hull is inside. Start-solid and
    // all-solid must agree, and the fraction is 0 when inside and 1 when not.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TraceResult trace;
        sim::EngineTable().pfnTraceHull(c.origin, c.origin, c.noMonsters, c.hull, c.skip, &trace);
        EXPECT_EQ(trace.fStartSolid != 0, c.inside);
        EXPECT_EQ(trace.fAllSolid != 0, c.inside);
        EXPECT_EQ(trace.pHit, c.hit);
        EXPECT_FLOAT_EQ(trace.flFraction, c.inside ? 0.0f : 1.0f);
    }
    // Swept, the standing hull stops where its side meets the wall.
    const float start[3] = {0, 0, 0}, end[3] = {200, 0, 0};
    TraceResult trace;
    // The standing hull's side reaches the wall at x 100 when its centre is at 84, so the fraction
    // is 84/200 = 0.42, and the end stops just short of 84.
    sim::EngineTable().pfnTraceHull(start, end, 0, 1, nullptr, &trace);
    EXPECT_EQ(trace.fStartSolid, 0);
    EXPECT_NEAR(trace.flFraction, 84.0f / 200.0f, 0.001f);
    EXPECT_LT(trace.vecEndPos[0], 84.0f);
    EXPECT_FLOAT_EQ(trace.vecPlaneNormal[0], -1.0f);
    EXPECT_EQ(trace.pHit, sim::EdictOf(0));
}

TEST(GameDirectory, ServesFilesAndKnowsItsMaps) {
    sim::ResetEngine(4);
    std::string dir = ::testing::TempDir() + "gamedir";
    std::system(("mkdir -p " + dir + "/maps " + dir + "/sound").c_str());
    std::ofstream(dir + "/sound/materials.txt") << "M METAL1\n";
    std::ofstream(dir + "/maps/rock2.bsp") << "x";
    sim::E().gameDir = dir;
    sim::E().validMaps = {"2fort"};
    const enginefuncs_t &engine = sim::EngineTable();
    int length = -1;
    byte *data = engine.pfnLoadFileForMe("sound/materials.txt", &length);
    ASSERT_NE(data, nullptr);
    // "M METAL1\n" is 9 bytes; the buffer also compares equal as a C string.
    EXPECT_EQ(length, 9);
    EXPECT_STREQ(reinterpret_cast<char *>(data), "M METAL1\n");
    engine.pfnFreeFile(data);
    EXPECT_EQ(engine.pfnLoadFileForMe("mapcycle.txt", &length), nullptr);
    // A missing file gives null and sets the length to 0.
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(engine.pfnIsMapValid("2fort"));
    EXPECT_TRUE(engine.pfnIsMapValid("rock2"));
    EXPECT_FALSE(engine.pfnIsMapValid("well"));
    sim::E().gameDir.clear();
    sim::E().validMaps.clear();
}

TEST(World, FileErrorsNameTheLine) {
    sim::ClearWorld();
    std::string path = ::testing::TempDir() + "bad.world";
    std::ofstream(path) << "# walls\nsolid 0 0 0 10 10 10 texture A\nwater 0 0 0 10 10\n";
    std::string error;
    EXPECT_FALSE(sim::LoadWorldFile(path, &error));
    EXPECT_EQ(error, path + ":3: a box needs six numbers: x1 y1 z1 x2 y2 z2");
    EXPECT_EQ(sim::TheWorld().boxes.size(), 1u);
    sim::ClearWorld();
}

// Builds by hand the items a TE_TEXTMESSAGE carries. Positions are in 1/8192: -8192 gives -1.0 and
// 4096 gives 0.5. Times are in 1/256 s: 256 gives 1.0, 128 gives 0.5 and 65535 gives 255.996.
// Effect 2 adds an fx time, here 512, which gives 2.0.
sim::Event HudEvent(int effect, const std::string &text) {
    sim::Event event;
    event.kind = sim::EventKind::Message;
    event.msgDest = MSG_ONE;
    event.msgType = SVC_TEMPENTITY;
    auto add = [&](sim::MessageItem::Kind kind, int value) { event.items.push_back({kind, value, 0, ""}); };
    add(sim::MessageItem::Byte, TE_TEXTMESSAGE);
    add(sim::MessageItem::Byte, 12);
    add(sim::MessageItem::Short, -8192);
    add(sim::MessageItem::Short, 4096);
    add(sim::MessageItem::Byte, effect);
    for (int c : {255, 160, 0, 0, 1, 2, 3, 4}) add(sim::MessageItem::Byte, c);
    add(sim::MessageItem::Short, 256);
    add(sim::MessageItem::Short, 128);
    add(sim::MessageItem::Short, static_cast<short>(65535));
    if (effect == 2) add(sim::MessageItem::Short, 512);
    event.items.push_back({sim::MessageItem::String, 0, 0, text});
    return event;
}

TEST(Transcript, DecodesTextMessageTempEntity) {
    sim::HudTextMessage hud;
    ASSERT_TRUE(sim::DecodeHudText(HudEvent(0, "Blue 3\nRed 1"), &hud));
    EXPECT_EQ(hud.channel, 12);
    EXPECT_FLOAT_EQ(hud.x, -1.0f);
    EXPECT_FLOAT_EQ(hud.y, 0.5f);
    EXPECT_EQ(hud.r1, 255);
    EXPECT_EQ(hud.g1, 160);
    EXPECT_EQ(hud.a2, 4);
    EXPECT_FLOAT_EQ(hud.fadeIn, 1.0f);
    EXPECT_FLOAT_EQ(hud.fadeOut, 0.5f);
    EXPECT_NEAR(hud.hold, 255.996f, 0.001f);  // 9999 s goes out as 65535
    EXPECT_EQ(hud.text, "Blue 3\nRed 1");

    ASSERT_TRUE(sim::DecodeHudText(HudEvent(2, "fx"), &hud));
    EXPECT_FLOAT_EQ(hud.fxTime, 2.0f);
    EXPECT_EQ(hud.text, "fx");

    sim::Event truncated = HudEvent(2, "x");
    // Items 0..15 are the type byte, channel, x, y, effect, eight colour bytes and three times, so
    // index 16 is the fx time. Removing it leaves the string where the fx short should be, and
    // decoding fails.
    truncated.items.erase(truncated.items.begin() + 16);  // effect 2 without its fx time
    EXPECT_FALSE(sim::DecodeHudText(truncated, &hud));
}

using corvid_test::PlayFile;
using corvid_test::PlayScenario;
using corvid_test::PluginOptions;
using corvid_test::ScenarioRun;

bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST(Scenario, ProblemsNameFileLineAndWhatWasSeen) {
    ScenarioRun syntax = PlayScenario("syntax.scn", "map 2fort\n\n# comment\nfly Alice\n");
    EXPECT_EQ(syntax.status, 2);
    EXPECT_NE(syntax.err.find("syntax.scn:4: unknown action \"fly\""), std::string::npos) << syntax.err;

    ScenarioRun unknown = PlayScenario("unknown.scn", "map 2fort\nconnect Alice\nspawn Bob soldier blue\n");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown.scn:3: unknown player \"Bob\" (connected: Alice)"), std::string::npos)
        << unknown.err;

    ScenarioRun unmet =
        PlayScenario("unmet.scn",
                     "map 2fort\nconnect Alice\nstuff Alice \"say hi;\"\nexpect stuffed Alice \"say ho;\"\n"
                     "expect stuffed Alice \"say hi;\"\n");
    EXPECT_EQ(unmet.status, 1);
    EXPECT_NE(
        unmet.err.find("unmet.scn:4: expect stuffed Alice \"say ho;\": not seen; saw \"corvidconfig;\", \"say hi;\""),
        std::string::npos)
        << unmet.err;
    EXPECT_EQ(unmet.err.find("unmet.scn:5"), std::string::npos) << unmet.err;
}

TEST(Scenario, ExpectationsLookOnlyAtWhatHappenedSinceTheLastBatch) {
    ScenarioRun run =
        PlayScenario("window.scn",
                     "map 2fort\nconnect Alice\nstuff Alice \"one;\"\nexpect stuffed Alice \"one;\"\n"
                     "stuff Alice \"two;\"\nexpect not stuffed Alice \"one;\"\nexpect stuffed Alice \"two;\"\n");
    EXPECT_EQ(run.status, 0) << run.err;
}

// "any" is a wildcard for the text of what was sent, never a text of its own;
// where a value is compared it is refused.
TEST(Scenario, AnyMatchesEveryTextSent) {
    ScenarioRun run = PlayScenario("any.scn",
                                   "map 2fort\nconnect Alice\nconnect Bob\nframe\n"
                                   "expect stuffed Bob \"corvidconfig;\"\n"
                                   "stuff Alice \"say hi;\"\n"
                                   "expect stuffed Alice any\n"
                                   "expect not stuffed Bob any\n"
                                   "expect not stuffed Alice any\n"
                                   "expect not hud Bob 12 any\n"
                                   "expect stuffed Alice contains any\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.err, "any.scn:9: expect not stuffed Alice any: but it was sent")) << run.err;
    EXPECT_TRUE(Has(run.err, "any.scn:11: expect stuffed Alice contains any: not seen")) << run.err;
    EXPECT_TRUE(Has(run.err, "2 of 6 expectation(s) failed")) << run.err;

    // A cvar holds a value, not sent text, so "any" here is a scenario error with status 2.
    ScenarioRun value = PlayScenario("anyvalue.scn", "map 2fort\nexpect cvar mp_timelimit any\n");
    EXPECT_EQ(value.status, 2);
    EXPECT_TRUE(Has(value.err, "anyvalue.scn:2: \"any\" matches what was sent")) << value.err;
}

TEST(Scenario, CountsAndOrder) {
    const std::string setup =
        "map 2fort\nconnect Alice\nframe\nexpect stuffed Alice \"corvidconfig;\"\n"
        "stuff Alice \"one;\"\nstuff Alice \"two;\"\nstuff Alice \"one;\"\n";
    // The setup sends one, two, one. An order block matches those lines in sequence, and counts
    // see each sending.
    ScenarioRun met = PlayScenario("order.scn", setup +
                                                    "expect 2 times stuffed Alice \"one;\"\n"
                                                    "expect 0 times stuffed Alice \"three;\"\n"
                                                    "expect 3 times stuffed Alice any\n"
                                                    "expect order <<END\n"
                                                    "stuffed Alice \"one;\"\n"
                                                    "stuffed Alice \"two;\"\n"
                                                    "stuffed Alice \"one;\"\n"
                                                    "END\n");
    EXPECT_EQ(met.status, 0) << met.err;

    ScenarioRun unmet = PlayScenario("unordered.scn", setup +
                                                          "expect 1 times stuffed Alice \"one;\"\n"
                                                          "expect order <<END\n"
                                                          "stuffed Alice \"two;\"\n"
                                                          "stuffed Alice \"one;\"\n"
                                                          "stuffed Alice \"two;\"\n"
                                                          "END\n");
    EXPECT_EQ(unmet.status, 1);
    EXPECT_TRUE(Has(unmet.err, "unordered.scn:8: expect 1 times stuffed Alice \"one;\": seen 2 time(s)")) << unmet.err;
    EXPECT_TRUE(Has(unmet.err,
                    "unordered.scn:12: expect order: \"stuffed Alice \"two;\"\" not seen after "
                    "\"stuffed Alice \"one;\"\""))
        << unmet.err;

    // An order line must name something sent, so a negated line is refused as a scenario error.
    ScenarioRun wrong = PlayScenario("badorder.scn", "map 2fort\nexpect order <<END\nnot log x\nlog y\nEND\n");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(Has(wrong.err, "badorder.scn:3: an order line names one thing sent")) << wrong.err;
}

// Long runs keep a bounded transcript: a stretch between expectations that
// outgrows its limit loses its oldest events, and what needs the whole
// stretch says it cannot be told instead of passing.
TEST(Scenario, LongStretchLosesItsOldestEventsAndSaysSo) {
    sim::ScenarioOptions options = PluginOptions();
    options.stretchLimit = 20;
    options.compactEvery = 1;
    ScenarioRun run = PlayScenario("stretch.scn",
                                   "cvar corvid_options 2047\ncvar corvid_webupdate 0\nmap 2fort 30\nconnect Alice\n"
                                   "config Alice <<END\nalias corvidconfig shud\nEND\nspawn Alice soldier blue\n"
                                   "wait 60 quiet\n"
                                   "expect hud Alice 12 contains \"[ timeleft - 28:\"\n"
                                   "expect not hud Alice 12 \"never sent\"\n"
                                   "expect 60 times hud Alice 12 any\n",
                                   options);
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(Has(run.err, "stretch.scn:10")) << run.err;
    EXPECT_TRUE(Has(run.err, "stretch.scn:11: expect not hud Alice 12 \"never sent\": cannot be told: the "))
        << run.err;
    EXPECT_TRUE(Has(run.err, "stretch.scn:12: expect 60 times hud Alice 12 any: cannot be counted")) << run.err;
}

// The simulator run as CTest runs it, its transcript with what differs from
// run to run taken out: the names of temporary game directories and the wall
// clock in demo names.
ScenarioRun RunSimulator(const std::string &arguments) {
    // stderr is discarded; only stdout, the transcript, is compared.
    std::string command = std::string(CORVID_SIM_BINARY) + " --strict --plugin " + getenv("CORVID_PLUGIN") + " " +
                          arguments + " 2>/dev/null";
    ScenarioRun run;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, "", "popen failed"};
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.out.append(buffer, got);
    int status = pclose(pipe);
    // The exit code, or -1 if the process did not exit normally.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::string temp = "/tmp/corvid-sim-";
    // Removes the six characters after each temporary-directory prefix: "/tmp/corvid-sim-abc123/x"
    // becomes "/tmp/corvid-sim-/x". Then each date-time stamp is replaced by DATE-TIME.
    for (size_t at = run.out.find(temp); at != std::string::npos; at = run.out.find(temp, at + temp.size()))
        run.out.erase(at + temp.size(), 6);
    run.out = std::regex_replace(run.out, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}"), "DATE-TIME");
    return run;
}

// Dropping spent events changes nothing a scenario shows or checks: every
// scenario reads the same and ends the same when they go after every frame.
TEST(Scenario, DroppingSpentEventsChangesNoScenario) {
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(CORVID_TEST_SOURCE_DIR "/tests/scenarios"))
        if (entry.path().extension() == ".scn") files.push_back(entry.path());
    // Requiring more than ten files keeps an empty or wrong directory from passing with no
    // comparisons.
    ASSERT_GT(files.size(), 10u);
    for (const std::filesystem::path &file : files) {
        SCOPED_TRACE(file.filename().string());
        // The same file is run without and with compaction every frame. Both runs must pass and
        // give identical transcripts.
        ScenarioRun kept = RunSimulator(file.string());
        ScenarioRun dropped = RunSimulator("--compact-every 1 " + file.string());
        EXPECT_EQ(kept.status, 0);
        EXPECT_EQ(dropped.status, kept.status);
        EXPECT_TRUE(dropped.out == kept.out) << "the transcripts differ";
    }
}

// The screens page follows the events as they come, so it draws the same
// screens when spent events go after every frame.
TEST(Scenario, DroppingSpentEventsKeepsTheScreensPage) {
    const std::string example = CORVID_TEST_SOURCE_DIR "/examples/server.scn";
    const std::string folder = CORVID_TEST_SOURCE_DIR "/examples/server/tfc";
    std::string pages[2];
    const char *const modes[] = {"", "--compact-every 1 "};
    // Runs once in each mode, reads the whole page and deletes the file, so the two runs cannot
    // see each other's output.
    for (int i = 0; i < 2; i++) {
        std::string page = ::testing::TempDir() + "corvid-screens-" + std::to_string(i) + ".html";
        ScenarioRun run =
            RunSimulator(std::string(modes[i]) + "--server " + folder + " --screens " + page + " " + example);
        ASSERT_EQ(run.status, 0) << modes[i];
        std::ifstream in(page, std::ios::binary);
        pages[i].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::remove(page.c_str());
    }
    // The check that the page is real HTML keeps two empty pages from comparing equal.
    EXPECT_NE(pages[0].find("<html"), std::string::npos);
    EXPECT_TRUE(pages[0] == pages[1]) << "the screens pages differ";
}

// Each broken message rule is a fatal error of the real engine, named with
// the call; messages that keep the rules pass.
TEST(EngineRules, EveryBrokenMessageRuleIsAFatalErrorNamingTheCall) {
    sim::ResetEngine(4);
    const enginefuncs_t &engine = sim::EngineTable();
    // The error texts below name SayText by the id it gets here, 64. The wall is edict 5, so it is
    // no client slot.
    int sayText = engine.pfnRegUserMsg("SayText", -1);
    sim::E().clients[1].connected = true;
    edict_t *client = sim::EdictOf(1), *emptySlot = sim::EdictOf(2), *wall = sim::CreateEntity("func_wall");
    const std::string call = "the plugin called pfnMessageBegin(";
    const struct {
        const char *name;
        int dest;
        int type;
        edict_t *ed;
        std::string error;  // empty: no error
    } cases[] = {
        {"one client", MSG_ONE, sayText, client, ""},
        {"one client, unreliable", MSG_ONE_UNRELIABLE, sayText, client, ""},
        {"everyone", MSG_ALL, sayText, nullptr, ""},
        {"visible set", MSG_PVS, SVC_TEMPENTITY, nullptr, ""},
        {"everyone, naming a receiver", MSG_ALL, sayText, client,
         call + "MSG_ALL, 64 SayText, edict 1): Invalid message; cannot use broadcast message with a target entity"},
        {"spectators, naming a receiver", MSG_SPEC, sayText, client,
         call + "MSG_SPEC, 64 SayText, edict 1): Invalid message; cannot use broadcast message with a target entity"},
        {"one client, no receiver", MSG_ONE, sayText, nullptr,
         call + "MSG_ONE, 64 SayText, no edict): a message to one client without a receiving edict"},
        {"unreliable, no receiver", MSG_ONE_UNRELIABLE, sayText, nullptr,
         call + "MSG_ONE_UNRELIABLE, 64 SayText, no edict): a message to one client without a receiving edict"},
        {"empty slot", MSG_ONE, sayText, emptySlot,
         call + "MSG_ONE, 64 SayText, edict 2): the receiving edict is not a connected client"},
        {"not a client", MSG_ONE, sayText, wall,
         call + "MSG_ONE, 64 SayText, edict 5): the receiving edict is not a connected client"},
        {"type 0", MSG_ALL, 0, nullptr, call + "MSG_ALL, 0, no edict): message type 0"},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // Each bad begin must add exactly one fatal error. The same text is also recorded as a
        // FatalError event. A good begin adds none.
        int before = sim::E().fatalErrorCount;
        engine.pfnMessageBegin(row.dest, row.type, nullptr, row.ed);
        engine.pfnMessageEnd();
        if (row.error.empty()) {
            EXPECT_EQ(sim::E().fatalErrorCount, before);
            continue;
        }
        ASSERT_EQ(sim::E().fatalErrorCount, before + 1);
        EXPECT_EQ(sim::E().fatalErrors.back(), row.error);
        EXPECT_EQ(sim::EventsOf(sim::EventKind::FatalError).back()->text, row.error);
    }
    // A begin while SayText is still open: the error names the open message. One End then closes
    // it.
    engine.pfnMessageBegin(MSG_ALL, sayText, nullptr, nullptr);
    engine.pfnMessageBegin(MSG_ALL, SVC_TEMPENTITY, nullptr, nullptr);
    EXPECT_EQ(
        sim::E().fatalErrors.back(),
        call + "MSG_ALL, 23, no edict): a message was begun while message 64 SayText of the plugin is still open");
    engine.pfnMessageEnd();
}

// A strict run ends at the line where the real server would have stopped and
// names the call; a plain run goes on and warns at the end.
TEST(Scenario, StrictRunStopsWhereTheRealServerWould) {
    sim::ScenarioOptions options;
    // The probe plugin's probe_bad_message sends a broadcast with a receiver, so the fatal error
    // comes from plugin code. Here SayText is id 75.
    options.pluginPath = CORVID_PROBE_PLUGIN;
    const std::string text =
        "map 2fort\nconnect Alice\ncmd Alice probe_bad_message\n"
        "expect chat Alice \"Probe: too late\"\n";
    const std::string named =
        "the plugin called pfnMessageBegin(MSG_ALL, 75 SayText, edict 1): Invalid message; "
        "cannot use broadcast message with a target entity";
    options.strict = true;
    ScenarioRun strict = PlayScenario("fatal.scn", text, options);
    EXPECT_EQ(strict.status, 1);
    EXPECT_TRUE(Has(strict.err, "fatal.scn:3: the real engine shuts the server down here: " + named)) << strict.err;
    EXPECT_FALSE(Has(strict.err, "expectation")) << strict.err;
    EXPECT_TRUE(Has(strict.out, "!! FATAL ERROR, the real server shuts down here: " + named)) << strict.out;

    options.strict = false;
    // In a plain run, the run goes on, warns at the end, and still meets the expectation.
    ScenarioRun plain = PlayScenario("fatal.scn", text, options);
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(Has(plain.err, "fatal.scn: the real engine would have shut the server down: " + named)) << plain.err;
    EXPECT_TRUE(Has(plain.err, "all 1 expectation(s) met")) << plain.err;
}

// pfnCVarGetPointer hands out the engine's record, which every way of setting
// the variable updates in place; the plugin's own registered copy is never
// written (behind Metamod it is not the record the engine keeps).
TEST(EngineCvars, PointerIsTheRecordEveryChangeUpdates) {
    sim::ResetEngine(4);
    const enginefuncs_t &engine = sim::EngineTable();
    // Static so the registered record outlives this test body.
    static cvar_t pluginCopy = {"corvid_probe", "3", 0, 0.0f, nullptr};
    engine.pfnCVarRegister(&pluginCopy);
    sim::RegisterEngineCvar("mp_timeleft", "0");  // the game's, registered after the plugin's

    struct Case {
        const char *what;
        const char *name;
        void (*change)(const enginefuncs_t &engine);
        const char *text;
        float value;
    };
    // The pointer is fetched before each change and checked after it, so a match shows the record
    // was updated in place.
    const Case cases[] = {
        {"as registered", "corvid_probe", [](const enginefuncs_t &) {}, "3", 3.0f},
        {"console line", "corvid_probe", [](const enginefuncs_t &) { sim::ExecuteServerCommand("corvid_probe 7.5"); },
         "7.5", 7.5f},
        {"pfnCVarSetFloat", "corvid_probe", [](const enginefuncs_t &e) { e.pfnCVarSetFloat("corvid_probe", 2.0f); },
         "2", 2.0f},
        {"pfnCVarSetString", "corvid_probe", [](const enginefuncs_t &e) { e.pfnCVarSetString("corvid_probe", "-1"); },
         "-1", -1.0f},
        {"game's, as registered", "mp_timeleft", [](const enginefuncs_t &) {}, "0", 0.0f},
        {"game's, set by the game", "mp_timeleft", [](const enginefuncs_t &) { sim::SetCvar("mp_timeleft", "1795"); },
         "1795", 1795.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        cvar_t *record = engine.pfnCVarGetPointer(c.name);
        ASSERT_NE(record, nullptr);
        c.change(engine);
        EXPECT_STREQ(record->name, c.name);
        EXPECT_STREQ(record->string, c.text);
        EXPECT_EQ(record->value, c.value);
        EXPECT_EQ(engine.pfnCVarGetPointer(c.name), record);  // one record for the life of the variable
    }
    // The plugin's registered copy is a different record and still reads "3".
    EXPECT_NE(engine.pfnCVarGetPointer("corvid_probe"), &pluginCopy);
    EXPECT_STREQ(pluginCopy.string, "3");
    EXPECT_EQ(engine.pfnCVarGetPointer("mp_nosuchvariable"), nullptr);
}

// Engine calls are counted by slot only when the plugin's own code makes them:
// not the game's, and not the server's calls made while serving the plugin.
TEST(EngineCalls, CountedBySlotOnlyFromThePluginsCode) {
    sim::ResetEngine(4);
    const enginefuncs_t &engine = sim::EngineTable();
    // The slot index is the member's byte offset divided by the size of a function pointer.
    const int getFloat = static_cast<int>(offsetof(enginefuncs_t, pfnCVarGetFloat) / sizeof(void (*)()));
    const int traceLine = static_cast<int>(offsetof(enginefuncs_t, pfnTraceLine) / sizeof(void (*)()));
    EXPECT_EQ(sim::EngineSlotName(getFloat), "pfnCVarGetFloat");
    EXPECT_EQ(sim::EngineSlotName(traceLine), "pfnTraceLine");

    // Made outside any plugin scope, so it is not counted.
    engine.pfnCVarGetFloat("mp_timeleft");  // the game's call
    EXPECT_FALSE(sim::PluginCodeRunning());
    EXPECT_EQ(sim::PluginEngineCalls(getFloat), 0);
    {
        // While this scope lives, engine calls count as the plugin's. Three cvar lookups happen
        // before the server scope opens, so PluginCvarLookups is 3. Only one pfnCVarGetFloat
        // counts, because the last one runs under EngineCodeScope.
        sim::PluginCodeScope plugin;
        EXPECT_TRUE(sim::PluginCodeRunning());
        engine.pfnCVarGetFloat("mp_timeleft");
        engine.pfnCVarGetString("mp_timeleft");
        engine.pfnCVarGetPointer("mp_timeleft");
        TraceResult trace;
        const float from[3] = {0, 0, 0}, to[3] = {0, 0, 64};
        engine.pfnTraceLine(from, to, 0, nullptr, &trace);
        engine.pfnClientCommand(sim::EdictOf(1), "%s", "say hi;");
        sim::EngineCodeScope server(-1);  // e.g. a Metamod log call: what it calls is the server's
        EXPECT_FALSE(sim::PluginCodeRunning());
        engine.pfnCVarGetFloat("mp_timeleft");
    }
    EXPECT_EQ(sim::PluginEngineCalls(getFloat), 1);
    EXPECT_EQ(sim::PluginEngineCalls(traceLine), 1);
    EXPECT_EQ(sim::PluginCvarLookups(), 3);
    EXPECT_EQ(sim::PluginEngineCalls(static_cast<int>(offsetof(enginefuncs_t, pfnClientCommand) / sizeof(void (*)()))),
              1);
    // Clears every counter, so a later test starts from zero.
    sim::ResetPluginEngineCalls();
    EXPECT_EQ(sim::PluginCvarLookups(), 0);
}

}  // namespace
