// The simulator is test equipment: its console, world, HUD decoding and
// scenario reporting must be right for a passing scenario to mean anything.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sim/console.h"
#include "sim/engine.h"
#include "sim/scenario.h"
#include "sim/transcript.h"
#include "sim/world.h"

namespace {

// Control bytes and bytes above 127 separate words as in the engine; they
// once made the tokenizer push empty words without end.
TEST(CommandLine, TokenizeSeparatesAtControlAndHighBytes) {
    sim::CommandArgs args = sim::Tokenize("say a\x01" "b\xe0\xff c");
    ASSERT_EQ(args.argv.size(), 4u);
    EXPECT_EQ(args.argv[1], "a");
    EXPECT_EQ(args.argv[2], "b");
    EXPECT_EQ(args.argv[3], "c");
    EXPECT_EQ(args.args, "a\x01" "b\xe0\xff c");
    EXPECT_EQ(sim::Tokenize("\x80\x7f").argv.size(), 1u);  // DEL (127) is a word character
}

TEST(ClientConsole, SplitsOnSemicolonsOutsideQuotesAndOnEveryLineEnd) {
    std::vector<std::string> lines = sim::SplitConsoleText("say \"a; b\";echo x\nstop;");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "say \"a; b\"");
    EXPECT_EQ(lines[1], "echo x");
    EXPECT_EQ(lines[2], "stop");
    EXPECT_EQ(lines[3], "");
    // A line break ends the command even inside quotes, and the quote with it.
    lines = sim::SplitConsoleText("say \"a\nquit;\"b\";c");
    std::vector<std::string> expected = {"say \"a", "quit", "\"b\"", "c"};
    EXPECT_EQ(lines, expected);
}

TEST(ClientConsole, BuiltInsThenAliasesThenVariablesThenServer) {
    sim::ClientConsole console;
    console.Execute("alias record \"say never\";alias cl_lw \"crvd_wrn cl_lw\";alias go \"cl_lc 0;unknown_cmd a b\"");
    // "record" is the client's own command: the alias of that name never runs.
    console.Execute("record demo1;cl_lw 0;go;strigger_kill");
    EXPECT_EQ(console.cvars["cl_lw"], "1");
    EXPECT_EQ(console.cvars["cl_lc"], "0");
    std::vector<std::string> sent = console.TakeOutgoing();
    std::vector<std::string> expected = {"crvd_wrn cl_lw", "setinfo \"cl_lc\" \"0\"", "unknown_cmd a b", "strigger_kill"};
    EXPECT_EQ(sent, expected);
}

TEST(ClientConsole, SetinfoIsSentAndSelfCallingAliasStops) {
    sim::ClientConsole console;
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
        console.ExecuteFromServer("cl_lw 0;alias x \"say hi\";connect 10.0.0.1;retry;unknown_cmd");
        EXPECT_EQ(console.TakeOutgoing(), c.sent);
        EXPECT_EQ(console.cvars["cl_lw"], c.lw);
        EXPECT_EQ(console.aliases.count("x"), c.filter[0] == '0' ? 1u : 0u);
        int refused = 0;
        for (const sim::ConsoleAction &action : console.TakeActions())
            if (action.kind == sim::ConsoleAction::Refused) refused++;
        EXPECT_EQ(refused, c.filter[0] == '0' ? 2 : 4);
        console.Execute("cl_lw 5");
        EXPECT_EQ(console.cvars["cl_lw"], "5");
    }
}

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

TEST_F(WorldTest, LineStopsAtSolidBoxAndPassesWater) {
    const float start[3] = {0, 0, 0}, end[3] = {200, 0, 0};
    TraceResult trace;
    sim::E().traceLine(start, end, 0, nullptr, &trace);
    EXPECT_NEAR(trace.flFraction, 0.5f, 0.001f);
    EXPECT_LT(trace.flFraction, 0.5f);  // stopped just short of the wall
    EXPECT_EQ(trace.pHit, sim::EdictOf(0));
    EXPECT_FLOAT_EQ(trace.vecPlaneNormal[0], -1.0f);
    EXPECT_EQ(sim::WorldTraceTexture(start, end), "C1A0_WX");

    const float under[3] = {0, 0, -80}, underEnd[3] = {200, 0, -80};
    sim::E().traceLine(under, underEnd, 0, nullptr, &trace);
    EXPECT_FLOAT_EQ(trace.flFraction, 1.0f);
    EXPECT_EQ(sim::E().pointContents(under), CONTENTS_WATER);
    const float inCurrent[3] = {25, 120, -80};
    EXPECT_EQ(sim::E().pointContents(inCurrent), -11);
    const float inWall[3] = {110, 0, 0};
    EXPECT_EQ(sim::E().pointContents(inWall), CONTENTS_SOLID);
}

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
    EXPECT_EQ(length, 9);
    EXPECT_STREQ(reinterpret_cast<char *>(data), "M METAL1\n");
    engine.pfnFreeFile(data);
    EXPECT_EQ(engine.pfnLoadFileForMe("mapcycle.txt", &length), nullptr);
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
    truncated.items.erase(truncated.items.begin() + 16);  // effect 2 without its fx time
    EXPECT_FALSE(sim::DecodeHudText(truncated, &hud));
}

struct ScenarioRun {
    int status;
    std::string out, err;
};

ScenarioRun PlayScenario(const std::string &name, const std::string &text) {
    std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << text;
    sim::ScenarioOptions options;
    const char *plugin = getenv("CORVID_PLUGIN");
    options.pluginPath = plugin ? plugin : "";
    options.out = tmpfile();
    options.err = tmpfile();
    ScenarioRun run;
    run.status = sim::RunScenarioFile(path, options);
    for (auto [file, target] : {std::pair{options.out, &run.out}, std::pair{options.err, &run.err}}) {
        rewind(file);
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) target->append(buffer, got);
        fclose(file);
    }
    return run;
}

TEST(Scenario, ProblemsNameFileLineAndWhatWasSeen) {
    ScenarioRun syntax = PlayScenario("syntax.scn", "map 2fort\n\n# comment\nfly Alice\n");
    EXPECT_EQ(syntax.status, 2);
    EXPECT_NE(syntax.err.find("syntax.scn:4: unknown action \"fly\""), std::string::npos) << syntax.err;

    ScenarioRun unknown = PlayScenario("unknown.scn", "map 2fort\nconnect Alice\nspawn Bob soldier blue\n");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown.scn:3: unknown player \"Bob\" (connected: Alice)"), std::string::npos)
        << unknown.err;

    ScenarioRun unmet = PlayScenario("unmet.scn",
                            "map 2fort\nconnect Alice\nstuff Alice \"say hi;\"\nexpect stuffed Alice \"say ho;\"\n"
                            "expect stuffed Alice \"say hi;\"\n");
    EXPECT_EQ(unmet.status, 1);
    EXPECT_NE(unmet.err.find("unmet.scn:4: expect stuffed Alice \"say ho;\": not seen; saw \"corvidconfig;\", \"say hi;\""),
              std::string::npos)
        << unmet.err;
    EXPECT_EQ(unmet.err.find("unmet.scn:5"), std::string::npos) << unmet.err;
}

TEST(Scenario, ExpectationsLookOnlyAtWhatHappenedSinceTheLastBatch) {
    ScenarioRun run = PlayScenario("window.scn",
                          "map 2fort\nconnect Alice\nstuff Alice \"one;\"\nexpect stuffed Alice \"one;\"\n"
                          "stuff Alice \"two;\"\nexpect not stuffed Alice \"one;\"\nexpect stuffed Alice \"two;\"\n");
    EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
