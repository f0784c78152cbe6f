// Console variables read through the engine's records: every read sees the
// current value without a look-up by name; the game's variables, registered
// after our GameInit, are found at first use or, while missing, once per map start.
#include <gtest/gtest.h>

#include <string>

#include "base/config.h"
#include "sim/engine.h"
#include "sim/game.h"
#include "sim/host.h"
#include "tests/support/in_process.h"

namespace {

class Variables : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(corvid_test::AttachInProcess(4, &error)) << error;
        sim::StartMap("2fort", 30);
    }
    void TearDown() override { sim::UnloadPlugin(); }

    // By-name look-ups the plugin's code made while reading.
    template <typename Read> static long LookupsOf(Read read) {
        sim::ResetPluginEngineCalls();
        sim::PluginCodeScope plugin;
        read();
        return sim::PluginCvarLookups();
    }
};

TEST_F(Variables, EveryIdNamesItsVariable) {
    const struct {
        Cvar id;
        const char *name;
    } rows[] = {
        {Cvar::Version, "corvid_version"},
        {Cvar::Options, "corvid_options"},
        {Cvar::Triggers, "corvid_triggers"},
        {Cvar::SpeedLimit, "corvid_speedlimit"},
        {Cvar::Scores, "corvid_scores"},
        {Cvar::FoxbotAreas, "corvid_foxbotareas"},
        {Cvar::FixHudMsgs, "corvid_fixhudmsgs"},
        {Cvar::WebUpdate, "corvid_webupdate"},
        {Cvar::MapVote, "corvid_mapvote"},
        {Cvar::MapVoteList, "corvid_mapvotelist"},
        {Cvar::MapVoteTime, "corvid_mapvotetime"},
        {Cvar::WebHost, "corvid_webhost"},
        {Cvar::TimeLeft, "mp_timeleft"},
        {Cvar::TimeLimit, "mp_timelimit"},
        {Cvar::ClanBattlePrematch, "tfc_clanbattle_prematch"},
        {Cvar::MapCycleFile, "mapcyclefile"},
        {Cvar::HostName, "hostname"},
        {Cvar::Ip, "ip"},
        {Cvar::Port, "port"},
        {Cvar::VisibleMaxPlayers, "sv_visiblemaxplayers"},
    };
    static_assert(sizeof(rows) / sizeof(rows[0]) == static_cast<size_t>(Cvar::Count));
    for (const auto &row : rows) EXPECT_STREQ(CvarName(row.id), row.name);
    EXPECT_STREQ(CvarName(Cvar::Count), "");
}

// Ours and the game's, changed every way the engine changes a variable: each
// read shows the new value; only the first use of the game's looks its name up.
TEST_F(Variables, ReadsFollowEveryChangeWithoutLookups) {
    const struct {
        const char *what;
        Cvar id;
        void (*change)();
        const char *text;
        int value;
        long lookups;
    } rows[] = {
        {"our default", Cvar::MapVoteTime, [] {}, "120", 120, 0},
        {"console line", Cvar::Options, [] { sim::ExecuteServerCommand("corvid_options 2047"); }, "2047", 2047, 0},
        {"fraction truncated", Cvar::Options, [] { sim::SetCvar("corvid_options", "-0.9"); }, "-0.9", 0, 0},
        {"set by float", Cvar::SpeedLimit, [] { sim::EngineTable().pfnCVarSetFloat("corvid_speedlimit", 1.5f); },
         "1.500000", 1, 0},
        {"the game's, first use", Cvar::TimeLeft, [] { sim::SetCvar("mp_timeleft", "1234"); }, "1234", 1234, 1},
        {"the game's again", Cvar::TimeLeft, [] { sim::SetCvar("mp_timeleft", "1233"); }, "1233", 1233, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        row.change();
        std::string text;
        int value = 0;
        EXPECT_EQ(LookupsOf([&] {
                      text = CvarString(row.id);
                      value = CvarInt(row.id);
                  }),
                  row.lookups);
        EXPECT_EQ(text, row.text);
        EXPECT_EQ(value, row.value);
    }
}

// A variable the engine does not have reads as its default; it is looked up
// once, and again only after the next map start.
TEST_F(Variables, MissingVariableIsLookedUpOncePerMapStart) {
    std::string text = "unset";
    EXPECT_EQ(LookupsOf([&] { text = CvarString(Cvar::MapCycleFile); }), 1);
    EXPECT_EQ(text, "");
    EXPECT_EQ(LookupsOf([&] { text = CvarString(Cvar::MapCycleFile); }), 0);

    sim::RegisterEngineCvar("mapcyclefile", "cycle.txt");
    EXPECT_EQ(LookupsOf([&] { text = CvarString(Cvar::MapCycleFile); }), 0);
    EXPECT_EQ(text, "");  // not before the next map start

    sim::StartMap("well", 30);
    EXPECT_EQ(LookupsOf([&] { text = CvarString(Cvar::MapCycleFile); }), 1);
    EXPECT_EQ(text, "cycle.txt");
    sim::SetCvar("mapcyclefile", "other.txt");
    EXPECT_EQ(LookupsOf([&] { text = CvarString(Cvar::MapCycleFile); }), 0);
    EXPECT_EQ(text, "other.txt");
}

// Behind Metamod our own array is a copy the engine never writes: reads must
// come from the engine's record.
TEST_F(Variables, OwnVariablesAreReadFromTheEnginesRecord) {
    sim::ExecuteServerCommand("corvid_triggers 255");
    const cvar_t *ours = ConsoleVariableAt(static_cast<int>(Cvar::Triggers));
    ASSERT_NE(ours, nullptr);
    EXPECT_STREQ(ours->string, "0");
    EXPECT_EQ(CvarInt(Cvar::Triggers), 255);
}

}  // namespace
