// Console variables, server commands and the corvid_options feature bits.
// Values are read afresh at every use; nothing is cached.
#pragma once
#include "base/plugin.h"

// Feature bits of corvid_options (the value truncated to a 32-bit integer).
constexpr int OPT_FLAG_TIMER = 0x001;       // status HUD: timer on each flag line
constexpr int OPT_FLAG_DETAIL = 0x002;      // status HUD / chat: drop place and carrier
constexpr int OPT_SPEEDOMETER = 0x004;      // speedometer
constexpr int OPT_STATUS_HUD = 0x008;       // status HUD block
constexpr int OPT_SPECTATE = 0x010;         // "spectate" and the class-command hold-back
constexpr int OPT_RESTING_GRENADES = 0x020; // lower resting weapon grenades stuck in geometry
constexpr int OPT_DEAD_GRENADES = 0x040;    // remove grenades of players who just died
constexpr int OPT_HEALTH_FLOOR = 0x080;     // living players never show health below 1
constexpr int OPT_UNSTUCK = 0x100;          // "unstuck" client command
constexpr int OPT_CHAT = 0x200;             // say / say_team processing
constexpr int OPT_PIPEBOMBS = 0x400;        // stop stuck pipebombs

// The plugin's version text, also the value of corvid_version.
extern const char CORVID_VERSION[];

float CvarFloat(const char *name);
// Float value truncated toward zero; values beyond the int range saturate.
int CvarInt(const char *name);
const char *CvarString(const char *name);

// corvid_options truncated; the per-player switch is on when it is not negative.
int Options();
bool SwitchOn();
bool FeatureOn(int bit);

// Registers the eleven variables (plus corvid_webhost), in order.
void RegisterConsoleVariables();

// Number of variables registered and access to their records, for tests and tools.
int ConsoleVariableCount();
const cvar_t *ConsoleVariableAt(int index);
