// The map vote's two server-log lines, as admin tools write them: when it
// opens (the choices) and when it closes (the result and the votes per choice).
#pragma once
#include "matchflow/mapvote.h"

// "Map vote opened: "a" "b" ..."
void LogMapVoteOpened(const char (*choices)[VOTE_CHOICE_SIZE], int count);
// "Map vote closed: "a" won; votes: "a" 2, "b" 1", or "no winner" when nobody
// voted. votes[i] is the count of choice i; winner is an index or negative.
void LogMapVoteClosed(const char (*choices)[VOTE_CHOICE_SIZE], int count, const int *votes, int winner);
