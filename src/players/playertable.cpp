/*
 * Owns the table of per-slot player records. Every lookup goes through RecordForIndex, which
 * returns null for indexes outside 0 to 32.
 */
#include "players/playertable.h"

#include <cstring>

PlayerRecord PlayerTable[PLAYER_TABLE_SIZE];

PlayerRecord *RecordForIndex(int index) {
    if (index < 0 || index >= PLAYER_TABLE_SIZE) return nullptr;
    return &PlayerTable[index];
}

PlayerRecord *RecordForEdict(const edict_t *pEntity) {
    if (!pEntity) return nullptr;
    return RecordForIndex(ENTINDEX(pEntity));
}

void ResetPlayerRecord(int index) {
    PlayerRecord *record = RecordForIndex(index);
    if (!record) return;

    // The connect name is copied out before the memset and back after it, so it survives the
    // reset.
    char keptName[sizeof(record->connectName)];
    memcpy(keptName, record->connectName, sizeof(keptName));
    memset(record, 0, sizeof(*record));
    memcpy(record->connectName, keptName, sizeof(keptName));

    for (float &channel : record->hudColor) channel = 100.0f;
    record->lastDeadTime = 0.1f;
    record->speedoX = 0.01f;
    record->speedoY = -1.0f;
    record->hudX = 0.01f;
    record->hudY = 0.5f;
    // -1 marks no killer or victim, because 0 would be the world's entry.
    record->lastKiller = NO_PLAYER;
    record->lastVictim = NO_PLAYER;
    record->awaitingSpawn = true;
    record->oneMinuteWarningDue = true;
    record->fiveMinuteWarningDue = true;
}

void FreshLoadPlayers() { memset(PlayerTable, 0, sizeof(PlayerTable)); }
