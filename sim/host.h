// Metamod emulation: loads the plugin the way Metamod does, keeps its tables,
// calls its pre-hooks before the stand-in game library and honours the result.
#pragma once
#include <string>

#include "sdk/hl_engine.h"
#include "sdk/hl_pmove.h"
#include "sdk/metamod.h"

namespace sim {

typedef void (*GiveFnptrsFn)(enginefuncs_t *, globalvars_t *);

struct PluginEntries {
    GiveFnptrsFn giveFnptrsToDll = nullptr;
    META_QUERY_FN metaQuery = nullptr;
    META_ATTACH_FN metaAttach = nullptr;
    META_DETACH_FN metaDetach = nullptr;
    GETENTITYAPI2_FN getEntityAPI2 = nullptr;  // looked up for tests; Metamod uses the table
    GET_ENGINE_FUNCTIONS_FN getEngineFunctions = nullptr;
};

struct Host {
    void *handle = nullptr;
    std::string sourcePath;  // the library file as named (what Metamod's list shows)
    PluginEntries entries;
    plugin_info_t *info = nullptr;
    mutil_funcs_t mutil{};
    meta_globals_t metaGlobals{};
    gamedll_funcs_t gamedllFuncs{};
    META_FUNCTIONS metaTable{};
    DLL_FUNCTIONS pluginDll{};                  // the plugin's game-library pre-hooks
    enginefuncs_t pluginEngine{};               // the plugin's engine pre-hooks
    enginefuncs_t engineCopy{};                 // the table handed to the plugin
    META_RES earlierPluginStatus = MRES_UNSET;  // what plugins loaded before ours decided
    bool attached = false;
};

Host &H();

// Engine reset plus the stand-in game; call before loading.
void StartServer(int maxClients);

// Path of the plugin under test: $CORVID_PLUGIN, else the given fallback.
std::string DefaultPluginPath();

// Copies the library to a private file, opens it and runs the whole handshake.
bool LoadPlugin(const std::string &path, std::string *error);
// Same handshake with entry points linked into this process.
bool AttachPlugin(const PluginEntries &entries, std::string *error);
void UnloadPlugin();

// Looks up the six entry points of an opened library (null entries when missing).
PluginEntries LookUpEntries(void *handle);

// Hooks as the engine calls them: plugin pre-hook, then the game library unless superseded.
// Each returns the meta result the plugin wrote (MRES_UNSET when it wrote none or has no hook).
META_RES GameInit();
META_RES Spawn(edict_t *pent);
META_RES Think(edict_t *pent);
META_RES Touch(edict_t *touched, edict_t *other);
META_RES KeyValue(edict_t *pent, KeyValueData *pkvd);
META_RES ClientConnect(edict_t *pEntity, const char *name, const char *address);
META_RES ClientDisconnect(edict_t *pEntity);
META_RES ClientPutInServer(edict_t *pEntity);
META_RES ClientCommand(edict_t *pEntity);
META_RES ClientUserInfoChanged(edict_t *pEntity, char *infobuffer);
META_RES ServerActivate(edict_t *pEdictList, int edictCount, int clientMax);
META_RES ServerDeactivate();
META_RES PlayerPreThink(edict_t *pEntity);
META_RES PlayerPostThink(edict_t *pEntity);
META_RES StartFrame();
META_RES PM_Move(playermove_t *ppmove, qboolean server);
META_RES PM_Init(playermove_t *ppmove);
META_RES InconsistentFile(const edict_t *player, const char *filename, char *disconnectMessage);

// The game library's engine calls for messages: through the plugin's engine hooks first.
void GameMessageBegin(int dest, int type, const float *origin, edict_t *ed);
void GameWriteByte(int value);
void GameWriteChar(int value);
void GameWriteShort(int value);
void GameWriteLong(int value);
void GameWriteCoord(float value);
void GameWriteString(const char *text);
void GameMessageEnd();

}  // namespace sim
