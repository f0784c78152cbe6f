// Event flags raised since the player's last think frame become commands in
// his console: trigger aliases, demo start and stop, voice announcements.
// A disabled trigger is dropped, not kept for later.
#include <cstring>
#include <ctime>

#include "commands/commands.h"
#include "base/config.h"
#include "base/text.h"
#include "base/util.h"
#include "players/playertable.h"

constexpr int ONE_MINUTE_MARK = 60;  // mp_timeleft seconds, truncated
constexpr int FIVE_MINUTE_MARK = 300;
constexpr size_t DEMO_TIME_SIZE = 20;
constexpr size_t MAX_FILE_NAME = 255;
constexpr size_t RECORD_COMMAND_SIZE = DEMO_NAME_SIZE + 16;

static void Stuff(edict_t *pEntity, const char *command) { g_engfuncs.pfnClientCommand(pEntity, "%s", command); }

// ---- trigger aliases ----

// One row per event flag chosen by a bit of corvid_triggers. alwaysSent is
// stuffed whatever the bit says (the demo stops at the end of the match).
struct TriggerRow {
    bool PlayerRecord::*flag;
    int bit;
    const char *alwaysSent;
    const char *command;
};

// Before the spawn trigger, in this order.
static const TriggerRow objectiveTriggers[] = {
    {&PlayerRecord::pendingSentryKill, TRIGGER_KILLED_SENTRY, nullptr, "strigger_killedsg;"},
    {&PlayerRecord::pendingSentryLost, TRIGGER_SENTRY_LOST, nullptr, "strigger_yoursgdown;"},
    {&PlayerRecord::pendingTeamCapture, TRIGGER_TEAM_CAPTURE, nullptr, "strigger_teamcap;"},
    {&PlayerRecord::pendingEnemyCapture, TRIGGER_ENEMY_CAPTURE, nullptr, "strigger_enemycap;"},
    {&PlayerRecord::pendingRoundEnd, TRIGGER_ROUND_END, "stop;", "strigger_endofround;"},
};

// After the spawn trigger, in this order.
static const TriggerRow combatTriggers[] = {
    {&PlayerRecord::pendingSuicide, TRIGGER_SUICIDE, nullptr, "strigger_suicide;"},
    {&PlayerRecord::pendingDeath, TRIGGER_DEATH, nullptr, "strigger_die;"},
    {&PlayerRecord::pendingKill, TRIGGER_KILL, nullptr, "strigger_kill;"},
};

template <size_t N> static void RunTriggers(edict_t *pEntity, PlayerRecord *record, const TriggerRow (&rows)[N]) {
    // Unrolled, each row's test is one compare: this runs on every think frame.
#pragma GCC unroll 8
    for (const TriggerRow &row : rows) {
        if (!(record->*row.flag)) continue;
        record->*row.flag = false;
        bool enabled = (CvarInt(Cvar::Triggers) & row.bit) != 0;
        char command[64] = "";
        if (row.alwaysSent) StrCopy(command, row.alwaysSent);
        if (enabled) StrAppend(command, row.command);
        if (command[0]) Stuff(pEntity, command);
    }
}

// ---- announcer ----

struct AnnouncementRow {
    bool PlayerRecord::*flag;
    const char *command;
};

static const AnnouncementRow announcements[] = {
    {&PlayerRecord::pendingPrepare, "spk \"bizwarn prepare\";"},
    {&PlayerRecord::pendingBlueLeads, "spk \"bizwarn blue_leads\";"},
    {&PlayerRecord::pendingRedLeads, "spk \"bizwarn red_leads\";"},
    {&PlayerRecord::pendingTeamTied, "spk \"bizwarn teamtied\";"},
    {&PlayerRecord::pendingTeamWin, "spk \"bizwarn team_win\";"},
    {&PlayerRecord::pendingTeamOwned, "spk \"bizwarn teamowned\";"},
};

// Each time warning is played once per connection, on the first frame whose
// truncated time left hits the mark.
static void RunAnnouncer(edict_t *pEntity, PlayerRecord *record) {
    int timeLeft = CvarInt(Cvar::TimeLeft);
    if (timeLeft == ONE_MINUTE_MARK && record->oneMinuteWarningDue) {
        Stuff(pEntity, "spk \"bizwarn 1min_warning\";");
        record->oneMinuteWarningDue = false;
    } else if (timeLeft == FIVE_MINUTE_MARK && record->fiveMinuteWarningDue) {
        Stuff(pEntity, "spk \"bizwarn 5min_warning\";");
        record->fiveMinuteWarningDue = false;
    }
#pragma GCC unroll 8
    for (const AnnouncementRow &row : announcements) {
        if (!(record->*row.flag)) continue;
        Stuff(pEntity, row.command);
        record->*row.flag = false;
    }
}

// ---- demo recording ----

// The name goes into "record <name>;" in the player's console: besides what a
// file name must not hold, every control character (carriage return too) and
// the blank, so the name stays the one argument of that one command.
void SanitizeFileName(char *name, size_t size) {
    static const char forbidden[] = ".,/:;\\\"'*?~`@|<> ";
    if (size == 0) return;
    size_t limit = size - 1 < MAX_FILE_NAME ? size - 1 : MAX_FILE_NAME;
    if (strnlen(name, limit + 1) > limit) name[limit] = '\0';
    for (char *c = name; *c; ++c) {
        unsigned char byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte == 0x7F || strchr(forbidden, *c)) *c = '_';
    }
}

void BuildDemoName(char *name, size_t size) {
    char stamp[DEMO_TIME_SIZE] = "";
    time_t now = time(nullptr);
    if (const struct tm *local = localtime(&now)) strftime(stamp, sizeof(stamp), "%Y-%m-%d-%H%M%S", local);
    StrFormat(name, size, "%s-%s", STRING(gpGlobals->mapname), stamp);
    SanitizeFileName(name, size);
}

static void StartDemo(edict_t *pEntity) {
    char demoName[DEMO_NAME_SIZE];
    BuildDemoName(demoName, sizeof(demoName));
    char record[RECORD_COMMAND_SIZE];
    StrFormat(record, sizeof(record), "record %s;", demoName);
    g_engfuncs.pfnClientCommand(pEntity, "stop;%s", record);
}

// ---- the frame step ----

// Sent once per life, in this order, whatever corvid_triggers says.
static const char *const spawnTriggers[] = {"strigger_spawn;", "strigger_redrawhud;"};

// Spawn trigger: due from death (or no class) until the first frame alive with a class.
static void RunSpawnTrigger(edict_t *pEntity, PlayerRecord *record) {
    entvars_t *pev = VARS(pEntity);
    if ((pev->deadflag & DEAD_DYING) || pev->playerclass == 0) record->awaitingSpawn = true;
    if (record->awaitingSpawn && pev->playerclass != 0 && pev->deadflag == DEAD_NO) {
        for (const char *command : spawnTriggers) Stuff(pEntity, command);
        record->awaitingSpawn = false;
    }
}

// "name;" as the row sends it, compared with the bare name.
static bool IsSentAs(const char *command, const char *word) {
    size_t length = strlen(word);
    return length > 0 && strncmp(command, word, length) == 0 && strcmp(command + length, ";") == 0;
}

bool IsTriggerAlias(const char *word) {
    if (!word) return false;
    for (const TriggerRow &row : objectiveTriggers)
        if (IsSentAs(row.command, word)) return true;
    for (const TriggerRow &row : combatTriggers)
        if (IsSentAs(row.command, word)) return true;
    for (const char *command : spawnTriggers)
        if (IsSentAs(command, word)) return true;
    return false;
}

void RunPlayerEvents(edict_t *pEntity) {
    if (!pEntity || !IsHumanPlayer(pEntity)) return;
    PlayerRecord *record = RecordForEdict(pEntity);
    if (record) RunPlayerEventsFor(pEntity, record);
}

void RunPlayerEventsFor(edict_t *pEntity, PlayerRecord *record) {
    entvars_t *pev = VARS(pEntity);
    if (pev->playerclass == CLASS_HELD_BACK) {  // the game has handled the class command
        pev->playerclass = record->savedClass;
        record->savedClass = 0;
    }
    if (record->announcerOn) RunAnnouncer(pEntity, record);
    if (record->pendingRecord) {
        StartDemo(pEntity);
        record->pendingRecord = false;
    }
    RunTriggers(pEntity, record, objectiveTriggers);
    RunSpawnTrigger(pEntity, record);
    RunTriggers(pEntity, record, combatTriggers);
}
