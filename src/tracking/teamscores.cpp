/*
 * Keeps each team's last announced score in TeamTable. After every TeamScore it rebuilds the
 * scores text of the present teams and writes it to the corvid_scores cvar. OnTeamScore matches
 * the team name captured from the current message against rows 1..4. It then compares who led blue
 * against red before and after, to raise lead triggers.
 */
#include "tracking/teamscores.h"

#include <cstring>

#include "base/text.h"
#include "players/playertable.h"
#include "tracking/messages.h"

TeamScoreEntry TeamTable[TEAM_TABLE_SIZE];

// Names the game uses in TeamScore messages, rows 1..4.
static const char *const DEFAULT_TEAM_NAMES[TEAM_TABLE_SIZE] = {"", "Blue", "Red", "Yellow", "Green"};

int TeamScoreOf(int team) {
    // Numbers outside 1..4, spectators included, read as 0.
    if (team < TEAM_BLUE || team > TEAM_GREEN) return 0;
    return TeamTable[team].score;
}

void ResetTeamTable() {
    for (int row = 0; row < TEAM_TABLE_SIZE; row++) {
        TeamTable[row].present = false;
        TeamTable[row].score = 0;
        // Row 0 keeps whatever name it has.
        if (row >= TEAM_BLUE) StrCopy(TeamTable[row].name, DEFAULT_TEAM_NAMES[row]);
    }
}

// Blue or red ahead of the other; a change raises the lead triggers for everyone.
static void RaiseLeadFlags(bool blueWasAhead, bool redWasAhead) {
    bool blueAhead = TeamTable[TEAM_BLUE].score > TeamTable[TEAM_RED].score;
    bool redAhead = TeamTable[TEAM_RED].score > TeamTable[TEAM_BLUE].score;
    // Returns unless one team has newly taken the lead. Going from blue 3, red 3 to blue 4 raises
    // blue's trigger; blue 5 to 6 over red 3 raises none, and so does a fall back to a tie.
    if ((!blueAhead || blueWasAhead) && (!redAhead || redWasAhead)) return;
    for (int index = 0; index < PLAYER_TABLE_SIZE; index++) {
        if (!INDEXENT(index)) continue;
        if (blueAhead && !blueWasAhead) PlayerTable[index].pendingBlueLeads = true;
        if (redAhead && !redWasAhead) PlayerTable[index].pendingRedLeads = true;
    }
}

void OnTeamScore(int value) {
    bool blueWasAhead = TeamTable[TEAM_BLUE].score > TeamTable[TEAM_RED].score;
    bool redWasAhead = TeamTable[TEAM_RED].score > TeamTable[TEAM_BLUE].score;
    for (int row = TEAM_BLUE; row <= TEAM_GREEN; row++) {
        // Every row whose name equals the captured name is updated. With no match, scoreTaken
        // stays false, so a later short of the same message can still apply.
        if (strcmp(TeamTable[row].name, messageCapture.scoreTeamName) != 0) continue;
        TeamTable[row].score = value;
        TeamTable[row].present = true;
        messageCapture.scoreTaken = true;
    }
    RaiseLeadFlags(blueWasAhead, redWasAhead);
    // The score is logged and published even when no row matched.
    gpMetaUtilFuncs->pfnLogDeveloper(PLID, "TeamScore: %s %i", messageCapture.scoreTeamName, value);
    PublishScores();
}

void BuildScoresText(char *out, size_t size) {
    if (size == 0) return;
    out[0] = '\0';
    for (int row = TEAM_BLUE; row <= TEAM_GREEN; row++)
        if (TeamTable[row].present) StrAppendFormat(out, size, "Team%i:%i ", row, TeamTable[row].score);
    size_t len = strlen(out);
    if (len == 0)
        StrCopy(out, size, "0");
    else
        out[len - 1] = '\0';  // the trailing blank
}

void PublishScores() {
    char text[SCORES_TEXT_SIZE];
    BuildScoresText(text, sizeof(text));
    g_engfuncs.pfnCVarSetString("corvid_scores", text);
}

void FreshLoadTeamScores() { memset(TeamTable, 0, sizeof(TeamTable)); }
