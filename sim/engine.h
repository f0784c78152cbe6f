// Engine emulation: what a Half-Life dedicated server gives a Metamod plugin,
// kept in one process-wide state (engine callbacks carry no context).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sdk/hl_engine.h"
#include "sdk/metamod.h"

namespace sim {

constexpr int MAX_SIM_EDICTS = 512;
constexpr int MAX_SIM_CLIENTS = 32;
// Slots of the engine table (all function pointers).
constexpr int ENGINE_SLOTS = static_cast<int>(sizeof(enginefuncs_t) / sizeof(void (*)()));

// Everything observable the plugin (or the stand-in game) does to the server.
enum class EventKind {
    ServerLog,        // pfnAlertMessage(at_logged): text
    Alert,            // other alert levels: text
    ServerPrint,      // pfnServerPrint: text
    ClientPrint,      // pfnClientPrintf: player, text
    StuffText,        // pfnClientCommand: player, text
    ServerCommand,    // pfnServerCommand: text
    Message,          // a complete user or engine message: see message fields
    MetaLog,          // Metamod message log: text
    MetaError,        // Metamod error log: text
    MetaDeveloper,    // Metamod developer log: text
    MetaConsole,      // Metamod console log: text
    CvarChanged,      // pfnCVarSet*: name, text = new value
    Precache,         // pfnPrecacheModel / pfnPrecacheGeneric: text = file, value = kind (0 model, 1 generic)
    ForceUnmodified,  // pfnForceUnmodified: text = file, value = type
    UnexpectedCall,   // a slot the plugin is not supposed to call: value = slot
    FatalError,       // a call the real engine answers by shutting the server down: text names the call and why
    HookResult,       // the meta result a plugin hook wrote: text = hook, value = result
    GameSaw,          // the stand-in game library ran a hook: text = hook and arguments
    ClientAction,     // a client console did something: player, text, value = ConsoleAction::Kind
    ServerNote,       // the server loop did something: map start, connect, kick, level change
    Narration,        // a scenario line or note, for the transcript
};

// One value written into a message.
struct MessageItem {
    enum Kind { Byte, Char, Short, Long, Angle, Coord, String, Entity } kind;
    int number;        // integer kinds
    float real;        // angle, coord
    std::string text;  // string
};

struct Event {
    EventKind kind;
    int player = 0;  // entity index of the client concerned (0: none / all)
    std::string text;
    int value = 0;
    // Message fields.
    int msgDest = 0;
    int msgType = 0;
    std::string msgName;  // registered user-message name, or "" for engine messages
    std::vector<MessageItem> items;
    bool hasOrigin = false;   // begun with an origin (PVS and PAS receivers depend on it) ...
    float origin[3] = {};     // ... this one
    bool fromPlugin = false;  // written by the plugin itself (not the game library)
    double time = 0;          // gpGlobals->time when it happened
    int frame = 0;            // server frame number when it happened
};

struct ClientState {
    bool connected = false;
    bool fake = false;   // bot
    bool proxy = false;  // HLTV
    int userId = 0;
    std::string authId;
    std::string name;
    std::string infoBuffer;      // "\\key\\value..." as the engine keeps it
    char infoStorage[512] = {};  // what pfnGetInfoKeyBuffer hands out
};

struct CvarState {
    std::string name;
    std::string text;
    float value = 0;
    int flags = 0;
    cvar_t *registered = nullptr;  // the plugin's record, never written after registration
    // The engine's own record, what pfnCVarGetPointer hands out: its value and
    // string follow every change, as the engine updates its records in place.
    cvar_t record{};
};

struct ServerCommandEntry {
    std::string name;
    void (*handler)() = nullptr;
};

struct UserMessage {
    std::string name;
    int id = 0;
    int size = -1;
};

// Tokenised command as Cmd_Argc / Cmd_Argv / Cmd_Args present it.
struct CommandArgs {
    std::vector<std::string> argv;
    std::string args;  // everything after the command word, as typed
};

struct Engine {
    globalvars_t globals{};
    edict_t edicts[MAX_SIM_EDICTS]{};
    int numEdicts = 0;
    ClientState clients[MAX_SIM_CLIENTS + 1];
    std::map<std::string, CvarState> cvars;
    std::vector<std::string> registeredCvars;  // names passed to pfnCVarRegister, in order
    std::vector<ServerCommandEntry> serverCommands;
    std::vector<UserMessage> userMessages;
    CommandArgs currentArgs;
    std::vector<Event> events;
    std::string gameDir;                 // files for pfnLoadFileForMe and precaches
    std::vector<std::string> validMaps;  // for pfnIsMapValid
    // The server's command buffer: text not yet run. pfnServerCommand and the
    // operator's console append, exec inserts in front; pfnServerExecute and
    // the start of every frame run it until it is empty.
    std::string commandBuffer;
    int nextPrecacheIndex = 1;
    int nextUserId = 1;
    // Message being written.
    bool inMessage = false;
    bool gameWriting = false;  // the stand-in game library is writing (not the plugin)
    Event building;
    // Optional world traces (the simulator installs them); defaults see players only.
    std::function<void(const float *, const float *, int, edict_t *, TraceResult *)> traceLine;
    // pfnTraceHull (start, end, noMonsters, hullNumber, skip, result); without a world nothing is hit.
    std::function<void(const float *, const float *, int, int, edict_t *, TraceResult *)> traceHull;
    std::function<int(const float *)> pointContents;
    std::function<std::string(const float *, const float *)> traceTexture;
    int frameNumber = 0;  // counted by the server loop, stamped on events
    // Calls the real engine ends the process on (see RecordFatalError). Kept when
    // the events are dropped, so a fixture can still look at them afterwards.
    int fatalErrorCount = 0;
    std::vector<std::string> fatalErrors;  // the first MAX_KEPT_FATAL_ERRORS texts
    // Counted as they are recorded, for the same reason.
    int unexpectedCallCount = 0;
    std::map<std::string, int> unsetHookResults;  // hook name -> calls that wrote no meta result
    int resetCount = 0;                           // engine resets in this process: tells a new server from the old one
    // Calls the plugin's own code made into the engine table, by slot (the
    // stand-in game's calls and the engine's own are not counted).
    long pluginCalls[ENGINE_SLOTS] = {};
};

constexpr size_t MAX_KEPT_FATAL_ERRORS = 64;

Engine &E();

// Fresh engine: clears every table, edicts, cvars, events.
void ResetEngine(int maxClients);

// The engine table as the engine hands it over (all 158 slots filled; slots a
// plugin is not expected to call record an UnexpectedCall event).
const enginefuncs_t &EngineTable();

// String base helpers: every string_t the emulation hands out lives in one arena.
string_t AllocString(const char *text);
const char *StringOf(string_t s);

edict_t *EdictOf(int index);
int IndexOf(const edict_t *e);
// A new non-client entity with the given class name.
edict_t *CreateEntity(const char *classname);
void FreeEntity(edict_t *e);

// Cvars the game or the server owns.
void RegisterEngineCvar(const char *name, const char *value, int flags = 0);
void SetCvar(const char *name, const char *value);
std::string CvarText(const char *name);

// Tokenise like the engine's command parser (quotes group, // starts a comment).
CommandArgs Tokenize(const std::string &line);

// ---- who is running: the plugin's code or the server's

// Marks the plugin's own code as running for its lifetime: the host holds one
// around every call into the plugin (hooks, handshake, server commands).
struct PluginCodeScope {
    PluginCodeScope();
    ~PluginCodeScope();
    PluginCodeScope(const PluginCodeScope &) = delete;
    PluginCodeScope &operator=(const PluginCodeScope &) = delete;
};
// Marks the server's code as running: every engine function and Metamod
// utility the plugin calls holds one. A call straight from the plugin's code
// counts in pluginCalls under its slot (slot < 0: a Metamod utility, not counted).
struct EngineCodeScope {
    explicit EngineCodeScope(int slot);
    ~EngineCodeScope();
    EngineCodeScope(const EngineCodeScope &) = delete;
    EngineCodeScope &operator=(const EngineCodeScope &) = delete;
};
// The plugin's own code is running on this thread now (inside a call into the
// plugin and not inside a call it made back into the server).
bool PluginCodeRunning();

// Engine calls the plugin made since the last reset, by slot, and the slots' names.
long PluginEngineCalls(int slot);
// Calls of the three by-name variable readers (pfnCVarGetFloat, pfnCVarGetString, pfnCVarGetPointer).
long PluginCvarLookups();
void ResetPluginEngineCalls();
// "pfnTraceLine"; "engine slot N" for a slot the server does not serve.
std::string EngineSlotName(int slot);

// Engine built-ins a simulator file installs (kick, changelevel): run by
// ExecuteServerCommand when no plugin command has the name; kept across ResetEngine.
using EngineCommand = void (*)(const CommandArgs &args);
void SetEngineCommand(const std::string &name, EngineCommand command);

// Runs a server console line: the plugin's registered commands, or records it.
// Returns false when no handler knew the command.
bool ExecuteServerCommand(const std::string &line);

// The command buffer, as the engine keeps it. A command ends at a line break
// (even inside quotes) or at ";" outside quotes, so text holding a ";" or a
// line break runs as several commands.
void AppendCommandText(const std::string &text);
void InsertCommandText(const std::string &text);  // runs before what is waiting (exec)
// Takes the first command off the buffer; false when the buffer is empty.
bool TakeBufferedCommand(std::string *command);
// Runs the buffer one command at a time until it is empty (a command may add
// more); a command no handler knows is noted in the transcript.
void ExecuteCommandBuffer();

void Record(Event event);
// An event that carries only a kind, a player, a text and a number.
void RecordText(EventKind kind, int player, const std::string &text, int value = 0);
// Events of one kind, optionally for one player.
std::vector<const Event *> EventsOf(EventKind kind, int player = -1);
int UnexpectedCalls();
// A call the real engine answers with Sys_Error (the dedicated server process
// ends): recorded as a FatalError event naming the caller, the call and why.
void RecordFatalError(const std::string &call, const std::string &why);

// Value of a key in an info buffer "\\k\\v\\k2\\v2".
std::string InfoValue(const std::string &buffer, const std::string &key);
void SetInfoValue(std::string &buffer, const std::string &key, const std::string &value);

}  // namespace sim
