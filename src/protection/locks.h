// Command and cvar locks: the operator's corvid_addcvarlock, the connect-time
// push into client consoles, and the checks every client command passes
// before the command dispatcher. Also owns the storage the consistency
// check shares.
#pragma once
#include "base/plugin.h"

constexpr int PROTECTION_TABLE_SIZE = 255;
constexpr int PROTECTION_TEXT_SIZE = 100;  // 99 characters and the terminator

struct ProtectionEntry {
    char name[PROTECTION_TEXT_SIZE];   // locked cvar/command, or the checked file
    char value[PROTECTION_TEXT_SIZE];  // value forced on clients; empty = none
    int precacheIndex;                 // consistency table only: index from the last activation
};

struct ProtectionTable {
    ProtectionEntry entries[PROTECTION_TABLE_SIZE];  // appended in command order
    int count;                                       // entries in use
};

// Both tables and the "_special" lock last one map: emptied at GameInit and
// at every ServerDeactivate, so the map's configuration adds them again.
extern ProtectionTable LockTable;
extern ProtectionTable ConsistencyTable;
extern bool specialLockOn;  // "_special" probe armed; never stored in LockTable

// GameInit and ServerDeactivate: both tables and the probe emptied.
void ResetProtectionTables();

// Handler of corvid_addcvarlock <name> [<value>].
void AddLockCommand();

// Why an entry was not added to a table.
enum class ProtectionRefusal {
    None,
    Duplicate,
    NoName,
    NameTooLong,
    ValueTooLong,
    TableFull,
    NameBreaksCommand,   // a lock's name would not stay one word of the pushed commands
    ValueBreaksCommand,  // a lock's value would end the pushed command or start another
};

// Checks and appends one entry; Duplicate is silent, the other refusals are
// for the caller to log. The texts are copied whole or not at all: a cut name
// would lock (or check) a different name.
ProtectionRefusal AddProtectionEntry(ProtectionTable &table, const char *name, const char *value);
// Metamod log line for a refusal (nothing for None and Duplicate); "what" is
// the thing refused, e.g. "lock for cvar/cmd".
void LogProtectionRefusal(ProtectionRefusal refusal, const char *what, const char *name);
// The table entry with exactly this name, or null.
const ProtectionEntry *FindProtectionEntry(const ProtectionTable &table, const char *name);

// ClientConnect: forced values and the crvd_wrn aliases into the client's console.
void EnforceLocksOnConnect(edict_t *pEntity);

// ClientCommand: locks, the "_special" probe and "showlocks". True when the
// command was taken (the game never sees it).
bool CheckClientCommand(edict_t *pEntity);

// The players' command that lists the locks and the checked files.
inline constexpr char SHOWLOCKS_COMMAND[] = "showlocks";

// "showlocks": the listing, printed to the player's console. A listing longer
// than one print buffer goes out in several prints, split between lines.
void ShowLocks(edict_t *pEntity);

// State as the freshly loaded library holds it (both tables empty, the probe off). For tests;
// not the level-change reset.
void FreshLoadProtection();
