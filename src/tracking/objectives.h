// Objective model of the map (flags and capture points), kept from the texts
// the game sends, and the per-map display mode of the status block.
#pragma once
#include "base/plugin.h"

#include <cstdint>

constexpr int OBJECTIVE_COUNT = 10;  // record t = flag of team t, record n = capture point n
constexpr int POINT_COUNT = 9;       // capture points 1..9
constexpr int DROP_LABEL_SLOTS = 5;  // indexed by team 0..4
constexpr int POINT_NAME_SIZE = 52;
constexpr int FLAG_STATE_SIZE = 50;
constexpr int DROP_LABEL_SIZE = 255;

// hudMode values: which status block the map shows.
constexpr int HUDMODE_SCORES = 0;
constexpr int HUDMODE_FLAGS = 1;
constexpr int HUDMODE_HUNTED = 2;
constexpr int HUDMODE_POINTS = 4;

// Flag state words, shown as they are in the HUD and chat.
inline constexpr char FLAG_AT_BASE[] = "base";
inline constexpr char FLAG_CARRIED[] = "carried";
inline constexpr char FLAG_DROPPED[] = "dropped";

struct ObjectiveRecord {
    int pointOwner;                                     // team holding capture point n; 0 none
    char pointName[POINT_NAME_SIZE];                    // HUD name of the point; reset "[n]"
    float returnDelay;                                  // seconds a dropped flag lies; survives resets
    float flagTime;                                     // game time of the last change; while dropped, the return time
    int carrier;                                        // entity index of the last taker; -1 none
    int carrierUserId;                                  // his user id: a newcomer in that slot is not him; -1 none
    char flagState[FLAG_STATE_SIZE];                    // FLAG_AT_BASE / FLAG_CARRIED / FLAG_DROPPED
    char dropLabel[DROP_LABEL_SLOTS][DROP_LABEL_SIZE];  // drop place per team; only slots 1 and 2 are rewritten
    uint32_t labelStamp;  // new whenever a dropLabel text changes; 0 only while the record is all zero
};

extern ObjectiveRecord ObjectiveTable[OBJECTIVE_COUNT];
extern int hudMode;  // HUDMODE_*; set per map by ResetObjectives and the key-value scan

// Every change of a record's drop labels ends here: it gives the record a
// stamp no earlier change had, so a reader can tell unchanged labels by the
// stamp alone instead of comparing the texts.
void StampDropLabels(ObjectiveRecord &record);

// Record of a team's flag or a capture point, or null outside 0..9.
ObjectiveRecord *ObjectiveFor(int index);

// The last taker of the flag while he still holds his slot; null when he left
// or another player has the slot now.
edict_t *FlagCarrier(const ObjectiveRecord &flag);

// Map-start reset of teams and objectives and the per-map set-up; publishes the scores.
void ResetObjectives();

// The three rule sets, called by the message hooks. enemyTeam is 2 for team 1, else 1.
void ApplyHudTextRules(const char *text, edict_t *receiver, int receiverTeam, int enemyTeam);
void ApplyTextMsgRules(const char *text, edict_t *receiver, int receiverTeam, int enemyTeam);
void ApplyGameWideRules(const char *text);

// State as the freshly loaded library holds it (objective records and hudMode zero). For tests;
// not the level-change reset.
void FreshLoadObjectives();
