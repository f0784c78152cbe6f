// The server around the protection and map-flow features: the operator's
// configuration as server commands, the engine's kick and changelevel, a game
// clock for mp_timeleft, user-info changes, and a very small client console
// that runs what the plugin stuffs into it (aliases, a few cvars, everything
// else forwarded to the server as a client command).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "sim/game.h"

namespace sim {

// Registers the engine's "kick" and "changelevel" with the server-command runner.
void InstallServerBuiltins();

// Runs operator lines now, one server command each.
void RunOperatorConfig(const std::vector<std::string> &lines);
// Lines run at every map load, between ServerDeactivate and ServerActivate
// (the server's per-map configuration). An empty list runs nothing.
void SetPerMapConfig(const std::vector<std::string> &lines);

// StartMap plus the game clock: mp_timeleft counts down from mp_timelimit.
void StartClockedMap(const std::string &mapName, float timeLimitMinutes);
// Frames of dt seconds for the given game time, mp_timeleft updated (whole
// seconds, as the game does) before each. Queued server commands run each frame.
void RunGameFrames(float seconds, float dt = 0.1f);
// Game seconds since the current map started.
float MapElapsed();

// "kick #<userid> [reason]" / "kick # <userid>" / "kick <name>": disconnects the player.
// Returns the entity index kicked, or 0.
int KickFromArgs(const CommandArgs &args);
// "changelevel <map>": ends the map (ServerDeactivate), runs the per-map
// configuration, starts the next one with the current mp_timelimit, and has
// every connected client connect again, as clients do at a level change.
void ChangeLevel(const std::string &mapName);
int LevelChanges();                 // changelevels carried out since the last InstallServerBuiltins
std::string CurrentMap();

// The client reports a new user-info value (empty removes the key) and the
// engine tells the game library.
void ChangeUserInfo(int index, const std::string &key, const std::string &value);

void SetTeam(int index, int team);

// A player's console: aliases and cvars as the client keeps them. Not the
// scenario player's sim::ClientConsole: one name for two types would make the
// linker run that one's constructor over this smaller one.
struct ScriptedConsole {
    std::map<std::string, std::string> aliases;
    std::map<std::string, std::string> cvars;  // client variables the console knows
    std::vector<std::string> forwarded;         // commands passed on to the server
};
ScriptedConsole &ConsoleOf(int index);
// Fresh console with the client variables cl_lc, cl_lb, cl_lw at "0".
void ResetConsole(int index);
// The player types a line in his console (";" separates commands).
void ClientType(int index, const std::string &line);
// Runs every text the plugin stuffed into this client and the client has not
// run yet, in order. Returns the number of texts run.
int DeliverStuffedText(int index);

}  // namespace sim
