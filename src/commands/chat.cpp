// Chat macros in two stages, the decorated team line, the team and class
// names, and the aim trace behind the %i token.
//
// Stage 1 expands tokens whose values only the server knows (killer, place,
// flag states) and hands the finished line back to the player's console as a
// new say / say_team; stage 2 decorates a token-free line and delivers it.
#include <cstring>

#include "commands/commands.h"
#include "base/config.h"
#include "base/text.h"
#include "base/util.h"
#include "locations/areas.h"
#include "players/playertable.h"
#include "senders/names.h"
#include "tracking/messages.h"
#include "tracking/objectives.h"
#include "tracking/teamscores.h"

constexpr size_t VALUE_SIZE = 256;          // one token's value
constexpr float AIM_TRACE_LENGTH = 8192.0f;
constexpr float AIM_TRACE_INTERVAL = 0.1f;  // s: at most one crosshair trace per player this often
constexpr int TRACE_IGNORE_GLASS = 0x100;   // added to the monsters argument of pfnTraceLine

static const char NO_PLAYER_NAME[] = "nil";
static const char QUIMBLEY_TEXT[] = "Quimbley was here";

// Appends n bytes of src; false when they did not all fit.
static bool AppendSpan(char *dest, size_t size, const char *src, size_t n) {
    size_t used = strnlen(dest, size);
    if (used >= size) return false;
    bool fits = used + n < size;
    if (!fits) n = size - 1 - used;
    memcpy(dest + used, src, n);
    dest[used + n] = '\0';
    return fits;
}

bool ReplaceToken(const char *token, const char *replacement, char *text, size_t size) {
    size_t tokenLength = strlen(token);
    if (size == 0 || tokenLength == 0) return true;
    char result[TOKEN_BUFFER_SIZE] = "";
    bool fits = true;
    const char *scan = text;
    // Resume after each inserted replacement, so inserted text is never searched.
    for (const char *found; (found = strstr(scan, token)) != nullptr; scan = found + tokenLength) {
        fits = AppendSpan(result, sizeof(result), scan, static_cast<size_t>(found - scan)) && fits;
        fits = StrAppend(result, replacement) && fits;
    }
    fits = StrAppend(result, scan) && fits;
    return StrCopy(text, size, result) && fits;
}

// ---- stage 1 ----

// Text a token inserts goes into a command the player's console runs: it must
// not close the quote, end the command, start a new one or form a token again.
static void CleanInsertedText(char *text) {
    for (unsigned char *c = reinterpret_cast<unsigned char *>(text); *c; ++c) {
        if (*c == '"')
            *c = '\'';
        else if (*c == ';' || *c == '%' || *c < 0x20 || *c == 0x7F)
            *c = '_';
    }
}

// The own team is 1 for blue and 2 for everyone else; the enemy the other one.
static int OwnTeam(edict_t *sender) { return VARS(sender)->team == TEAM_BLUE ? TEAM_BLUE : TEAM_RED; }
static int EnemyTeam(edict_t *sender) { return OwnTeam(sender) == TEAM_BLUE ? TEAM_RED : TEAM_BLUE; }

static edict_t *RecordedPlayer(int index) { return index >= 0 ? INDEXENT(index) : nullptr; }

static void FillClass(edict_t *sender, PlayerRecord *, char *out, size_t size) {
    StrCopy(out, size, ClassName(VARS(sender)->playerclass));
}
static void FillKillerName(edict_t *, PlayerRecord *record, char *out, size_t size) {
    edict_t *killer = RecordedPlayer(record->lastKiller);
    StrCopy(out, size, killer ? STRING(killer->v.netname) : NO_PLAYER_NAME);
}
static void FillKillerClass(edict_t *, PlayerRecord *record, char *out, size_t size) {
    edict_t *killer = RecordedPlayer(record->lastKiller);
    StrCopy(out, size, killer ? ClassName(killer->v.playerclass) : NO_PLAYER_NAME);
}
static void FillVictimName(edict_t *, PlayerRecord *record, char *out, size_t size) {
    edict_t *victim = RecordedPlayer(record->lastVictim);
    StrCopy(out, size, victim ? STRING(victim->v.netname) : NO_PLAYER_NAME);
}
static void FillVictimClass(edict_t *, PlayerRecord *record, char *out, size_t size) {
    edict_t *victim = RecordedPlayer(record->lastVictim);
    StrCopy(out, size, victim ? ClassName(victim->v.playerclass) : NO_PLAYER_NAME);
}
// The enemy flag: its state word, or with flag detail on and the flag away,
// where it was last dropped in the own team's words.
static void FillEnemyFlag(edict_t *sender, PlayerRecord *, char *out, size_t size) {
    const ObjectiveRecord &flag = ObjectiveTable[EnemyTeam(sender)];
    bool atBase = strcmp(flag.flagState, FLAG_AT_BASE) == 0;
    StrCopy(out, size, atBase || !FeatureOn(OPT_FLAG_DETAIL) ? flag.flagState : flag.dropLabel[OwnTeam(sender)]);
}
static void FillOwnFlag(edict_t *sender, PlayerRecord *, char *out, size_t size) {
    const ObjectiveRecord &flag = ObjectiveTable[OwnTeam(sender)];
    StrCopy(out, size, strcmp(flag.flagState, FLAG_AT_BASE) == 0 ? FLAG_AT_BASE : flag.dropLabel[OwnTeam(sender)]);
}
static void FillTimeLeft(edict_t *, PlayerRecord *, char *out, size_t size) {
    int seconds = CvarInt(Cvar::TimeLeft);
    StrFormat(out, size, "%d:%02d", seconds / 60, seconds % 60);
}
static void FillLocation(edict_t *sender, PlayerRecord *, char *out, size_t size) {
    int area = FindAreaAt(sender);
    StrCopy(out, size, area == NO_AREA ? "" : AreaNameForTeam(OwnTeam(sender), area));
}

// First-stage tokens, written with a leading "%", in the order they are looked for.
struct FirstStageToken {
    const char *name;
    void (*fill)(edict_t *sender, PlayerRecord *record, char *out, size_t size);
};

static const FirstStageToken firstStageTokens[] = {
    {"c", FillClass},        {"kn", FillKillerName}, {"kc", FillKillerClass},
    {"en", FillVictimName},  {"ec", FillVictimClass}, {"fe", FillEnemyFlag},
    {"ft", FillOwnFlag},     {"t", FillTimeLeft},     {"l", FillLocation},
};

static const FirstStageToken *TokenAt(const char *text) {
    for (const FirstStageToken &token : firstStageTokens)
        if (strncmp(text, token.name, strlen(token.name)) == 0) return &token;
    return nullptr;
}

// One left-to-right pass over the player's own text: a "%" followed by a token
// name is replaced by the cleaned value, any other "%" stays. Values are
// appended behind the scan, so they are never looked at again here, and
// cleaning keeps them from forming a token when the line comes back.
bool ExpandFirstStage(edict_t *sender, const char *args, char *result, size_t size) {
    PlayerRecord *record = RecordForEdict(sender);
    StrCopy(result, size, "");
    if (!record) return false;
    bool found = false;
    char value[VALUE_SIZE];
    for (const char *scan = args; *scan;) {
        const FirstStageToken *token = scan[0] == '%' ? TokenAt(scan + 1) : nullptr;
        if (!token) {
            const char *next = strchr(scan + 1, '%');
            size_t length = next ? static_cast<size_t>(next - scan) : strlen(scan);
            AppendSpan(result, size, scan, length);
            scan += length;
            continue;
        }
        token->fill(sender, record, value, sizeof(value));
        CleanInsertedText(value);
        StrAppend(result, size, value);
        scan += 1 + strlen(token->name);
        found = true;
    }
    return found;
}

// "<word> <line>;" into the player's console. A line cut to fit must not
// leave a quote open, or the ";" and whatever the console runs next would
// become part of the quoted text.
static void ReissueCommand(edict_t *sender, const char *word, const char *line) {
    char command[REISSUE_TEXT_SIZE];
    StrFormat(command, sizeof(command), "%s %s", word, line);
    size_t room = sizeof(command) - 3;  // a closing quote, ";" and the terminator
    if (strlen(command) > room) command[room] = '\0';
    int quotes = 0;
    for (const char *c = command; *c; ++c) quotes += *c == '"';
    if (quotes % 2) StrAppend(command, "\"");
    StrAppend(command, ";");
    g_engfuncs.pfnClientCommand(sender, "%s", command);
}

bool HandleSay(edict_t *sender) {
    if (g_engfuncs.pfnCmd_Argc() < 2) return false;
    const char *args = g_engfuncs.pfnCmd_Args();
    if (!args) return false;
    if (strstr(args, "alias")) return false;  // left to the game, untouched
    char line[TOKEN_BUFFER_SIZE];
    if (ExpandFirstStage(sender, args, line, sizeof(line))) {
        ReissueCommand(sender, g_engfuncs.pfnCmd_Argv(0), line);
        return true;
    }
    if (gpMetaGlobals->status == MRES_SUPERCEDE) return false;
    if (!FeatureOn(OPT_CHAT)) return false;
    SayToPlayers(sender, strcmp(g_engfuncs.pfnCmd_Argv(0), "say_team") == 0);
    return true;
}

// ---- stage 2 ----

static void SendSayText(edict_t *receiver, int senderIndex, const char *line) {
    if (!userMsgIds.sayText) LookUpUserMessages();  // a chat line before the first game message
    g_engfuncs.pfnMessageBegin(MSG_ONE, userMsgIds.sayText, nullptr, receiver);
    g_engfuncs.pfnWriteByte(senderIndex);
    g_engfuncs.pfnWriteString(line);
    g_engfuncs.pfnMessageEnd();
}

// Second-stage tokens, replaced in the whole decorated line, in this order.
static void ExpandSecondStage(edict_t *sender, char *line, size_t size) {
    entvars_t *pev = VARS(sender);
    PlayerRecord *record = RecordForEdict(sender);
    char value[VALUE_SIZE];
    StrFormat(value, sizeof(value), "%.0f", pev->armorvalue);
    ReplaceToken("%a", value, line, size);
    StrFormat(value, sizeof(value), "%.0f", pev->health);
    ReplaceToken("%h", value, line, size);
    ReplaceToken("%i", record ? record->aimName : "", line, size);
    ReplaceToken("%qy", QUIMBLEY_TEXT, line, size);
}

void SayToPlayers(edict_t *sender, bool teamOnly) {
    if (g_engfuncs.pfnCmd_Argc() < 1) return;
    entvars_t *pev = VARS(sender);
    const char *netName = STRING(pev->netname);

    char text[TOKEN_BUFFER_SIZE];
    StrCopy(text, g_engfuncs.pfnCmd_Args() ? g_engfuncs.pfnCmd_Args() : "");
    char *out = text;
    for (const char *in = text; *in; ++in)
        if (*in != '"') *out++ = *in;
    *out = '\0';
    if (text[0] == '\0') return;

    char prefix[CHAT_LINE_SIZE];
    if (!teamOnly)
        StrFormat(prefix, sizeof(prefix), "%c%s: ", CHAT_COLOUR_CODE, netName);
    else if (pev->health >= 0.0f)
        StrFormat(prefix, sizeof(prefix), "%c(TEAM) [+%.0f @%.0f] %s: ", CHAT_COLOUR_CODE, pev->health,
                  pev->armorvalue, netName);
    else
        StrFormat(prefix, sizeof(prefix), "%c(TEAM) [%.0f @%.0f] %s: ", CHAT_COLOUR_CODE, pev->health,
                  pev->armorvalue, netName);

    // Room for the prefix, the text and "\n" in one chat line.
    size_t maxLine = CHAT_LINE_SIZE - 2;
    size_t prefixLength = strlen(prefix);
    size_t textRoom = prefixLength < maxLine ? maxLine - prefixLength : 0;
    if (strlen(text) > textRoom) text[textRoom] = '\0';

    char expanded[TOKEN_BUFFER_SIZE];
    StrFormat(expanded, sizeof(expanded), "%s%s\n", prefix, text);
    ExpandSecondStage(sender, expanded, sizeof(expanded));
    // Tokens can make the line longer than a chat line: cut it, keeping the "\n".
    char line[CHAT_LINE_SIZE];
    if (!StrCopy(line, expanded)) {
        line[sizeof(line) - 2] = '\n';
        line[sizeof(line) - 1] = '\0';
    }

    int senderIndex = ENTINDEX(sender);
    for (int i = 1; i <= gpGlobals->maxClients; i++) {
        edict_t *receiver = INDEXENT(i);
        if (!receiver || receiver == sender) continue;
        if (strcmp(STRING(receiver->v.classname), "player") != 0) continue;
        if (teamOnly && receiver->v.team != pev->team) continue;
        SendSayText(receiver, senderIndex, line);
    }
    SendSayText(sender, senderIndex, line);
    g_engfuncs.pfnServerPrint(line);
    UTIL_LogPrintf("%s %s \"%s\"\n", LogTagFor(sender, netName, TeamName(pev->team)).text, g_engfuncs.pfnCmd_Argv(0),
                   text);
}

// ---- aim trace ----

static bool InWater(const float *point) { return g_engfuncs.pfnPointContents(point) == CONTENTS_WATER; }

edict_t *FindAimTarget(edict_t *player) {
    entvars_t *pev = VARS(player);
    g_engfuncs.pfnMakeVectors(pev->v_angle);
    float start[3], end[3];
    for (int i = 0; i < 3; i++) {
        start[i] = pev->origin[i] + pev->view_ofs[i];
        end[i] = start[i] + gpGlobals->v_forward[i] * AIM_TRACE_LENGTH;
    }
    TraceResult trace;
    memset(&trace, 0, sizeof(trace));
    g_engfuncs.pfnTraceLine(start, end, dont_ignore_monsters | TRACE_IGNORE_GLASS, player, &trace);
    edict_t *hit = trace.pHit;
    if (trace.flFraction == 1.0f || !hit) return nullptr;
    if (g_engfuncs.pfnEntOffsetOfPEntity(hit) == 0) return nullptr;  // the world
    if (g_engfuncs.pfnGetPlayerUserId(hit) <= -1) return nullptr;
    // Nobody is named across the water surface.
    float hitEye[3];
    for (int i = 0; i < 3; i++) hitEye[i] = hit->v.origin[i] + hit->v.view_ofs[i];
    if (InWater(hitEye) != InWater(start)) return nullptr;
    return hit;
}

// Only the decorated chat line reads the name (its "%i"): no trace while chat
// processing is off, and with it on one per player every AIM_TRACE_INTERVAL.
// A glance at someone shorter than that can be missed.
static bool AimTraceDue(PlayerRecord *record) {
    if (!record) return false;
    float now = gpGlobals->time;
    // The clock starts again with every level: a time before the last trace is a new level.
    bool newLevel = now < record->nextAimTraceTime - AIM_TRACE_INTERVAL;
    if ((now < record->nextAimTraceTime && !newLevel) || !FeatureOn(OPT_CHAT)) return false;
    record->nextAimTraceTime = now + AIM_TRACE_INTERVAL;
    return true;
}

bool StoreAimName(edict_t *player) {
    PlayerRecord *record = RecordForEdict(player);
    if (!AimTraceDue(record)) return false;
    edict_t *target = FindAimTarget(player);
    if (!record || !target) return false;
    if (g_engfuncs.pfnGetPlayerUserId(target) < 0) return false;
    entvars_t *pev = VARS(player);
    if (pev->deadflag != DEAD_NO || pev->health <= 0.0f || (pev->flags & FL_NOTARGET)) return false;
    if (IsNullString(target->v.netname)) return false;
    StrCopy(record->aimName, STRING(target->v.netname));
    return true;
}
