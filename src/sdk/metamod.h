// Metamod plugin interface records and tables.
#pragma once
#include <cstdarg>
#include "sdk/hl_engine.h"

// plid_t is just a plugin_info_t pointer, and each mutil function takes one as its first argument.
typedef struct plugin_info_s plugin_info_t;
typedef struct meta_globals_s meta_globals_t;
typedef struct gamedll_funcs_s gamedll_funcs_t;
typedef struct mutil_funcs_s mutil_funcs_t;
typedef struct META_FUNCTIONS_s META_FUNCTIONS;
typedef plugin_info_t *plid_t;

// The first getter takes the version by value; the API2, new-DLL and engine getters take an int
// pointer, through which they can read and write it.
typedef int (*GETENTITYAPI_FN)(DLL_FUNCTIONS *pFunctionTable, int interfaceVersion);
typedef int (*GETENTITYAPI2_FN)(DLL_FUNCTIONS *pFunctionTable, int *interfaceVersion);
typedef int (*GETNEWDLLFUNCTIONS_FN)(NEW_DLL_FUNCTIONS *pFunctionTable, int *interfaceVersion);
typedef int (*GET_ENGINE_FUNCTIONS_FN)(enginefuncs_t *pengfuncsFromEngine, int *interfaceVersion);
typedef int (*META_QUERY_FN)(char *interfaceVersion, plugin_info_t **plinfo, mutil_funcs_t *pMetaUtilFuncs);
typedef int (*META_ATTACH_FN)(PLUG_LOADTIME now, META_FUNCTIONS *pFunctionTable, meta_globals_t *pMGlobals,
                              gamedll_funcs_t *pGamedllFuncs);
typedef int (*META_DETACH_FN)(PLUG_LOADTIME now, PL_UNLOAD_REASON reason);

// The struct holds only pointers, so every string it names must stay alive for as long as the
// struct is in use.
struct plugin_info_s {
    const char *ifvers;
    const char *name;
    const char *version;
    const char *date;
    const char *author;
    const char *url;
    const char *logtag;
    PLUG_LOADTIME loadable;
    PLUG_LOADTIME unloadable;
};

struct meta_globals_s {
    META_RES mres;
    META_RES prev_mres;
    META_RES status;
    // Both returns are untyped void pointers, so the reader must know which hooked call's return
    // type they point to.
    void *orig_ret;
    void *override_ret;
};

struct gamedll_funcs_s {
    DLL_FUNCTIONS *dllapi_table;
    NEW_DLL_FUNCTIONS *newapi_table;
};

struct mutil_funcs_s {
    void (*pfnLogConsole)(plid_t plid, const char *fmt, ...);
    void (*pfnLogMessage)(plid_t plid, const char *fmt, ...);
    void (*pfnLogError)(plid_t plid, const char *fmt, ...);
    void (*pfnLogDeveloper)(plid_t plid, const char *fmt, ...);
    void (*pfnCenterSay)(plid_t plid, const char *fmt, ...);
    // tparms is passed by value; the varargs form takes a va_list, which is why <cstdarg> is
    // included.
    void (*pfnCenterSayParms)(plid_t plid, hudtextparms_t tparms, const char *fmt, ...);
    void (*pfnCenterSayVarargs)(plid_t plid, hudtextparms_t tparms, const char *fmt, va_list ap);
    qboolean (*pfnCallGameEntity)(plid_t plid, const char *entStr, entvars_t *pev);
    int (*pfnGetUserMsgID)(plid_t plid, const char *msgname, int *size);
    const char *(*pfnGetUserMsgName)(plid_t plid, int msgid, int *size);
    const char *(*pfnGetPluginPath)(plid_t plid);
    const char *(*pfnGetGameInfo)(plid_t plid, ginfo_t tag);
    int (*pfnLoadPlugin)(plid_t plid, const char *cmdline, PLUG_LOADTIME now, void **plugin_handle);
    int (*pfnUnloadPlugin)(plid_t plid, const char *cmdline, PLUG_LOADTIME now, PL_UNLOAD_REASON reason);
    int (*pfnUnloadPluginByHandle)(plid_t plid, void *plugin_handle, PLUG_LOADTIME now, PL_UNLOAD_REASON reason);
    const char *(*pfnIsQueryingClientCvar)(plid_t plid, const edict_t *player);
    int (*pfnMakeRequestID)(plid_t plid);
    void (*pfnGetHookTables)(plid_t plid, enginefuncs_t **peng, DLL_FUNCTIONS **pdll, NEW_DLL_FUNCTIONS **pnewdll);
};

// The eight getters come in pairs, each plain getter followed by its _Post twin; META_ATTACH_FN
// receives a pointer to this table.
struct META_FUNCTIONS_s {
    GETENTITYAPI_FN pfnGetEntityAPI;
    GETENTITYAPI_FN pfnGetEntityAPI_Post;
    GETENTITYAPI2_FN pfnGetEntityAPI2;
    GETENTITYAPI2_FN pfnGetEntityAPI2_Post;
    GETNEWDLLFUNCTIONS_FN pfnGetNewDLLFunctions;
    GETNEWDLLFUNCTIONS_FN pfnGetNewDLLFunctions_Post;
    GET_ENGINE_FUNCTIONS_FN pfnGetEngineFunctions;
    GET_ENGINE_FUNCTIONS_FN pfnGetEngineFunctions_Post;
};
