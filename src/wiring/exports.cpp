// The six exported entry points through which the engine and Metamod hand over
// their tables, and our plugin record.
#include <cstring>

#include "wiring/hooks.h"
#include "base/plugin.h"
#include "base/util.h"
#include "base/config.h"
#include "base/identity.h"

#if defined(_WIN32)
#include <windows.h>
#define CORVID_EXPORT extern "C" __declspec(dllexport)
#define CORVID_STDCALL __stdcall
#else
#define CORVID_EXPORT extern "C" __attribute__((visibility("default")))
#define CORVID_STDCALL
#endif

plugin_info_t Plugin_info = {
    "5:10",             // ifvers: accepted by 5:13 hosts with a note
    "corvid utils v2",  // name
    CORVID_VERSION,     // version
    "2004/04/08",       // date
    PLUGIN_AUTHOR,      // author
    PLUGIN_URL,         // url
    "CORVIDV2",         // logtag
    PT_STARTUP,         // loadable
    PT_NEVER,           // unloadable
};

enginefuncs_t g_engfuncs;
globalvars_t *gpGlobals;
mutil_funcs_t *gpMetaUtilFuncs;
meta_globals_t *gpMetaGlobals;
gamedll_funcs_t *gpGamedllFuncs;

// The first 155 slots are the interface as it stood at version 138; today's
// hosts append three the plugin never uses.
static const size_t ENGINE_SLOTS_USED = 155;
static const size_t ENGINE_COPY_BYTES = ENGINE_SLOTS_USED * sizeof(void (*)());
static_assert(ENGINE_COPY_BYTES <= sizeof(enginefuncs_t), "engine table shorter than the slots copied");

static META_FUNCTIONS metaFunctionTable = {
    nullptr,             // pfnGetEntityAPI
    nullptr,             // pfnGetEntityAPI_Post
    GetEntityAPI2,       // pfnGetEntityAPI2
    nullptr,             // pfnGetEntityAPI2_Post
    nullptr,             // pfnGetNewDLLFunctions
    nullptr,             // pfnGetNewDLLFunctions_Post
    GetEngineFunctions,  // pfnGetEngineFunctions
    nullptr,             // pfnGetEngineFunctions_Post
};

CORVID_EXPORT CORVID_ENTRY void CORVID_STDCALL GiveFnptrsToDll(enginefuncs_t *pengfuncsFromEngine,
                                                               globalvars_t *pGlobals) {
    memcpy(&g_engfuncs, pengfuncsFromEngine, ENGINE_COPY_BYTES);
    gpGlobals = pGlobals;
}

CORVID_EXPORT CORVID_ENTRY int Meta_Query(char * /*interfaceVersion*/, plugin_info_t **pinfo,
                                          mutil_funcs_t *pMetaUtilFuncs) {
    gpMetaUtilFuncs = pMetaUtilFuncs;
    *pinfo = &Plugin_info;
    return 1;
}

CORVID_EXPORT CORVID_ENTRY int Meta_Attach(PLUG_LOADTIME /*now*/, META_FUNCTIONS *pFunctionTable,
                                           meta_globals_t *pMGlobals, gamedll_funcs_t *pGamedllFuncs) {
    if (!pMGlobals) {
        gpMetaUtilFuncs->pfnLogError(PLID, "Meta_Attach called with null pMGlobals");
        return 0;
    }
    gpMetaGlobals = pMGlobals;
    if (!pFunctionTable) {
        gpMetaUtilFuncs->pfnLogError(PLID, "Meta_Attach called with null pFunctionTable");
        return 0;
    }
    memcpy(pFunctionTable, &metaFunctionTable, sizeof(META_FUNCTIONS));
    gpGamedllFuncs = pGamedllFuncs;
    return 1;
}

CORVID_EXPORT CORVID_ENTRY int Meta_Detach(PLUG_LOADTIME /*now*/, PL_UNLOAD_REASON /*reason*/) {
    return 1;  // never unloaded; nothing to release
}

CORVID_EXPORT CORVID_ENTRY int GetEntityAPI2(DLL_FUNCTIONS *pFunctionTable, int *interfaceVersion) {
    if (!pFunctionTable) {
        UTIL_LogPrintf("GetEntityAPI2 called with null pFunctionTable");
        return 0;
    }
    if (*interfaceVersion != INTERFACE_VERSION) {
        UTIL_LogPrintf("GetEntityAPI2 version mismatch; requested=%d ours=%d", *interfaceVersion, INTERFACE_VERSION);
        *interfaceVersion = INTERFACE_VERSION;
        return 0;
    }
    memcpy(pFunctionTable, &GameHookTable, sizeof(DLL_FUNCTIONS));
    return 1;
}

CORVID_EXPORT CORVID_ENTRY int GetEngineFunctions(enginefuncs_t *pengfuncsFromEngine, int *interfaceVersion) {
    if (!pengfuncsFromEngine) {
        UTIL_LogPrintf("GetEngineFunctions called with null pengfuncsFromEngine");
        return 0;
    }
    if (*interfaceVersion != ENGINE_INTERFACE_VERSION) {
        UTIL_LogPrintf("GetEngineFunctions version mismatch; requested=%d ours=%d", *interfaceVersion,
                       ENGINE_INTERFACE_VERSION);
        *interfaceVersion = ENGINE_INTERFACE_VERSION;
        return 0;
    }
    memcpy(pengfuncsFromEngine, &EngineHookTable, ENGINE_COPY_BYTES);
    return 1;
}

#if defined(_WIN32)
// Per-thread attach and detach notifications are of no use to us.
BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID /*lpvReserved*/) {
    if (fdwReason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(hinstDLL);
    return TRUE;
}
#endif
