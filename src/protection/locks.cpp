#include "protection/locks.h"

#include <cstring>

#include "commands/commands.h"
#include "base/text.h"
#include "base/util.h"
#include "players/playertable.h"
#include "senders/names.h"
#include "protection/consistency.h"
#include "protection/exploits.h"

ProtectionTable LockTable;
ProtectionTable ConsistencyTable;
bool specialLockOn;

static const char SPECIAL_NAME[] = "_special";
constexpr size_t LOG_NAME_SIZE = 512;  // a refused name as its log line shows it
static const char LOCK_USAGE[] =
    "Usage: corvid_addcvarlock <name> [value]  (locks a client variable or command for this map;"
    " add it from addons/corvid/corvid.cfg)\n";
// One print to a client console; the engine's buffer for it is this size.
constexpr size_t LISTING_PRINT_SIZE = 512;

// LockTable by name, for the check every client command passes: open
// addressing in twice the table's size, so a look-up costs the same with one
// lock or 255. Entries are indexed as they appear in the table.
constexpr unsigned LOCK_INDEX_SIZE = 512;  // a power of two, above twice PROTECTION_TABLE_SIZE
static_assert(LOCK_INDEX_SIZE >= 2 * PROTECTION_TABLE_SIZE && (LOCK_INDEX_SIZE & (LOCK_INDEX_SIZE - 1)) == 0);
static short lockIndex[LOCK_INDEX_SIZE];  // LockTable entry + 1; 0 empty
static int indexedLocks;                  // LockTable entries in lockIndex

static void ClearLockIndex() {
    memset(lockIndex, 0, sizeof(lockIndex));
    indexedLocks = 0;
}

void ResetProtectionTables() {
    memset(&LockTable, 0, sizeof(LockTable));
    memset(&ConsistencyTable, 0, sizeof(ConsistencyTable));
    specialLockOn = false;
    ResetUserInfoLockPushes();  // what was pushed belonged to these locks
    ClearLockIndex();
}

// FNV-1a of the whole name.
static unsigned NameHash(const char *name) {
    unsigned hash = 2166136261u;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(name); *c; ++c)
        hash = (hash ^ *c) * 16777619u;
    return hash;
}

// The first lock entry with exactly this name, or null. Entries the index has
// not seen yet are added first, in table order, so the first of two equal
// names is still the one found.
static const ProtectionEntry *FindLock(const char *name) {
    if (indexedLocks > LockTable.count) ClearLockIndex();  // the table was emptied behind our back
    for (; indexedLocks < LockTable.count && indexedLocks < PROTECTION_TABLE_SIZE; indexedLocks++) {
        unsigned slot = NameHash(LockTable.entries[indexedLocks].name) & (LOCK_INDEX_SIZE - 1);
        while (lockIndex[slot]) slot = (slot + 1) & (LOCK_INDEX_SIZE - 1);
        lockIndex[slot] = static_cast<short>(indexedLocks + 1);
    }
    for (unsigned slot = NameHash(name) & (LOCK_INDEX_SIZE - 1); lockIndex[slot];
         slot = (slot + 1) & (LOCK_INDEX_SIZE - 1)) {
        const ProtectionEntry &entry = LockTable.entries[lockIndex[slot] - 1];
        if (strcmp(entry.name, name) == 0) return &entry;
    }
    return nullptr;
}

const ProtectionEntry *FindProtectionEntry(const ProtectionTable &table, const char *name) {
    for (int i = 0; i < table.count && i < PROTECTION_TABLE_SIZE; i++)
        if (strcmp(table.entries[i].name, name) == 0) return &table.entries[i];
    return nullptr;
}

ProtectionRefusal AddProtectionEntry(ProtectionTable &table, const char *name, const char *value) {
    if (FindProtectionEntry(table, name)) return ProtectionRefusal::Duplicate;
    if (name[0] == '\0') return ProtectionRefusal::NoName;
    if (strlen(name) >= PROTECTION_TEXT_SIZE) return ProtectionRefusal::NameTooLong;
    if (strlen(value) >= PROTECTION_TEXT_SIZE) return ProtectionRefusal::ValueTooLong;
    if (table.count < 0 || table.count >= PROTECTION_TABLE_SIZE) return ProtectionRefusal::TableFull;
    ProtectionEntry &entry = table.entries[table.count];
    StrCopy(entry.name, name);
    StrCopy(entry.value, value);
    entry.precacheIndex = 0;
    table.count++;
    return ProtectionRefusal::None;
}

// The refusal lines both commands share; "what" is "lock for cvar/cmd" or
// "consistency check for".
void LogProtectionRefusal(ProtectionRefusal refusal, const char *what, const char *rawName) {
    char name[LOG_NAME_SIZE];  // one log line: no line break of the operator's gets in
    StrCopyForLog(name, rawName);
    switch (refusal) {
        case ProtectionRefusal::NoName:
            gpMetaUtilFuncs->pfnLogMessage(PLID, "Refused %s \"\": no name given.", what);
            break;
        case ProtectionRefusal::NameTooLong:
            gpMetaUtilFuncs->pfnLogMessage(PLID, "Refused %s \"%s\": name longer than %d characters.", what, name,
                                           PROTECTION_TEXT_SIZE - 1);
            break;
        case ProtectionRefusal::ValueTooLong:
            gpMetaUtilFuncs->pfnLogMessage(PLID, "Refused %s \"%s\": value longer than %d characters.", what, name,
                                           PROTECTION_TEXT_SIZE - 1);
            break;
        case ProtectionRefusal::TableFull:
            gpMetaUtilFuncs->pfnLogMessage(PLID, "Refused %s \"%s\": table full (%d entries).", what, name,
                                           PROTECTION_TABLE_SIZE);
            break;
        case ProtectionRefusal::NameBreaksCommand:
            gpMetaUtilFuncs->pfnLogMessage(
                PLID, "Refused %s \"%s\": a name cannot hold blanks, quotes, \";\" or control characters.", what, name);
            break;
        case ProtectionRefusal::ValueBreaksCommand:
            gpMetaUtilFuncs->pfnLogMessage(
                PLID, "Refused %s \"%s\": a value cannot hold quotes, \";\" or control characters.", what, name);
            break;
        case ProtectionRefusal::None:
        case ProtectionRefusal::Duplicate: break;
    }
}

CORVID_ENTRY void AddLockCommand() {
    if (strcmp(g_engfuncs.pfnCmd_Argv(0), "corvid_addcvarlock") != 0) return;
    if (g_engfuncs.pfnCmd_Argc() < 2) {
        g_engfuncs.pfnServerPrint(LOCK_USAGE);
        return;
    }
    const char *name = g_engfuncs.pfnCmd_Argc() > 1 ? g_engfuncs.pfnCmd_Argv(1) : "";
    bool hasValue = g_engfuncs.pfnCmd_Argc() > 2;
    const char *value = hasValue ? g_engfuncs.pfnCmd_Argv(2) : "";

    if (strcmp(name, SPECIAL_NAME) == 0) {
        specialLockOn = true;
        gpMetaUtilFuncs->pfnLogMessage(PLID, "Added lock for cvar/cmd \"%s\".", SPECIAL_NAME);
        return;
    }
    // Name and value go into every connecting client's console: an operator's
    // typo must not run commands there (a value of "1;quit" would quit them).
    ProtectionRefusal refusal;
    if (name[0] != '\0' && !IsCommandWord(name))
        refusal = ProtectionRefusal::NameBreaksCommand;
    else if (!IsCommandValue(value))
        refusal = ProtectionRefusal::ValueBreaksCommand;
    else
        refusal = AddProtectionEntry(LockTable, name, value);
    if (refusal != ProtectionRefusal::None) {
        LogProtectionRefusal(refusal, "lock for cvar/cmd", name);
        return;
    }
    if (hasValue)
        gpMetaUtilFuncs->pfnLogMessage(PLID, "Added lock for cvar/cmd \"%s\" to \"%s\".", name, value);
    else
        gpMetaUtilFuncs->pfnLogMessage(PLID, "Added lock for cvar/cmd \"%s\".", name);
}

void EnforceLocksOnConnect(edict_t *pEntity) {
    if (!pEntity || IsBotOrProxy(pEntity)) return;
    for (int i = 0; i < LockTable.count; i++) {
        const ProtectionEntry &entry = LockTable.entries[i];
        // A value with blanks is quoted so that it stays one argument.
        if (entry.value[0] != '\0')
            g_engfuncs.pfnClientCommand(pEntity, strchr(entry.value, ' ') ? "%s \"%s\";" : "%s %s;", entry.name,
                                        entry.value);
        // From now on the name only runs crvd_wrn, so the player cannot undo the value.
        g_engfuncs.pfnClientCommand(pEntity, "alias %s \"crvd_wrn %s\";", entry.name, entry.name);
    }
    NoteUserInfoLockPush(pEntity);
}

bool CheckClientCommand(edict_t *pEntity) {
    if (!pEntity || IsBotOrProxy(pEntity) || !RecordForEdict(pEntity)) return false;
    const char *command = g_engfuncs.pfnCmd_Argv(0);

    const ProtectionEntry *lock = FindLock(command);
    if (lock) {
        entvars_t *pev = VARS(pEntity);
        UTIL_LogPrintf("%s used illegal command \"%s\"\n",
                       LogTagFor(pEntity, STRING(pev->netname), TeamName(pev->team)).text, lock->name);
        return true;
    }
    if (strcmp(command, SPECIAL_NAME) == 0) return SpecialProbeAnswer(pEntity);
    if (strcmp(command, "jointeam") == 0) {
        SpecialProbeSend(pEntity);
        return false;
    }
    if (strcmp(command, SHOWLOCKS_COMMAND) == 0) {
        ShowLocks(pEntity);
        return true;
    }
    return false;
}

// Collects the listing line by line; a line that would not fit the current
// print sends what is there first, so no line is ever cut.
struct ListingPrinter {
    edict_t *player;
    char text[LISTING_PRINT_SIZE];

    void Flush() {
        if (text[0] != '\0') g_engfuncs.pfnClientPrintf(player, print_console, text);
        text[0] = '\0';
    }
    void Add(const char *piece) {
        if (strlen(text) + strlen(piece) >= sizeof(text)) Flush();
        StrAppend(text, piece);
    }
};

void ShowLocks(edict_t *pEntity) {
    ListingPrinter printer{pEntity, {}};
    char line[2 * PROTECTION_TEXT_SIZE + 8];
    printer.Add("The following commands are locked:");
    for (int i = 0; i < LockTable.count; i++) {
        const ProtectionEntry &entry = LockTable.entries[i];
        if (entry.value[0] != '\0')
            StrFormat(line, sizeof(line), "\n%s \"%s\"", entry.name, entry.value);
        else
            StrFormat(line, sizeof(line), "\n%s", entry.name);
        printer.Add(line);
    }
    if (specialLockOn) printer.Add("\n_special");
    printer.Add("\nThe following files are checked:");
    for (int i = 0; i < ConsistencyTable.count; i++) {
        StrFormat(line, sizeof(line), "\n%s", ConsistencyTable.entries[i].name);
        printer.Add(line);
    }
    printer.Add("\n");
    printer.Flush();
}

void FreshLoadProtection() {
    ResetProtectionTables();
    FreshLoadUserInfoAliases();
}
