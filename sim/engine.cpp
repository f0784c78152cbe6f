/*
 * Simulates the engine side that a server plugin talks to. One global Engine holds the state: a
 * string arena addressed by string_t offsets, a fixed edict array, clients, cvars, a command
 * buffer and the event transcript. The enginefuncs_t table built here is what the plugin calls.
 * Each served slot updates that state and appends an Event, while every unserved slot logs an
 * UnexpectedCall. ResetEngine prepares the state for a run and rewinds the arena, so string_t
 * values from before a reset refer to reused space. Thread-local depth counters tell plugin code
 * from engine code, so only direct calls from the plugin are counted per slot.
 */
#include "sim/engine.h"

#include <cmath>
#include <cstddef>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace sim {

// Index of a slot in the engine table.
#define ENGINE_SLOT(member) static_cast<int>(offsetof(enginefuncs_t, member) / sizeof(void (*)()))

// This is the single engine state that every function here reads and writes; E() hands out a
// reference to it.
static Engine engineState;
Engine &E() { return engineState; }

// All string_t values are offsets into this arena: in a 64-bit build an offset
// must fit 32 bits, so everything lives within reach of the base.
static char stringArena[4 << 20];
static size_t stringArenaUsed = 1;  // offset 0 is the empty string

// Copies the text with its terminator to the end of the arena and returns its offset. Equal texts
// get separate copies, and nothing is freed singly: only ResetEngine rewinds the arena. Running
// past the arena's size aborts the process.
string_t AllocString(const char *text) {
    size_t len = strlen(text) + 1;
    if (stringArenaUsed + len > sizeof(stringArena)) {
        fprintf(stderr, "sim: string arena full\n");
        abort();
    }
    memcpy(stringArena + stringArenaUsed, text, len);
    string_t offset = static_cast<string_t>(stringArenaUsed);
    stringArenaUsed += len;
    return offset;
}

// There is no bounds check: s must be an offset returned by AllocString since the last reset, or 0
// for the empty string.
const char *StringOf(string_t s) { return stringArena + s; }

// The counters are bumped before the event is stamped with the current game time and frame and
// appended. unexpectedCallCount and unsetHookResults, keyed by the event's text, give summaries
// without a scan of the log.
void Record(Event event) {
    if (event.kind == EventKind::UnexpectedCall) engineState.unexpectedCallCount++;
    if (event.kind == EventKind::HookResult && event.value == MRES_UNSET) engineState.unsetHookResults[event.text]++;
    event.time = engineState.globals.time;
    event.frame = engineState.frameNumber;
    engineState.events.push_back(std::move(event));
}

// Packs the fields into an Event; Record adds the time and frame.
void RecordText(EventKind kind, int player, const std::string &text, int value) {
    Event event;
    event.kind = kind;
    event.player = player;
    event.text = text;
    event.value = value;
    Record(std::move(event));
}

// Returns pointers into the event vector. A later Record may reallocate it, so use the result
// before more events are recorded. A negative player matches every player.
std::vector<const Event *> EventsOf(EventKind kind, int player) {
    std::vector<const Event *> found;
    for (const Event &event : engineState.events)
        if (event.kind == kind && (player < 0 || event.player == player)) found.push_back(&event);
    return found;
}

// Scans the log each time rather than reading unexpectedCallCount.
int UnexpectedCalls() { return static_cast<int>(EventsOf(EventKind::UnexpectedCall).size()); }

// Blames the game while gameWriting is set, else the plugin. Every error is counted and logged as
// a FatalError event, but only the first MAX_KEPT_FATAL_ERRORS texts are kept in fatalErrors.
void RecordFatalError(const std::string &call, const std::string &why) {
    Engine &e = engineState;
    std::string text = std::string(e.gameWriting ? "the game" : "the plugin") + " called " + call + ": " + why;
    e.fatalErrorCount++;
    if (e.fatalErrors.size() < MAX_KEPT_FATAL_ERRORS) e.fatalErrors.push_back(text);
    RecordText(EventKind::FatalError, 0, text);
}

// Clears the per-run tables and counters and bumps resetCount. The engine command map, gameDir and
// validMaps are left as they are. maxClients is clamped to 1..MAX_SIM_CLIENTS, so 0 becomes 1.
void ResetEngine(int maxClients) {
    Engine &e = engineState;
    e.globals = globalvars_t{};
    memset(e.edicts, 0, sizeof(e.edicts));
    for (ClientState &client : e.clients) client = ClientState{};
    e.cvars.clear();
    e.registeredCvars.clear();
    e.serverCommands.clear();
    e.userMessages.clear();
    e.currentArgs = CommandArgs{};
    e.events.clear();
    e.commandBuffer.clear();
    e.nextPrecacheIndex = 1;
    e.nextUserId = 1;
    e.inMessage = false;
    e.gameWriting = false;
    e.traceLine = nullptr;
    e.traceHull = nullptr;
    e.pointContents = nullptr;
    e.traceTexture = nullptr;
    e.frameNumber = 0;
    e.fatalErrorCount = 0;
    e.fatalErrors.clear();
    e.unexpectedCallCount = 0;
    e.unsetHookResults.clear();
    e.resetCount++;
    ResetPluginEngineCalls();
    // Rewinding the arena invalidates every string_t handed out before this point; offset 0 is
    // written again as the empty string.
    stringArenaUsed = 1;
    stringArena[0] = '\0';

    // Plugins turn a string_t into a pointer by adding it to pStringBase, so the arena's base is
    // published here.
    e.globals.pStringBase = stringArena;
    e.globals.maxClients = maxClients < 1 ? 1 : (maxClients > MAX_SIM_CLIENTS ? MAX_SIM_CLIENTS : maxClients);
    e.globals.maxEntities = MAX_SIM_EDICTS;
    e.globals.mapname = AllocString("");
    // World plus one edict per client slot, always allocated as on a real server.
    e.numEdicts = e.globals.maxClients + 1;
    // Every edict points back at itself through pContainingEntity. Slots past the world and the
    // client slots start free.
    for (int i = 0; i < MAX_SIM_EDICTS; i++) {
        e.edicts[i].free = i < e.numEdicts ? 0 : 1;
        e.edicts[i].v.pContainingEntity = &e.edicts[i];
    }
    e.edicts[0].v.classname = AllocString("worldspawn");
}

// Any index inside the array is returned, free or not; only an index out of range gives null.
edict_t *EdictOf(int index) {
    if (index < 0 || index >= MAX_SIM_EDICTS) return nullptr;
    return &engineState.edicts[index];
}

// Uses the pointer difference from the array base. Null gives 0, the same as the world edict.
int IndexOf(const edict_t *e) {
    if (!e) return 0;
    return static_cast<int>(e - engineState.edicts);
}

// Searches only past the client slots for the first free edict, clears it, and raises numEdicts
// when the slot lies beyond it. For example, with 8 clients the first entity gets index 9. Running
// out of free slots aborts.
edict_t *CreateEntity(const char *classname) {
    Engine &e = engineState;
    for (int i = e.globals.maxClients + 1; i < MAX_SIM_EDICTS; i++) {
        edict_t *ed = &e.edicts[i];
        if (!ed->free) continue;
        memset(ed, 0, sizeof(*ed));
        ed->v.pContainingEntity = ed;
        ed->v.classname = AllocString(classname);
        if (i >= e.numEdicts) e.numEdicts = i + 1;
        return ed;
    }
    fprintf(stderr, "sim: out of edicts\n");
    abort();
}

void FreeEntity(edict_t *ed) {
    // Null, the world and client slots are never freed. Any other edict is zeroed, which also
    // clears its pContainingEntity until CreateEntity reuses the slot.
    if (!ed || IndexOf(ed) <= engineState.globals.maxClients) return;
    memset(ed, 0, sizeof(*ed));
    ed->free = 1;
}

// ---- who is running

// Per thread: the web reporter's worker is plugin code the host never enters.
static thread_local int pluginDepth = 0;
static thread_local int engineDepth = 0;

PluginCodeScope::PluginCodeScope() { pluginDepth++; }
PluginCodeScope::~PluginCodeScope() { pluginDepth--; }

EngineCodeScope::EngineCodeScope(int slot) {
    // A call is counted only when plugin code calls directly. Engine functions reached while
    // another engine scope is open, with engineDepth above 0, are not counted again.
    if (slot >= 0 && slot < ENGINE_SLOTS && pluginDepth > 0 && engineDepth == 0) engineState.pluginCalls[slot]++;
    engineDepth++;
}
EngineCodeScope::~EngineCodeScope() { engineDepth--; }

// True inside a plugin scope only while no engine scope has been opened since.
bool PluginCodeRunning() { return pluginDepth > 0 && engineDepth == 0; }

long PluginEngineCalls(int slot) { return slot >= 0 && slot < ENGINE_SLOTS ? engineState.pluginCalls[slot] : 0; }

// Sums the three slots that read cvars. For example, 2 float reads plus 1 pointer lookup gives 3.
long PluginCvarLookups() {
    return engineState.pluginCalls[ENGINE_SLOT(pfnCVarGetFloat)] +
           engineState.pluginCalls[ENGINE_SLOT(pfnCVarGetString)] +
           engineState.pluginCalls[ENGINE_SLOT(pfnCVarGetPointer)];
}

void ResetPluginEngineCalls() {
    for (long &count : engineState.pluginCalls) count = 0;
}

// Names of the served slots, filled when the table is built.
static const char *slotNames[ENGINE_SLOTS];

// EngineTable() runs first because slotNames is filled only while the table is built. Unnamed
// slots fall back to their number.
std::string EngineSlotName(int slot) {
    EngineTable();
    if (slot >= 0 && slot < ENGINE_SLOTS && slotNames[slot]) return slotNames[slot];
    return "engine slot " + std::to_string(slot);
}

// ---- cvars

// The engine's record follows the variable: a reader of the record sees every change.
static void SyncRecord(CvarState &cvar) {
    // The record's string pointer refers to the current text buffer, so this must follow every
    // change of text or value, or readers of the record see stale data.
    cvar.record.name = cvar.name.c_str();
    cvar.record.string = cvar.text.c_str();
    cvar.record.flags = cvar.flags;
    cvar.record.value = cvar.value;
}

// Creates the variable or overwrites it, keeping any registered pointer. The value goes through
// atof, so non-numeric text reads as 0.
void RegisterEngineCvar(const char *name, const char *value, int flags) {
    CvarState &cvar = engineState.cvars[name];
    cvar.name = name;
    cvar.text = value;
    cvar.value = static_cast<float>(atof(value));
    cvar.flags = flags;
    SyncRecord(cvar);
}

// An unknown name is registered with the value rather than refused. A known variable keeps its
// flags.
void SetCvar(const char *name, const char *value) {
    auto found = engineState.cvars.find(name);
    if (found == engineState.cvars.end()) {
        RegisterEngineCvar(name, value);
        return;
    }
    found->second.text = value;
    found->second.value = static_cast<float>(atof(value));
    SyncRecord(found->second);
}

// An unknown name reads as empty text, the same as a variable set to empty.
std::string CvarText(const char *name) {
    auto found = engineState.cvars.find(name);
    return found == engineState.cvars.end() ? std::string() : found->second.text;
}

// ---- info buffers

std::string InfoValue(const std::string &buffer, const std::string &key) {
    // Walks \key\value pairs from the start; the last value runs to the end of the buffer. For
    // example, in "\name\Bob\team\red" the key "team" gives "red". Parsing stops at a pair that
    // does not start with a backslash or a key with no closing one. An absent key gives empty.
    size_t pos = 0;
    while (pos < buffer.size() && buffer[pos] == '\\') {
        size_t keyEnd = buffer.find('\\', pos + 1);
        if (keyEnd == std::string::npos) break;
        size_t valueEnd = buffer.find('\\', keyEnd + 1);
        if (valueEnd == std::string::npos) valueEnd = buffer.size();
        if (buffer.compare(pos + 1, keyEnd - pos - 1, key) == 0)
            return buffer.substr(keyEnd + 1, valueEnd - keyEnd - 1);
        pos = valueEnd;
    }
    return std::string();
}

// Rebuilds the buffer. Pairs with other keys are copied in order, pairs with this key are dropped,
// and a non-empty value is appended last. For example, "\a\1\b\2" with a set to 3 becomes
// "\b\2\a\3". An empty value deletes the key.
void SetInfoValue(std::string &buffer, const std::string &key, const std::string &value) {
    std::string rebuilt;
    size_t pos = 0;
    while (pos < buffer.size() && buffer[pos] == '\\') {
        size_t keyEnd = buffer.find('\\', pos + 1);
        if (keyEnd == std::string::npos) break;
        size_t valueEnd = buffer.find('\\', keyEnd + 1);
        if (valueEnd == std::string::npos) valueEnd = buffer.size();
        std::string k = buffer.substr(pos + 1, keyEnd - pos - 1);
        if (k != key) rebuilt += buffer.substr(pos, valueEnd - pos);
        pos = valueEnd;
    }
    if (!value.empty()) rebuilt += "\\" + key + "\\" + value;
    buffer = rebuilt;
}

// ---- command parsing

CommandArgs Tokenize(const std::string &line) {
    // argv gets each word, with a quoted word stored without its quotes. args is the raw rest of
    // the line from the second word on. For example, `say "hi there" x` gives argv say, hi there,
    // x and args `"hi there" x`.
    CommandArgs out;
    size_t pos = 0, n = line.size();
    bool first = true;
    while (pos < n) {
        // Everything a word cannot hold separates words (control bytes and, the
        // engine's char being signed, bytes above 127); else no progress is made.
        while (pos < n && static_cast<signed char>(line[pos]) <= ' ') pos++;
        if (pos >= n) break;
        // Checked only where a word would start, so a "//" inside a word stays part of it.
        if (line.compare(pos, 2, "//") == 0) break;
        // Captured just before the second word is read, with its quotes and everything after it.
        if (!first && out.argv.size() == 1) out.args = line.substr(pos);
        std::string token;
        if (line[pos] == '"') {
            pos++;
            while (pos < n && line[pos] != '"') token += line[pos++];
            // An unclosed quote makes the rest of the line the word.
            if (pos < n) pos++;
        } else {
            while ((pos < n) && static_cast<signed char>(line[pos]) > ' ') token += line[pos++];
        }
        out.argv.push_back(token);
        first = false;
    }
    // The engine keeps the rest of the line without its trailing line end.
    while (!out.args.empty() && (out.args.back() == '\n' || out.args.back() == '\r')) out.args.pop_back();
    return out;
}

// Kept outside Engine, so these commands survive ResetEngine.
static std::map<std::string, EngineCommand> engineCommands;

// A later call with the same name replaces the earlier handler.
void SetEngineCommand(const std::string &name, EngineCommand command) { engineCommands[name] = command; }

// Lookup order: the plugin's commands, then engine commands, then cvars, so a plugin command hides
// an engine command or cvar of the same name. Returns false only when no table knows the first
// word; an empty line counts as handled.
bool ExecuteServerCommand(const std::string &line) {
    CommandArgs args = Tokenize(line);
    if (args.argv.empty()) return true;
    for (const ServerCommandEntry &command : engineState.serverCommands) {
        if (command.name == args.argv[0]) {
            // The outer arguments are restored afterwards, so a command run from inside another
            // handler leaves that handler's Cmd_Argv intact.
            CommandArgs saved = engineState.currentArgs;
            engineState.currentArgs = args;
            {
                PluginCodeScope plugin;  // the registered handlers are the plugin's
                command.handler();
            }
            engineState.currentArgs = saved;
            return true;
        }
    }
    auto builtin = engineCommands.find(args.argv[0]);
    if (builtin != engineCommands.end() && builtin->second) {
        builtin->second(args);
        return true;
    }
    auto cvar = engineState.cvars.find(args.argv[0]);
    if (cvar != engineState.cvars.end()) {
        if (args.argv.size() > 1) {
            // Only the second word is used, so `sv_password a b` sets "a".
            SetCvar(args.argv[0].c_str(), args.argv[1].c_str());
            return true;
        }
        // The name alone: the engine prints the value on the server console.
        RecordText(EventKind::ServerPrint, 0, "\"" + cvar->second.name + "\" is \"" + cvar->second.text + "\"\n");
        return true;
    }
    return false;
}

// ---- the command buffer

void AppendCommandText(const std::string &text) { engineState.commandBuffer += text; }

void InsertCommandText(const std::string &text) { engineState.commandBuffer.insert(0, text); }

// Takes text up to the first line end, or up to a ';' outside quotes, and removes it with its
// separator. For example, `echo "a;b";map x` yields `echo "a;b"` and leaves `map x`. Returns false
// only on an empty buffer; an empty command between separators still counts.
bool TakeBufferedCommand(std::string *command) {
    std::string &buffer = engineState.commandBuffer;
    if (buffer.empty()) return false;
    bool quoted = false;
    size_t end = 0;
    for (; end < buffer.size(); end++) {
        char c = buffer[end];
        if (c == '"') quoted = !quoted;
        if (c == '\n' || c == '\r' || (!quoted && c == ';')) break;
    }
    *command = buffer.substr(0, end);
    // With no separator the whole remainder is taken and nothing beyond it is erased.
    buffer.erase(0, end < buffer.size() ? end + 1 : end);
    return true;
}

// A configuration that execs itself would never end; the engine has no guard,
// a test server must have one.
constexpr int MAX_BUFFERED_COMMANDS = 100000;

void ExecuteCommandBuffer() {
    static int depth = 0;  // a command may run the buffer again (changelevel -> ServerActivate)
    static int ran = 0;
    // The count resets only at the outermost call, so nested runs share one limit of 100000.
    if (depth == 0) ran = 0;
    depth++;
    std::string command;
    while (TakeBufferedCommand(&command)) {
        if (++ran > MAX_BUFFERED_COMMANDS) {
            RecordText(EventKind::ServerNote, 0, "command buffer: over 100000 commands in one run, the rest dropped");
            // Clearing drops everything still queued, which is what ends a configuration that
            // execs itself.
            engineState.commandBuffer.clear();
            break;
        }
        CommandArgs args = Tokenize(command);
        // Tokenized here only to skip blank or comment-only commands and to name an unknown one.
        if (args.argv.empty()) continue;
        if (!ExecuteServerCommand(command))
            RecordText(EventKind::ServerNote, 0, "unknown server command \"" + args.argv[0] + "\"");
    }
    depth--;
}

// ---- engine functions the plugin calls

static std::string Format(const char *fmt, va_list args) {
    // vsnprintf cuts the output to fit the buffer.
    char buffer[8192];
    vsnprintf(buffer, sizeof(buffer), fmt, args);
    return buffer;
}

// With a game directory the server can tell whether a precached or checked
// file is there; a missing one is marked (msgName "missing") for the transcript.
static void MarkIfMissing(const char *filename) {
    // Must run right after the RecordText that logged the file, because it marks events.back().
    if (engineState.gameDir.empty() || !filename) return;
    std::ifstream file(engineState.gameDir + "/" + filename, std::ios::binary);
    if (!file) engineState.events.back().msgName = "missing";
}

static int PrecacheModel(const char *s) {
    RecordText(EventKind::Precache, 0, s, 0);
    MarkIfMissing(s);
    // Models and generic files share one counter starting at 1, so indexes never repeat within a
    // run; the event's value, 0 or 1, tells the two kinds apart.
    return engineState.nextPrecacheIndex++;
}

static int PrecacheGeneric(const char *s) {
    RecordText(EventKind::Precache, 0, s, 1);
    MarkIfMissing(s);
    return engineState.nextPrecacheIndex++;
}

static void ForceUnmodified(FORCE_TYPE type, float *, float *, const char *filename) {
    RecordText(EventKind::ForceUnmodified, 0, filename, type);
    MarkIfMissing(filename);
}

// Angles are pitch, yaw and roll in degrees, and a null output is skipped. For example, (0,90,0)
// gives forward (0,1,0), right (1,0,0) and up (0,0,1).
static void AngleVectorsOf(const float *angles, float *forward, float *right, float *up) {
    const double toRad = M_PI / 180.0;
    double sy = sin(angles[1] * toRad), cy = cos(angles[1] * toRad);
    double sp = sin(angles[0] * toRad), cp = cos(angles[0] * toRad);
    double sr = sin(angles[2] * toRad), cr = cos(angles[2] * toRad);
    if (forward) {
        forward[0] = static_cast<float>(cp * cy);
        forward[1] = static_cast<float>(cp * sy);
        forward[2] = static_cast<float>(-sp);
    }
    if (right) {
        right[0] = static_cast<float>(-1 * sr * sp * cy + -1 * cr * -sy);
        right[1] = static_cast<float>(-1 * sr * sp * sy + -1 * cr * cy);
        right[2] = static_cast<float>(-1 * sr * cp);
    }
    if (up) {
        up[0] = static_cast<float>(cr * sp * cy + -sr * -sy);
        up[1] = static_cast<float>(cr * sp * sy + -sr * cy);
        up[2] = static_cast<float>(cr * cp);
    }
}

// Fills the globals' v_forward, v_right and v_up, which the plugin reads after the call.
static void MakeVectors(const float *angles) {
    AngleVectorsOf(angles, engineState.globals.v_forward, engineState.globals.v_right, engineState.globals.v_up);
}

static void AngleVectors(const float *angles, float *forward, float *right, float *up) {
    AngleVectorsOf(angles, forward, right, up);
}

// Slab test of a segment against an axis-aligned box; fraction or -1.
static float SegmentBoxFraction(const float *start, const float *end, const float *mins, const float *maxs) {
    // Narrows the range [0,1] axis by axis. A segment with no motion along an axis must already
    // lie within the box on it. Returns the entry fraction, or 0 when the start is inside. For
    // example, x 0→100 against a box spanning x 40..60 gives 0.4.
    float tMin = 0.0f, tMax = 1.0f;
    for (int axis = 0; axis < 3; axis++) {
        float delta = end[axis] - start[axis];
        if (fabsf(delta) < 1e-6f) {
            if (start[axis] < mins[axis] || start[axis] > maxs[axis]) return -1.0f;
            continue;
        }
        float t1 = (mins[axis] - start[axis]) / delta;
        float t2 = (maxs[axis] - start[axis]) / delta;
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tMin) tMin = t1;
        if (t2 < tMax) tMax = t2;
        if (tMin > tMax) return -1.0f;
    }
    return tMin;
}

// Players' boxes only, unless the simulator installed a world.
static void TraceLine(const float *v1, const float *v2, int fNoMonsters, edict_t *pentToSkip, TraceResult *ptr) {
    // An installed world trace replaces this one completely.
    if (engineState.traceLine) {
        engineState.traceLine(v1, v2, fNoMonsters, pentToSkip, ptr);
        return;
    }
    memset(ptr, 0, sizeof(*ptr));
    ptr->flFraction = 1.0f;
    for (int i = 0; i < 3; i++) ptr->vecEndPos[i] = v2[i];
    // fNoMonsters 1 ignores players, so the trace runs clear to v2.
    if (fNoMonsters == 1) return;
    // Tests only client slots, skipping pentToSkip, disconnected clients and non-solid edicts. The
    // nearest hit wins, and no world geometry is involved.
    for (int i = 1; i <= engineState.globals.maxClients; i++) {
        edict_t *ed = &engineState.edicts[i];
        if (ed == pentToSkip || !engineState.clients[i].connected || ed->v.solid == SOLID_NOT) continue;
        float mins[3], maxs[3];
        for (int a = 0; a < 3; a++) {
            mins[a] = ed->v.origin[a] + ed->v.mins[a];
            maxs[a] = ed->v.origin[a] + ed->v.maxs[a];
        }
        float fraction = SegmentBoxFraction(v1, v2, mins, maxs);
        if (fraction >= 0.0f && fraction < ptr->flFraction) {
            ptr->flFraction = fraction;
            ptr->pHit = ed;
            for (int a = 0; a < 3; a++) ptr->vecEndPos[a] = v1[a] + (v2[a] - v1[a]) * fraction;
        }
    }
}

static void TraceHull(const float *v1, const float *v2, int fNoMonsters, int hullNumber, edict_t *pentToSkip,
                      TraceResult *ptr) {
    if (engineState.traceHull) {
        engineState.traceHull(v1, v2, fNoMonsters, hullNumber, pentToSkip, ptr);
        return;
    }
    // Without a world, a hull trace never hits and always reports open space.
    memset(ptr, 0, sizeof(*ptr));
    ptr->flFraction = 1.0f;
    ptr->fInOpen = 1;
    for (int i = 0; i < 3; i++) ptr->vecEndPos[i] = v2[i];
}

static int PointContents(const float *v) {
    if (engineState.pointContents) return engineState.pointContents(v);
    // Without a world every point is empty.
    return CONTENTS_EMPTY;
}

// World texture under a line; null when nothing is hit or no world is installed.
static const char *TraceTexture(edict_t *, const float *v1, const float *v2) {
    // Static so the returned pointer outlives the call; each call overwrites the previous result.
    static std::string texture;
    if (!engineState.traceTexture) return nullptr;
    texture = engineState.traceTexture(v1, v2);
    return texture.empty() ? nullptr : texture.c_str();
}

// Appended to the command buffer, run at the start of the next frame.
static void ServerCommand(const char *str) {
    RecordText(EventKind::ServerCommand, 0, str ? str : "");
    // Logged even when null, as empty text, but queued only when not null.
    if (str) AppendCommandText(str);
}

// Runs the buffer now, inside whatever hook calls it.
static void ServerExecute() { ExecuteCommandBuffer(); }

static int ClientIndexOf(const edict_t *ed) {
    // Only edicts 1..maxClients map to a client; anything else, including null and the world,
    // gives 0.
    int index = IndexOf(ed);
    return (index >= 1 && index <= engineState.globals.maxClients) ? index : 0;
}

static void ClientCommand(edict_t *pEdict, const char *szFmt, ...) {
    EngineCodeScope scope(ENGINE_SLOT(pfnClientCommand));
    va_list args;
    va_start(args, szFmt);
    std::string text = Format(szFmt, args);
    va_end(args);
    // The text is not run on any client; it is only logged as StuffText for the client's index, or
    // 0 when the edict is not a client.
    RecordText(EventKind::StuffText, ClientIndexOf(pEdict), text);
}

static const char *DestinationName(int dest) {
    static const char *const names[] = {"MSG_BROADCAST", "MSG_ONE",   "MSG_ALL",   "MSG_INIT",           "MSG_PVS",
                                        "MSG_PAS",       "MSG_PVS_R", "MSG_PAS_R", "MSG_ONE_UNRELIABLE", "MSG_SPEC"};
    // The names are indexed by the MSG_* values; a value out of range gets a placeholder.
    return dest >= 0 && dest < static_cast<int>(sizeof(names) / sizeof(names[0])) ? names[dest] : "unknown destination";
}

static std::string MessageTypeName(int type) {
    for (const UserMessage &message : engineState.userMessages)
        if (message.id == type) return std::to_string(type) + " " + message.name;
    return std::to_string(type);
}

// The pointer must be the slot's own edict, and that client must be connected.
static bool ConnectedClientEdict(const edict_t *ed) {
    int index = ClientIndexOf(ed);
    return index > 0 && engineState.clients[index].connected && ed == &engineState.edicts[index];
}

// The engine's checks when a message begins: each failure ends the real server.
static void CheckMessageBegin(int msg_dest, int msg_type, const edict_t *ed) {
    Engine &e = engineState;
    std::string call = std::string("pfnMessageBegin(") + DestinationName(msg_dest) + ", " + MessageTypeName(msg_type) +
                       ", " + (ed ? "edict " + std::to_string(IndexOf(ed)) : std::string("no edict")) + ")";
    // Every check runs and each failure records its own fatal error, so one call can log several;
    // MessageBegin still opens the message afterwards.
    if (e.inMessage)
        RecordFatalError(call, "a message was begun while message " + MessageTypeName(e.building.msgType) +
                                   (e.building.fromPlugin ? " of the plugin" : " of the game") + " is still open");
    if (msg_type == 0) RecordFatalError(call, "message type 0");
    bool toOne = msg_dest == MSG_ONE || msg_dest == MSG_ONE_UNRELIABLE;
    if (toOne && !ed)
        RecordFatalError(call, "a message to one client without a receiving edict");
    else if (toOne && !ConnectedClientEdict(ed))
        RecordFatalError(call, "the receiving edict is not a connected client");
    else if (!toOne && ed)
        RecordFatalError(call, "Invalid message; cannot use broadcast message with a target entity");
}

static void MessageBegin(int msg_dest, int msg_type, const float *pOrigin, edict_t *ed) {
    Engine &e = engineState;
    CheckMessageBegin(msg_dest, msg_type, ed);
    // Beginning a message while another is open replaces the unfinished one, which is never
    // recorded.
    e.inMessage = true;
    e.building = Event{};
    e.building.kind = EventKind::Message;
    e.building.msgDest = msg_dest;
    e.building.msgType = msg_type;
    e.building.hasOrigin = pOrigin != nullptr;
    for (int axis = 0; axis < 3; axis++) e.building.origin[axis] = pOrigin ? pOrigin[axis] : 0.0f;
    // The receiving client's index, or 0 for broadcasts and for edicts that are not clients.
    e.building.player = ed ? ClientIndexOf(ed) : 0;
    // Without gameWriting set, the writer is taken to be the plugin.
    e.building.fromPlugin = !e.gameWriting;
    // Picks up the name the type was registered under; types not found among the user messages get
    // no name.
    for (const UserMessage &message : e.userMessages)
        if (message.id == msg_type) e.building.msgName = message.name;
}

static void MessageEnd() {
    Engine &e = engineState;
    // A call with no open message is logged as unexpected and otherwise ignored.
    if (!e.inMessage) {
        RecordText(EventKind::UnexpectedCall, 0, "MessageEnd without a message", 47);
        return;
    }
    e.inMessage = false;
    // The event is stamped with the time the message ends, not when it began.
    Record(std::move(e.building));
    e.building = Event{};
}

static void WriteItem(MessageItem::Kind kind, int number, float real, const char *text) {
    Engine &e = engineState;
    if (!e.inMessage) {
        RecordText(EventKind::UnexpectedCall, 0, "write outside a message", 48);
        return;
    }
    MessageItem item{kind, number, real, text ? text : ""};
    e.building.items.push_back(item);
}

// Each writer stores the value as its wire type would carry it. For example, WriteByte(300) keeps
// 44, WriteChar(200) keeps -56 and WriteShort(70000) keeps 4464.
static void WriteByte(int v) { WriteItem(MessageItem::Byte, v & 0xFF, 0, nullptr); }
static void WriteChar(int v) { WriteItem(MessageItem::Char, static_cast<signed char>(v), 0, nullptr); }
static void WriteShort(int v) { WriteItem(MessageItem::Short, static_cast<short>(v), 0, nullptr); }
static void WriteLong(int v) { WriteItem(MessageItem::Long, v, 0, nullptr); }
static void WriteAngle(float v) { WriteItem(MessageItem::Angle, 0, v, nullptr); }
static void WriteCoord(float v) { WriteItem(MessageItem::Coord, 0, v, nullptr); }
static void WriteString(const char *s) { WriteItem(MessageItem::String, 0, 0, s); }
static void WriteEntity(int v) { WriteItem(MessageItem::Entity, v, 0, nullptr); }

static void CVarRegister(cvar_t *pCvar) {
    // Metamod registers its own copy: console changes never show in the plugin's record.
    CvarState &cvar = engineState.cvars[pCvar->name];
    cvar.name = pCvar->name;
    cvar.text = pCvar->string ? pCvar->string : "";
    cvar.value = static_cast<float>(atof(cvar.text.c_str()));
    cvar.flags = pCvar->flags;
    // registered keeps the plugin's own cvar_t. registeredCvars feeds "meta cvars" in registration
    // order, with no check for a name registered twice.
    cvar.registered = pCvar;
    SyncRecord(cvar);
    engineState.registeredCvars.push_back(pCvar->name);
}

// An unknown name reads as 0 here and as "" in CVarGetString.
static float CVarGetFloat(const char *name) {
    auto found = engineState.cvars.find(name);
    return found == engineState.cvars.end() ? 0.0f : found->second.value;
}

static const char *CVarGetString(const char *name) {
    auto found = engineState.cvars.find(name);
    return found == engineState.cvars.end() ? "" : found->second.text.c_str();
}

static void CVarSetFloat(const char *name, float value) {
    char text[64];
    // The engine prints whole numbers without decimals, others with %f.
    if (value == static_cast<float>(static_cast<int>(value)))
        snprintf(text, sizeof(text), "%d", static_cast<int>(value));
    else
        snprintf(text, sizeof(text), "%f", value);
    SetCvar(name, text);
    // The exact float replaces the atof of the text. For example, 0.1 is stored as "0.100000" in
    // text, but its value reads back unchanged.
    engineState.cvars[name].value = value;
    SyncRecord(engineState.cvars[name]);
    RecordText(EventKind::CvarChanged, 0, text, 0);
    // The event's text becomes "name value", the same form CVarSetString logs.
    engineState.events.back().text = std::string(name) + " " + text;
}

static void CVarSetString(const char *name, const char *value) {
    SetCvar(name, value);
    RecordText(EventKind::CvarChanged, 0, std::string(name) + " " + value);
}

static void AlertMessage(ALERT_TYPE type, const char *fmt, ...) {
    EngineCodeScope scope(ENGINE_SLOT(pfnAlertMessage));
    va_list args;
    va_start(args, fmt);
    std::string text = Format(fmt, args);
    va_end(args);
    // at_logged messages go to the server log; every other type is an alert. The type is kept as
    // the event's value.
    RecordText(type == at_logged ? EventKind::ServerLog : EventKind::Alert, 0, text, type);
}

// These string slots share the arena with AllocString, so their offsets work with pStringBase.
static const char *SzFromIndex(int s) { return StringOf(s); }
static int AllocStringSlot(const char *s) { return AllocString(s); }
static entvars_t *GetVarsOfEnt(edict_t *e) { return e ? &e->v : nullptr; }
// Offsets are byte distances from the array base, with no range check; offset 0 is the world.
static edict_t *PEntityOfEntOffset(int offset) {
    return reinterpret_cast<edict_t *>(reinterpret_cast<char *>(engineState.edicts) + offset);
}
static int EntOffsetOfPEntity(const edict_t *e) {
    return static_cast<int>(reinterpret_cast<const char *>(e) - reinterpret_cast<const char *>(engineState.edicts));
}
static int IndexOfEdict(const edict_t *e) { return IndexOf(e); }
// Client slots are returned even when unused. Past them, a free edict or any index at or beyond
// numEdicts gives null.
static edict_t *PEntityOfEntIndex(int index) {
    if (index < 0 || index >= engineState.numEdicts) return nullptr;
    edict_t *ed = &engineState.edicts[index];
    if (index > engineState.globals.maxClients && ed->free) return nullptr;
    return ed;
}
static edict_t *FindEntityByVars(entvars_t *pvars) { return pvars ? pvars->pContainingEntity : nullptr; }

// A name registered again returns its first id. For example, the first message gets 64 and the
// third gets 66.
static int RegUserMsg(const char *name, int size) {
    for (const UserMessage &message : engineState.userMessages)
        if (message.name == name) return message.id;
    // The engine numbers user messages after its own 64 service messages.
    UserMessage message{name, 64 + static_cast<int>(engineState.userMessages.size()), size};
    engineState.userMessages.push_back(message);
    return message.id;
}

static void ClientPrintf(edict_t *pEdict, PRINT_TYPE, const char *msg) {
    RecordText(EventKind::ClientPrint, ClientIndexOf(pEdict), msg);
}
static void ServerPrint(const char *msg) { RecordText(EventKind::ServerPrint, 0, msg); }

// These hold real arguments only while a handler runs under ExecuteServerCommand; otherwise they
// read whatever args were last restored.
static const char *CmdArgs() { return engineState.currentArgs.args.c_str(); }
static const char *CmdArgv(int i) {
    const CommandArgs &args = engineState.currentArgs;
    if (i < 0 || i >= static_cast<int>(args.argv.size())) return "";
    return args.argv[i].c_str();
}
static int CmdArgc() { return static_cast<int>(engineState.currentArgs.argv.size()); }

// Both bounds are inclusive; with high at or below low the result is low.
static int32 RandomLong(int32 low, int32 high) { return high > low ? low + (rand() % (high - low + 1)) : low; }
static float RandomFloat(float low, float high) { return low + (high - low) * (rand() / static_cast<float>(RAND_MAX)); }
static float Time() { return engineState.globals.time; }

// Reads the whole file under the game directory into a malloc'd buffer with a trailing NUL that
// *pLength does not count. The caller frees it through FreeFile. On any failure *pLength is 0 and
// the result is null.
static byte *LoadFileForMe(const char *filename, int *pLength) {
    if (pLength) *pLength = 0;
    if (engineState.gameDir.empty() || !filename) return nullptr;  // no game directory: no files
    std::string path = engineState.gameDir + "/" + filename;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::stringstream content;
    content << in.rdbuf();
    std::string data = content.str();
    byte *buffer = static_cast<byte *>(malloc(data.size() + 1));
    memcpy(buffer, data.data(), data.size());
    buffer[data.size()] = 0;
    if (pLength) *pLength = static_cast<int>(data.size());
    return buffer;
}
static void FreeFile(void *buffer) { free(buffer); }

// Writes at most 256 bytes, so the caller's buffer must hold that many.
static void GetGameDir(char *dir) { snprintf(dir, 256, "%s", "tfc"); }

// Copies the client's info into its fixed infoStorage so the plugin gets a stable char*; longer
// info is cut. A non-client gets a shared empty string.
static char *GetInfoKeyBuffer(edict_t *e) {
    int index = ClientIndexOf(e);
    if (!index) return const_cast<char *>("");
    ClientState &client = engineState.clients[index];
    snprintf(client.infoStorage, sizeof(client.infoStorage), "%s", client.infoBuffer.c_str());
    return client.infoStorage;
}

static char *InfoKeyValue(char *infobuffer, const char *key) {
    // One static buffer, so each call overwrites the value the previous call returned; values
    // longer than 255 characters are cut.
    static char value[256];
    snprintf(value, sizeof(value), "%s", InfoValue(infobuffer ? infobuffer : "", key).c_str());
    return value;
}

// A map is valid when listed, or when the game directory holds its maps/<name>.bsp.
static int IsMapValid(const char *filename) {
    // Listed names are matched first, even when there is no game directory.
    for (const std::string &map : engineState.validMaps)
        if (map == filename) return 1;
    if (engineState.gameDir.empty() || !filename || !*filename) return 0;
    std::ifstream bsp(engineState.gameDir + "/maps/" + filename + ".bsp");
    return bsp ? 1 : 0;
}

static int GetPlayerUserId(edict_t *e) {
    int index = ClientIndexOf(e);
    // Gives -1 for non-clients and for disconnected slots.
    if (!index || !engineState.clients[index].connected) return -1;
    return engineState.clients[index].userId;
}

static unsigned int GetPlayerWONId(edict_t *e) {
    int index = ClientIndexOf(e);
    return index && engineState.clients[index].connected ? 0xFFFFFFFFu : 0xFFFFFFFFu;
}

static const char *GetPlayerAuthId(edict_t *e) {
    int index = ClientIndexOf(e);
    if (!index || !engineState.clients[index].connected) return "";
    return engineState.clients[index].authId.c_str();
}

static int IsDedicatedServer() { return 1; }

// The engine's record, never the plugin's own copy (Metamod registered that one).
static cvar_t *CVarGetPointer(const char *name) {
    auto found = engineState.cvars.find(name);
    return found == engineState.cvars.end() ? nullptr : &found->second.record;
}

static void AddServerCommand(const char *name, void (*function)()) {
    // Duplicate names are kept, but ExecuteServerCommand runs only the first one registered.
    engineState.serverCommands.push_back(ServerCommandEntry{name, function});
}

static float VecToYaw(const float *v) {
    // A vector with no horizontal part gives yaw 0. Otherwise the result lies in [0,360), so
    // (0,-1,z) gives 270.
    if (v[0] == 0 && v[1] == 0) return 0;
    float yaw = static_cast<float>(atan2(v[1], v[0]) * 180.0 / M_PI);
    return yaw < 0 ? yaw + 360 : yaw;
}

static void SetOrigin(edict_t *e, const float *origin) {
    for (int i = 0; i < 3; i++) {
        e->v.origin[i] = origin[i];
        // absmin and absmax use the current mins and maxs, which is why SetSize runs SetOrigin
        // again.
        e->v.absmin[i] = origin[i] + e->v.mins[i];
        e->v.absmax[i] = origin[i] + e->v.maxs[i];
    }
}

static void SetSize(edict_t *e, const float *mins, const float *maxs) {
    for (int i = 0; i < 3; i++) {
        e->v.mins[i] = mins[i];
        e->v.maxs[i] = maxs[i];
        e->v.size[i] = maxs[i] - mins[i];
    }
    SetOrigin(e, e->v.origin);
}

static void RemoveEntity(edict_t *e) { FreeEntity(e); }

// The call is accepted and ignored: no model or bounds are set.
static void SetModel(edict_t *, const char *) {}

// ---- the table

template <int Slot> static void UnexpectedSlot() {
    // Record counts it in unexpectedCallCount, and the slot number is kept in both value and text.
    Event event;
    event.kind = EventKind::UnexpectedCall;
    event.value = Slot;
    event.text = "engine slot " + std::to_string(Slot);
    Record(std::move(event));
}

using AnySlot = void (*)();

// Each served slot answers through a wrapper that marks the server's code as
// running and counts the plugin's calls; the two printf-style slots do that themselves.
#define SERVE(slot, function)                     \
    slotNames[ENGINE_SLOT(slot)] = #slot;         \
    table.slot = [](auto... args) {               \
        EngineCodeScope scope(ENGINE_SLOT(slot)); \
        return function(args...);                 \
    }
#define SERVE_VARARGS(slot, function)     \
    slotNames[ENGINE_SLOT(slot)] = #slot; \
    table.slot = function

// A fold over 0..ENGINE_SLOTS-1 gives each slot its own UnexpectedSlot<N>, so an unserved call
// reports which slot it was.
template <int... Slots> static void FillUnexpected(AnySlot *slots, std::integer_sequence<int, Slots...>) {
    ((slots[Slots] = &UnexpectedSlot<Slots>), ...);
}

static enginefuncs_t BuildTable() {
    // The table is filled as a flat array of function pointers; the assert guards that view before
    // the memcpy.
    static_assert(sizeof(enginefuncs_t) == ENGINE_SLOTS * sizeof(AnySlot), "engine table is all pointers");
    enginefuncs_t table;
    AnySlot slots[ENGINE_SLOTS];
    FillUnexpected(slots, std::make_integer_sequence<int, ENGINE_SLOTS>{});
    memcpy(&table, slots, sizeof(table));
    // Each SERVE replaces one default and records the slot's name. A capture-free lambda converts
    // to the slot's plain function pointer.
    SERVE(pfnPrecacheModel, PrecacheModel);
    SERVE(pfnSetModel, SetModel);
    SERVE(pfnSetSize, SetSize);
    SERVE(pfnVecToYaw, VecToYaw);
    SERVE(pfnMakeVectors, MakeVectors);
    SERVE(pfnAngleVectors, AngleVectors);
    SERVE(pfnRemoveEntity, RemoveEntity);
    SERVE(pfnSetOrigin, SetOrigin);
    SERVE(pfnTraceLine, TraceLine);
    SERVE(pfnTraceHull, TraceHull);
    SERVE(pfnTraceTexture, TraceTexture);
    SERVE(pfnServerCommand, ServerCommand);
    SERVE(pfnServerExecute, ServerExecute);
    SERVE_VARARGS(pfnClientCommand, ClientCommand);
    SERVE(pfnPointContents, PointContents);
    SERVE(pfnMessageBegin, MessageBegin);
    SERVE(pfnMessageEnd, MessageEnd);
    SERVE(pfnWriteByte, WriteByte);
    SERVE(pfnWriteChar, WriteChar);
    SERVE(pfnWriteShort, WriteShort);
    SERVE(pfnWriteLong, WriteLong);
    SERVE(pfnWriteAngle, WriteAngle);
    SERVE(pfnWriteCoord, WriteCoord);
    SERVE(pfnWriteString, WriteString);
    SERVE(pfnWriteEntity, WriteEntity);
    SERVE(pfnCVarRegister, CVarRegister);
    SERVE(pfnCVarGetFloat, CVarGetFloat);
    SERVE(pfnCVarGetString, CVarGetString);
    SERVE(pfnCVarSetFloat, CVarSetFloat);
    SERVE(pfnCVarSetString, CVarSetString);
    SERVE_VARARGS(pfnAlertMessage, AlertMessage);
    SERVE(pfnSzFromIndex, SzFromIndex);
    SERVE(pfnAllocString, AllocStringSlot);
    SERVE(pfnGetVarsOfEnt, GetVarsOfEnt);
    SERVE(pfnPEntityOfEntOffset, PEntityOfEntOffset);
    SERVE(pfnEntOffsetOfPEntity, EntOffsetOfPEntity);
    SERVE(pfnIndexOfEdict, IndexOfEdict);
    SERVE(pfnPEntityOfEntIndex, PEntityOfEntIndex);
    SERVE(pfnFindEntityByVars, FindEntityByVars);
    SERVE(pfnRegUserMsg, RegUserMsg);
    SERVE(pfnClientPrintf, ClientPrintf);
    SERVE(pfnServerPrint, ServerPrint);
    SERVE(pfnCmd_Args, CmdArgs);
    SERVE(pfnCmd_Argv, CmdArgv);
    SERVE(pfnCmd_Argc, CmdArgc);
    SERVE(pfnRandomLong, RandomLong);
    SERVE(pfnRandomFloat, RandomFloat);
    SERVE(pfnTime, Time);
    SERVE(pfnLoadFileForMe, LoadFileForMe);
    SERVE(pfnFreeFile, FreeFile);
    SERVE(pfnGetGameDir, GetGameDir);
    SERVE(pfnGetInfoKeyBuffer, GetInfoKeyBuffer);
    SERVE(pfnInfoKeyValue, InfoKeyValue);
    SERVE(pfnIsMapValid, IsMapValid);
    SERVE(pfnPrecacheGeneric, PrecacheGeneric);
    SERVE(pfnGetPlayerUserId, GetPlayerUserId);
    SERVE(pfnIsDedicatedServer, IsDedicatedServer);
    SERVE(pfnCVarGetPointer, CVarGetPointer);
    SERVE(pfnGetPlayerWONId, GetPlayerWONId);
    SERVE(pfnForceUnmodified, ForceUnmodified);
    SERVE(pfnAddServerCommand, AddServerCommand);
    SERVE(pfnGetPlayerAuthId, GetPlayerAuthId);
    return table;
}

const enginefuncs_t &EngineTable() {
    // Built once, on first use; EngineSlotName relies on this having run.
    static const enginefuncs_t table = BuildTable();
    return table;
}

}  // namespace sim
