#include "matchflow/mapvote.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "senders/senders.h"
#include "base/config.h"
#include "base/mapcycle.h"
#include "base/text.h"
#include "matchflow/votelog.h"
#include "players/playertable.h"

int mapVoteState;
float voteHoldOffTime;
int voteEndTime;
int mapStartTimeLimit;

static const char MENU_HEADING[] = "Corvid Map Vote\n\n";
static const char EXTEND_CHOICE[] = "extend";
constexpr int NO_BALLOT = -1;
constexpr int FIRST_TEAM = 1;  // blue; spectators (0) neither see the menu nor vote
constexpr int LAST_TEAM = 5;
// Heading plus nine "%d. %s\n" lines of full-length choices.
constexpr size_t VOTE_MENU_SIZE = sizeof(MENU_HEADING) + VOTE_CHOICE_COUNT * (VOTE_CHOICE_SIZE + 4);

static char voteChoices[VOTE_CHOICE_COUNT][VOTE_CHOICE_SIZE];  // empty when unused; set by StartMapVote
static int voteChoiceCount;                                    // choices shown in the menu
static int playerBallots[PLAYER_TABLE_SIZE];                   // per entity index: choice 0-8, or NO_BALLOT
static bool voteOpen;                                          // ballots accepted
static char changeLevelCommand[256];                           // "changelevel <map>\n" once a map has won

// Where the level goes while a change is pending: the winner first; when a
// target's attempts are used up and the level has not changed, the next one.
enum ChangeTarget { CHANGE_TO_WINNER, CHANGE_TO_CYCLE, CHANGE_TO_CURRENT, CHANGE_TARGET_COUNT };
static int changeTarget;                  // ChangeTarget of changeLevelCommand
static int changeAttempts;                // commands sent for it; reset with each target
static char changeMap[VOTE_CHOICE_SIZE];  // the map changeLevelCommand names

// Sums that saturate: the operator's and the game's values can be absurd.
static int SaturatedSum(int a, int b) {
    long long sum = static_cast<long long>(a) + b;
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

static bool IsTeamPlayer(edict_t *pEntity) {
    int team = VARS(pEntity)->team;
    return team >= FIRST_TEAM && team <= LAST_TEAM;
}

// "extend", or a map this server has whose name stays one word of the
// changelevel command. Anything else could win and leave the players in the
// intermission: it is left out, with one log line.
static bool OfferedChoice(const char *choice) {
    if (strcmp(choice, EXTEND_CHOICE) == 0) return true;
    char shown[VOTE_CHOICE_SIZE];
    StrCopyForLog(shown, choice);
    if (!IsCommandWord(choice)) {
        gpMetaUtilFuncs->pfnLogMessage(
            PLID, "Map vote: left out \"%s\": a map name cannot hold blanks, quotes or control characters.", shown);
        return false;
    }
    if (!g_engfuncs.pfnIsMapValid(choice)) {
        gpMetaUtilFuncs->pfnLogMessage(PLID, "Map vote: left out \"%s\": no such map on this server.", shown);
        return false;
    }
    return true;
}

// Splits the list at ";" (runs count as one, none at the ends make empty
// pieces). The tenth and later offered choices land on the ninth.
static void SplitVoteList(const char *list) {
    char copy[VOTE_LIST_SIZE];
    StrCopy(copy, list);
    voteChoiceCount = 0;
    char *cursor = copy;
    char choice[VOTE_CHOICE_SIZE];
    while (*cursor) {
        while (*cursor == ';') cursor++;
        if (!*cursor) break;
        char *end = strchr(cursor, ';');
        if (end) *end = '\0';
        StrCopy(choice, cursor);  // a choice beyond 255 characters is cut
        if (OfferedChoice(choice)) {
            int slot = voteChoiceCount < VOTE_CHOICE_COUNT ? voteChoiceCount++ : VOTE_CHOICE_COUNT - 1;
            StrCopy(voteChoices[slot], choice);
        }
        if (!end) break;
        cursor = end + 1;
    }
}

void StartMapVote() {
    memset(voteChoices, 0, sizeof(voteChoices));
    for (int &ballot : playerBallots) ballot = NO_BALLOT;
    SplitVoteList(CvarString(Cvar::MapVoteList));
    voteOpen = true;
    LogMapVoteOpened(voteChoices, voteChoiceCount);

    char menu[VOTE_MENU_SIZE];
    StrCopy(menu, MENU_HEADING);
    for (int i = 0; i < voteChoiceCount; i++) StrAppendFormat(menu, sizeof(menu), "%d. %s\n", i + 1, voteChoices[i]);

    int validKeys = (1 << voteChoiceCount) - 1;
    for (int index = 1; index <= gpGlobals->maxClients; index++) {
        edict_t *pEntity = INDEXENT(index);
        if (!IsValidClient(pEntity) || !IsTeamPlayer(pEntity)) continue;
        ShowMenuToPlayer(pEntity, validKeys, VOTE_MENU_SECONDS, menu);
    }
}

// Decimal integer as the menu key: optional sign and leading digits, 0 when none.
static int ParseMenuKey(const char *word) {
    long value = strtol(word, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

void CastMenuBallot(edict_t *pEntity) {
    if (!voteOpen || !pEntity) return;
    int index = ENTINDEX(pEntity);
    if (index < 1 || index >= PLAYER_TABLE_SIZE || playerBallots[index] != NO_BALLOT) return;
    if (g_engfuncs.pfnCmd_Argc() != 2 || strcmp(g_engfuncs.pfnCmd_Argv(0), "menuselect") != 0) return;
    if (!IsTeamPlayer(pEntity)) return;
    int key = ParseMenuKey(g_engfuncs.pfnCmd_Argv(1));
    // Keys beyond the choices shown can only be typed by hand: they would vote for nothing.
    if (key < 1 || key > VOTE_CHOICE_COUNT || key > voteChoiceCount) return;
    playerBallots[index] = key - 1;
}

// The prepared command always ends with its "\n": a long name is cut, never the line end.
static void PrepareChangeLevel(int target, const char *map) {
    static const char prefix[] = "changelevel ";
    int room = static_cast<int>(sizeof(changeLevelCommand) - (sizeof(prefix) - 1) - 2);
    StrFormat(changeLevelCommand, sizeof(changeLevelCommand), "%s%.*s\n", prefix, room, map);
    StrCopy(changeMap, map);
    changeTarget = target;
    changeAttempts = 0;
}

// The map a fallback target names, when it is one the level can change to
// and not the map that just failed.
static bool FallbackMap(int target, char (&map)[VOTE_CHOICE_SIZE]) {
    if (target == CHANGE_TO_CYCLE) {
        if (!NextMapInCycle(map, sizeof(map))) return false;
    } else {
        StrCopy(map, STRING(gpGlobals->mapname));
    }
    return IsCommandWord(map) && g_engfuncs.pfnIsMapValid(map) && strcmp(map, changeMap) != 0;
}

// The attempts at the current target are used up and the level is still
// here: the next target, logged. False when none is left.
static bool MoveToNextTarget() {
    char shown[VOTE_CHOICE_SIZE];
    StrCopyForLog(shown, changeMap);
    char map[VOTE_CHOICE_SIZE];
    for (int target = changeTarget + 1; target < CHANGE_TARGET_COUNT; target++) {
        if (!FallbackMap(target, map)) continue;
        if (target == CHANGE_TO_CYCLE)
            gpMetaUtilFuncs->pfnLogMessage(
                PLID, "Map vote: the level did not change to \"%s\"; changing to \"%s\", the next map in the cycle.",
                shown, map);
        else
            gpMetaUtilFuncs->pfnLogMessage(
                PLID, "Map vote: the level did not change to \"%s\"; restarting the current map \"%s\".", shown, map);
        PrepareChangeLevel(target, map);
        return true;
    }
    gpMetaUtilFuncs->pfnLogMessage(PLID, "Map vote: the level did not change to \"%s\"; giving up.", shown);
    return false;
}

// Change pending and due: one changelevel, then the next no sooner than the
// retry interval. A target whose attempts are used up gives way to the next.
static void IssueChangeLevel() {
    if (changeAttempts >= CHANGELEVEL_ATTEMPTS && !MoveToNextTarget()) {
        mapVoteState = MAPVOTE_DONE;  // the game's own rotation ends the map
        return;
    }
    g_engfuncs.pfnServerCommand(changeLevelCommand);
    changeAttempts++;
    voteHoldOffTime = gpGlobals->time + CHANGELEVEL_RETRY_SECONDS;
}

void CountMapVotes() {
    voteOpen = false;
    int counts[VOTE_CHOICE_COUNT] = {};
    int best = 0, winner = NO_BALLOT;
    for (int index = 1; index < PLAYER_TABLE_SIZE; index++) {
        int ballot = playerBallots[index];
        if (ballot < 0 || ballot >= VOTE_CHOICE_COUNT) continue;
        // Strictly greater: a tie stays with the choice that reached it first.
        if (++counts[ballot] > best) {
            best = counts[ballot];
            winner = ballot;
        }
    }

    LogMapVoteClosed(voteChoices, voteChoiceCount, counts, winner);

    char line[VOTE_CHOICE_SIZE + 64];
    if (winner == NO_BALLOT) {
        SayTextFromServer("Corvid: No map won. Defaulting to mapcycle...\n");
        mapVoteState = MAPVOTE_DONE;
    } else if (strcmp(voteChoices[winner], EXTEND_CHOICE) == 0) {
        StrFormat(line, sizeof(line), "Corvid: Extending map %i more minutes...\n", mapStartTimeLimit);
        SayTextFromServer(line);
        char limit[32];
        StrFormat(limit, sizeof(limit), "%i", SaturatedSum(CvarInt(Cvar::TimeLimit), mapStartTimeLimit));
        g_engfuncs.pfnCVarSetString("mp_timelimit", limit);
        mapVoteState = MAPVOTE_DONE;
    } else {
        StrFormat(line, sizeof(line), "Corvid: Switching to %s in 10 seconds...\n", voteChoices[winner]);
        SayTextFromServer(line);
        g_engfuncs.pfnMessageBegin(MSG_ALL, SVC_INTERMISSION, nullptr, nullptr);
        g_engfuncs.pfnMessageEnd();
        PrepareChangeLevel(CHANGE_TO_WINNER, voteChoices[winner]);
        mapVoteState = MAPVOTE_CHANGE_PENDING;
        voteHoldOffTime = gpGlobals->time + VOTE_CHANGE_DELAY;
    }
}

// Only to a connected client and with a known message number: the engine stops
// the server on a message to anyone else or numbered 0.
void ShowMenuToPlayer(edict_t *pEntity, int validKeys, int displaySeconds, const char *text) {
    if (!IsValidClient(pEntity) || !text || !text[0]) return;
    int showMenu = gpMetaUtilFuncs->pfnGetUserMsgID(PLID, "ShowMenu", nullptr);
    if (showMenu == 0) showMenu = g_engfuncs.pfnRegUserMsg("ShowMenu", -1);
    if (showMenu <= 0) return;

    char piece[VOTE_MENU_PIECE + 1];
    size_t remaining = strlen(text);
    while (remaining > 0) {
        size_t take = remaining < VOTE_MENU_PIECE ? remaining : VOTE_MENU_PIECE;
        memcpy(piece, text, take);
        piece[take] = '\0';
        text += take;
        remaining -= take;
        g_engfuncs.pfnMessageBegin(MSG_ONE, showMenu, nullptr, pEntity);
        g_engfuncs.pfnWriteShort(validKeys);
        g_engfuncs.pfnWriteChar(displaySeconds);
        g_engfuncs.pfnWriteByte(remaining > 0 ? 1 : 0);
        g_engfuncs.pfnWriteString(piece);
        g_engfuncs.pfnMessageEnd();
    }
}

void ResetMapVote() {
    mapVoteState = MAPVOTE_IDLE;
    voteHoldOffTime = gpGlobals->time + VOTE_HOLD_OFF_SECONDS;
}

void NoteMapStartTimeLimit() { mapStartTimeLimit = CvarInt(Cvar::TimeLimit); }

void RunMapVoteFrame() {
    // Without a time limit the game's time left means nothing: no vote.
    if (mapVoteState == MAPVOTE_IDLE && CvarFloat(Cvar::TimeLimit) > 0.0f &&
        CvarInt(Cvar::TimeLeft) < CvarInt(Cvar::MapVoteTime) && voteHoldOffTime < gpGlobals->time) {
        voteEndTime = SaturatedSum(CvarInt(Cvar::TimeLeft), -VOTE_COUNT_DELAY);
        mapVoteState = MAPVOTE_VOTING;
        StartMapVote();
    }
    if (mapVoteState == MAPVOTE_VOTING && CvarInt(Cvar::TimeLeft) < voteEndTime) {
        voteEndTime = 0;
        mapVoteState = MAPVOTE_COUNTING;
        CountMapVotes();
    }
    if (mapVoteState == MAPVOTE_DONE && CvarInt(Cvar::MapVoteTime) < CvarInt(Cvar::TimeLeft)) {
        mapVoteState = MAPVOTE_IDLE;  // extended far enough: the next vote comes near the new end
        return;
    }
    // Repeated, bounded, until the engine has changed the level.
    if (mapVoteState == MAPVOTE_CHANGE_PENDING && voteHoldOffTime < gpGlobals->time) IssueChangeLevel();
}

int VoteChoiceCount() { return voteChoiceCount; }

const char *VoteChoice(int index) {
    if (index < 0 || index >= VOTE_CHOICE_COUNT) return nullptr;
    return voteChoices[index];
}

const char *ChangeLevelCommand() { return changeLevelCommand; }

void FreshLoadMapVote() {
    mapVoteState = MAPVOTE_IDLE;
    voteHoldOffTime = 0.0f;
    voteEndTime = 0;
    mapStartTimeLimit = 0;
    memset(voteChoices, 0, sizeof(voteChoices));
    voteChoiceCount = 0;
    memset(playerBallots, 0, sizeof(playerBallots));
    voteOpen = false;
    memset(changeLevelCommand, 0, sizeof(changeLevelCommand));
    changeTarget = CHANGE_TO_WINNER;
    changeAttempts = 0;
    memset(changeMap, 0, sizeof(changeMap));
}
