// The two hook tables Metamod copies out, and the state the hooks own.
#pragma once
#include "frame/plugin.h"

extern "C" {
int GetEntityAPI2(DLL_FUNCTIONS *pFunctionTable, int *interfaceVersion);
int GetEngineFunctions(enginefuncs_t *pengfuncsFromEngine, int *interfaceVersion);
}

extern const DLL_FUNCTIONS GameHookTable;    // game-library pre-hooks
extern const enginefuncs_t EngineHookTable;  // engine pre-hooks (user messages)

// Map-vote phases driven from StartFrame.
constexpr int MAPVOTE_IDLE = 0;
constexpr int MAPVOTE_VOTING = 2;
constexpr int MAPVOTE_COUNTING = 3;
constexpr int MAPVOTE_DONE = 4;            // map extended, or no winner
constexpr int MAPVOTE_CHANGE_PENDING = 5;

extern int mapVoteState;          // MAPVOTE_*; 0 at every map start
extern float voteHoldOffTime;     // game time before which no vote starts / the level change waits
extern int voteEndTime;           // mp_timeleft seconds below which an open vote is counted
extern int mapStartTimeLimit;     // mp_timelimit minutes at map start; each extension adds this much again
