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
#include "senders/senders.h"
#include "tracking/messages.h"
#include "tracking/objectives.h"
#include "tracking/teamscores.h"

constexpr size_t VALUE_SIZE = 256;  // one token's value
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
    {"c", FillClass},       {"kn", FillKillerName},  {"kc", FillKillerClass},
    {"en", FillVictimName}, {"ec", FillVictimClass}, {"fe", FillEnemyFlag},
    {"ft", FillOwnFlag},    {"t", FillTimeLeft},     {"l", FillLocation},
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

// ---- re-issued lines ----
//
// A line sent back to the player's console returns one round trip later as
// his own say / say_team. It is recognised by what was sent and not expanded
// again: a "%" of his next to an inserted value ("%%kn" with a killer named
// "lol" returns as "%lol") would otherwise form a token on every return.
// Each player has a few slots, one per line on the way; a line is remembered
// by a 64-bit hash of its command word and its text, trimmed of the blanks a
// console drops (a hand-typed line with an equal hash would only skip the
// expansion once).

struct ReissuedLine {
    unsigned long long hash;  // 0: slot free
    float sentAt;             // game time it was sent
};

struct ReissueMemory {
    int userId;  // whose lines these are; another player in the slot starts empty
    ReissuedLine lines[REISSUE_MEMORY_SLOTS];
};

static ReissueMemory reissued[PLAYER_TABLE_SIZE];  // by entity index; emptied by FreshLoadCommands

static unsigned long long HashSayLine(const char *word, const char *text) {
    while (*text && static_cast<unsigned char>(*text) <= ' ') ++text;
    size_t length = strlen(text);
    while (length > 0 && static_cast<unsigned char>(text[length - 1]) <= ' ') --length;
    unsigned long long hash = 14695981039346656037ull;  // FNV-1a
    auto mix = [&hash](unsigned char byte) { hash = (hash ^ byte) * 1099511628211ull; };
    for (const char *c = word; *c; ++c) mix(static_cast<unsigned char>(*c));
    mix(0);
    for (size_t i = 0; i < length; i++) mix(static_cast<unsigned char>(text[i]));
    return hash ? hash : 1;
}

static ReissueMemory *MemoryOf(edict_t *sender) {
    int index = ENTINDEX(sender);
    if (index < 1 || index >= PLAYER_TABLE_SIZE) return nullptr;
    ReissueMemory &memory = reissued[index];
    int userId = g_engfuncs.pfnGetPlayerUserId(sender);
    if (memory.userId != userId) {
        memset(&memory, 0, sizeof(memory));
        memory.userId = userId;
    }
    return &memory;
}

// Sent and not back yet. A line the client never returns (one that refuses
// server-sent say commands) frees its slot after a while; so does a new level,
// whose clock starts again.
static bool OnTheWay(const ReissuedLine &line) {
    float age = gpGlobals->time - line.sentAt;
    return line.hash != 0 && age >= 0.0f && age <= REISSUE_RETURN_SECONDS;
}

// True when this say is a line the plugin re-issued; its slot is freed.
static bool TakeReissuedLine(edict_t *sender, const char *word, const char *args) {
    ReissueMemory *memory = MemoryOf(sender);
    if (!memory) return false;
    unsigned long long hash = HashSayLine(word, args);
    for (ReissuedLine &line : memory->lines) {
        if (!OnTheWay(line) || line.hash != hash) continue;
        line = ReissuedLine{};
        return true;
    }
    return false;
}

// Takes a free slot for a line about to be sent; false when all are on the way.
static bool RememberReissuedLine(edict_t *sender, const char *word, const char *text) {
    ReissueMemory *memory = MemoryOf(sender);
    if (!memory) return false;
    for (ReissuedLine &line : memory->lines) {
        if (OnTheWay(line)) continue;
        line.hash = HashSayLine(word, text);
        line.sentAt = gpGlobals->time;
        return true;
    }
    return false;
}

// "<word> <line>;" into the player's console. A line cut to fit must not
// leave a quote open, or the ";" and whatever the console runs next would
// become part of the quoted text. With all of the player's slots on the way
// the line is dropped: a line that could not be recognised on its return
// might be expanded, and sent, again.
static void ReissueCommand(edict_t *sender, const char *word, const char *line) {
    char command[REISSUE_TEXT_SIZE];
    StrFormat(command, sizeof(command), "%s %s", word, line);
    size_t room = sizeof(command) - 3;  // a closing quote, ";" and the terminator
    if (strlen(command) > room) command[room] = '\0';
    int quotes = 0;
    for (const char *c = command; *c; ++c) quotes += *c == '"';
    if (quotes % 2) StrAppend(command, "\"");
    size_t wordLength = strlen(word);
    const char *sent = strlen(command) > wordLength ? command + wordLength + 1 : "";
    if (!RememberReissuedLine(sender, word, sent)) return;
    StrAppend(command, ";");
    g_engfuncs.pfnClientCommand(sender, "%s", command);
}

bool HandleSay(edict_t *sender) {
    if (g_engfuncs.pfnCmd_Argc() < 2) return false;
    const char *args = g_engfuncs.pfnCmd_Args();
    if (!args) return false;
    const char *word = g_engfuncs.pfnCmd_Argv(0);
    bool returned = TakeReissuedLine(sender, word, args);  // stage 1 is done for it
    if (strstr(args, "alias")) return false;               // left to the game, untouched
    char line[TOKEN_BUFFER_SIZE];
    if (!returned && ExpandFirstStage(sender, args, line, sizeof(line))) {
        ReissueCommand(sender, word, line);
        return true;
    }
    if (gpMetaGlobals->status == MRES_SUPERCEDE) return false;
    if (!FeatureOn(OPT_CHAT)) return false;
    SayToPlayers(sender, strcmp(word, "say_team") == 0);
    return true;
}

// ---- stage 2 ----

// The engine stops the server on a message numbered 0 and on one to an edict
// that is not a connected client: until the game has registered SayText, and
// to anyone else, nothing is sent.
static void SendSayText(edict_t *receiver, int senderIndex, const char *line) {
    if (!userMsgIds.sayText) LookUpUserMessages();  // a chat line before the first game message
    if (userMsgIds.sayText == 0 || !IsValidClient(receiver)) return;
    g_engfuncs.pfnMessageBegin(MSG_ONE, userMsgIds.sayText, nullptr, receiver);
    g_engfuncs.pfnWriteByte(senderIndex);
    g_engfuncs.pfnWriteString(line);
    g_engfuncs.pfnMessageEnd();
}

// Second-stage tokens, replaced in the whole decorated line (the sender's own
// name included) in one left-to-right pass: what a token inserts is never
// searched again, so a crosshair name such as "%qy" is shown as it is.
static void ExpandSecondStage(edict_t *sender, char *line, size_t size) {
    entvars_t *pev = VARS(sender);
    PlayerRecord *record = RecordForEdict(sender);
    char armour[VALUE_SIZE], health[VALUE_SIZE], aimName[VALUE_SIZE];
    StrFormat(armour, sizeof(armour), "%.0f", pev->armorvalue);
    StrFormat(health, sizeof(health), "%.0f", pev->health);
    StrCopy(aimName, record ? record->aimName : "");
    // Another player's name: no line break of his may start a line of its own.
    for (unsigned char *c = reinterpret_cast<unsigned char *>(aimName); *c; ++c)
        if (*c < 0x20 || *c == 0x7F) *c = '_';
    const struct {
        const char *token;
        const char *value;
    } tokens[] = {{"%a", armour}, {"%h", health}, {"%i", aimName}, {"%qy", QUIMBLEY_TEXT}};

    char result[TOKEN_BUFFER_SIZE] = "";
    for (const char *scan = line; *scan;) {
        bool replaced = false;
        for (const auto &token : tokens) {
            size_t length = strlen(token.token);
            if (strncmp(scan, token.token, length) != 0) continue;
            StrAppend(result, token.value);
            scan += length;
            replaced = true;
            break;
        }
        if (replaced) continue;
        const char *next = strchr(scan + 1, '%');
        size_t length = next ? static_cast<size_t>(next - scan) : strlen(scan);
        AppendSpan(result, sizeof(result), scan, length);
        scan += length;
    }
    StrCopy(line, size, result);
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
        StrFormat(prefix, sizeof(prefix), "%c(TEAM) [+%.0f @%.0f] %s: ", CHAT_COLOUR_CODE, pev->health, pev->armorvalue,
                  netName);
    else
        StrFormat(prefix, sizeof(prefix), "%c(TEAM) [%.0f @%.0f] %s: ", CHAT_COLOUR_CODE, pev->health, pev->armorvalue,
                  netName);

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

void FreshLoadCommands() { memset(reissued, 0, sizeof(reissued)); }
