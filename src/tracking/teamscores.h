// Team scores as the game announces them in TeamScore messages, and their
// publication in corvid_scores.
#pragma once
#include <cstddef>

#include "base/plugin.h"

// Team numbers as the game uses them in pev->team.
constexpr int TEAM_SPECTATOR = 0;
constexpr int TEAM_BLUE = 1;
constexpr int TEAM_RED = 2;
constexpr int TEAM_YELLOW = 3;
constexpr int TEAM_GREEN = 4;

constexpr int TEAM_TABLE_SIZE = 5;  // row 0 is never matched or published
constexpr int TEAM_NAME_SIZE = 51;
constexpr int SCORES_TEXT_SIZE = 256;

struct TeamScoreEntry {
    bool present;               // named by a TeamScore since the reset, or has a spawn point
    char name[TEAM_NAME_SIZE];  // the name the game uses in TeamScore messages
    int score;                  // last score received
};

extern TeamScoreEntry TeamTable[TEAM_TABLE_SIZE];

// Score of team 1..4; 0 for any other number.
int TeamScoreOf(int team);

// Clears presence and scores and restores the default names (no publication).
void ResetTeamTable();

// A short of a TeamScore message to all players while no score of it was taken.
void OnTeamScore(int value);

// Rebuilds corvid_scores: "Team1:3 Team2:5", or "0" when no team is present.
void PublishScores();
// The same text into a buffer (for the web report and tests).
void BuildScoresText(char *out, size_t size);

// State as the freshly loaded library holds it (the team table zero). For tests;
// not the level-change reset.
void FreshLoadTeamScores();
