#include "base/config.h"

#include <cmath>
#include <climits>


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

float CvarFloat(const char *name) { return g_engfuncs.pfnCVarGetFloat(name); }

int CvarInt(const char *name) {
    float value = CvarFloat(name);
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT_MAX;
    if (value <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(value);
}

const char *CvarString(const char *name) {
    const char *value = g_engfuncs.pfnCVarGetString(name);
    return value ? value : "";
}

int Options() { return CvarInt("corvid_options"); }
bool SwitchOn() { return Options() >= 0; }
bool FeatureOn(int bit) { return (Options() & bit) != 0; }

void RegisterConsoleVariables() {
    for (cvar_t &variable : consoleVariables) g_engfuncs.pfnCVarRegister(&variable);
}

int ConsoleVariableCount() { return static_cast<int>(sizeof(consoleVariables) / sizeof(consoleVariables[0])); }

const cvar_t *ConsoleVariableAt(int index) {
    if (index < 0 || index >= ConsoleVariableCount()) return nullptr;
    return &consoleVariables[index];
}
