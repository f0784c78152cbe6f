// The server's command buffer as the engine keeps it: what the plugin hands
// pfnServerCommand runs as the engine would run it, so text that smuggles in
// a second command shows up as one.
#include <string>
#include <vector>

#include "tests/support/server_fixture.h"

namespace {

std::vector<std::string> probeCalls;  // the arguments of each probe_cmd run, in order

void ProbeCommand() {
    const enginefuncs_t &engine = sim::EngineTable();
    std::string call;
    for (int i = 1; i < engine.pfnCmd_Argc(); i++) call += (i > 1 ? "|" : "") + std::string(engine.pfnCmd_Argv(i));
    probeCalls.push_back(call);
}

class CommandBuffer : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        probeCalls.clear();
        sim::EngineTable().pfnAddServerCommand("probe_cmd", ProbeCommand);
    }
    static std::vector<std::string> Notes() { return Texts(sim::EventKind::ServerNote); }
};

TEST_F(CommandBuffer, CommandsEndAtLineBreaksAndAtSemicolonsOutsideQuotes) {
    struct Case {
        const char *text;
        std::vector<std::string> runs;
    } cases[] = {
        {"probe_cmd a\n", {"a"}},
        {"probe_cmd a;probe_cmd b\n", {"a", "b"}},
        {"probe_cmd \"a;b\" c\n", {"a;b|c"}},              // quotes keep a ";"
        {"probe_cmd \"a\nprobe_cmd b\"\n", {"a", "b\""}},  // a line break ends even a quoted text
        {"probe_cmd a\rprobe_cmd b\n", {"a", "b"}},
        {"probe_cmd a;;\n;probe_cmd b", {"a", "b"}},  // empty commands are nothing
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        probeCalls.clear();
        sim::EngineTable().pfnServerCommand(c.text);
        sim::EngineTable().pfnServerExecute();
        EXPECT_EQ(probeCalls, c.runs);
        EXPECT_TRUE(sim::E().commandBuffer.empty());
    }
}

TEST_F(CommandBuffer, ServerCommandWaitsForTheFrameServerExecuteRunsAtOnce) {
    StartMap("2fort", 30);
    sim::EngineTable().pfnServerCommand("probe_cmd queued\n");
    EXPECT_TRUE(probeCalls.empty());
    Frame(0.01f);  // the buffer runs at the start of the next frame
    EXPECT_EQ(probeCalls, std::vector<std::string>{"queued"});

    // Text without its line end waits and joins what comes next, as in the engine.
    sim::EngineTable().pfnServerCommand("probe_cmd one");
    sim::EngineTable().pfnServerCommand(" two\n");
    sim::EngineTable().pfnServerExecute();
    EXPECT_EQ(probeCalls, (std::vector<std::string>{"queued", "one|two"}));

    // A smuggled second command is a command of its own.
    ClearEvents();
    sim::EngineTable().pfnServerCommand("changelevel well;quit\n");
    sim::EngineTable().pfnServerExecute();
    EXPECT_EQ(sim::SV().mapName, "well");
    EXPECT_EQ(Notes().back(), "unknown server command \"quit\"");
}

TEST_F(CommandBuffer, ExecRunsTheFileBeforeWhatWasWaiting) {
    WriteGameFile("first.cfg", {"probe_cmd f1", "exec second.cfg", "probe_cmd f2"});
    WriteGameFile("second.cfg", {"probe_cmd s1;probe_cmd s2"});
    sim::EngineTable().pfnServerCommand("exec first.cfg\nprobe_cmd after\n");
    sim::EngineTable().pfnServerExecute();
    EXPECT_EQ(probeCalls, (std::vector<std::string>{"f1", "s1", "s2", "f2", "after"}));

    ClearEvents();
    Operator({"exec missing.cfg"});
    EXPECT_EQ(Notes(), std::vector<std::string>{"couldn't exec missing.cfg"});

    // A file that runs itself ends with a note instead of running for ever.
    WriteGameFile("loop.cfg", {"probe_cmd x", "exec loop.cfg"});
    ClearEvents();
    probeCalls.clear();
    Operator({"exec loop.cfg"});
    EXPECT_EQ(Notes().back(), "command buffer: over 100000 commands in one run, the rest dropped");
    EXPECT_LE(probeCalls.size(), 50000u);
    EXPECT_TRUE(sim::E().commandBuffer.empty());
}

}  // namespace
