// Console variables, server commands and the corvid_options feature bits.
// Values are read afresh at every use: through the engine's own record of
// the variable, which the engine updates in place whenever it is set.
#pragma once
#include <climits>
#include <cmath>

#include "base/plugin.h"

// Feature bits of corvid_options (the value truncated to a 32-bit integer).
constexpr int OPT_FLAG_TIMER = 0x001;        // status HUD: timer on each flag line
constexpr int OPT_FLAG_DETAIL = 0x002;       // status HUD / chat: drop place and carrier
constexpr int OPT_SPEEDOMETER = 0x004;       // speedometer
constexpr int OPT_STATUS_HUD = 0x008;        // status HUD block
constexpr int OPT_SPECTATE = 0x010;          // "spectate" and the class-command hold-back
constexpr int OPT_RESTING_GRENADES = 0x020;  // lower resting weapon grenades stuck in geometry
constexpr int OPT_DEAD_GRENADES = 0x040;     // remove grenades of players who just died
constexpr int OPT_HEALTH_FLOOR = 0x080;      // living players never show health below 1
constexpr int OPT_UNSTUCK = 0x100;           // "unstuck" client command
constexpr int OPT_CHAT = 0x200;              // say / say_team processing
constexpr int OPT_PIPEBOMBS = 0x400;         // stop stuck pipebombs

// The plugin's version text, also the value of corvid_version.
extern const char CORVID_VERSION[];

// The variables the plugin reads. The first rows are its own, in registration
// order; the rest belong to the game or the engine.
enum class Cvar {
    Version,
    Options,
    Triggers,
    SpeedLimit,
    Scores,
    FoxbotAreas,
    FixHudMsgs,
    WebUpdate,
    MapVote,
    MapVoteList,
    MapVoteTime,
    WebHost,
    TimeLeft,            // mp_timeleft, the game's, in seconds
    TimeLimit,           // mp_timelimit, the game's, in minutes
    ClanBattlePrematch,  // tfc_clanbattle_prematch, the game's
    MapCycleFile,        // the engine's
    HostName,
    Ip,
    Port,
    VisibleMaxPlayers,  // sv_visiblemaxplayers
    Count
};

// The engine's record of each variable once found; null until then. Reading
// through it is as fresh as a read by name, without the engine's walk over
// every registered variable.
extern const cvar_t *variableRecord[static_cast<int>(Cvar::Count)];
// The value while no record is known. The game registers its variables after
// our GameInit: a record is looked up at the first use, and while missing again
// at most once per map start; until found the variable reads as its default
// (ours as registered, "" for the game's, as a read by name of a missing one gives).
float CvarFloatUnfound(Cvar id);

// Truncated toward zero; NaN gives 0 and values beyond the int range saturate.
inline int TruncateCvarValue(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT_MAX;
    if (value <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(value);
}

// Inline: on the frame paths a found record is one load away.
inline float CvarFloat(Cvar id) {
    int index = static_cast<int>(id);
    const cvar_t *record = index >= 0 && index < static_cast<int>(Cvar::Count) ? variableRecord[index] : nullptr;
    return record ? record->value : CvarFloatUnfound(id);
}
inline int CvarInt(Cvar id) { return TruncateCvarValue(CvarFloat(id)); }
const char *CvarString(Cvar id);
const char *CvarName(Cvar id);

// By name: the engine walks its list of every variable. Not for frame,
// movement or client-command paths.
float CvarFloat(const char *name);
int CvarInt(const char *name);
const char *CvarString(const char *name);

// ServerActivate: variables still missing may be looked up once more.
void NoteMapStartForVariables();

// corvid_options truncated; the per-player switch is on when it is not negative.
inline int Options() { return CvarInt(Cvar::Options); }
inline bool SwitchOn() { return Options() >= 0; }
inline bool FeatureOn(int bit) { return (Options() & bit) != 0; }

// Registers the eleven variables (plus corvid_webhost), in order, and takes
// the engine's record of each.
void RegisterConsoleVariables();

// No record known and no map started, as in a freshly loaded library. For tests.
void FreshLoadConfig();

// Number of variables registered and access to their records, for tests and tools.
int ConsoleVariableCount();
const cvar_t *ConsoleVariableAt(int index);
