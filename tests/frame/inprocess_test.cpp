// Pure helpers of the frame, called in process against the engine emulation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "wiring/hooks.h"
#include "base/text.h"
#include "base/util.h"
#include "players/playertable.h"
#include "sim/engine.h"
#include "sim/game.h"

// Declared here so the fixture can hand the plugin its engine table directly, without the loader.
extern "C" void GiveFnptrsToDll(enginefuncs_t *, globalvars_t *);

namespace {

// Resets a 32-slot emulated engine and gives the plugin the engine table and globals. It points
// gpMetaGlobals at the fixture's own record, so hook results land in metaGlobals.mres.
class InProcess : public ::testing::Test {
protected:
    meta_globals_t metaGlobals{};
    void SetUp() override {
        sim::ResetEngine(32);
        GiveFnptrsToDll(const_cast<enginefuncs_t *>(&sim::EngineTable()), &sim::E().globals);
        gpMetaGlobals = &metaGlobals;
    }
};

// A 2000-character line is cut to 1023 characters. In the second call, "%s%n" arrives as an
// argument and is printed literally, while the format's "%%" becomes "%".
TEST_F(InProcess, LogLineIsCutAt1023CharactersAndPassedAsData) {
    std::string longText(2000, 'x');
    UTIL_LogPrintf("%s", longText.c_str());
    UTIL_LogPrintf("100%% %s\n", "%s%n");
    auto lines = sim::EventsOf(sim::EventKind::ServerLog);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->text, std::string(1023, 'x'));
    EXPECT_EQ(lines[1]->text, "100% %s%n\n");
}

// UTIL_VarArgs returns one static buffer, so the first pointer shows the second call's text. A
// 3000-character result is cut to 1023.
TEST_F(InProcess, VarArgsReusesOneBuffer) {
    const char *first = UTIL_VarArgs("first %d", 1);
    const char *second = UTIL_VarArgs("second %d", 2);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "second 2");
    EXPECT_EQ(strlen(UTIL_VarArgs("%s", std::string(3000, 'y').c_str())), 1023u);
}

// A 6-byte buffer holds 5 characters plus the terminator. Each helper returns false when it had to
// cut: "hello!" becomes "hello", and 1234567 becomes "12345". Appending to a full buffer leaves
// the text unchanged.
TEST_F(InProcess, BoundedTextHelpersReportCuts) {
    char small[6];
    EXPECT_TRUE(StrCopy(small, "hello"));
    EXPECT_FALSE(StrCopy(small, "hello!"));
    EXPECT_STREQ(small, "hello");
    StrCopy(small, "ab");
    EXPECT_TRUE(StrAppend(small, "cde"));
    EXPECT_FALSE(StrAppend(small, "f"));
    EXPECT_STREQ(small, "abcde");
    EXPECT_FALSE(StrFormat(small, sizeof(small), "%d", 1234567));
    EXPECT_STREQ(small, "12345");
    EXPECT_FALSE(StrAppendFormat(small, sizeof(small), "%s", "x"));
    EXPECT_STREQ(small, "12345");
}

// Every byte is filled with 0x5A, so any field ResetPlayerRecord fails to set would still hold
// that pattern. Only connectName keeps its earlier value.
TEST_F(InProcess, ResetGivesTheConnectValuesAndKeepsTheConnectName) {
    PlayerRecord &record = PlayerTable[32];  // the last slot of a 32-player server has a record
    memset(&record, 0x5A, sizeof(record));
    StrCopy(record.connectName, "keeper");
    ResetPlayerRecord(32);
    EXPECT_STREQ(record.connectName, "keeper");
    for (float channel : record.hudColor) EXPECT_EQ(channel, 100.0f);
    EXPECT_STREQ(record.lastSpeedoText, "");
    EXPECT_STREQ(record.lastHudText, "");
    EXPECT_STREQ(record.aimName, "");
    EXPECT_EQ(record.specialProbeCount, 0);
    EXPECT_FALSE(record.specialProbePending);
    EXPECT_EQ(record.specialProbeTime, 0.0f);
    EXPECT_EQ(record.lastDeadTime, 0.1f);
    EXPECT_EQ(record.savedClass, 0);
    EXPECT_EQ(record.speedoMode, SPEEDO_OFF);
    EXPECT_EQ(record.speedoX, 0.01f);
    EXPECT_EQ(record.speedoY, -1.0f);
    EXPECT_FALSE(record.hudOn);
    EXPECT_EQ(record.hudX, 0.01f);
    EXPECT_EQ(record.hudY, 0.5f);
    EXPECT_EQ(record.lastKiller, -1);
    EXPECT_EQ(record.lastVictim, -1);
    const bool flags[] = {
        record.pendingKill,       record.pendingDeath,       record.pendingSuicide,      record.pendingSentryLost,
        record.pendingSentryKill, record.pendingTeamCapture, record.pendingEnemyCapture, record.pendingRecord,
        record.pendingRoundEnd,   record.announcerOn,        record.pendingPrepare,      record.pendingBlueLeads,
        record.pendingRedLeads,   record.pendingTeamTied,    record.pendingTeamWin,      record.pendingTeamOwned};
    for (bool flag : flags) EXPECT_FALSE(flag);
    EXPECT_TRUE(record.awaitingSpawn);
    EXPECT_TRUE(record.oneMinuteWarningDue);
    EXPECT_TRUE(record.fiveMinuteWarningDue);
}

// -1 and PLAYER_TABLE_SIZE fall outside the table, while 32 is inside it. ResetPlayerRecord on an
// out-of-range index returns without writing.
TEST_F(InProcess, IndexesOutsideTheTableHaveNoRecord) {
    EXPECT_EQ(RecordForIndex(-1), nullptr);
    EXPECT_EQ(RecordForIndex(PLAYER_TABLE_SIZE), nullptr);
    EXPECT_EQ(RecordForIndex(32), &PlayerTable[32]);
    ResetPlayerRecord(PLAYER_TABLE_SIZE);  // must not write anywhere
    ResetPlayerRecord(-5);
}

// While deadflag is DEAD_DEAD, lastDeadTime keeps its reset value of 0.1. Once the player is
// DEAD_RESPAWNABLE, it takes globals.time, 42.5. The hook still reports MRES_IGNORED.
TEST_F(InProcess, DeadTimeFollowsRespawnableDeath) {
    edict_t *player = sim::EdictOf(5);
    sim::E().clients[5].connected = true;
    player->v.classname = sim::AllocString("player");
    sim::SetCvar("corvid_options", "0");
    ResetPlayerRecord(5);
    sim::E().globals.time = 42.5f;
    player->v.deadflag = DEAD_DEAD;
    GameHookTable.pfnPlayerPreThink(player);
    EXPECT_EQ(PlayerTable[5].lastDeadTime, 0.1f);
    player->v.deadflag = DEAD_RESPAWNABLE;
    GameHookTable.pfnPlayerPreThink(player);
    EXPECT_EQ(PlayerTable[5].lastDeadTime, 42.5f);
    EXPECT_EQ(metaGlobals.mres, MRES_IGNORED);
}

}  // namespace
