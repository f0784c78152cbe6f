// The plugin's code linked into the test and attached through the handshake
// Metamod runs, so a test drives the hooks and still reads the plugin's own
// tables. Each attach starts from the state a freshly loaded library has.
#pragma once
#include <cstring>
#include <string>

#include "wiring/hooks.h"
#include "sim/engine.h"
#include "sim/game.h"
#include "sim/host.h"

extern "C" {
void GiveFnptrsToDll(enginefuncs_t *pengfuncsFromEngine, globalvars_t *pGlobals);
int Meta_Query(char *interfaceVersion, plugin_info_t **pinfo, mutil_funcs_t *pMetaUtilFuncs);
int Meta_Attach(PLUG_LOADTIME now, META_FUNCTIONS *pFunctionTable, meta_globals_t *pMGlobals,
                gamedll_funcs_t *pGamedllFuncs);
int Meta_Detach(PLUG_LOADTIME now, PL_UNLOAD_REASON reason);
}

namespace corvid_test {

// Fresh engine, plugin state zeroed, handshake and GameInit. On a failed
// handshake the error says why and the game is not started.
inline bool AttachInProcess(int maxClients, std::string *error) {
    sim::StartServer(maxClients);
    FreshLoadAll();  // the tables outlive a test here, as they never do in a server
    sim::PluginEntries entries;
    entries.giveFnptrsToDll = GiveFnptrsToDll;
    entries.metaQuery = Meta_Query;
    entries.metaAttach = Meta_Attach;
    entries.metaDetach = Meta_Detach;
    entries.getEntityAPI2 = GetEntityAPI2;
    entries.getEngineFunctions = GetEngineFunctions;
    if (!sim::AttachPlugin(entries, error)) return false;
    sim::InitGame();
    return true;
}

}  // namespace corvid_test
