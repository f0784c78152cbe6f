#include "sim/host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "sim/engine.h"
#include "sim/game.h"

namespace sim {

// The one Host that loading and dispatch all work on; H() hands tests this same object.
static Host hostState;
Host &H() { return hostState; }

// ---- Metamod utilities

static std::string FormatArgs(const char *fmt, va_list args) {
    // vsnprintf cuts longer text to 4095 characters and always terminates it.
    char buffer[4096];
    vsnprintf(buffer, sizeof(buffer), fmt, args);
    return buffer;
}

// Each expansion defines one static log callback with Metamod's signature. The plugin id is
// ignored, and the formatted text becomes one recorded event of the given kind, made inside an
// EngineCodeScope with argument -1.
#define SIM_META_LOG(fnName, logKind)                  \
    static void fnName(plid_t, const char *fmt, ...) { \
        EngineCodeScope server(-1);                    \
        va_list args;                                  \
        va_start(args, fmt);                           \
        Event event;                                   \
        event.kind = logKind;                          \
        event.text = FormatArgs(fmt, args);            \
        va_end(args);                                  \
        Record(std::move(event));                      \
    }
// One entry point per event kind, so a test can tell console, log, error and developer output
// apart.
SIM_META_LOG(MetaLogConsole, EventKind::MetaConsole)
SIM_META_LOG(MetaLogMessage, EventKind::MetaLog)
SIM_META_LOG(MetaLogError, EventKind::MetaError)
SIM_META_LOG(MetaLogDeveloper, EventKind::MetaDeveloper)
#undef SIM_META_LOG

static int MetaGetUserMsgID(plid_t, const char *name, int *size) {
    // Searches the engine's registered user messages by name. An unknown name yields id 0 and
    // leaves *size untouched; size may be null.
    EngineCodeScope server(-1);
    for (const UserMessage &message : E().userMessages) {
        if (message.name == name) {
            if (size) *size = message.size;
            return message.id;
        }
    }
    return 0;
}

// Reverse of the lookup above: an unknown id gives null, and a found name is returned as a pointer
// into the engine's stored string.
static const char *MetaGetUserMsgName(plid_t, int id, int *size) {
    EngineCodeScope server(-1);
    for (const UserMessage &message : E().userMessages) {
        if (message.id == id) {
            if (size) *size = message.size;
            return message.name.c_str();
        }
    }
    return nullptr;
}

// Placeholder for each utility the simulator does not implement. Calling it records an
// UnexpectedCall event whose value is 1000 plus the slot, so slot 7 reports 1007.
template <int Slot> static void UnexpectedUtility() {
    Event event;
    event.kind = EventKind::UnexpectedCall;
    event.value = 1000 + Slot;
    event.text = "metamod utility " + std::to_string(Slot);
    Record(std::move(event));
}

static mutil_funcs_t BuildUtilities() {
    using AnySlot = void (*)();
    // The utility table is treated as an array of function pointers: its size divided by one
    // pointer's size gives the slot count, and the initialisers fill slots 0 to 17.
    AnySlot slots[sizeof(mutil_funcs_t) / sizeof(AnySlot)] = {
        UnexpectedUtility<0>,  UnexpectedUtility<1>,  UnexpectedUtility<2>,  UnexpectedUtility<3>,
        UnexpectedUtility<4>,  UnexpectedUtility<5>,  UnexpectedUtility<6>,  UnexpectedUtility<7>,
        UnexpectedUtility<8>,  UnexpectedUtility<9>,  UnexpectedUtility<10>, UnexpectedUtility<11>,
        UnexpectedUtility<12>, UnexpectedUtility<13>, UnexpectedUtility<14>, UnexpectedUtility<15>,
        UnexpectedUtility<16>, UnexpectedUtility<17>,
    };
    mutil_funcs_t utilities;
    static_assert(sizeof(slots) == sizeof(utilities), "every utility slot filled");
    memcpy(&utilities, slots, sizeof(utilities));
    // Only these six are real; every other slot keeps the placeholder copied in by the memcpy.
    utilities.pfnLogConsole = MetaLogConsole;
    utilities.pfnLogMessage = MetaLogMessage;
    utilities.pfnLogError = MetaLogError;
    utilities.pfnLogDeveloper = MetaLogDeveloper;
    utilities.pfnGetUserMsgID = MetaGetUserMsgID;
    utilities.pfnGetUserMsgName = MetaGetUserMsgName;
    return utilities;
}

// ---- loading

void StartServer(int maxClients) {
    // The old plugin is unloaded first, so it is never left attached to the fresh engine and game.
    UnloadPlugin();
    ResetEngine(maxClients);
    ResetGame();
}

// An unset variable gives an empty path.
std::string DefaultPluginPath() {
    const char *path = getenv("CORVID_PLUGIN");
    return path ? path : "";
}

// A missing symbol leaves its entry null; AttachPlugin decides which entries are required.
PluginEntries LookUpEntries(void *handle) {
    PluginEntries entries;
    entries.giveFnptrsToDll = reinterpret_cast<GiveFnptrsFn>(dlsym(handle, "GiveFnptrsToDll"));
    entries.metaQuery = reinterpret_cast<META_QUERY_FN>(dlsym(handle, "Meta_Query"));
    entries.metaAttach = reinterpret_cast<META_ATTACH_FN>(dlsym(handle, "Meta_Attach"));
    entries.metaDetach = reinterpret_cast<META_DETACH_FN>(dlsym(handle, "Meta_Detach"));
    entries.getEntityAPI2 = reinterpret_cast<GETENTITYAPI2_FN>(dlsym(handle, "GetEntityAPI2"));
    entries.getEngineFunctions = reinterpret_cast<GET_ENGINE_FUNCTIONS_FN>(dlsym(handle, "GetEngineFunctions"));
    return entries;
}

static bool Fail(std::string *error, const std::string &why) {
    if (error) *error = why;
    return false;
}

// Metamod's order: query, give the engine, attach, then the table getters.
bool AttachPlugin(const PluginEntries &entries, std::string *error) {
    // The entries are stored before any check, so a failed attach still leaves them in the Host.
    Host &h = hostState;
    h.entries = entries;
    if (!entries.metaQuery) return Fail(error, "no Meta_Query");
    if (!entries.giveFnptrsToDll) return Fail(error, "no GiveFnptrsToDll");
    // The plugin is given the copy kept in Host, not the engine's own table.
    h.engineCopy = EngineTable();
    entries.giveFnptrsToDll(&h.engineCopy, &E().globals);

    h.mutil = BuildUtilities();
    h.info = nullptr;
    char hostVersion[] = "5:13";
    if (entries.metaQuery(hostVersion, &h.info, &h.mutil) != 1) return Fail(error, "Meta_Query did not return 1");
    if (!h.info) return Fail(error, "Meta_Query gave no plugin info");
    int major = 0, minor = 0;
    if (sscanf(h.info->ifvers, "%d:%d", &major, &minor) != 2) return Fail(error, "unreadable ifvers");
    // Any 5:x with x up to 13 is accepted: a plugin reporting 5:10 passes, while 5:14 or 4:13 is
    // refused.
    if (major != 5 || minor > 13) return Fail(error, std::string("interface version refused: ") + h.info->ifvers);
    // A loadable value below PT_STARTUP, the load time passed to Meta_Attach below, is refused.
    if (h.info->loadable < PT_STARTUP) return Fail(error, "plugin may never be loaded");

    if (!entries.metaAttach) return Fail(error, "no Meta_Attach");
    // The table is zeroed before attach, so any getter the plugin leaves unset reads as null
    // below.
    memset(&h.metaTable, 0, sizeof(h.metaTable));
    h.metaGlobals = meta_globals_t{};
    h.gamedllFuncs.dllapi_table = const_cast<DLL_FUNCTIONS *>(&GameTable());
    h.gamedllFuncs.newapi_table = nullptr;
    if (entries.metaAttach(PT_STARTUP, &h.metaTable, &h.metaGlobals, &h.gamedllFuncs) != 1)
        return Fail(error, "Meta_Attach did not return 1");

    memset(&h.pluginDll, 0, sizeof(h.pluginDll));
    memset(&h.pluginEngine, 0, sizeof(h.pluginEngine));
    // Each getter is optional. A plugin without one keeps a null table, and dispatch then finds no
    // pre-hook in it.
    if (h.metaTable.pfnGetEntityAPI2) {
        int version = INTERFACE_VERSION;
        if (!h.metaTable.pfnGetEntityAPI2(&h.pluginDll, &version)) return Fail(error, "GetEntityAPI2 failed");
    }
    if (h.metaTable.pfnGetEngineFunctions) {
        int version = ENGINE_INTERFACE_VERSION;
        if (!h.metaTable.pfnGetEngineFunctions(&h.pluginEngine, &version))
            return Fail(error, "GetEngineFunctions failed");
    }
    // attached is set only after every step above has succeeded.
    h.attached = true;
    return true;
}

bool LoadPlugin(const std::string &path, std::string *error) {
    Host &h = hostState;
    UnloadPlugin();
    // A private copy per load: dlopen of the same file would share its statics.
    char copyPath[] = "/tmp/corvid-plugin-XXXXXX";
    // mkstemp replaces the X's with a unique name and creates the file. Only the name is needed,
    // so the descriptor is closed at once.
    int fd = mkstemp(copyPath);
    if (fd < 0) return Fail(error, "cannot make a copy of the plugin");
    close(fd);
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            unlink(copyPath);
            return Fail(error, "cannot read plugin " + path);
        }
        std::ofstream out(copyPath, std::ios::binary | std::ios::trunc);
        // Both streams close at the end of this block, so the copy is complete on disk before
        // dlopen reads it.
        out << in.rdbuf();
    }
    h.sourcePath = path;
    // RTLD_NOW resolves every symbol at this point, so an unresolved one fails the load rather
    // than a later call.
    h.handle = dlopen(copyPath, RTLD_NOW | RTLD_LOCAL);
    // Loaded (or not), the file is no longer needed: the mapping outlives its
    // name, and a process that exits without unloading leaves nothing in /tmp.
    unlink(copyPath);
    // On failure sourcePath is already set while handle stays null.
    if (!h.handle) return Fail(error, "dlopen: " + std::string(dlerror()));
    return AttachPlugin(LookUpEntries(h.handle), error);
}

void UnloadPlugin() {
    Host &h = hostState;
    // Assigning Host{} also drops the tables and clears earlierPluginStatus and attached.
    if (h.handle) dlclose(h.handle);
    h = Host{};
}

// ---- hook dispatch

static void RecordResult(const char *hook, META_RES result) {
    // The hook's name and the META_RES it produced go into the event log for tests to check.
    Event event;
    event.kind = EventKind::HookResult;
    event.text = hook;
    event.value = result;
    Record(std::move(event));
}

// Runs the plugin's pre-hook (if it has one) and reports whether the game
// library still gets the call.
template <typename Hook, typename... Args> static META_RES RunPreHook(const char *name, Hook hook, Args... args) {
    Host &h = hostState;
    // With no pre-hook nothing is recorded. MRES_UNSET then lets the game run unless an earlier
    // plugin superseded.
    if (!hook) return MRES_UNSET;
    // mres is cleared before each call so a result left by the previous hook is never read back;
    // status gives the plugin what earlier plugins decided.
    h.metaGlobals.mres = MRES_UNSET;
    h.metaGlobals.status = h.earlierPluginStatus;
    {
        // Only the hook call itself runs inside the PluginCodeScope.
        PluginCodeScope plugin;
        hook(args...);
    }
    META_RES result = h.metaGlobals.mres;
    RecordResult(name, result);
    return result;
}

// A supersede from our plugin or from one before it stops the game call; any other result lets it
// run.
static bool GameRuns(META_RES result) {
    return result != MRES_SUPERCEDE && hostState.earlierPluginStatus != MRES_SUPERCEDE;
}

// The plugin's pre-hook in one slot, then the game library's function in the same slot.
template <typename Fn, typename... Args>
static META_RES DispatchGameHook(const char *name, Fn DLL_FUNCTIONS::*slot, Args... args) {
    // The pointer-to-member picks the same slot in the plugin's table and in the game's, so one
    // template serves every hook.
    META_RES result = RunPreHook(name, hostState.pluginDll.*slot, args...);
    // The game's slot may be null, in which case only the pre-hook runs.
    if (GameRuns(result) && GameTable().*slot) (GameTable().*slot)(args...);
    return result;
}

META_RES GameInit() { return DispatchGameHook("GameInit", &DLL_FUNCTIONS::pfnGameInit); }
META_RES Spawn(edict_t *pent) { return DispatchGameHook("Spawn", &DLL_FUNCTIONS::pfnSpawn, pent); }
META_RES Think(edict_t *pent) { return DispatchGameHook("Think", &DLL_FUNCTIONS::pfnThink, pent); }
META_RES Touch(edict_t *touched, edict_t *other) {
    return DispatchGameHook("Touch", &DLL_FUNCTIONS::pfnTouch, touched, other);
}
META_RES KeyValue(edict_t *pent, KeyValueData *pkvd) {
    return DispatchGameHook("KeyValue", &DLL_FUNCTIONS::pfnKeyValue, pent, pkvd);
}
META_RES ClientConnect(edict_t *pEntity, const char *name, const char *address) {
    // A zeroed 128-byte rejection buffer the hooks may write into; this function never reads it
    // back.
    char reject[128] = {};
    return DispatchGameHook("ClientConnect", &DLL_FUNCTIONS::pfnClientConnect, pEntity, name, address,
                            static_cast<char *>(reject));
}
META_RES ClientDisconnect(edict_t *pEntity) {
    return DispatchGameHook("ClientDisconnect", &DLL_FUNCTIONS::pfnClientDisconnect, pEntity);
}
META_RES ClientPutInServer(edict_t *pEntity) {
    return DispatchGameHook("ClientPutInServer", &DLL_FUNCTIONS::pfnClientPutInServer, pEntity);
}
META_RES ClientCommand(edict_t *pEntity) {
    return DispatchGameHook("ClientCommand", &DLL_FUNCTIONS::pfnClientCommand, pEntity);
}
META_RES ClientUserInfoChanged(edict_t *pEntity, char *infobuffer) {
    return DispatchGameHook("ClientUserInfoChanged", &DLL_FUNCTIONS::pfnClientUserInfoChanged, pEntity, infobuffer);
}
META_RES ServerActivate(edict_t *pEdictList, int edictCount, int clientMax) {
    return DispatchGameHook("ServerActivate", &DLL_FUNCTIONS::pfnServerActivate, pEdictList, edictCount, clientMax);
}
META_RES ServerDeactivate() { return DispatchGameHook("ServerDeactivate", &DLL_FUNCTIONS::pfnServerDeactivate); }
META_RES PlayerPreThink(edict_t *pEntity) {
    return DispatchGameHook("PlayerPreThink", &DLL_FUNCTIONS::pfnPlayerPreThink, pEntity);
}
META_RES PlayerPostThink(edict_t *pEntity) {
    return DispatchGameHook("PlayerPostThink", &DLL_FUNCTIONS::pfnPlayerPostThink, pEntity);
}
META_RES StartFrame() { return DispatchGameHook("StartFrame", &DLL_FUNCTIONS::pfnStartFrame); }
META_RES PM_Move(playermove_t *ppmove, qboolean server) {
    return DispatchGameHook("PM_Move", &DLL_FUNCTIONS::pfnPM_Move, ppmove, server);
}
META_RES PM_Init(playermove_t *ppmove) { return DispatchGameHook("PM_Init", &DLL_FUNCTIONS::pfnPM_Init, ppmove); }
META_RES InconsistentFile(const edict_t *player, const char *filename, char *disconnectMessage) {
    return DispatchGameHook("InconsistentFile", &DLL_FUNCTIONS::pfnInconsistentFile, player, filename,
                            disconnectMessage);
}

// ---- the game library's message writes, seen by the plugin's engine hooks first

template <typename Hook, typename Engine, typename... Args>
static void ThroughEngineHook(const char *name, Hook hook, Engine engine, Args... args) {
    // Unlike DispatchGameHook, this ignores earlierPluginStatus: only our plugin's supersede stops
    // the engine call.
    META_RES result = RunPreHook(name, hook, args...);
    // gameWriting is set around the engine call, and is set even when that call is superseded.
    E().gameWriting = true;
    if (result != MRES_SUPERCEDE) engine(args...);
    E().gameWriting = false;
}

void GameMessageBegin(int dest, int type, const float *origin, edict_t *ed) {
    ThroughEngineHook("MessageBegin", hostState.pluginEngine.pfnMessageBegin, EngineTable().pfnMessageBegin, dest, type,
                      origin, ed);
}
void GameWriteByte(int value) {
    ThroughEngineHook("WriteByte", hostState.pluginEngine.pfnWriteByte, EngineTable().pfnWriteByte, value);
}
void GameWriteChar(int value) {
    ThroughEngineHook("WriteChar", hostState.pluginEngine.pfnWriteChar, EngineTable().pfnWriteChar, value);
}
void GameWriteShort(int value) {
    ThroughEngineHook("WriteShort", hostState.pluginEngine.pfnWriteShort, EngineTable().pfnWriteShort, value);
}
void GameWriteLong(int value) {
    ThroughEngineHook("WriteLong", hostState.pluginEngine.pfnWriteLong, EngineTable().pfnWriteLong, value);
}
void GameWriteCoord(float value) {
    ThroughEngineHook("WriteCoord", hostState.pluginEngine.pfnWriteCoord, EngineTable().pfnWriteCoord, value);
}
void GameWriteString(const char *text) {
    ThroughEngineHook("WriteString", hostState.pluginEngine.pfnWriteString, EngineTable().pfnWriteString, text);
}
void GameMessageEnd() {
    ThroughEngineHook("MessageEnd", hostState.pluginEngine.pfnMessageEnd, EngineTable().pfnMessageEnd);
}

}  // namespace sim
