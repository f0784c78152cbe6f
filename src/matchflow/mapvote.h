// End-of-map vote: a menu of the operator's maps (and "extend"), ballots by
// menu key, the tally and its outcome. The phases are driven every server
// frame through mapVoteState.
#pragma once
#include "base/plugin.h"

constexpr int VOTE_CHOICE_COUNT = 9;           // menu keys 1-9
constexpr int VOTE_CHOICE_SIZE = 256;          // one choice, cut at 255 characters
constexpr int VOTE_LIST_SIZE = 1024;           // corvid_mapvotelist, cut at 1023 characters
constexpr int VOTE_MENU_PIECE = 176;           // characters of menu text per ShowMenu message
constexpr int VOTE_MENU_SECONDS = 20;          // menu display time
constexpr int VOTE_COUNT_DELAY = 22;           // vote end = time left at the start minus this
constexpr float VOTE_CHANGE_DELAY = 10.0f;     // seconds from the result to the level change
constexpr float VOTE_HOLD_OFF_SECONDS = 3.0f;  // no vote in a map's first seconds
// A changelevel that does not change the level is sent again at most this
// often and this many times; then the next map in the cycle is tried the same
// way, then the current map; after that the game's own rotation is left to it.
constexpr float CHANGELEVEL_RETRY_SECONDS = 1.0f;
constexpr int CHANGELEVEL_ATTEMPTS = 3;

// Vote phases, driven from StartFrame.
constexpr int MAPVOTE_IDLE = 0;
constexpr int MAPVOTE_VOTING = 2;
constexpr int MAPVOTE_COUNTING = 3;
constexpr int MAPVOTE_DONE = 4;  // map extended, or no winner
constexpr int MAPVOTE_CHANGE_PENDING = 5;

extern int mapVoteState;       // MAPVOTE_*; 0 at every map start
extern float voteHoldOffTime;  // game time before which no vote starts / the level change waits
extern int voteEndTime;        // mp_timeleft seconds below which an open vote is counted
extern int mapStartTimeLimit;  // mp_timelimit minutes at map start; each extension adds this much again

// ServerActivate, before the consistency step: back to idle, held off for a moment.
void ResetMapVote();
// ServerActivate, after the consistency step: the time limit each extension adds.
void NoteMapStartTimeLimit();
// ClientCommand: true while ballots are taken.
inline bool MapVoteOpen() { return mapVoteState == MAPVOTE_VOTING; }

// StartFrame step: the vote phases, when corvid_mapvote is exactly 1. No vote
// opens while the map has no time limit.
void RunMapVoteFrame();

// Phase 0 -> 2: split the list, leave out every choice the server cannot
// change to (logged), open the ballots, show the menu to every team player.
void StartMapVote();
// ClientCommand, while voting: records "menuselect <k>" once per player. Never takes the command.
void CastMenuBallot(edict_t *pEntity);
// Phase 2 -> 3, then 4 (extended / no winner) or 5 (change pending).
void CountMapVotes();
// Sends a menu to one player, in pieces of at most 176 characters.
void ShowMenuToPlayer(edict_t *pEntity, int validKeys, int displaySeconds, const char *text);

// The choices of the current vote, for tests and tools: count and text (null outside).
int VoteChoiceCount();
const char *VoteChoice(int index);
// The server command prepared for a winning map.
const char *ChangeLevelCommand();

// State as the freshly loaded library holds it (idle, no choices, no ballots). For tests;
// not the level-change reset.
void FreshLoadMapVote();
