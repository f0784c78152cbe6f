#include "base/config.h"

#include <cstdlib>

const char CORVID_VERSION[] = "2.02.1";

// One row per variable, in registration order. The engine keeps the addresses.
static cvar_t consoleVariables[] = {
    {"corvid_version", CORVID_VERSION, FCVAR_SERVER | FCVAR_UNLOGGED, 0.0f, nullptr},
    {"corvid_options", "0", FCVAR_SERVER, 0.0f, nullptr},
    {"corvid_triggers", "0", FCVAR_SERVER, 0.0f, nullptr},
    {"corvid_speedlimit", "0", FCVAR_SERVER, 0.0f, nullptr},
    {"corvid_scores", "0", FCVAR_SERVER | FCVAR_UNLOGGED, 0.0f, nullptr},
    {"corvid_foxbotareas", "foxbot\\tfc\\areas\\", 0, 0.0f, nullptr},
    {"corvid_fixhudmsgs", "0", FCVAR_SERVER, 0.0f, nullptr},
    {"corvid_webupdate", "1", FCVAR_EXTDLL, 0.0f, nullptr},
    {"corvid_mapvote", "0", FCVAR_EXTDLL, 0.0f, nullptr},
    {"corvid_mapvotelist", "extend", FCVAR_EXTDLL, 0.0f, nullptr},
    {"corvid_mapvotetime", "120", FCVAR_EXTDLL, 0.0f, nullptr},
    // Where status reports go ("host" or "host:port"); empty sends nothing.
    {"corvid_webhost", "", FCVAR_EXTDLL, 0.0f, nullptr},
};

constexpr int OWN_VARIABLES = static_cast<int>(sizeof(consoleVariables) / sizeof(consoleVariables[0]));

// The game's and the engine's variables, in the order of Cvar after our own.
static const char *const otherVariables[] = {
    "mp_timeleft", "mp_timelimit", "tfc_clanbattle_prematch", "mapcyclefile", "hostname",
    "ip",          "port",         "sv_visiblemaxplayers",
};
static_assert(OWN_VARIABLES + sizeof(otherVariables) / sizeof(otherVariables[0]) == static_cast<size_t>(Cvar::Count),
              "one name per Cvar");

// The engine's record of each variable, once found, and when it was last
// looked up while missing. Zero is the state of a freshly loaded library.
const cvar_t *variableRecord[static_cast<int>(Cvar::Count)];
static int lookedUpAt[static_cast<int>(Cvar::Count)];  // mapStarts + 1 at the last look-up; 0 never
static int mapStarts;                                  // ServerActivate calls so far

static float ToFloat(const char *text) { return static_cast<float>(atof(text)); }

const char *CvarName(Cvar id) {
    int index = static_cast<int>(id);
    if (index < 0 || index >= static_cast<int>(Cvar::Count)) return "";
    return index < OWN_VARIABLES ? consoleVariables[index].name : otherVariables[index - OWN_VARIABLES];
}

// What the variable reads as while the engine has no record of it.
static const char *DefaultText(Cvar id) {
    int index = static_cast<int>(id);
    return index < OWN_VARIABLES ? consoleVariables[index].string : "";
}

static const cvar_t *RecordOf(Cvar id) {
    int index = static_cast<int>(id);
    if (index < 0 || index >= static_cast<int>(Cvar::Count)) return nullptr;
    const cvar_t *&record = variableRecord[index];
    if (record || lookedUpAt[index] == mapStarts + 1 || !g_engfuncs.pfnCVarGetPointer) return record;
    lookedUpAt[index] = mapStarts + 1;
    record = g_engfuncs.pfnCVarGetPointer(CvarName(id));
    return record;
}

float CvarFloatUnfound(Cvar id) {
    if (const cvar_t *record = RecordOf(id)) return record->value;
    // An engine table without the record service still answers by name.
    if (!g_engfuncs.pfnCVarGetPointer && g_engfuncs.pfnCVarGetFloat) return CvarFloat(CvarName(id));
    return ToFloat(DefaultText(id));
}

const char *CvarString(Cvar id) {
    if (const cvar_t *record = RecordOf(id)) return record->string ? record->string : "";
    if (!g_engfuncs.pfnCVarGetPointer && g_engfuncs.pfnCVarGetString) return CvarString(CvarName(id));
    return DefaultText(id);
}

float CvarFloat(const char *name) { return g_engfuncs.pfnCVarGetFloat(name); }

int CvarInt(const char *name) { return TruncateCvarValue(CvarFloat(name)); }

const char *CvarString(const char *name) {
    const char *value = g_engfuncs.pfnCVarGetString(name);
    return value ? value : "";
}

void NoteMapStartForVariables() { mapStarts++; }

void RegisterConsoleVariables() {
    for (cvar_t &variable : consoleVariables) g_engfuncs.pfnCVarRegister(&variable);
    // Behind Metamod our array is not what the engine updates: take the engine's records.
    for (int index = 0; index < OWN_VARIABLES; index++) {
        variableRecord[index] = nullptr;
        lookedUpAt[index] = 0;
        RecordOf(static_cast<Cvar>(index));
    }
}

void FreshLoadConfig() {
    for (const cvar_t *&record : variableRecord) record = nullptr;
    for (int &mark : lookedUpAt) mark = 0;
    mapStarts = 0;
}

int ConsoleVariableCount() { return static_cast<int>(sizeof(consoleVariables) / sizeof(consoleVariables[0])); }

const cvar_t *ConsoleVariableAt(int index) {
    if (index < 0 || index >= ConsoleVariableCount()) return nullptr;
    return &consoleVariables[index];
}
