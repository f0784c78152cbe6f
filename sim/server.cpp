#include "sim/server.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/console_engine.h"
#include "sim/host.h"
#include "sim/map_objects.h"
#include "sim/tfc_events.h"
#include "sim/world.h"

namespace sim {

static ServerLoop loopState;
ServerLoop &SV() { return loopState; }

const char *GameTeamName(int team) {
    static const char *const names[] = {"SPECTATOR", "Blue", "Red", "Yellow", "Green"};
    return team >= 0 && team <= 4 ? names[team] : "";
}

static float CvarFloatOf(const char *name) {
    auto found = E().cvars.find(name);
    return found == E().cvars.end() ? 0.0f : found->second.value;
}

static bool Connected(int index) {
    return index >= 1 && index <= E().globals.maxClients && E().clients[index].connected;
}

static bool HasConsole(int index) { return Connected(index) && !E().clients[index].fake && !E().clients[index].proxy; }

int FindClientByLabel(const std::string &label) {
    for (int i = 1; i <= E().globals.maxClients; i++)
        if (Connected(i) && loopState.clients[i].label == label) return i;
    return 0;
}

std::string ClientLabel(int index) {
    if (index >= 1 && index <= MAX_SIM_CLIENTS && !loopState.clients[index].label.empty())
        return loopState.clients[index].label;
    return "#" + std::to_string(index);
}

// The server-log form of a player, as the game writes it.
static std::string LogName(int index) {
    edict_t *ed = EdictOf(index);
    const ClientState &client = E().clients[index];
    char text[512];
    snprintf(text, sizeof(text), "\"%s<%i><%s><%s>\"", StringOf(ed->v.netname), client.userId, client.authId.c_str(),
             GameTeamName(ed->v.team));
    return text;
}

static void GameLog(const std::string &line) {
    Event event;
    event.kind = EventKind::ServerLog;
    event.text = line;
    event.value = at_logged;
    event.msgName = "game";  // written by the game library, not the plugin
    Record(std::move(event));
}

// ---- the game library's command handling (chat and unknown commands)

static int UserMsg(const char *name) {
    for (const UserMessage &message : E().userMessages)
        if (message.name == name) return message.id;
    return 0;
}

// The game's client commands that are not chat; the rest is answered as unknown.
static const char *const GAME_COMMANDS[] = {
    "spectate",   "jointeam",       "changeteam", "changeclass", "menuselect", "scout",     "sniper",      "soldier",
    "demoman",    "medic",          "hwguy",      "pyro",        "spy",        "engineer",  "randompc",    "civilian",
    "fullupdate", "vguimenuoption", "dropitems",  "discard",     "saveme",     "detpipe",   "detstart",    "disguise",
    "feign",      "sfeign",         "build",      "dropammo",    "lastinv",    "use",       "showclasses", "+gren1",
    "-gren1",     "+gren2",         "-gren2",     "primeone",    "primetwo",   "throwgren", "reload",      "autozoom",
    "special",    "_special",       "showscores", "inv",         "flaginfo",   "maplist",   "id",
};

static void GameCommand(edict_t *pEntity) {
    const CommandArgs &args = E().currentArgs;
    if (args.argv.empty()) return;
    int index = IndexOf(pEntity);
    const std::string &word = args.argv[0];
    if (word == "say" || word == "say_team") {
        GameSay(index, word == "say_team", args.args);
        return;
    }
    for (const char *command : GAME_COMMANDS)
        if (word == command) return;
    // The game tells the player in his console, through a text message.
    std::string text = "Unknown command: " + word.substr(0, 127) + "\n";
    GameTextMsg(index, HUD_PRINTCONSOLE, {text});
}

// The game's chat, as the game library's say handler does it: a quoted line
// loses its first and last character, the line is cut to fit 128 bytes, goes
// to every other player (team mates only for team chat), then to the sender,
// is echoed on the server console and logged.
void GameSay(int index, bool teamOnly, const std::string &rawArgs) {
    if (!Connected(index)) return;
    std::string text = rawArgs;
    if (!text.empty() && text.front() == '"') {
        text.erase(0, 1);
        if (!text.empty()) text.pop_back();
    }
    if (text.find_first_not_of(' ') == std::string::npos) return;
    edict_t *sender = EdictOf(index);
    std::string line = std::string(1, '\x02') + (teamOnly ? "(TEAM) " : "") + StringOf(sender->v.netname) + ": ";
    const size_t LINE_BYTES = 128;
    if (line.size() + 2 > LINE_BYTES) return;
    text = text.substr(0, LINE_BYTES - 2 - line.size());
    line += text + "\n";
    int sayText = UserMsg("SayText");
    auto send = [&](int to) {
        GameMessageBegin(MSG_ONE, sayText, nullptr, EdictOf(to));
        GameWriteByte(index);
        GameWriteString(line.c_str());
        GameMessageEnd();
    };
    for (int i = 1; i <= E().globals.maxClients; i++) {
        if (!Connected(i) || i == index) continue;
        if (teamOnly && EdictOf(i)->v.team != sender->v.team) continue;
        send(i);
    }
    send(index);
    RecordText(EventKind::ServerPrint, 0, line);
    E().events.back().msgName = "game";
    GameLog(LogName(index) + (teamOnly ? " say_team \"" : " say \"") + text + "\"\n");
}

// ---- level start, clients

// What the game does to a player's edict when he comes into the level.
static void SetUpPlayerEdict(int index, const std::string &name, bool fake, bool proxy) {
    edict_t *ed = EdictOf(index);
    memset(&ed->v, 0, sizeof(ed->v));
    ed->free = 0;
    ed->v.pContainingEntity = ed;
    ed->v.classname = AllocString("player");
    ed->v.netname = AllocString(name.c_str());
    ed->v.flags = FL_CLIENT | (fake ? FL_FAKECLIENT : 0) | (proxy ? FL_PROXY : 0);
    // Until he picks a team and class he is an observer: no box to hit, no class.
    ed->v.solid = SOLID_NOT;
    ed->v.movetype = MOVETYPE_NONE;
    const float mins[3] = {-16, -16, -36}, maxs[3] = {16, 16, 36};
    for (int i = 0; i < 3; i++) {
        ed->v.mins[i] = mins[i];
        ed->v.maxs[i] = maxs[i];
        ed->v.size[i] = maxs[i] - mins[i];
    }
    ed->v.view_ofs[2] = 28;
    ed->v.maxspeed = 320;
}

// The game's rules keep mp_timeleft in whole seconds: the limit less the level's clock.
static void UpdateTimeLeft() {
    int left = static_cast<int>(CvarFloatOf("mp_timelimit") * 60.0f - E().globals.time);
    if (left < 0) left = 0;
    if (CvarText("mp_timeleft") != std::to_string(left)) SetCvar("mp_timeleft", std::to_string(left).c_str());
}

static void InstallEngineCommands();

bool ServerBoot(int maxClients, const std::string &pluginPath, std::string *error) {
    StartServer(maxClients);
    for (SimClient &client : loopState.clients) client = SimClient{};
    float frameRate = loopState.frameRate;
    std::vector<MapEntity> entities = loopState.mapEntities;
    std::function<void(int)> playerMove = loopState.playerMove;
    loopState = ServerLoop{};
    loopState.frameRate = frameRate;
    loopState.mapEntities = entities;
    loopState.playerMove = playerMove;
    SetGameCommandHandler(GameCommand);
    InstallEngineCommands();
    InstallWorld();  // the engine reset dropped the trace functions; the boxes stay
    if (!LoadPlugin(pluginPath, error)) return false;
    InitGame();
    RegisterEngineCvar("mapcyclefile", "mapcycle.txt");
    RegisterEngineCvar("servercfgfile", "server.cfg");
    RegisterEngineCvar("mapchangecfgfile", "");
    return true;
}

static void KeyValueTo(edict_t *ed, const char *className, const std::string &key, const std::string &value) {
    std::string k = key, v = value, c = className;
    KeyValueData data;
    data.szClassName = c.data();
    data.szKeyName = k.data();
    data.szValue = v.data();
    data.fHandled = 0;
    KeyValue(ed, &data);
}

void ServerStartMap(const std::string &mapName, float timeLimitMinutes) {
    Engine &e = E();
    if (loopState.mapRunning) {
        loopState.levelChanges++;
        ServerDeactivate();
        for (int i = e.globals.maxClients + 1; i < e.numEdicts; i++) FreeEntity(EdictOf(i));
    }
    // A new level's clock starts at one second.
    e.globals.time = 1.0f;
    e.globals.mapname = AllocString(mapName.c_str());
    loopState.mapName = mapName;
    if (timeLimitMinutes >= 0) {
        char limit[32];
        snprintf(limit, sizeof(limit), "%g", timeLimitMinutes);
        SetCvar("mp_timelimit", limit);
    }
    UpdateTimeLeft();
    RecordText(EventKind::ServerNote, 0, "level " + mapName + " starts, mp_timelimit " + CvarText("mp_timelimit"));

    // The entity lump: the world first, then every entity, key values before its spawn.
    edict_t *world = EdictOf(0);
    world->v.classname = AllocString("worldspawn");
    KeyValueTo(world, "worldspawn", "classname", "worldspawn");
    Spawn(world);
    for (const MapEntity &entity : loopState.mapEntities) {
        if (entity.keys.empty()) continue;
        const std::string &className = entity.keys[0].second;
        edict_t *ed = CreateEntity(className.c_str());
        for (const auto &[key, value] : entity.keys) {
            KeyValueTo(ed, className.c_str(), key, value);
            if (key == "origin") {
                float o[3] = {0, 0, 0};
                sscanf(value.c_str(), "%f %f %f", &o[0], &o[1], &o[2]);
                for (int a = 0; a < 3; a++) ed->v.origin[a] = o[a];
            } else if (key == "targetname") {
                ed->v.targetname = AllocString(value.c_str());
            } else if (key == "team_no") {
                ed->v.team = atoi(value.c_str());
            }
        }
        Spawn(ed);
    }
    ServerActivate(EdictOf(0), e.numEdicts, e.globals.maxClients);
    loopState.mapRunning = true;

    // After ServerActivate the engine queues the server's configuration: the
    // servercfgfile file once, at start-up, the mapchangecfgfile file at every
    // later level. It runs before any client comes in, too late for what
    // ServerActivate has already applied.
    const char *configVariable = loopState.startupConfigRun ? "mapchangecfgfile" : "servercfgfile";
    loopState.startupConfigRun = true;
    std::string configFile = CvarText(configVariable);
    if (!configFile.empty()) {
        AppendCommandText("exec " + configFile + "\n");
        ExecuteCommandBuffer();
    }
    UpdateTimeLeft();  // the configuration may have set another time limit

    // Clients that stayed through a level change come in again: the engine calls
    // ClientConnect and ClientPutInServer for each of them on the new level.
    for (int i = 1; i <= e.globals.maxClients; i++) {
        if (!Connected(i)) continue;
        ClientState &client = e.clients[i];
        SetUpPlayerEdict(i, client.name, client.fake, client.proxy);
        RecordText(EventKind::ServerNote, i, "comes into the new level");
        ClientConnect(EdictOf(i), client.name.c_str(), "127.0.0.1:27005");
        ClientPutInServer(EdictOf(i));
    }
}

int ServerConnect(int slot, const ConnectOptions &options, const std::string &label) {
    Engine &e = E();
    if (slot == 0) {
        for (int i = 1; i <= e.globals.maxClients && !slot; i++)
            if (!e.clients[i].connected) slot = i;
    }
    if (slot < 1 || slot > e.globals.maxClients || e.clients[slot].connected) return 0;
    loopState.clients[slot] = SimClient{};
    loopState.clients[slot].label = label;
    loopState.clients[slot].console.cvars["name"] = options.name;
    loopState.clients[slot].console.userInfo["name"] = options.name;
    // His connect request carries his console's user info; the game puts him
    // in with what ConnectPlayer sets up; then he is an observer.
    ConnectOptions withInfo = options;
    if (options.kind == ClientKind::Human) {
        ClientConsole &console = loopState.clients[slot].console;
        for (const auto &[name, value] : options.clientVars) console.cvars[name] = value;
        for (const auto &[name, value] : console.cvars)
            if (IsUserInfoCvar(name) && name != "name") withInfo.userInfo.emplace_back(name, value);
    }
    ConnectPlayer(slot, withInfo);
    ServerUserInfoFromConsole(slot);
    const ClientState &client = e.clients[slot];
    edict_t *ed = EdictOf(slot);
    ed->v.solid = SOLID_NOT;
    ed->v.maxspeed = 320;
    RecordText(
        EventKind::ServerNote, slot,
        "connected as \"" + options.name + "\", user id " + std::to_string(client.userId) + ", " + client.authId);
    return slot;
}

void ServerUserInfoFromConsole(int index) {
    if (!HasConsole(index)) return;
    const ClientConsole &console = loopState.clients[index].console;
    std::string &info = E().clients[index].infoBuffer;
    for (const auto &[name, value] : console.cvars)
        if (IsUserInfoCvar(name) && name != "name") SetInfoValue(info, name, value);
    for (const auto &[key, value] : console.userInfo)
        if (key != "name") SetInfoValue(info, key, value);
}

void ServerDisconnect(int index, const std::string &reason) {
    if (!Connected(index)) return;
    RecordText(EventKind::ServerNote, index, "dropped: " + reason);
    DisconnectPlayer(index);
    edict_t *ed = EdictOf(index);
    ed->free = 0;  // client slots stay allocated
    loopState.clients[index].inbox.clear();
}

// ---- commands

void ServerReceive(int index, const std::string &line) {
    if (!Connected(index)) return;
    CommandArgs args = Tokenize(line);
    if (args.argv.empty()) return;
    if (args.argv[0] == "setinfo") {
        // The engine keeps user info; the game library hears of the change.
        if (args.argv.size() < 3) return;
        GameUserInfo(index, args.argv[1], args.argv[2]);
        return;
    }
    PlayerCommand(index, line);
}

static std::string Trimmed(const std::string &text) {
    size_t first = text.find_first_not_of(" \t;");
    size_t last = text.find_last_not_of(" \t;\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

void PlayerTypes(int index, const std::string &text) {
    if (!HasConsole(index)) {
        // Bots have no console: what they "type" reaches the game directly.
        for (const std::string &line : SplitConsoleText(text)) ServerReceive(index, line);
        return;
    }
    ClientConsole &console = loopState.clients[index].console;
    console.Execute(text);
    for (const ConsoleAction &action : console.TakeActions()) {
        RecordText(EventKind::ClientAction, index, action.text + (action.value.empty() ? "" : "\t" + action.value),
                   action.kind);
        // A typed command that goes to the server just as typed: the transcript needs no second line.
        if (action.kind == ConsoleAction::Forward && action.text == Trimmed(text)) E().events.back().msgName = "typed";
    }
    for (const std::string &line : console.TakeOutgoing()) ServerReceive(index, line);
}

void DeliverStuffedText() {
    Engine &e = E();
    size_t end = e.events.size();
    for (size_t i = loopState.stuffDelivered; i < end; i++) {
        if (e.events[i].kind != EventKind::StuffText) continue;
        int index = e.events[i].player;
        if (!HasConsole(index)) continue;  // bots and proxies have no console to run it
        std::string text = e.events[i].text;
        ClientConsole &console = loopState.clients[index].console;
        console.ExecuteFromServer(text);
        for (const ConsoleAction &action : console.TakeActions())
            RecordText(EventKind::ClientAction, index, action.text + (action.value.empty() ? "" : "\t" + action.value),
                       action.kind);
        for (const std::string &line : console.TakeOutgoing()) loopState.clients[index].inbox.push_back(line);
    }
    loopState.stuffDelivered = e.events.size();
}

static int ClientByUserId(int userId) {
    for (int i = 1; i <= E().globals.maxClients; i++)
        if (Connected(i) && E().clients[i].userId == userId) return i;
    return 0;
}

// "changelevel <map>" and "map <map>": the next level, when the server has the map.
static void ChangeLevelCommand(const CommandArgs &args) {
    const std::string &word = args.argv[0];
    if (args.argv.size() < 2) return;
    const std::string &map = args.argv[1];
    if (!EngineTable().pfnIsMapValid(map.c_str())) {
        RecordText(EventKind::ServerNote, 0, word + ": map \"" + map + "\" not found on the server");
        return;
    }
    ServerStartMap(map, -1);
}

// "kick # <userid> [reason]" or "kick #<userid> [reason]" or "kick <name> [reason]".
static void KickCommand(const CommandArgs &args) {
    int index = 0;
    size_t reasonFrom = 2;
    if (args.argv.size() >= 3 && args.argv[1] == "#") {
        index = ClientByUserId(atoi(args.argv[2].c_str()));
        reasonFrom = 3;
    } else if (args.argv.size() >= 2 && args.argv[1].size() > 1 && args.argv[1][0] == '#') {
        index = ClientByUserId(atoi(args.argv[1].c_str() + 1));
    } else if (args.argv.size() >= 2) {
        for (int i = 1; i <= E().globals.maxClients && !index; i++)
            if (Connected(i) && E().clients[i].name == args.argv[1]) index = i;
    }
    std::string reason;
    for (size_t i = reasonFrom; i < args.argv.size(); i++) reason += (reason.empty() ? "" : " ") + args.argv[i];
    if (!index) {
        RecordText(EventKind::ServerNote, 0, "kick: no such client in \"" + args.argv[0] + " " + args.args + "\"");
        return;
    }
    ServerDisconnect(index, "kicked" + (reason.empty() ? std::string() : " (" + reason + ")"));
}

// "exec FILE": a file of the game directory; its text runs next, before
// whatever was already waiting in the command buffer.
static void ExecCommand(const CommandArgs &args) {
    if (args.argv.size() < 2) {
        RecordText(EventKind::ServerNote, 0, "exec: no file named");
        return;
    }
    const std::string &file = args.argv[1];
    int length = 0;
    byte *text = EngineTable().pfnLoadFileForMe(file.c_str(), &length);
    if (!text) {
        RecordText(EventKind::ServerNote, 0, "couldn't exec " + file);
        return;
    }
    RecordText(EventKind::ServerNote, 0, "execing " + file);
    InsertCommandText(std::string(reinterpret_cast<const char *>(text), static_cast<size_t>(length)) + "\n");
    EngineTable().pfnFreeFile(text);
}

// The engine's own commands, found by every server command line (the plugin's
// pfnServerCommand, the operator's console and configuration alike).
static void InstallEngineCommands() {
    SetEngineCommand("changelevel", ChangeLevelCommand);
    SetEngineCommand("map", ChangeLevelCommand);
    SetEngineCommand("kick", KickCommand);
    SetEngineCommand("exec", ExecCommand);
    InstallEngineConsole();
}

// Console text goes into the command buffer behind what is waiting there and
// the buffer runs: the server runs it between frames, in that order.
void ServerConsoleLine(const std::string &line) {
    AppendCommandText(line + "\n");
    ExecuteCommandBuffer();
}

void ServerExecuteCommands() { ExecuteCommandBuffer(); }

void ForgetEvents() {
    E().events.clear();
    loopState.stuffDelivered = 0;
}

// ---- the frame

void ServerFrame(float frameTime) {
    Engine &e = E();
    e.frameNumber++;
    if (!(frameTime > 0.0f)) frameTime = 1.0f / loopState.frameRate;
    e.globals.frametime = frameTime;
    e.globals.time += frameTime;

    // 1. The server's command buffer runs first in a host frame, so a command
    //    the plugin issued last frame (kick, changelevel) takes effect now.
    ServerExecuteCommands();

    // 2. Client packets, in client order: the string commands the client sent,
    //    then his movement command, which runs PlayerPreThink and PlayerPostThink.
    for (int i = 1; i <= e.globals.maxClients; i++) {
        if (!Connected(i)) continue;
        std::vector<std::string> inbox;
        inbox.swap(loopState.clients[i].inbox);
        for (const std::string &line : inbox) ServerReceive(i, line);
        if (!Connected(i)) continue;
        PlayerPreThink(EdictOf(i));
        if (loopState.playerMove) loopState.playerMove(i);  // PM_Move runs between the two thinks
        PlayerPostThink(EdictOf(i));
    }

    // 3. Physics: StartFrame, the entities' thinks and touches, then the game's
    //    rules update the time left (whole seconds, as the game keeps mp_timeleft).
    StartFrame();
    RunMapObjectPhysics();
    UpdateTimeLeft();

    // 4. The frame's messages go out: stuffed text reaches the consoles, and what
    //    they forward comes back in the next frame's packets.
    DeliverStuffedText();
}

// ---- game events

void GameSpawn(int index, int playerClass, int team) {
    if (!Connected(index)) return;
    edict_t *ed = EdictOf(index);
    // The classes' maximum health and armour (a scenario sets other values with "set").
    static const float classHealth[] = {100, 75, 90, 100, 90, 90, 300, 100, 90, 80, 100, 50};
    static const float classArmour[] = {0, 50, 50, 200, 120, 100, 300, 150, 100, 50, 0, 0};
    static const char *const classNames[] = {"no class", "scout", "sniper", "soldier",  "demoman", "medic",
                                             "hwguy",    "pyro",  "spy",    "engineer", "random",  "civilian"};
    if (team >= 0) ed->v.team = team;
    if (playerClass >= 0) ed->v.playerclass = playerClass;
    int c = ed->v.playerclass >= 0 && ed->v.playerclass <= 11 ? ed->v.playerclass : 0;
    ed->v.health = classHealth[c];
    ed->v.armorvalue = classArmour[c];
    ed->v.deadflag = DEAD_NO;
    ed->v.solid = SOLID_SLIDEBOX;
    ed->v.movetype = MOVETYPE_WALK;
    ed->v.flags |= FL_ONGROUND;
    ed->v.flags &= ~(FL_SPECTATOR | FL_NOTARGET);
    ed->v.friction = 1.0f;  // the player's own friction and gravity factors: movement multiplies by them
    ed->v.gravity = 1.0f;
    RecordText(EventKind::ServerNote, index,
               std::string("spawns as ") + classNames[c] + " on team " + GameTeamName(ed->v.team));
}

// A player dies: the game writes the death notice and logs the kill; the
// victim is dead until his next spawn.
void GameKill(int killer, int victim, const std::string &weapon) {
    SendDeathNotice(killer, victim, weapon);
    if (Connected(victim)) {
        edict_t *ed = EdictOf(victim);
        ed->v.health = 0;
        ed->v.deadflag = DEAD_RESPAWNABLE;
        ed->v.solid = SOLID_NOT;
    }
    if (!Connected(victim)) return;
    if (killer == victim)
        GameLog(LogName(victim) + " committed suicide with \"" + weapon + "\"\n");
    else if (Connected(killer))
        GameLog(LogName(killer) + " killed " + LogName(victim) + " with \"" + weapon + "\"\n");
    else
        GameLog(LogName(victim) + " committed suicide with \"" + weapon + "\" (world)\n");
}

// The messages themselves are written in tfc_events.cpp, as the tests send them.
void GameSentryKill(int killer, int owner) { PlaySentryDestroyed(owner, killer); }

void GameTeamScore(int team, int score) { SendTeamScore(GameTeamName(team), score); }

void GameHudText(int toIndex, const std::string &text, bool pro) {
    if (pro)
        SendHudTextProTo(toIndex, text);
    else
        SendHudTextTo(toIndex, text);
}

void GameTextMsg(int toIndex, int dest, const std::vector<std::string> &texts) { SendTextMsg(toIndex, dest, texts); }

// The engine stores the new value in the client's user info and tells the game,
// which takes a new name over into the player's entity.
void GameUserInfo(int index, const std::string &key, const std::string &value) {
    if (!Connected(index)) return;
    ClientState &client = E().clients[index];
    SetInfoValue(client.infoBuffer, key, value);
    RecordText(EventKind::ServerNote, index, "user info " + key + " = \"" + value + "\"");
    char *buffer = EngineTable().pfnGetInfoKeyBuffer(EdictOf(index));
    ClientUserInfoChanged(EdictOf(index), buffer);
    if (key == "name" && !value.empty() && client.name != value) {
        // The game takes "%" out of names, announces the change to everyone and logs it.
        std::string name = value;
        for (char &c : name)
            if (c == '%') c = ' ';
        SetInfoValue(client.infoBuffer, "name", name);
        std::string text = "* " + client.name + " changed name to " + name + "\n";
        GameMessageBegin(MSG_ALL, UserMsg("SayText"), nullptr, nullptr);
        GameWriteByte(index);
        GameWriteString(text.c_str());
        GameMessageEnd();
        GameLog(LogName(index) + " changed name to \"" + name + "\"\n");
        client.name = name;
        EdictOf(index)->v.netname = AllocString(name.c_str());
    }
}

void GameInconsistentFile(int index, const std::string &file) {
    if (!Connected(index)) return;
    char message[256] = {};
    InconsistentFile(EdictOf(index), file.c_str(), message);
}

}  // namespace sim
