// The server loop the simulator runs: level starts with map entities, clients
// with consoles, frames in the engine's order, server commands (kick,
// changelevel), and the game events of the stand-in game library.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim/console.h"
#include "sim/game.h"

namespace sim {

struct MapEntity {
    std::vector<std::pair<std::string, std::string>> keys;  // "classname" first
};

struct SimClient {
    std::string label;  // the name the scenario knows him by
    ClientConsole console;
    std::vector<std::string> inbox;  // commands in his next packet to the server
};

struct ServerLoop {
    float frameRate = 100.0f;  // sys_ticrate of a dedicated server
    std::string mapName;
    bool mapRunning = false;
    std::vector<MapEntity> mapEntities;  // spawned at every level start
    bool startupConfigRun = false;       // servercfgfile has had its one run
    int levelChanges = 0;                // level starts that replaced a running level
    SimClient clients[MAX_SIM_CLIENTS + 1];
    size_t stuffDelivered = 0;  // events up to here have reached the consoles
    // The player's movement command (PM_Move through the plugin), run between
    // his PlayerPreThink and PlayerPostThink when the movement code installs it.
    std::function<void(int index)> playerMove;
};

ServerLoop &SV();

// Fresh engine, game and server loop; the plugin loaded from the path. The
// engine's own console commands (changelevel, map, kick) are installed, so a
// server command line reaches them however it is run.
bool ServerBoot(int maxClients, const std::string &pluginPath, std::string *error);

// A level start: ServerDeactivate of the running level, the world and the map
// entities with their key values, ServerActivate, the server's configuration
// (servercfgfile at the first level, mapchangecfgfile at later ones), then the
// clients that stay connected come in again. timeLimitMinutes < 0 keeps
// mp_timelimit.
void ServerStartMap(const std::string &mapName, float timeLimitMinutes);

// Connects a client (slot 0: the first free one). Returns the entity index or 0.
int ServerConnect(int slot, const ConnectOptions &options, const std::string &label);
void ServerDisconnect(int index, const std::string &reason);
// The user info his client connected with: the user-info variables and setinfo
// values of his console go into the engine's copy (the game is not told).
void ServerUserInfoFromConsole(int index);

// One server frame of frameTime seconds (0: one frame at frameRate): queued
// server commands, client packets (forwarded commands, then the player's
// think), StartFrame, then the stuffed text reaches the clients' consoles.
void ServerFrame(float frameTime = 0.0f);
// Runs the server's command buffer now (what the plugin queued with
// pfnServerCommand), as the engine does at the start of a frame.
void ServerExecuteCommands();
// Drops the recorded events (the stuffed text not yet delivered with them).
void ForgetEvents();

// A command line arriving from a client: engine commands (setinfo) are the
// engine's, everything else goes to the game library through the plugin.
void ServerReceive(int index, const std::string &line);
// The player types console text: his console runs it and his packet arrives at once.
void PlayerTypes(int index, const std::string &text);
// Hands the text stuffed since the last call to the clients' consoles.
void DeliverStuffedText();
// Runs server console text as the engine does: into the command buffer, which
// runs at once (kick, changelevel, map, exec, cvars, the plugin's commands).
void ServerConsoleLine(const std::string &line);

int FindClientByLabel(const std::string &label);
std::string ClientLabel(int index);

// Game events: the stand-in game library writes the messages the game writes.
void GameSpawn(int index, int playerClass, int team);
void GameKill(int killer, int victim, const std::string &weapon);
void GameSentryKill(int killer, int owner);
void GameTeamScore(int team, int score);
void GameHudText(int toIndex, const std::string &text, bool pro);
void GameTextMsg(int toIndex, int dest, const std::vector<std::string> &texts);
void GameUserInfo(int index, const std::string &key, const std::string &value);
void GameInconsistentFile(int index, const std::string &file);
void GameSay(int index, bool teamOnly, const std::string &args);

const char *GameTeamName(int team);

}  // namespace sim
