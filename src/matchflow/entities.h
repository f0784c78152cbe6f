// Map entities: the world-spawn reset, the key-value scan, stuck pipebombs
// and the grenades of dead players.
#pragma once
#include "base/plugin.h"

constexpr int PIPEBOMB_TABLE_SIZE = 1200;
constexpr int PIPEBOMB_STOP_TOUCHES = 2;      // stopped when the count goes above this
constexpr float GRENADE_DEAD_WINDOW = 0.11f;  // seconds after the owner's last dead frame
constexpr float FLAG_RETURN_EXTRA = 5.0f;     // added to a flag's "pausetime"

struct PipebombEntry {
    float origin[3];  // position at the last touch
    int touches;      // airborne touches at an unchanged position
};

extern PipebombEntry PipebombTable[PIPEBOMB_TABLE_SIZE];

void WorldSpawnStep(edict_t *pEntity);
void ScanEntityKeyValue(edict_t *pEntity, KeyValueData *pkvd);
void PipebombTouch(edict_t *pTouched, edict_t *pOther);
void GrenadeThink(edict_t *pEntity);

// State as the freshly loaded library holds it (no pipebombs tracked). For tests;
// not the level-change reset.
void FreshLoadEntities();
