// The plugin as Metamod sees it: entry points, tables, versions, registration.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/engine.h"
#include "sim/game.h"
#include "sim/host.h"

namespace {

using AnySlot = void (*)();

// Copies the table's bytes into an array of pointer-sized function slots and returns the indexes
// of the non-null ones, in ascending order. The slot count is sizeof(Table) divided by the pointer
// size, so the table is read as nothing but function pointers. For example, a table with only
// slots 2 and 6 set gives {2, 6}.
template <typename Table> std::vector<int> FilledSlots(const Table &table) {
    AnySlot slots[sizeof(Table) / sizeof(AnySlot)];
    // memcpy reads the slots out of the struct's bytes instead of casting the struct to an array.
    memcpy(slots, &table, sizeof(slots));
    std::vector<int> filled;
    for (size_t i = 0; i < sizeof(Table) / sizeof(AnySlot); i++)
        if (slots[i]) filled.push_back(static_cast<int>(i));
    return filled;
}

// Returns the text of every ServerLog event in recorded order. Tests clear the events first so
// that only the lines from the calls under test remain.
std::vector<std::string> ServerLog() {
    std::vector<std::string> lines;
    for (const sim::Event *event : sim::EventsOf(sim::EventKind::ServerLog)) lines.push_back(event->text);
    return lines;
}

// Each test starts a 32-slot server and loads the plugin. A failed load stops the test and shows
// the loader's error text. TearDown unloads the plugin, so every test begins with a fresh load.
class Handshake : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        sim::StartServer(32);
        ASSERT_TRUE(sim::LoadPlugin(sim::DefaultPluginPath(), &error)) << error;
    }
    void TearDown() override { sim::UnloadPlugin(); }
};

// Checks each field of the plugin record that the host compares: interface version, names, log
// tag, and the phases for load and unload. A detach request at any time, for a command reason,
// still returns 1.
TEST_F(Handshake, PluginRecordIsWhatMetamodChecks) {
    const plugin_info_t *info = sim::H().info;
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->ifvers, "5:10");
    EXPECT_STREQ(info->name, "corvid utils v2");
    EXPECT_STREQ(info->version, "2.02.1");
    EXPECT_STREQ(info->date, "2004/04/08");
    EXPECT_STREQ(info->logtag, "CORVIDV2");
    EXPECT_EQ(info->loadable, PT_STARTUP);
    EXPECT_EQ(info->unloadable, PT_NEVER);
    EXPECT_EQ(sim::H().entries.metaDetach(PT_ANYTIME, PNL_COMMAND), 1);
}

// The indexes are positions counted in pointer-sized slots, so they follow the layout of
// DLL_FUNCTIONS, enginefuncs_t and the meta getter table. Any slot added or removed from a hook
// table changes these lists.
TEST_F(Handshake, TablesHoldExactlyTheHookedSlots) {
    // pfnGameInit, Spawn, Think, Touch, KeyValue, ClientConnect, ClientCommand, ClientUserInfoChanged,
    // ServerActivate, ServerDeactivate, PlayerPreThink, PlayerPostThink, StartFrame, PM_Move, PM_Init,
    // InconsistentFile.
    EXPECT_EQ(FilledSlots(sim::H().pluginDll),
              (std::vector<int>{0, 1, 2, 4, 6, 15, 19, 20, 21, 22, 23, 24, 25, 34, 35, 48}));
    // MessageBegin, MessageEnd, WriteByte, WriteShort, WriteString.
    EXPECT_EQ(FilledSlots(sim::H().pluginEngine), (std::vector<int>{46, 47, 48, 50, 54}));
    // Only GetEntityAPI2 and GetEngineFunctions among Metamod's getters.
    EXPECT_EQ(FilledSlots(sim::H().metaTable), (std::vector<int>{2, 6}));
    // No call reached the emulated engine that it did not expect while the tables were being
    // filled.
    EXPECT_EQ(sim::UnexpectedCalls(), 0);
}

// Uses a requested version that is both lower and higher than the plugin's. The getter returns 0,
// writes its own version back through the pointer, leaves every slot null and logs one line. For
// example, GetEntityAPI2 asked for 139 returns 0, sets version to 140 and logs "...requested=139
// ours=140".
TEST_F(Handshake, VersionMismatchReportsOursBack) {
    struct Case {
        const char *getter;
        int requested;
        int ours;
    };
    const Case cases[] = {{"GetEntityAPI2", 139, 140}, {"GetEntityAPI2", 141, 140}, {"GetEngineFunctions", 137, 138}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.getter) + " " + std::to_string(c.requested));
        // Clears events for each case so that the log comparison sees only this case's line.
        sim::E().events.clear();
        int version = c.requested;
        int result;
        if (std::string(c.getter) == "GetEntityAPI2") {
            // The table is value-initialized, so any slot the refused getter filled would appear
            // in FilledSlots.
            DLL_FUNCTIONS table{};
            result = sim::H().metaTable.pfnGetEntityAPI2(&table, &version);
            EXPECT_TRUE(FilledSlots(table).empty());
        } else {
            enginefuncs_t table{};
            result = sim::H().metaTable.pfnGetEngineFunctions(&table, &version);
            EXPECT_TRUE(FilledSlots(table).empty());
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(version, c.ours);
        std::string expected = std::string(c.getter) + " version mismatch; requested=" + std::to_string(c.requested) +
                               " ours=" + std::to_string(c.ours);
        EXPECT_EQ(ServerLog(), std::vector<std::string>{expected});
    }
}

// Each getter gets the correct interface version, so the null table is the only reason for
// refusal. Each returns 0 and logs one line naming its null argument, in call order.
TEST_F(Handshake, NullTablesAreRefusedWithALogLine) {
    sim::E().events.clear();
    int version = INTERFACE_VERSION;
    EXPECT_EQ(sim::H().metaTable.pfnGetEntityAPI2(nullptr, &version), 0);
    version = ENGINE_INTERFACE_VERSION;
    EXPECT_EQ(sim::H().metaTable.pfnGetEngineFunctions(nullptr, &version), 0);
    EXPECT_EQ(ServerLog(), (std::vector<std::string>{"GetEntityAPI2 called with null pFunctionTable",
                                                     "GetEngineFunctions called with null pengfuncsFromEngine"}));
}

// A refused attach returns 0 and reports through MetaError events, not the server log. The table
// is filled with 0xAB so that memcmp can show the first refusal wrote nothing into it.
TEST_F(Handshake, MetaAttachRefusesNullArguments) {
    sim::E().events.clear();
    META_FUNCTIONS table;
    memset(&table, 0xAB, sizeof(table));
    META_FUNCTIONS untouched = table;
    meta_globals_t globals{};
    // Here the table is valid but the globals pointer is null, so the error names pMGlobals.
    EXPECT_EQ(sim::H().entries.metaAttach(PT_STARTUP, &table, nullptr, nullptr), 0);
    EXPECT_EQ(memcmp(&table, &untouched, sizeof(table)), 0);
    EXPECT_EQ(sim::H().entries.metaAttach(PT_STARTUP, nullptr, &globals, nullptr), 0);
    std::vector<std::string> errors;
    for (const sim::Event *event : sim::EventsOf(sim::EventKind::MetaError)) errors.push_back(event->text);
    EXPECT_EQ(errors, (std::vector<std::string>{"Meta_Attach called with null pMGlobals",
                                                "Meta_Attach called with null pFunctionTable"}));
}

// After GameInit, the plugin's variables must appear in this exact order, each with its default
// text and flags. After that, corvid_startmatch is the first server command.
TEST_F(Handshake, ConsoleVariablesRegisterInOrderWithDefaultsAndFlags) {
    sim::InitGame();
    struct Row {
        const char *name;
        const char *value;
        int flags;
    };
    const Row rows[] = {
        {"corvid_version", "2.02.1", 260}, {"corvid_options", "0", 4},
        {"corvid_triggers", "0", 4},       {"corvid_speedlimit", "0", 4},
        {"corvid_scores", "0", 260},       {"corvid_foxbotareas", "foxbot\\tfc\\areas\\", 0},
        {"corvid_fixhudmsgs", "0", 4},     {"corvid_webupdate", "1", 8},
        {"corvid_mapvote", "0", 8},        {"corvid_mapvotelist", "extend", 8},
        {"corvid_mapvotetime", "120", 8},  {"corvid_webhost", "", 8},
    };
    const std::vector<std::string> &order = sim::E().registeredCvars;
    ASSERT_EQ(order.size(), sizeof(rows) / sizeof(rows[0]));
    for (size_t i = 0; i < order.size(); i++) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(order[i], rows[i].name);
        const sim::CvarState &cvar = sim::E().cvars[rows[i].name];
        EXPECT_EQ(cvar.text, rows[i].value);
        EXPECT_EQ(cvar.flags, rows[i].flags);
    }
    ASSERT_FALSE(sim::E().serverCommands.empty());
    EXPECT_EQ(sim::E().serverCommands[0].name, "corvid_startmatch");
}

// Setting the variable changes the engine's console copy to "9.9". The record handed to the engine
// at registration still points at the version text bound before registration, "2.02.1".
TEST_F(Handshake, VersionTextIsBoundBeforeRegistrationAndOnlyTheConsoleCopyChanges) {
    sim::InitGame();
    sim::SetCvar("corvid_version", "9.9");
    EXPECT_EQ(sim::CvarText("corvid_version"), "9.9");
    ASSERT_NE(sim::E().cvars["corvid_version"].registered, nullptr);
    EXPECT_STREQ(sim::E().cvars["corvid_version"].registered->string, "2.02.1");
}

}  // namespace
