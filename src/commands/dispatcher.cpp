// The player's console commands: one table row per command word, one loop
// that gates and dispatches them. Replies go to the player's console.
#include <cstdlib>
#include <cstring>

#include "commands/commands.h"
#include "senders/senders.h"
#include "base/config.h"
#include "base/identity.h"
#include "base/mapcycle.h"
#include "base/text.h"
#include "base/util.h"
#include "players/playertable.h"
#include "senders/names.h"

constexpr size_t REPLY_SIZE = 256;
constexpr float SPECTATOR_MAXSPEED = 400.0f;
constexpr float SPECTATOR_HEALTH = 1.0f;
constexpr float SPECTATOR_ARMOR = 100.0f;
constexpr int SPECTATOR_OBSERVER_MODE = 3;  // iuser1 of the plugin's spectators
constexpr float UNSTUCK_LIFT = 1.0f;        // units the player is raised by "unstuck"

// Sent to blank a HUD channel: a new text on a channel replaces the old one,
// and an empty text would send nothing at all.
static const char HUD_BLANK_TOGGLE[] = " ";
static const char HUD_BLANK_REDRAW[] = "        ";
// A value no real HUD text has, so the HUD sends both texts again.
static const char HUD_FORCE_RESEND[] = "updateme";
// Named when the cycle file cannot be read or holds no map.
static const char NO_NEXT_MAP[] = "none (no map cycle file or it is empty)";

static const char *LogTag() { return Plugin_info.logtag; }

static void Reply(edict_t *pEntity, const char *text) { g_engfuncs.pfnClientPrintf(pEntity, print_console, text); }

static void BlankHudChannel(edict_t *pEntity, int channel, const char *blank) {
    hudtextparms_t params = defaultHudTextParams;
    params.channel = channel;
    SendHudText(pEntity, params, blank);
}

static int Argc() { return g_engfuncs.pfnCmd_Argc(); }
static const char *Argv(int index) {
    const char *word = g_engfuncs.pfnCmd_Argv(index);
    return word ? word : "";
}

// ---- handlers: each returns whether the command is consumed ----

static bool Cmd_EasyRecord(edict_t *, PlayerRecord *record) {
    record->pendingRecord = true;  // the demo starts on the next think frame
    return true;
}

// His own hull (ducked while he ducks) at his origin starts in solid world or
// in another player. Only then may "unstuck" move him: a free player repeating
// it would climb through the ceiling.
static bool IsStuck(edict_t *pEntity) {
    const entvars_t &pev = pEntity->v;
    int hull = (pev.flags & FL_DUCKING) ? TRACE_HULL_HEAD : TRACE_HULL_HUMAN;
    TraceResult trace;
    memset(&trace, 0, sizeof(trace));
    g_engfuncs.pfnTraceHull(pev.origin, pev.origin, dont_ignore_monsters, hull, pEntity, &trace);
    return trace.fStartSolid != 0 || trace.fAllSolid != 0;
}

static bool Cmd_Unstuck(edict_t *pEntity, PlayerRecord *) {
    entvars_t *pev = VARS(pEntity);
    if (pev->deadflag != DEAD_NO || pev->health <= 0.0f || pev->team <= 0) return true;
    if (!IsStuck(pEntity)) return true;
    UTIL_LogPrintf("%s used command \"unstuck\"\n", LogTagFor(pEntity, STRING(pev->netname), TeamName(pev->team)).text);
    pev->origin[2] += UNSTUCK_LIFT;
    return true;
}

static bool Cmd_RedrawHud(edict_t *pEntity, PlayerRecord *record) {
    StrCopy(record->lastSpeedoText, HUD_FORCE_RESEND);
    StrCopy(record->lastHudText, HUD_FORCE_RESEND);
    BlankHudChannel(pEntity, speedoChannel, HUD_BLANK_REDRAW);
    BlankHudChannel(pEntity, statusChannel, HUD_BLANK_REDRAW);
    return true;
}

// Only players without a team become the plugin's spectators; the game still
// handles the command.
static bool Cmd_Spectate(edict_t *pEntity, PlayerRecord *) {
    entvars_t *pev = VARS(pEntity);
    if (pev->team != 0) return false;
    pev->solid = SOLID_NOT;
    pev->movetype = MOVETYPE_NONE;
    pev->playerclass = 0;
    pev->iuser1 = SPECTATOR_OBSERVER_MODE;
    pev->flags = FL_SPECTATOR | FL_NOTARGET;
    pev->maxspeed = SPECTATOR_MAXSPEED;
    pev->health = SPECTATOR_HEALTH;
    pev->armorvalue = SPECTATOR_ARMOR;
    return false;
}

// A class change while playing: hold the class back so the game treats the
// player as classless; the trigger step puts it back on the next think frame.
static bool Cmd_ClassChange(edict_t *pEntity, PlayerRecord *record) {
    entvars_t *pev = VARS(pEntity);
    if (pev->playerclass > 0 && pev->team > 0) {
        record->savedClass = pev->playerclass;
        pev->playerclass = CLASS_HELD_BACK;
    } else if ((pev->flags & FL_SPECTATOR) && pev->team > 0) {
        pev->flags = FL_CLIENT;
        pev->iuser3 = 0;
    }
    return false;
}

static bool Cmd_NextMap(edict_t *pEntity, PlayerRecord *) {
    char mapName[CYCLE_MAP_NAME_SIZE];
    char reply[REPLY_SIZE];
    StrFormat(reply, sizeof(reply), "Next map in cycle: %s\n",
              NextMapInCycle(mapName, sizeof(mapName)) ? mapName : NO_NEXT_MAP);
    Reply(pEntity, reply);
    return true;
}

static bool Cmd_TimeLeft(edict_t *pEntity, PlayerRecord *) {
    if (gpMetaGlobals->status == MRES_SUPERCEDE) return false;  // another plugin answered
    int seconds = CvarInt(Cvar::TimeLeft);
    char reply[REPLY_SIZE];
    StrFormat(reply, sizeof(reply), "timeleft on this map: %d:%02d\n", seconds / 60, seconds % 60);
    Reply(pEntity, reply);
    return true;
}

static bool Cmd_MaxEnts(edict_t *pEntity, PlayerRecord *) {
    char reply[REPLY_SIZE];
    StrFormat(reply, sizeof(reply), "The maximum of entities is : %i\n", gpGlobals->maxEntities);
    Reply(pEntity, reply);
    return true;
}

static bool Cmd_Version(edict_t *pEntity, PlayerRecord *) {
    char reply[REPLY_SIZE];
    StrFormat(reply, sizeof(reply), "This server is running corvid v%s - visit us at %s\n", CORVID_VERSION, PLUGIN_URL);
    Reply(pEntity, reply);
    return true;
}

static bool Cmd_Announcer(edict_t *, PlayerRecord *record) {
    record->announcerOn = !record->announcerOn;
    return true;
}

static bool Cmd_HudColors(edict_t *pEntity, PlayerRecord *record) {
    if (Argc() == 4) {
        for (int i = 0; i < 3; i++) record->hudColor[i] = static_cast<float>(atof(Argv(i + 1)));
        return true;
    }
    char reply[REPLY_SIZE];
    StrFormat(reply, sizeof(reply), "[%s] Usage: shudcolors r g b\n[%s] Current Hudcolors: %.0f %.0f %.0f\n", LogTag(),
              LogTag(), record->hudColor[0], record->hudColor[1], record->hudColor[2]);
    Reply(pEntity, reply);
    return true;
}

// "x [value]" / "y [value]": set the position, or show it. Other words do nothing.
static void PositionCommand(edict_t *pEntity, float *x, float *y, const char *what) {
    const char *axis = Argv(1);
    float *value = strcmp(axis, "x") == 0 ? x : strcmp(axis, "y") == 0 ? y : nullptr;
    if (!value) return;
    if (Argc() > 2) {
        *value = static_cast<float>(atof(Argv(2)));
        return;
    }
    char reply[REPLY_SIZE];
    StrFormat(reply, sizeof(reply), "[%s] Current %s %s = %.3f\n", LogTag(), what, value == x ? "X" : "Y", *value);
    Reply(pEntity, reply);
}

static bool Cmd_Hud(edict_t *pEntity, PlayerRecord *record) {
    if (Argc() == 1) {
        record->hudOn = !record->hudOn;
        BlankHudChannel(pEntity, speedoChannel, HUD_BLANK_TOGGLE);
        BlankHudChannel(pEntity, statusChannel, HUD_BLANK_TOGGLE);
        return true;
    }
    PositionCommand(pEntity, &record->hudX, &record->hudY, "HUD");
    return true;
}

static bool Cmd_Speedo(edict_t *pEntity, PlayerRecord *record) {
    const char *mode = Argv(1);
    if (strcmp(mode, "off") == 0) {
        record->speedoMode = SPEEDO_OFF;
        BlankHudChannel(pEntity, speedoChannel, HUD_BLANK_TOGGLE);
    } else if (strcmp(mode, "text") == 0) {
        record->speedoMode = SPEEDO_TEXT;
    } else if (strcmp(mode, "graph") == 0) {
        record->speedoMode = SPEEDO_GRAPH;
    } else {
        PositionCommand(pEntity, &record->speedoX, &record->speedoY, "speedo");
    }
    return true;
}

static bool Cmd_Say(edict_t *pEntity, PlayerRecord *) { return HandleSay(pEntity); }

// One row per command word, matched exactly in table order. A row whose
// feature bit of corvid_options is clear is not run; the command is then
// consumed or passed on as the row says.
struct ClientCommandRow {
    const char *name;
    bool (*handler)(edict_t *pEntity, PlayerRecord *record);
    int featureBit;        // 0: always available
    bool consumedWhenOff;  // result while the feature bit is clear
};

static const ClientCommandRow clientCommands[] = {
    {"easyrecord", Cmd_EasyRecord, 0, false},
    {"unstuck", Cmd_Unstuck, OPT_UNSTUCK, true},
    {"strigger_redrawhud", Cmd_RedrawHud, 0, false},
    {"spectate", Cmd_Spectate, OPT_SPECTATE, false},
    {"sniper", Cmd_ClassChange, OPT_SPECTATE, false},
    {"soldier", Cmd_ClassChange, OPT_SPECTATE, false},
    {"demoman", Cmd_ClassChange, OPT_SPECTATE, false},
    {"medic", Cmd_ClassChange, OPT_SPECTATE, false},
    {"hwguy", Cmd_ClassChange, OPT_SPECTATE, false},
    {"pyro", Cmd_ClassChange, OPT_SPECTATE, false},
    {"spy", Cmd_ClassChange, OPT_SPECTATE, false},
    {"engineer", Cmd_ClassChange, OPT_SPECTATE, false},
    {"randompc", Cmd_ClassChange, OPT_SPECTATE, false},
    {"civilian", Cmd_ClassChange, OPT_SPECTATE, false},
    {"scout", Cmd_ClassChange, OPT_SPECTATE, false},
    {"nextmap", Cmd_NextMap, 0, false},
    {"timeleft", Cmd_TimeLeft, 0, false},
    {"maxents", Cmd_MaxEnts, 0, false},
    {"sversion", Cmd_Version, 0, false},
    {"sannouncer", Cmd_Announcer, 0, false},
    {"shudcolors", Cmd_HudColors, 0, false},
    {"shud", Cmd_Hud, 0, false},
    {"sspeedo", Cmd_Speedo, 0, false},
    {"say", Cmd_Say, 0, false},
    {"say_team", Cmd_Say, 0, false},
};

int ClientCommandCount() { return static_cast<int>(sizeof(clientCommands) / sizeof(clientCommands[0])); }

const char *ClientCommandName(int index) {
    if (index < 0 || index >= ClientCommandCount()) return nullptr;
    return clientCommands[index].name;
}

// Alias names the plugin runs in a player's console for his own configuration.
// A client without such an alias passes the bare name to the server, where the
// game would answer "Unknown command" after every spawn. One row per family of
// names; strigger_redrawhud is a command of the table above and never gets here.
struct ReturnedAliasRow {
    bool (*isName)(const char *word);
};

static bool IsConfigAlias(const char *word) { return strcmp(word, PLAYER_CONFIG_ALIAS) == 0; }

static const ReturnedAliasRow returnedAliases[] = {
    {IsTriggerAlias},  // strigger_kill, strigger_spawn, ... (triggers.cpp)
    {IsConfigAlias},   // corvidconfig, at connect (welcome)
};

bool TakeReturnedAlias(edict_t *pEntity) {
    if (!pEntity || IsBotOrProxy(pEntity) || !RecordForEdict(pEntity)) return false;
    if (Argc() != 1) return false;  // only the bare name comes back
    const char *word = Argv(0);
    for (const ReturnedAliasRow &row : returnedAliases)
        if (row.isName(word)) return true;
    return false;
}

bool DispatchClientCommand(edict_t *pEntity) {
    if (!pEntity) return false;
    if (IsBotOrProxy(pEntity)) return false;  // bots and proxies have no commands here
    PlayerRecord *record = RecordForEdict(pEntity);
    if (!record) return false;
    const char *word = Argv(0);
    for (const ClientCommandRow &row : clientCommands) {
        if (strcmp(word, row.name) != 0) continue;
        if (row.featureBit && !FeatureOn(row.featureBit)) return row.consumedWhenOff;
        return row.handler(pEntity, record);
    }
    return false;
}
