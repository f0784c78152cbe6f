/*
 * Builds the vote's open and close lines in one fixed buffer, appending one quoted choice at a
 * time, and prints each with its newline added afterwards; both lines clamp the count to the
 * menu's nine keys.
 */
#include "matchflow/votelog.h"

#include "base/text.h"
#include "base/util.h"

// Room for the line without its "\n", which is added on output: a line cut
// short still ends where the log expects.
constexpr size_t VOTE_LOG_SIZE = LOG_LINE_SIZE - 1;

// Example: a count of 12 shows 9 choices and a count of -1 shows none, so choices[] and votes[]
// are never read past the menu.
static int ShownChoices(int count) { return count < 0 ? 0 : (count > VOTE_CHOICE_COUNT ? VOTE_CHOICE_COUNT : count); }

void LogMapVoteOpened(const char (*choices)[VOTE_CHOICE_SIZE], int count) {
    char line[VOTE_LOG_SIZE];
    StrCopy(line, "Map vote opened:");
    int shown = ShownChoices(count);
    for (int i = 0; i < shown; i++) StrAppendFormat(line, sizeof(line), " \"%s\"", choices[i]);
    if (shown == 0) StrAppend(line, " no choices");
    UTIL_LogPrintf("%s\n", line);
}

void LogMapVoteClosed(const char (*choices)[VOTE_CHOICE_SIZE], int count, const int *votes, int winner) {
    char line[VOTE_LOG_SIZE];
    int shown = ShownChoices(count);
    // A winner outside the shown choices, negative included, is logged as no winner.
    if (winner >= 0 && winner < shown)
        StrFormat(line, sizeof(line), "Map vote closed: \"%s\" won; votes:", choices[winner]);
    else
        StrCopy(line, "Map vote closed: no winner; votes:");
    for (int i = 0; i < shown; i++)
        StrAppendFormat(line, sizeof(line), "%s \"%s\" %d", i == 0 ? "" : ",", choices[i], votes[i]);
    if (shown == 0) StrAppend(line, " none");
    UTIL_LogPrintf("%s\n", line);
}
