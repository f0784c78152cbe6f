// One record per client slot, addressed by the engine's entity index of the
// client's edict. Entry 0 belongs to the world and is never a player's.
#pragma once
#include <cstddef>

#include "base/plugin.h"

// 32 client slots plus the world's entry 0: entity index 32 is a real player.
constexpr int PLAYER_TABLE_SIZE = 33;

constexpr int SPEEDO_OFF = 0;
constexpr int SPEEDO_TEXT = 1;
constexpr int SPEEDO_GRAPH = 2;

constexpr int NO_PLAYER = -1;

struct PlayerRecord {
    float hudColor[3];         // red, green, blue of HUD texts, 0-255; reset 100 each
    char lastSpeedoText[255];  // speedometer line last sent; resent only on change
    char lastHudText[512];     // status block last sent; resent only on change
    char aimName[256];         // net name last seen in the crosshair
    float nextAimTraceTime;    // game time from which the crosshair may be traced again; reset 0
    int specialProbeCount;     // "_special" probes answered
    bool specialProbePending;  // a probe is out and unanswered
    float specialProbeTime;    // game time the outstanding probe was sent
    char connectName[256];     // name given at connect; not touched by the reset
    float lastDeadTime;        // game time of the last think while respawnable-dead; reset 0.1
    int savedClass;            // playerclass held back during a class command; 0 none
    int speedoMode;            // SPEEDO_OFF / SPEEDO_TEXT / SPEEDO_GRAPH
    float speedoX;             // HUD x of the speedometer, -1 centres; reset 0.01
    float speedoY;             // HUD y of the speedometer; reset -1
    bool hudOn;                // status HUD switched on
    float hudX;                // HUD x of the status block; reset 0.01
    float hudY;                // HUD y of the status block; reset 0.5
    int lastKiller;            // entity index of the enemy who last killed us; -1 none
    int lastVictim;            // entity index of the enemy we last killed; -1 none
    // One-shot event flags: raised by tracking, lowered by the trigger step.
    bool pendingKill;
    bool pendingDeath;
    bool awaitingSpawn;  // dead or classless; spawn trigger due when alive again
    bool pendingSuicide;
    bool pendingSentryLost;
    bool pendingSentryKill;
    bool pendingTeamCapture;
    bool pendingEnemyCapture;
    bool pendingRecord;
    bool pendingRoundEnd;
    bool announcerOn;  // voice announcer switched on (a setting, not an event)
    bool pendingPrepare;
    bool oneMinuteWarningDue;
    bool fiveMinuteWarningDue;
    bool pendingBlueLeads;
    bool pendingRedLeads;
    bool pendingTeamTied;
    bool pendingTeamWin;
    bool pendingTeamOwned;
};

extern PlayerRecord PlayerTable[PLAYER_TABLE_SIZE];

// The record of an entity index, or null outside the table.
PlayerRecord *RecordForIndex(int index);
// The record of a client edict, or null when it has none.
PlayerRecord *RecordForEdict(const edict_t *pEntity);
// The record's slot in the table (its entity index); -1 for a record from elsewhere.
inline int SlotOfRecord(const PlayerRecord *record) {
    std::ptrdiff_t slot = record - PlayerTable;
    return slot >= 0 && slot < PLAYER_TABLE_SIZE ? static_cast<int>(slot) : -1;
}

// Resets everything but connectName; indexes outside the table are ignored.
void ResetPlayerRecord(int index);

// State as the freshly loaded library holds it (every record zero, connect names included). For tests;
// not the level-change reset.
void FreshLoadPlayers();
