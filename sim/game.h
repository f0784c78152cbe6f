// Stand-in for the Team Fortress Classic game library, and the server loop
// around it: map start, client connect, commands, frames.
#pragma once
#include <string>
#include <vector>

#include "sim/engine.h"
#include "sim/host.h"

namespace sim {

void ResetGame();
const DLL_FUNCTIONS &GameTable();

enum class ClientKind { Human, Bot, Proxy };

struct ConnectOptions {
    std::string name;
    int userId = 0;      // 0: next free id
    std::string authId;  // empty: "STEAM_0:0:<userid>" for humans, "BOT", "HLTV"
    ClientKind kind = ClientKind::Human;
    // User-info keys his connect request carries besides the name: the engine
    // has them before the game hears of the client.
    std::vector<std::pair<std::string, std::string>> userInfo;
    // A human's own client variables, set in his console before he connects
    // (the server loop's clients; the user-info ones go into the request).
    std::vector<std::pair<std::string, std::string>> clientVars;
};

// Fresh engine and game, the plugin loaded from $CORVID_PLUGIN and GameInit run.
bool BootServer(int maxClients, std::string *error);

// GameInit through the plugin, as the engine does once at start-up.
void InitGame();
// ServerDeactivate for a running map, then the world spawn and ServerActivate.
void StartMap(const std::string &mapName, float timeLimitMinutes);
// Connects a client in the given slot (1..maxClients) and puts him in the server.
edict_t *ConnectPlayer(int index, const ConnectOptions &options);
void DisconnectPlayer(int index);
// A console command the client sends (tokenised like the engine).
META_RES PlayerCommand(int index, const std::string &line);
// One server frame: StartFrame, every client's pre- and post-think, then queued server commands.
void RunFrame(float frameTime);
// Runs queued server commands (kick, changelevel and the plugin's own).
void RunServerCommands();
// A user message from the game library by name, to one client (index > 0) or to all.
void SendUserMessage(const std::string &name, int toIndex, const std::vector<MessageItem> &items);

// The simulator's fuller game behaviour for client commands (chat, unknown
// commands); unset in plain tests, where the game only notes what it saw.
void SetGameCommandHandler(void (*handler)(edict_t *pEntity));

MessageItem ByteItem(int value);
MessageItem ShortItem(int value);
MessageItem StringItem(const std::string &text);

}  // namespace sim
