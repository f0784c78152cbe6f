// The simulator is test equipment: its console, world, HUD decoding and
// scenario reporting must be right for a passing scenario to mean anything.
#include <gtest/gtest.h>

#include <cstddef>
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

// pfnCVarGetPointer hands out the engine's record, which every way of setting
// the variable updates in place; the plugin's own registered copy is never
// written (behind Metamod it is not the record the engine keeps).
TEST(EngineCvars, PointerIsTheRecordEveryChangeUpdates) {
    sim::ResetEngine(4);
    const enginefuncs_t &engine = sim::EngineTable();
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
    const Case cases[] = {
        {"as registered", "corvid_probe", [](const enginefuncs_t &) {}, "3", 3.0f},
        {"console line", "corvid_probe", [](const enginefuncs_t &) { sim::ExecuteServerCommand("corvid_probe 7.5"); },
         "7.5", 7.5f},
        {"pfnCVarSetFloat", "corvid_probe", [](const enginefuncs_t &e) { e.pfnCVarSetFloat("corvid_probe", 2.0f); }, "2",
         2.0f},
        {"pfnCVarSetString", "corvid_probe",
         [](const enginefuncs_t &e) { e.pfnCVarSetString("corvid_probe", "-1"); }, "-1", -1.0f},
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
    EXPECT_NE(engine.pfnCVarGetPointer("corvid_probe"), &pluginCopy);
    EXPECT_STREQ(pluginCopy.string, "3");
    EXPECT_EQ(engine.pfnCVarGetPointer("mp_nosuchvariable"), nullptr);
}

// Engine calls are counted by slot only when the plugin's own code makes them:
// not the game's, and not the server's calls made while serving the plugin.
TEST(EngineCalls, CountedBySlotOnlyFromThePluginsCode) {
    sim::ResetEngine(4);
    const enginefuncs_t &engine = sim::EngineTable();
    const int getFloat = static_cast<int>(offsetof(enginefuncs_t, pfnCVarGetFloat) / sizeof(void (*)()));
    const int traceLine = static_cast<int>(offsetof(enginefuncs_t, pfnTraceLine) / sizeof(void (*)()));
    EXPECT_EQ(sim::EngineSlotName(getFloat), "pfnCVarGetFloat");
    EXPECT_EQ(sim::EngineSlotName(traceLine), "pfnTraceLine");

    engine.pfnCVarGetFloat("mp_timeleft");  // the game's call
    EXPECT_FALSE(sim::PluginCodeRunning());
    EXPECT_EQ(sim::PluginEngineCalls(getFloat), 0);
    {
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
    sim::ResetPluginEngineCalls();
    EXPECT_EQ(sim::PluginCvarLookups(), 0);
}

}  // namespace
