// The simulator as an operator's tool: the folder it reads stays untouched,
// passwords never reach an output, clients refuse what today's clients
// refuse, and the console answers like a server with Metamod.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sim/console.h"
#include "sim/engine.h"
#include "sim/gamedir.h"
#include "sim/scenario.h"
#include "sim/screens.h"
#include "sim/secrets.h"

#include "tests/support/scenario_run.h"

namespace {

namespace fs = std::filesystem;

// The file is read in binary so its bytes come back unchanged; a file that cannot be opened yields
// an empty string.
std::string ReadWhole(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Missing parent folders are created first, so a test can write into folders that do not exist
// yet.
void WriteWhole(const fs::path &path, const std::string &text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The engine's buffer is copied for exactly the given length and freed through the engine. A
// failed load gives "(none)", which never equals real content, not even empty content.
std::string LoadedFile(const char *name) {
    int length = 0;
    byte *data = sim::EngineTable().pfnLoadFileForMe(name, &length);
    if (!data) return "(none)";
    std::string text(reinterpret_cast<char *>(data), length);
    sim::EngineTable().pfnFreeFile(data);
    return text;
}

// A server's root as on disk: the game directory and FoXBot's folder beside it.
struct ServerFolder {
    fs::path root;
    // mkdtemp makes a fresh folder from the pattern. In it go a game folder with a map list and
    // one map, plus a folder beside the game folder that the plugin opens by a relative path.
    ServerFolder() {
        char pattern[] = "/tmp/corvid-operator-test-XXXXXX";
        root = mkdtemp(pattern);
        WriteWhole(root / "tfc" / "mapcycle.txt", "2fort\nwell\n");
        WriteWhole(root / "tfc" / "maps" / "2fort.bsp", "bsp");
        WriteWhole(root / "foxbot" / "tfc" / "areas" / "2fort.far", "areas");
    }
    // The whole tree is removed when the test ends, whether it passed or failed.
    ~ServerFolder() { fs::remove_all(root); }
};

// Mounting builds a view separate from the folder and makes it the working directory. Reads see
// the folder's files, while writes land only in the view.
TEST(GameDirView, ReadsTheFolderAndWritesOnlyItsOwnCopy) {
    sim::ResetEngine(4);
    ServerFolder folder;
    std::string cwdBefore = fs::current_path().string();
    std::string error;
    ASSERT_TRUE(sim::GameDirMount((folder.root / "tfc").string(), &error)) << error;
    // The view is the game folder's parent, which is the server root the plugin works in.
    fs::path view = fs::path(sim::E().gameDir).parent_path();
    EXPECT_NE(view, folder.root);
    EXPECT_EQ(fs::current_path(), view);  // the server works in its root

    EXPECT_EQ(LoadedFile("mapcycle.txt"), "2fort\nwell\n");
    EXPECT_TRUE(sim::EngineTable().pfnIsMapValid("2fort"));
    // "well" has no map file until the write below adds one.
    EXPECT_FALSE(sim::EngineTable().pfnIsMapValid("well"));
    // A path the plugin opens itself, relative to where the server runs.
    FILE *areas = fopen("foxbot/tfc/areas/2fort.far", "rb");
    ASSERT_NE(areas, nullptr);
    fclose(areas);

    // A file of the folder replaced, one added in a folder of the folder, one in a new folder.
    ASSERT_TRUE(sim::GameDirWrite("mapcycle.txt", "well\n", &error)) << error;
    ASSERT_TRUE(sim::GameDirWrite("maps/well.bsp", "bsp", &error)) << error;
    ASSERT_TRUE(sim::GameDirWrite("addons/corvid/maps/well.cfg", "x", &error)) << error;
    EXPECT_EQ(LoadedFile("mapcycle.txt"), "well\n");
    EXPECT_TRUE(sim::EngineTable().pfnIsMapValid("well"));
    EXPECT_TRUE(sim::EngineTable().pfnIsMapValid("2fort"));  // the rest of maps/ is still seen
    EXPECT_EQ(LoadedFile("addons/corvid/maps/well.cfg"), "x");
    // A path that climbs out, an absolute path or an empty one yields no writable path.
    for (const char *outside : {"../escape.txt", "maps/../../escape.txt", "/tmp/escape.txt", ""})
        EXPECT_EQ(sim::GameDirWritable(outside, &error), "") << outside;

    // Unmounting removes the view, restores the previous working directory and clears gameDir.
    sim::GameDirUnmount();
    EXPECT_FALSE(fs::exists(view));
    EXPECT_EQ(fs::current_path().string(), cwdBefore);
    EXPECT_EQ(sim::E().gameDir, "");
    // The folder is as it was.
    EXPECT_EQ(ReadWhole(folder.root / "tfc" / "mapcycle.txt"), "2fort\nwell\n");
    EXPECT_FALSE(fs::exists(folder.root / "tfc" / "maps" / "well.bsp"));
    EXPECT_FALSE(fs::exists(folder.root / "tfc" / "addons"));
    EXPECT_EQ(ReadWhole(folder.root / "foxbot" / "tfc" / "areas" / "2fort.far"), "areas");
    // The original maps folder is still a real folder, so the view did not replace it with a link.
    EXPECT_FALSE(fs::is_symlink(folder.root / "tfc" / "maps"));
}

// With no folder given, a scratch game folder named "tfc" is made. A folder that does not exist
// fails to mount and leaves nothing mounted.
TEST(GameDirView, AScratchDirectoryWhenNoneIsGiven) {
    sim::ResetEngine(4);
    std::string error;
    ASSERT_TRUE(sim::GameDirMount("", &error)) << error;
    EXPECT_EQ(fs::path(sim::E().gameDir).filename(), "tfc");
    ASSERT_TRUE(sim::GameDirWrite("server.cfg", "hostname x\n", &error)) << error;
    EXPECT_EQ(LoadedFile("server.cfg"), "hostname x\n");
    sim::GameDirUnmount();
    EXPECT_FALSE(sim::GameDirMount("/no/such/folder", &error));
    EXPECT_FALSE(sim::GameDirMounted());
}

// After a name that counts as secret, any value is masked up to ";" or the line's end, quotes and
// blanks included. A registered value is also masked wherever it stands as a whole word, except a
// value as short as the two-letter one, which is masked only after its name.
TEST(Secrets, MaskedAfterTheirNameAndWhereverTheirValueShows) {
    sim::ResetEngine(1);
    // The registry is emptied first, so values from earlier tests do not take part; it is emptied
    // again at the end.
    sim::ForgetSecrets();
    sim::RegisterEngineCvar("rcon_password", "hunter2");
    sim::RegisterEngineCvar("sv_password", "ab");
    sim::RegisterEngineCvar("corvid_options", "2047");
    struct Row {
        const char *text;
        const char *shown;
    };
    const Row rows[] = {
        {"> cvar rcon_password hunter2", "> cvar rcon_password ********"},
        {"\"sv_password\" is \"ab\"\\n", "\"sv_password\" is \"********\"\\n"},
        {"{\"raw\":\"\\\"sv_password\\\" is \\\"ab\\\"\"}", "{\"raw\":\"\\\"sv_password\\\" is \\\"********\\\"\"}"},
        {"SV_PASSWORD \"a b\";echo", "SV_PASSWORD \"********\";echo"},
        {"my_password x;y", "my_password ********;y"},
        {"the rcon is hunter2!", "the rcon is ********!"},
        {"hunter2x xhunter2 hunter", "hunter2x xhunter2 hunter"},  // only the whole word
        {"frame ab 1", "frame ab 1"},                              // a short value is masked only after its name
        {"password", "password"},
        {"passwords are set", "passwords are set"},
        {"corvid_options 2047", "corvid_options 2047"},
        {"", ""},
    };
    for (const Row &row : rows) EXPECT_EQ(sim::MaskSecrets(row.text), row.shown) << row.text;
    // A value printed after the variable changed is still a secret.
    sim::SetCvar("rcon_password", "other1");
    // After a change, both the old value and the new one are masked.
    EXPECT_EQ(sim::MaskSecrets("was hunter2, is other1"), "was ********, is ********");
    EXPECT_TRUE(sim::IsSecretName("Admin_PassWord"));
    EXPECT_FALSE(sim::IsSecretName("password_hint"));
    sim::ForgetSecrets();
}

using corvid_test::PlayScenario;
using corvid_test::ScenarioRun;

// The scenario sets passwords by a server command, a cvar line and a file. Its last two expects
// are written to fail, so status 1 is expected, and the failure messages, which quote values, are
// checked as well. This runs once in plain output and once in JSON.
TEST(Secrets, NoOutputShowsAPassword) {
    const std::string scenario =
        "map 2fort\n"
        "server rcon_password \"s3cr3t-rcon\"\n"
        "cvar sv_password joinme\n"
        "server rcon_password\n"
        "file server.cfg <<END\nrcon_password s3cr3t-rcon\nEND\n"
        "connect Alice\n"
        "say Alice the rcon is s3cr3t-rcon, join with joinme\n"
        "expect cvar rcon_password wrong\n"
        "expect chat Alice contains \"s3cr3t-rcon, join with x\"\n";
    for (bool json : {false, true}) {
        sim::ScenarioOptions options;
        options.json = json;
        options.verbose = true;
        ScenarioRun run = PlayScenario("secrets.scn", scenario, options);
        EXPECT_EQ(run.status, 1) << run.err;
        for (const std::string *output : {&run.out, &run.err}) {
            EXPECT_EQ(output->find("s3cr3t"), std::string::npos) << *output;
            EXPECT_EQ(output->find("joinme"), std::string::npos) << *output;
        }
        EXPECT_NE(run.out.find("********"), std::string::npos);
        EXPECT_NE(run.err.find("secrets.scn:11: expect chat Alice contains \"********, join with x\""),
                  std::string::npos)
            << run.err;
    }
}

// The built plugin is copied under the shipped file name. Metamod's listing cuts that name to its
// column, giving "corvid_mm_i386.s"; status 0 means the expected line was printed.
TEST(Console, MetaListShowsThePluginAsMetamodDoes) {
    // The shipped library's name, cut to Metamod's column as on a real server.
    const char *plugin = getenv("CORVID_PLUGIN");
    ASSERT_NE(plugin, nullptr);
    std::string shipped = ::testing::TempDir() + "corvid_mm_i386.so";
    fs::copy_file(plugin, shipped, fs::copy_options::overwrite_existing);
    sim::ScenarioOptions options;
    options.pluginPath = shipped;
    ScenarioRun run = PlayScenario("meta.scn",
                                   "map 2fort\nserver meta list\n"
                                   "expect serverprint \" [ 1] corvid utils v2  RUN   -    corvid_mm_i386.s  v2.02.1   "
                                   "ini   Start Never\"\n",
                                   options);
    EXPECT_EQ(run.status, 0) << run.err << run.out;
}

// With filtering off, only "connect" and "retry", in any case, are refused. With it on, whole
// command words and the listed cvar prefixes are refused, also case-insensitively, while near
// misses such as "rates", "sayit" and "strigger_kill", and an empty line, pass.
TEST(ClientFilter, RefusesFromTheServerWhatTodaysClientsRefuse) {
    struct Row {
        const char *line;
        bool filtering;
        bool refused;
    };
    const Row rows[] = {
        {"connect 10.0.0.1", false, true},
        {"RETRY", false, true},
        {"connect", true, true},
        {"alias a \"b\"", true, true},
        {"alias a \"b\"", false, false},
        {"  bind k kill", true, true},
        {"unbind k", true, true},
        {"unbindall", true, true},
        {"say hi", true, true},
        {"say_team hi", true, true},
        {"exec autoexec.cfg", true, true},
        {"kill", true, true},
        {"quit", true, true},
        {"developer 1", true, true},
        {"rate 25000", true, true},
        {"setinfo a b", true, true},
        {"fps_max 99", true, true},
        {"sensitivity 2", true, true},
        {"cl_lw 1", true, true},
        {"cl_lw 1", false, false},
        {"Gl_vsync 0", true, true},
        {"r_decals 0", true, true},
        {"m_yaw 1", true, true},
        {"hud_centerid 0", true, true},
        {"rates", true, false},
        {"sayit", true, false},
        {"echo hi", true, false},
        {"strigger_kill", true, false},
        {"model gordon", true, false},
        {"", true, false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(sim::RefusedFromServer(row.line, row.filtering), row.refused)
            << "\"" << row.line << "\" filtering " << row.filtering;

    // The filter sees the commands the server names: the player's own alias runs in full.
    sim::ClientConsole console;
    console.aliases["mine"] = "say hi;cl_lc 0";
    console.cvars["cl_filterstuffcmd"] = "1";
    // The filter judges each command the server names. "mine" is the player's own alias, so its
    // body runs unfiltered, while "bind x y" and "cl_lw 0" are refused.
    console.ExecuteFromServer("mine;bind x y;cl_lw 0");
    EXPECT_EQ(console.TakeOutgoing(), (std::vector<std::string>{"say hi", "setinfo \"cl_lc\" \"0\""}));
    EXPECT_EQ(console.cvars["cl_lw"], "1");
    std::vector<std::string> refused;
    for (const sim::ConsoleAction &action : console.TakeActions())
        if (action.kind == sim::ConsoleAction::Refused) refused.push_back(action.text);
    EXPECT_EQ(refused, (std::vector<std::string>{"bind x y", "cl_lw 0"}));
    // What the player types himself is his own.
    console.Execute("bind x y;cl_lw 0");
    EXPECT_EQ(console.cvars["cl_lw"], "0");
}

// A text shows from its arrival until arrival + fadeIn + hold + fadeOut, with the end excluded: 10
// + 0.5 + 2 + 1 = 13.5, so 13.4 is visible and 13.5 is not, and 9.9 comes before arrival. Effect 2
// spends fadeIn on each character: 10 + 4 × 0.1 + 1 = 11.4, so 11.3 is visible and 11.41 is not.
TEST(Screens, AHudTextStaysForItsFadesAndHold) {
    struct Row {
        int effect;
        float fadeIn, hold, fadeOut;
        const char *text;
        double now;  // the text arrived at 10 s
        bool visible;
    };
    const Row rows[] = {
        {0, 0.0f, 2.0f, 0.0f, "x", 10.0, true},    {0, 0.0f, 2.0f, 0.0f, "x", 11.99, true},
        {0, 0.0f, 2.0f, 0.0f, "x", 12.0, false},   {0, 0.5f, 2.0f, 1.0f, "x", 13.4, true},
        {0, 0.5f, 2.0f, 1.0f, "x", 13.5, false},   {0, 0.0f, 2.0f, 0.0f, "x", 9.9, false},
        {2, 0.1f, 1.0f, 0.0f, "abcd", 11.3, true}, {2, 0.1f, 1.0f, 0.0f, "abcd", 11.41, false},
    };
    for (const Row &row : rows) {
        sim::ScreenHud text;
        text.hud.effect = row.effect;
        text.hud.fadeIn = row.fadeIn;
        text.hud.hold = row.hold;
        text.hud.fadeOut = row.fadeOut;
        text.hud.text = row.text;
        text.shownAt = 10.0;
        EXPECT_EQ(sim::HudTextVisible(text, row.now), row.visible) << "effect " << row.effect << " at " << row.now;
    }
}

}  // namespace
