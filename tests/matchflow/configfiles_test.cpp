// The operator's two files, run by the plugin first thing in ServerActivate:
// what they set counts for the map that is starting.
#include <algorithm>
#include <string>
#include <vector>

#include "matchflow/configfiles.h"
#include "tests/support/server_fixture.h"

using sim::EventKind;

namespace {

class ConfigFiles : public ServerFixture {
protected:
    // Position of the first event of the kind (whose text starts with the prefix), or -1.
    static long FirstIndex(EventKind kind, const std::string &prefix = "") {
        const auto &events = sim::E().events;
        for (size_t i = 0; i < events.size(); i++)
            if (events[i].kind == kind && events[i].text.rfind(prefix, 0) == 0) return static_cast<long>(i);
        return -1;
    }
    static long LastIndex(EventKind kind, const std::string &prefix = "") {
        const auto &events = sim::E().events;
        for (size_t i = events.size(); i-- > 0;)
            if (events[i].kind == kind && events[i].text.rfind(prefix, 0) == 0) return static_cast<long>(i);
        return -1;
    }
};

TEST_F(ConfigFiles, PluginFileThenMapFileBeforeEverythingServerActivateReads) {
    PluginConfig({"corvid_forceconsistency models/a.mdl", "corvid_foxbotareas every/"});
    WriteGameFile("addons/corvid/maps/2fort.cfg",
                  {"corvid_forceconsistency sound/b.wav", "corvid_foxbotareas only2fort/"});
    WriteGameFile("addons/corvid/maps/well.cfg", {"corvid_forceconsistency sound/well.wav"});
    StartMap("2fort", 30);

    EXPECT_EQ(Texts(EventKind::ServerCommand),
              (std::vector<std::string>{"exec addons/corvid/corvid.cfg\n", "exec addons/corvid/maps/2fort.cfg\n"}));
    EXPECT_EQ(Texts(EventKind::MetaDeveloper),
              (std::vector<std::string>{"Running configuration file addons/corvid/corvid.cfg.",
                                        "Running configuration file addons/corvid/maps/2fort.cfg."}));
    // Both files' checked files are applied in the same ServerActivate ...
    EXPECT_EQ(Texts(EventKind::ForceUnmodified), (std::vector<std::string>{"models/a.mdl", "sound/b.wav"}));
    // ... the map's value of a variable wins and is read for this map ...
    EXPECT_EQ(Texts(EventKind::MetaError), std::vector<std::string>{"only2fort/2fort.far FoXBoT area file not found"});
    // ... and the files ran before anything else the hook does.
    long lastAdded = LastIndex(EventKind::MetaLog, "Added consistency check");
    ASSERT_GE(lastAdded, 0);
    EXPECT_LT(lastAdded, FirstIndex(EventKind::MetaError));
    EXPECT_LT(lastAdded, FirstIndex(EventKind::Precache));
    EXPECT_TRUE(sim::E().commandBuffer.empty());
}

TEST_F(ConfigFiles, MissingFilesAreSkippedWithOneDeveloperLineEach) {
    StartMap("2fort", 30);
    EXPECT_TRUE(Texts(EventKind::ServerCommand).empty());
    EXPECT_EQ(Texts(EventKind::MetaDeveloper),
              (std::vector<std::string>{"Configuration file addons/corvid/corvid.cfg not found; skipped.",
                                        "Configuration file addons/corvid/maps/2fort.cfg not found; skipped."}));

    // Only the map's own file: it runs alone.
    ClearEvents();
    WriteGameFile("addons/corvid/maps/well.cfg", {"corvid_addcvarlock cl_lw 1"});
    sim::ServerConsoleLine("changelevel well");
    EXPECT_EQ(Texts(EventKind::ServerCommand), std::vector<std::string>{"exec addons/corvid/maps/well.cfg\n"});
    EXPECT_EQ(Texts(EventKind::MetaLog), std::vector<std::string>{"Added lock for cvar/cmd \"cl_lw\" to \"1\"."});
}

// The vote extends the map by the time limit the map started with: a
// limit from the map's file is that limit.
TEST_F(ConfigFiles, AMapsTimeLimitIsTheOneItStartsWith) {
    WriteGameFile("addons/corvid/maps/2fort.cfg", {"mp_timelimit 3"});
    sim::SetCvar("corvid_mapvote", "1");
    sim::SetCvar("corvid_mapvotelist", "extend");
    Connect(1, "Alice", 11);
    StartMap("2fort", 30);
    SetTeam(1, 1);
    Frames(61.0f, 0.5f);  // 119 s left of 3 minutes: the vote is open
    sim::PlayerCommand(1, "menuselect 1");
    Frames(24.0f, 0.5f);
    EXPECT_EQ(ChatLines(), std::vector<std::string>{"0:Corvid: Extending map 3 more minutes...\n"});
    EXPECT_EQ(sim::CvarText("mp_timelimit"), "6");
}

TEST(ConfigFilePath, OnlyPlainMapNamesNameAFile) {
    const std::string longest(CONFIG_PATH_SIZE - sizeof(MAP_CONFIG_FOLDER) - 4, 'm');  // path fills the buffer
    struct Case {
        std::string map;
        std::string path;  // empty: refused
    } cases[] = {
        {"2fort", "addons/corvid/maps/2fort.cfg"},
        {"cz2-beta_v3.1", "addons/corvid/maps/cz2-beta_v3.1.cfg"},
        {longest, "addons/corvid/maps/" + longest + ".cfg"},
        {longest + "m", ""},  // one over: never a cut name
        {"", ""},
        {"two words", ""},
        {"a;quit", ""},
        {"a\"b", ""},
        {"../server", ""},
        {"sub/map", ""},
        {"sub\\map", ""},
        {"c:map", ""},
        {".hidden", ""},
        {"tab\tmap", ""},
        {"line\nbreak", ""},
        {"\xe9t\xe9", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.map);
        char path[CONFIG_PATH_SIZE] = "junk";
        EXPECT_EQ(MapConfigPath(c.map.c_str(), path, sizeof(path)), !c.path.empty());
        EXPECT_EQ(std::string(path), c.path);
    }
    char tiny[1] = {'x'};
    EXPECT_FALSE(MapConfigPath("2fort", tiny, 0));
    EXPECT_FALSE(MapConfigPath(nullptr, tiny, sizeof(tiny)));
}

}  // namespace
