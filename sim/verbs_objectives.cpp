// Scenario verbs for the map's objectives: flags taken, dropped, returned and
// captured, capture points changing hands, rounds of hunted, the end of the
// match and of the prematch. Each sends what the game library sends for the
// event (tfc_events.cpp), so the plugin's message hooks see the real texts.
#include <string>

#include "sim/engine.h"
#include "sim/scenario.h"
#include "sim/tfc_events.h"

namespace sim {

// blue, red, yellow, green or 1 to 4.
static int PlayingTeam(const ScenarioCall &call, size_t i) {
    static const char *const names[] = {"", "blue", "red", "yellow", "green"};
    const std::string &word = call.Word(i);
    for (int team = 1; team <= 4; team++)
        if (word == names[team] || word == std::to_string(team)) return team;
    call.Fail("unknown team \"" + word + "\" (blue, red, yellow, green or 1 to 4)");
}

// A player who plays for a team: the game sends flag texts only to such players.
static int TeamPlayer(const ScenarioCall &call, size_t i) {
    int index = call.Player(i);
    int team = EdictOf(index)->v.team;
    if (team < 1 || team > 4) call.Fail(call.Word(i) + " plays for no team (spawn him with a team first)");
    return index;
}

static void VerbFlagTake(ScenarioCall &call) { PlayFlagTake(TeamPlayer(call, 0)); }

static void VerbFlagDrop(ScenarioCall &call) { PlayFlagDrop(TeamPlayer(call, 0)); }

static void VerbFlagReturn(ScenarioCall &call) { PlayFlagReturn(PlayingTeam(call, 0)); }

static void VerbFlagCapture(ScenarioCall &call) { PlayCapture(TeamPlayer(call, 0), call.Int(1)); }

static void VerbMatchResult(ScenarioCall &) { PlayMatchResult(); }

static void VerbPrematchEnd(ScenarioCall &) { PlayPrematchEnding(); }

static void VerbPointCapture(ScenarioCall &call) {
    int point = call.Int(0);
    if (point < 1 || point > 5) call.Fail("capture points are 1 to 5");
    int team = PlayingTeam(call, 1);
    if (team > 2) call.Fail("capture points are held by blue or red");
    PlayCapturePointChange(point, team);
}

static void VerbHuntedRound(ScenarioCall &call) { PlayHuntedRound(call.Int(0), call.Int(1)); }

extern const ScenarioVerb OBJECTIVE_VERBS[] = {
    {"flagtake", 1, 1, "flagtake PLAYER (he takes the enemy flag)", VerbFlagTake, true, true},
    {"flagdrop", 1, 1, "flagdrop PLAYER (the carrier loses the enemy flag)", VerbFlagDrop, true, true},
    {"flagreturn", 1, 1, "flagreturn TEAM (the flag of TEAM goes back to its base)", VerbFlagReturn, true, true},
    {"flagcapture", 2, 2, "flagcapture PLAYER TEAMSCORE (he caps; his team's new score)", VerbFlagCapture, true, true},
    {"pointcapture", 2, 2, "pointcapture POINT blue|red (capture point 1 to 5 changes hands)", VerbPointCapture, true,
     true},
    {"huntedround", 2, 2, "huntedround HUNTED_SCORE ASSASSINS_SCORE (scores on hunted)", VerbHuntedRound, true, true},
    {"matchresult", 0, 0, "matchresult (the match is over)", VerbMatchResult, true, true},
    {"prematchend", 0, 0, "prematchend (thirty seconds of prematch left)", VerbPrematchEnd, true, true},
    {nullptr, 0, 0, nullptr, nullptr, false, false},
};

}  // namespace sim
