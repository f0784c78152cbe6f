// A stand-in plugin for checking the simulator itself: on a few client
// commands it sends each kind of output a plugin can produce, so a scenario
// can check that the simulator reads and reports every one of them right,
// whatever the real plugin does yet.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "sdk/hl_engine.h"
#include "sdk/metamod.h"

// Copy of the engine's function table, filled by GiveFnptrsToDll; every message, print and trace
// below goes through it, so it has to be filled before any hook runs.
static enginefuncs_t engine;
// Kept from the loader: globals from GiveFnptrsToDll, utilities from Meta_Query and metaGlobals
// from Meta_Attach; each hook writes its result code into metaGlobals.
static globalvars_t *globals;
static mutil_funcs_t *utilities;
static meta_globals_t *metaGlobals;

// Metamod's plugin_info_t. Its address is handed out in Meta_Query and passed back as the plugin's
// identity to the user-message lookup and the log call.
static plugin_info_t probeInfo = {"5:13", "sim probe", "1", "today", "tests", "", "PROBE", PT_STARTUP, PT_NEVER};

// Sends a TE_TEXTMESSAGE temp entity to one client. Screen positions go out as shorts scaled by
// 8192: x 0.01 becomes 81 (81.92 truncated), y 0.15 becomes 1228, and -1.0 becomes -8192. The
// effect is 0, so no fx-time short is written between the hold time and the text.
static void HudText(edict_t *ed, int channel, float x, float y, int r, int g, int b, const char *text) {
    engine.pfnMessageBegin(MSG_ONE, SVC_TEMPENTITY, nullptr, ed);
    engine.pfnWriteByte(TE_TEXTMESSAGE);
    engine.pfnWriteByte(channel);
    engine.pfnWriteShort(static_cast<int>(x * 8192));
    engine.pfnWriteShort(static_cast<int>(y * 8192));
    engine.pfnWriteByte(0);
    // First colour r,g,b with alpha 0, then the second colour and its alpha, all zero.
    for (int c : {r, g, b, 0, 0, 0, 0, 0}) engine.pfnWriteByte(c);
    engine.pfnWriteShort(0);
    engine.pfnWriteShort(0);
    // The hold time is the largest unsigned short; the transcript test decodes this as 255.996.
    engine.pfnWriteShort(65535);
    engine.pfnWriteString(text);
    engine.pfnMessageEnd();
}

// A ShowMenu user message in its usual layout: a short, a char, the more-to-come byte, then one
// piece of the menu text.
static void Menu(edict_t *ed, const char *piece, int more) {
    engine.pfnMessageBegin(MSG_ONE, utilities->pfnGetUserMsgID(&probeInfo, "ShowMenu", nullptr), nullptr, ed);
    engine.pfnWriteShort(7);
    engine.pfnWriteChar(20);
    engine.pfnWriteByte(more);
    engine.pfnWriteString(piece);
    engine.pfnMessageEnd();
}

// The game-library hooks in the order they came, for "probe_hooks".
static char hooksSeen[2048];

// Appends "what detail|" to hooksSeen, with no space when detail is empty: Saw("Spawn",
// "worldspawn") adds "Spawn worldspawn|". snprintf is bounded by the room left, so once the buffer
// fills, later entries are cut or dropped.
static void Saw(const char *what, const char *detail = "") {
    size_t used = strlen(hooksSeen);
    snprintf(hooksSeen + used, sizeof(hooksSeen) - used, "%s%s%s|", what, *detail ? " " : "", detail);
}

// netname is an offset into the engine's string base, not a pointer.
static const char *Name(edict_t *ed) { return globals->pStringBase + ed->v.netname; }

// Records the class name. MRES_IGNORED leaves the game's own Spawn to run, so the probe changes no
// behaviour.
static int Spawn(edict_t *ed) {
    Saw("Spawn", globals->pStringBase + ed->v.classname);
    metaGlobals->mres = MRES_IGNORED;
    return 0;
}

// Records "class key=value", cut to 255 characters.
static void KeyValue(edict_t *, KeyValueData *data) {
    char text[256];
    snprintf(text, sizeof(text), "%s %s=%s", data->szClassName, data->szKeyName, data->szValue);
    Saw("KeyValue", text);
    metaGlobals->mres = MRES_IGNORED;
}

// Records the map name as the server becomes active.
static void ServerActivate(edict_t *, int, int) {
    Saw("ServerActivate", globals->pStringBase + globals->mapname);
    metaGlobals->mres = MRES_IGNORED;
}

static void ServerDeactivate() {
    Saw("ServerDeactivate");
    metaGlobals->mres = MRES_IGNORED;
}

// Records the connecting player's name.
static int ClientConnect(edict_t *ed, const char *, const char *, char *) {
    Saw("ClientConnect", Name(ed));
    metaGlobals->mres = MRES_IGNORED;
    return 0;
}

static void ClientPutInServer(edict_t *ed) {
    Saw("ClientPutInServer", Name(ed));
    metaGlobals->mres = MRES_IGNORED;
}

// The player's name, then the whole info string, in a 300-byte buffer.
static void ClientUserInfoChanged(edict_t *ed, char *info) {
    char text[300];
    snprintf(text, sizeof(text), "%s %s", Name(ed), info);
    Saw("ClientUserInfoChanged", text);
    metaGlobals->mres = MRES_IGNORED;
}

// Dispatches on the command's first word. A probe word sets MRES_SUPERCEDE so the game never sees
// it; any other word falls to the else branch and is ignored. The result is stored once, at the
// end, for every path.
static void ClientCommand(edict_t *ed) {
    const char *word = engine.pfnCmd_Argv(0);
    META_RES result = MRES_SUPERCEDE;
    char text[256];
    if (!strcmp(word, "probe_hud")) {
        // Two HUD texts on channels 10 and 12; the second uses -1.0 for x, which centres it.
        HudText(ed, 10, 0.01f, 0.15f, 255, 160, 0, "Speed: 320");
        HudText(ed, 12, -1.0f, 0.5f, 100, 100, 100, "Blue 10\nRed 0");
    } else if (!strcmp(word, "probe_menu")) {
        // The menu goes out in two pieces. The first has more set to 1, so the client waits for
        // the second, which ends the menu.
        Menu(ed, "Vote\n\n1. extend\n", 1);
        Menu(ed, "2. well\n3. rock2\n", 0);
    } else if (!strcmp(word, "probe_say")) {
        // A broadcast SayText with no receiving edict; byte 0 is written ahead of the text.
        engine.pfnMessageBegin(MSG_ALL, utilities->pfnGetUserMsgID(&probeInfo, "SayText", nullptr), nullptr, nullptr);
        engine.pfnWriteByte(0);
        engine.pfnWriteString("\x02Probe: hello\n");
        engine.pfnMessageEnd();
    } else if (!strcmp(word, "probe_bad_message")) {
        // A broadcast naming a receiver: the real engine ends the server here.
        engine.pfnMessageBegin(MSG_ALL, utilities->pfnGetUserMsgID(&probeInfo, "SayText", nullptr), nullptr, ed);
        engine.pfnWriteByte(0);
        engine.pfnWriteString("\x02Probe: too late\n");
        engine.pfnMessageEnd();
    } else if (!strcmp(word, "probe_stuff")) {
        // Stuffs a command into the client's console. When it comes back from the client as a
        // command, the next branch answers it, so a scenario sees the round trip.
        engine.pfnClientCommand(ed, "strigger_redrawhud;");
    } else if (!strcmp(word, "strigger_redrawhud")) {
        engine.pfnClientPrintf(ed, print_console, "redrawn\n");
    } else if (!strcmp(word, "probe_kick")) {
        // Kicks through a server command, using the user id the engine gives for this edict.
        snprintf(text, sizeof(text), "kick # %d \"probe\"\n", engine.pfnGetPlayerUserId(ed));
        engine.pfnServerCommand(text);
    } else if (!strcmp(word, "probe_state")) {
        // Three kinds of server-side output: a cvar change, a logged alert message and a Metamod
        // log line.
        engine.pfnCVarSetString("mp_timelimit", "45");
        engine.pfnAlertMessage(at_logged, "probe log %s\n", (globals->pStringBase + ed->v.netname));
        utilities->pfnLogMessage(&probeInfo, "probe metamod line");
    } else if (!strcmp(word, "probe_hooks")) {
        // Prints the hook list and then empties it, so each probe_hooks shows only the hooks seen
        // since the last one.
        engine.pfnClientPrintf(ed, print_console, hooksSeen);
        hooksSeen[0] = '\0';
    } else if (!strcmp(word, "probe_trace")) {
        float start[3], end[3];
        // MakeVectors fills globals->v_forward from the view angle; the line runs from the eye
        // (origin plus view_ofs) 8192 units forward.
        engine.pfnMakeVectors(ed->v.v_angle);
        for (int a = 0; a < 3; a++) {
            start[a] = ed->v.origin[a] + ed->v.view_ofs[a];
            end[a] = start[a] + globals->v_forward[a] * 8192;
        }
        TraceResult trace;
        // This flag value is the one the world test uses for a trace that still hits players, so
        // the report can name a player.
        engine.pfnTraceLine(start, end, 0x100, ed, &trace);
        // A null pHit means nothing was hit, entity offset 0 is the world edict, and anything else
        // is named by its netname.
        const char *hit = !trace.pHit ? "nothing"
                          : engine.pfnEntOffsetOfPEntity(trace.pHit) == 0
                              ? "the world"
                              : (globals->pStringBase + trace.pHit->v.netname);
        // The contents at the eye and at the trace's end, printed as raw numbers.
        snprintf(text, sizeof(text), "aim: %s, contents here %d there %d\n", hit, engine.pfnPointContents(start),
                 engine.pfnPointContents(trace.vecEndPos));
        engine.pfnClientPrintf(ed, print_console, text);
    } else {
        result = MRES_IGNORED;
    }
    metaGlobals->mres = result;
}

// Static, so every slot not set in GetEntityAPI2 stays zero and is left unhooked.
static DLL_FUNCTIONS hooks;

// Copies the whole engine table and keeps the globals pointer.
extern "C" __attribute__((visibility("default"))) void GiveFnptrsToDll(enginefuncs_t *table, globalvars_t *g) {
    memcpy(&engine, table, sizeof(engine));
    globals = g;
}

// Fills eight hooks and copies the table into the one Metamod passes; returning 1 reports success.
static int GetEntityAPI2(DLL_FUNCTIONS *table, int *) {
    hooks.pfnSpawn = Spawn;
    hooks.pfnKeyValue = KeyValue;
    hooks.pfnServerActivate = ServerActivate;
    hooks.pfnServerDeactivate = ServerDeactivate;
    hooks.pfnClientConnect = ClientConnect;
    hooks.pfnClientPutInServer = ClientPutInServer;
    hooks.pfnClientUserInfoChanged = ClientUserInfoChanged;
    hooks.pfnClientCommand = ClientCommand;
    memcpy(table, &hooks, sizeof(hooks));
    return 1;
}

// Keeps Metamod's utility table and hands back the plugin info; the interface version passed in is
// not checked.
extern "C" __attribute__((visibility("default"))) int Meta_Query(char *, plugin_info_t **info, mutil_funcs_t *u) {
    utilities = u;
    *info = &probeInfo;
    return 1;
}

// Zeroes the table first, so GetEntityAPI2 is the only table the probe offers.
extern "C" __attribute__((visibility("default"))) int Meta_Attach(PLUG_LOADTIME, META_FUNCTIONS *table,
                                                                  meta_globals_t *g, gamedll_funcs_t *) {
    metaGlobals = g;
    memset(table, 0, sizeof(*table));
    table->pfnGetEntityAPI2 = GetEntityAPI2;
    return 1;
}

// Nothing was allocated, so detaching only reports success.
extern "C" __attribute__((visibility("default"))) int Meta_Detach(PLUG_LOADTIME, PL_UNLOAD_REASON) { return 1; }
