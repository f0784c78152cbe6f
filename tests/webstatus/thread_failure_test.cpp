// A server whose worker thread cannot be created keeps running without
// reports. The plugin runs in process here and the test binary is linked with
// the platform's thread start wrapped, so it can be refused on demand.
#include <gtest/gtest.h>

#include <string>

#include "sim/engine.h"
#include "sim/game.h"
#include "sim/host.h"
#include "tests/webstatus/loopback.h"

extern "C" {
void GiveFnptrsToDll(enginefuncs_t *, globalvars_t *);
int Meta_Query(char *, plugin_info_t **, mutil_funcs_t *);
int Meta_Attach(PLUG_LOADTIME, META_FUNCTIONS *, meta_globals_t *, gamedll_funcs_t *);
int Meta_Detach(PLUG_LOADTIME, PL_UNLOAD_REASON);
int GetEntityAPI2(DLL_FUNCTIONS *, int *);
int GetEngineFunctions(enginefuncs_t *, int *);

// StartLowPriorityThread(PlatformThreadEntry, void *, unsigned long *), by its linker name.
bool __real__Z22StartLowPriorityThreadPFvPvES_Pm(void (*)(void *), void *, unsigned long *);
static bool refuseThreads;
static int refusedThreads;
bool __wrap__Z22StartLowPriorityThreadPFvPvES_Pm(void (*entry)(void *), void *param, unsigned long *threadId) {
    if (refuseThreads) {
        refusedThreads++;
        return false;  // as when the OS is out of threads
    }
    return __real__Z22StartLowPriorityThreadPFvPvES_Pm(entry, param, threadId);
}
}

namespace {

TEST(WebStatusThread, FailedCreationIsLoggedOnceAndTheServerRunsOnWithoutReports) {
    webtest::StatusServer server;
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;

    sim::StartServer(16);
    sim::PluginEntries entries;
    entries.giveFnptrsToDll = reinterpret_cast<sim::GiveFnptrsFn>(GiveFnptrsToDll);
    entries.metaQuery = Meta_Query;
    entries.metaAttach = Meta_Attach;
    entries.metaDetach = Meta_Detach;
    entries.getEntityAPI2 = GetEntityAPI2;
    entries.getEngineFunctions = GetEngineFunctions;
    ASSERT_TRUE(sim::AttachPlugin(entries, &error)) << error;
    sim::InitGame();
    sim::SetCvar("corvid_webhost", ("127.0.0.1:" + std::to_string(server.Port())).c_str());

    refuseThreads = true;
    for (const char *map : {"2fort", "well"}) {
        sim::StartMap(map, 30);
        for (int i = 0; i < 25; i++) sim::RunFrame(0.25f);
    }
    refuseThreads = false;
    webtest::RunFramesFor(500, [&] { server.Poll(); });

    EXPECT_EQ(refusedThreads, 1);  // one try per process, not one per map
    EXPECT_EQ(webtest::DeveloperLines("Starting web update thread."), 1);
    EXPECT_EQ(webtest::DeveloperLines("Couldn't create web update thread, no web updates."), 1);
    EXPECT_EQ(server.Requests().size(), 0u);
    // Still serving frames and hooks.
    sim::ConnectPlayer(1, {"alpha"});
    sim::RunFrame(0.1f);
    EXPECT_FALSE(sim::EventsOf(sim::EventKind::HookResult).empty());
}

}  // namespace
