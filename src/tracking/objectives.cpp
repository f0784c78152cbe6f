/*
 * Keeps a model of the map's objectives in ObjectiveTable, where record t is team t's flag and
 * record n is capture point n, and changes it from texts the game sends. ResetObjectives clears
 * the records and the team table, lays the map's row from MAP_SETUPS over those defaults and
 * publishes the scores. The message hooks pass texts to the three Apply*Rules functions. FindRule
 * picks the row whose text matches exactly, and ApplyRule runs its effect: a flag moves between
 * base, carried and dropped, a point owner is set, or pending triggers are raised in PlayerTable.
 */
#include "tracking/objectives.h"

#include <cstring>

#include "base/text.h"
#include "locations/areas.h"
#include "players/playertable.h"
#include "tracking/teamscores.h"

ObjectiveRecord ObjectiveTable[OBJECTIVE_COUNT];
int hudMode;

// The counter is shared by all records, so two records never get the same stamp from it. It wraps
// past 0: after 4294967295 the increment gives 0, which is turned into 1.
void StampDropLabels(ObjectiveRecord &record) {
    static uint32_t lastStamp;            // never reset: a stamp comes round again only after 2^32 rewrites
    if (++lastStamp == 0) lastStamp = 1;  // 0 stays the zeroed record's
    record.labelStamp = lastStamp;
}

// A label rewritten with its own text keeps the stamp: readers rebuild nothing for it.
static void SetDropLabel(ObjectiveRecord &record, int team, const char *text) {
    // team is the label slot, 0..4; callers pass TEAM_BLUE and TEAM_RED, or every slot during a
    // reset.
    char *label = record.dropLabel[team];
    if (strcmp(label, text) == 0) return;
    StrCopy(label, DROP_LABEL_SIZE, text);
    StampDropLabels(record);
}

// Any index outside 0..9 gives null, so the callers ignore bad team or point numbers instead of
// writing outside the table.
ObjectiveRecord *ObjectiveFor(int index) {
    if (index < 0 || index >= OBJECTIVE_COUNT) return nullptr;
    return &ObjectiveTable[index];
}

// ---- per-map set-up

// One row per map with its own status block; first match wins. Empty
// entries (null, 0) leave the reset value in place.
struct MapSetup {
    const char *map;
    int mode;
    // Indexed by team number; slot 0 stays null in every row, so row 0 of TeamTable keeps its
    // name.
    const char *teamNames[TEAM_TABLE_SIZE];
    const char *pointNames[OBJECTIVE_COUNT];
    // A non-zero entry makes that team the owner at map start, e.g. flagrun starts with point 1
    // owned by red and point 4 by blue.
    int pointOwners[OBJECTIVE_COUNT];
};

// Map names are compared exactly and case-sensitively with the engine's map name; a map not listed
// keeps every reset value, including HUDMODE_SCORES.
static const MapSetup MAP_SETUPS[] = {
    {"hunted", HUDMODE_HUNTED, {nullptr, "#Hunted_team1", "#Hunted_team2", "#Hunted_team3"}, {}, {}},
    {"scrummage", HUDMODE_POINTS, {}, {nullptr, "[blue arena]", "[center arena]", "[red arena]"}, {}},
    {"flagrun", HUDMODE_POINTS, {}, {}, {0, TEAM_RED, 0, 0, TEAM_BLUE}},
    {"warpath", HUDMODE_POINTS, {}, {}, {0, TEAM_BLUE, 0, 0, 0, TEAM_RED}},
    {"cz2", HUDMODE_POINTS, {}, {}, {}},
    {"canalzon", HUDMODE_POINTS, {}, {}, {}},
    {"tiger", HUDMODE_POINTS, {}, {nullptr, "[sniper deck]", "[tank]", "[boat]", "[warehouse]", "[lighthouse]"}, {}},
};

static void ApplyMapSetup(const char *mapName) {
    for (const MapSetup &setup : MAP_SETUPS) {
        if (strcmp(setup.map, mapName) != 0) continue;
        hudMode = setup.mode;
        for (int team = 0; team < TEAM_TABLE_SIZE; team++)
            if (setup.teamNames[team]) StrCopy(TeamTable[team].name, setup.teamNames[team]);
        for (int point = 0; point < OBJECTIVE_COUNT; point++) {
            if (setup.pointNames[point]) StrCopy(ObjectiveTable[point].pointName, setup.pointNames[point]);
            if (setup.pointOwners[point]) ObjectiveTable[point].pointOwner = setup.pointOwners[point];
        }
        return;
    }
}

// The order matters. ResetTeamTable must run before ApplyMapSetup, or the default team names would
// overwrite hunted's names. PublishScores runs last so the cvar shows the cleared table.
// returnDelay is not touched here.
void ResetObjectives() {
    hudMode = HUDMODE_SCORES;
    ResetTeamTable();
    for (int k = 0; k < OBJECTIVE_COUNT; k++) {
        ObjectiveRecord &record = ObjectiveTable[k];
        // The default point name is the index in brackets, e.g. "[3]" for record 3.
        StrFormat(record.pointName, sizeof(record.pointName), "[%i]", k);
        // Every record's time is set to now, so after a reset no flag still carries a return time
        // from before.
        record.flagTime = gpGlobals->time;
        record.carrier = NO_PLAYER;
        record.carrierUserId = NO_PLAYER;
        record.pointOwner = 0;
        StrCopy(record.flagState, FLAG_AT_BASE);
        // This goes through SetDropLabel, so a record whose labels already read "base" keeps its
        // stamp and readers rebuild nothing.
        for (int team = 0; team < DROP_LABEL_SLOTS; team++) SetDropLabel(record, team, FLAG_AT_BASE);
    }
    ApplyMapSetup(STRING(gpGlobals->mapname));
    PublishScores();
}

// ---- flag state machine

static void SetFlag(int team, const char *state) {
    // Each change of state also resets the time of the change; an out-of-range team does nothing.
    ObjectiveRecord *flag = ObjectiveFor(team);
    if (!flag) return;
    StrCopy(flag->flagState, state);
    flag->flagTime = gpGlobals->time;
}

static int IndexOfReceiver(edict_t *receiver) { return receiver ? ENTINDEX(receiver) : NO_PLAYER; }

// Both the index and the user id must be set. A freed slot, or a slot now used by another user id,
// gives null.
edict_t *FlagCarrier(const ObjectiveRecord &flag) {
    if (flag.carrier < 0 || flag.carrierUserId == NO_PLAYER) return nullptr;
    edict_t *carrier = INDEXENT(flag.carrier);
    if (!carrier || carrier->free) return nullptr;
    // The slot outlives its player: a newcomer in it has another user id.
    return g_engfuncs.pfnGetPlayerUserId(carrier) == flag.carrierUserId ? carrier : nullptr;
}

// With a null taker the carrier stays NO_PLAYER. FlagCarrier then gives null, and drop texts for
// this flag are ignored until someone takes it again.
static void TakeFlag(int team, edict_t *taker) {
    ObjectiveRecord *flag = ObjectiveFor(team);
    if (!flag) return;
    SetFlag(team, FLAG_CARRIED);
    flag->carrier = IndexOfReceiver(taker);
    flag->carrierUserId = taker ? g_engfuncs.pfnGetPlayerUserId(taker) : NO_PLAYER;
}

// Only the carrier's own drop text counts; the same text reaches others too.
static void DropFlag(int team, edict_t *receiver) {
    ObjectiveRecord *flag = ObjectiveFor(team);
    // The text only counts when it reaches the current carrier. A copy sent to another receiver,
    // or a drop after the carrier left, changes nothing.
    if (!flag || !receiver || FlagCarrier(*flag) != receiver) return;
    // Without a known area, both teams' labels read "dropped"; otherwise each team gets the area
    // name in its own wording.
    int area = FindAreaAt(receiver);
    if (area == NO_AREA) {
        SetDropLabel(*flag, TEAM_BLUE, FLAG_DROPPED);
        SetDropLabel(*flag, TEAM_RED, FLAG_DROPPED);
    } else {
        SetDropLabel(*flag, TEAM_BLUE, AreaNameForTeam(TEAM_BLUE, area));
        SetDropLabel(*flag, TEAM_RED, AreaNameForTeam(TEAM_RED, area));
    }
    StrCopy(flag->flagState, FLAG_DROPPED);
    // While the flag is dropped, flagTime holds the time it returns: with returnDelay 60 at time
    // 100 it becomes 160.
    flag->flagTime = flag->returnDelay + gpGlobals->time;
}

// Every table entry whose entity exists, with its team; the world's entry 0 included.
template <typename Visit> static void ForEachEntry(Visit visit) {
    // Visits every index from 0 to PLAYER_TABLE_SIZE - 1. An index with no entity gets a null
    // edict, so each visitor has to check it.
    for (int index = 0; index < PLAYER_TABLE_SIZE; index++) {
        edict_t *ed = INDEXENT(index);
        visit(PlayerTable[index], ed);
    }
}

// The capturing team's players get the capture trigger, every other team's the enemy one.
static void RaiseCaptureFlags(int team) {
    // Only teams 1..4 are counted as enemies, so spectators and the world's entry get neither
    // trigger.
    ForEachEntry([team](PlayerRecord &record, edict_t *ed) {
        if (!ed) return;
        int playerTeam = ed->v.team;
        if (playerTeam == team)
            record.pendingTeamCapture = true;
        else if (playerTeam >= TEAM_BLUE && playerTeam <= TEAM_GREEN)
            record.pendingEnemyCapture = true;
    });
}

// An out-of-range point does nothing; owner 0 means nobody holds it.
static void SetPointOwner(int point, int owner) {
    ObjectiveRecord *record = ObjectiveFor(point);
    if (record) record->pointOwner = owner;
}

// ---- rule tables

enum class Rule {
    TakeEnemyFlag,
    CaptureEnemyFlag,
    DropEnemyFlag,
    OwnFlagReturned,
    EnemyFlagReturned,
    ClearAllPoints,
    ClearPointsOf,  // arg: owner team
    ClearPoint,     // arg: point
    SecurePoint,    // arg: point, owner := receiver's team
    SetPointOwner,  // arg: point, arg2: owner team
    RoundReset,
    SecuredAllFlags,  // arg: winning team
    SentryLost,
    Prepare,
    MatchResults,
};

// Rows with fewer texts leave the rest null, and FindRule skips them.
constexpr int RULE_TEXTS = 4;

// A row: up to four texts that mean the same event, its effect and arguments.
struct TextRule {
    const char *texts[RULE_TEXTS];
    Rule rule;
    int arg;
    int arg2;
};

// HudText / HudTextPro to one player. Key names are the game's, odd spellings included.
static const TextRule HUD_TEXT_RULES[] = {
    {{"#2fort_you_take_enemy_flag", "#well_got_enemy_flag", "You have the ENEMY flag!\nTake it back to base!\n",
      "#ctf_yougotflag"},
     Rule::TakeEnemyFlag,
     0,
     0},
    {{"#2fort_you_capped_flag", "#well_capture"}, Rule::CaptureEnemyFlag, 0, 0},
    {{"#2fort_lost_enemy_flag", "#rock_team_dropped_key"}, Rule::DropEnemyFlag, 0, 0},
    {{"#2fort_your_flag_returned", "#well_your_flag_returned", "#rock_your_key_returned"}, Rule::OwnFlagReturned, 0, 0},
    {{"#2fort_enemy_flag_returned", "#well_enemy_flag_returned", "#rock_enemy_key_returned"},
     Rule::EnemyFlagReturned,
     0,
     0},
    {{"#cz_cap_all_1", "#cz_cap_all_2"}, Rule::ClearAllPoints, 0, 0},
    {{"#cz_r_cc_destroy_1"}, Rule::ClearPointsOf, TEAM_RED, 0},
    {{"#cz_b_cc_destroy_1"}, Rule::ClearPointsOf, TEAM_BLUE, 0},
    {{"#war_u_stole_1", "#war_uhave_flag1"}, Rule::ClearPoint, 1, 0},
    {{"#war_u_stole_2", "#war_uhave_flag_2"}, Rule::ClearPoint, 2, 0},
    {{"#war_u_stole_3", "#war_uhave_flag_3"}, Rule::ClearPoint, 3, 0},
    {{"#war_u_stole_4", "#war_uhave_flag4"}, Rule::ClearPoint, 4, 0},
    {{"#war_usec_flag1", "#war_uret_flag1"}, Rule::SecurePoint, 1, 0},
    {{"#war_usec_flag2", "#war_uret_flag2"}, Rule::SecurePoint, 2, 0},
    {{"#war_usec_flag3", "#war_uret_flag3"}, Rule::SecurePoint, 3, 0},
    {{"#war_usec_flag4", "#war_uret_flag4"}, Rule::SecurePoint, 4, 0},
    {{"#warpath_blue_wins", "#warpath_red_wins"}, Rule::RoundReset, 0, 0},
    {{"Blue team secured all 4 flags\nyou won this round!"}, Rule::SecuredAllFlags, TEAM_BLUE, 0},
    {{"Red team secured all 4 flags\nyou won this round!"}, Rule::SecuredAllFlags, TEAM_RED, 0},
};

// TextMsg to one player.
static const TextRule TEXT_MSG_RULES[] = {
    {{"#Sentry_destroyed"}, Rule::SentryLost, 0, 0},
    {{"#2fort_lost_red_flag", "#2fort_lost_blue_flag"}, Rule::DropEnemyFlag, 0, 0},
    {{"#cz_rcap1"}, Rule::SetPointOwner, 1, TEAM_RED},
    {{"#cz_rcap2"}, Rule::SetPointOwner, 2, TEAM_RED},
    {{"#cz_rcap3"}, Rule::SetPointOwner, 3, TEAM_RED},
    {{"#cz_rcap4"}, Rule::SetPointOwner, 4, TEAM_RED},
    {{"#cz_rcap5"}, Rule::SetPointOwner, 5, TEAM_RED},
    {{"#cz_bcap1"}, Rule::SetPointOwner, 1, TEAM_BLUE},
    {{"#cz_bcap2"}, Rule::SetPointOwner, 2, TEAM_BLUE},
    {{"#cz_bcap3"}, Rule::SetPointOwner, 3, TEAM_BLUE},
    {{"#cz_bcap4"}, Rule::SetPointOwner, 4, TEAM_BLUE},
    {{"#cz_bcap5"}, Rule::SetPointOwner, 5, TEAM_BLUE},
};

// Any message to all players other than DeathMsg and TeamScore.
static const TextRule GAME_WIDE_RULES[] = {
    {{"#Game_thirtysecleft"}, Rule::Prepare, 0, 0},
    {{"#Match_results"}, Rule::MatchResults, 0, 0},
};

// Scans the rows in order and compares each text exactly and case-sensitively. The first matching
// row wins, so a text listed twice keeps its first effect.
template <size_t N> static const TextRule *FindRule(const TextRule (&rules)[N], const char *text) {
    for (const TextRule &row : rules)
        for (const char *candidate : row.texts)
            if (candidate && strcmp(candidate, text) == 0) return &row;
    return nullptr;
}

// Both scores are read once, before the loop. Every entry gets pendingRoundEnd, even one with no
// entity. On a tie every entity is marked tied, spectators included. Otherwise only blue and red
// players are judged: with blue 3 and red 5, blue players get owned and red players get win.
static void AnnounceMatchResult() {
    int blue = TeamScoreOf(TEAM_BLUE), red = TeamScoreOf(TEAM_RED);
    ForEachEntry([blue, red](PlayerRecord &record, edict_t *ed) {
        record.pendingRoundEnd = true;
        if (!ed) return;
        int team = ed->v.team;
        if (blue == red) {
            record.pendingTeamTied = true;
        } else if (team == TEAM_BLUE || team == TEAM_RED) {
            int own = team == TEAM_BLUE ? blue : red, other = team == TEAM_BLUE ? red : blue;
            if (own > other)
                record.pendingTeamWin = true;
            else
                record.pendingTeamOwned = true;
        }
    });
}

// Who the text went to; T and E of the rules.
struct Receiver {
    edict_t *edict;
    int team;
    int enemyTeam;
};

// "Enemy" means to.enemyTeam. For example, "#2fort_you_take_enemy_flag" sent to a blue player runs
// TakeFlag(2, him), so red's flag record shows him as carrier.
static void ApplyRule(const TextRule &row, const Receiver &to) {
    switch (row.rule) {
        case Rule::TakeEnemyFlag: TakeFlag(to.enemyTeam, to.edict); break;
        case Rule::CaptureEnemyFlag:
            // A capture puts the enemy flag back at base and raises the capture triggers for the
            // receiver's team.
            SetFlag(to.enemyTeam, FLAG_AT_BASE);
            RaiseCaptureFlags(to.team);
            break;
        case Rule::DropEnemyFlag: DropFlag(to.enemyTeam, to.edict); break;
        case Rule::OwnFlagReturned: SetFlag(to.team, FLAG_AT_BASE); break;
        case Rule::EnemyFlagReturned: SetFlag(to.enemyTeam, FLAG_AT_BASE); break;
        case Rule::ClearAllPoints:
            // This walks all ten records, so the flag records' pointOwner is cleared as well.
            for (ObjectiveRecord &record : ObjectiveTable) record.pointOwner = 0;
            break;
        case Rule::ClearPointsOf:
            for (ObjectiveRecord &record : ObjectiveTable)
                if (record.pointOwner == row.arg) record.pointOwner = 0;
            break;
        case Rule::ClearPoint: SetPointOwner(row.arg, 0); break;
        case Rule::SecurePoint: SetPointOwner(row.arg, to.team); break;
        case Rule::SetPointOwner: SetPointOwner(row.arg, row.arg2); break;
        // A full reset, which also clears team scores and republishes them.
        case Rule::RoundReset: ResetObjectives(); break;
        case Rule::SecuredAllFlags:
            // The triggers go to the team named in the row, not to the receiver's team; the reset
            // after them touches only objectives and teams.
            RaiseCaptureFlags(row.arg);
            ResetObjectives();
            break;
        case Rule::SentryLost: {
            // A receiver with no player record is ignored.
            PlayerRecord *record = RecordForEdict(to.edict);
            if (record) record->pendingSentryLost = true;
            break;
        }
        case Rule::Prepare:
            // Every PlayerTable entry is marked, whether or not an entity holds it.
            for (PlayerRecord &record : PlayerTable) record.pendingPrepare = true;
            break;
        case Rule::MatchResults: AnnounceMatchResult(); break;
    }
}

void ApplyHudTextRules(const char *text, edict_t *receiver, int receiverTeam, int enemyTeam) {
    const TextRule *row = FindRule(HUD_TEXT_RULES, text);
    // Unknown texts are only logged to the developer log and change nothing.
    if (!row) {
        gpMetaUtilFuncs->pfnLogDeveloper(PLID, "message_HudText: \"%s\".", text);
        return;
    }
    ApplyRule(*row, Receiver{receiver, receiverTeam, enemyTeam});
}

void ApplyTextMsgRules(const char *text, edict_t *receiver, int receiverTeam, int enemyTeam) {
    const TextRule *row = FindRule(TEXT_MSG_RULES, text);
    if (!row) {
        gpMetaUtilFuncs->pfnLogDeveloper(PLID, "message_TextMsg: \"%s\".", text);
        return;
    }
    ApplyRule(*row, Receiver{receiver, receiverTeam, enemyTeam});
}

void ApplyGameWideRules(const char *text) {
    const TextRule *row = FindRule(GAME_WIDE_RULES, text);
    // No receiver is passed, so this is only fit for rows whose rules ignore the receiver; Prepare
    // and MatchResults are the only rows in GAME_WIDE_RULES.
    if (row) ApplyRule(*row, Receiver{nullptr, 0, 0});
}

// Neither the stamp counter in StampDropLabels nor the team table is reset here.
void FreshLoadObjectives() {
    memset(ObjectiveTable, 0, sizeof(ObjectiveTable));
    hudMode = 0;
}
