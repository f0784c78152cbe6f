// What the Team Fortress Classic game library tells its players when
// something happens on the map: the messages and texts, written through the
// plugin's engine hooks as the real game writes them. Indexes are entity
// indexes of clients; team numbers are 1 blue, 2 red, 3 yellow, 4 green.
#pragma once
#include <string>
#include <vector>

namespace sim {

// pev->team of a connected client.
void SetPlayerTeam(int index, int team);

// Single messages. An index of 0 sends to every player (MSG_ALL).
void SendDeathNotice(int killer, int victim, const std::string &weapon);     // DeathMsg to all
void SendTeamScore(const std::string &teamName, int score, int deaths = 0);  // TeamScore to all
void SendHudTextTo(int index, const std::string &text);                      // HudText to one player
void SendHudTextProTo(int index, const std::string &text);                   // HudTextPro to one player (0: to all)
void SendTextMsgTo(int index, const std::string &text);                      // TextMsg (centre print) to one player
// TextMsg with its destination byte (notify, console, talk, centre), the text and its parameters.
void SendTextMsg(int index, int dest, const std::vector<std::string> &texts);
void SendHudTextToAll(const std::string &text);
void SendTextMsgToAll(const std::string &text);
// The same HudText / TextMsg to every connected player of a team.
void SendHudTextToTeam(int team, const std::string &text);
void SendTextMsgToTeam(int team, const std::string &text);

// Map events, as two-team flag maps announce them.
// The taker is told he has the enemy flag.
void PlayFlagTake(int takerIndex);
// The carrier is told he lost the enemy flag; every other player gets the
// team-coloured drop notice.
void PlayFlagDrop(int carrierIndex);
// The flag of flagTeam went home: its team hears "your flag", the others "enemy flag".
void PlayFlagReturn(int flagTeam);
// The capper is told he capped; his team's new score follows ("Blue"/"Red"...).
void PlayCapture(int capperIndex, int newTeamScore);
// End of the match ("#Match_results" to all).
void PlayMatchResult();
// Thirty seconds of prematch left.
void PlayPrematchEnding();
// A capture point of Canalzone-style maps changed hands (point 1..5, team 1 or 2).
void PlayCapturePointChange(int point, int team);
// A sentry gun of ownerIndex destroyed by killerIndex: the death notice with no
// victim, then the owner is told (when he is still connected).
void PlaySentryDestroyed(int ownerIndex, int killerIndex);
// A round of hunted scored: the team names the game uses on that map.
void PlayHuntedRound(int huntedScore, int assassinsScore);

}  // namespace sim
