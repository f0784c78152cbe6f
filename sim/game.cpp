#include "sim/game.h"

#include <cstring>

#include "sim/game_objects.h"

namespace sim {

// mapRunning lets StartMap deactivate the previous map before activating the next. ResetGame puts
// it back to false.
struct GameState {
    bool mapRunning = false;
};
// Optional. When set, ClientCommandHook passes every client command on to it after recording it.
static void (*gameCommandHandler)(edict_t *) = nullptr;
void SetGameCommandHandler(void (*handler)(edict_t *)) { gameCommandHandler = handler; }
static GameState gameState;

void ResetGame() { gameState = GameState{}; }

// player 0 means no particular client.
static void RecordGameSaw(const std::string &text, int player = 0) {
    Event event;
    event.kind = EventKind::GameSaw;
    event.text = text;
    event.player = player;
    Record(std::move(event));
}

// The messages the game registers, in the order the real game does it first.
static const char *const GAME_USER_MESSAGES[] = {
    "SelAmmo",    "CurWeapon",  "Geiger",     "Flashlight", "FlashBat",    "Health",     "Damage",      "Battery",
    "SecAmmoVal", "Train",      "HudText",    "SayText",    "TextMsg",     "WeaponList", "ResetHUD",    "InitHUD",
    "GameTitle",  "DeathMsg",   "ScoreInfo",  "TeamInfo",   "TeamScore",   "GameMode",   "MOTD",        "ServerName",
    "AmmoPickup", "WeapPickup", "ItemPickup", "HideWeapon", "SetFOV",      "ShowMenu",   "ScreenShake", "ScreenFade",
    "AmmoX",      "Bench",      "Concuss",    "StatusText", "StatusValue", "ValClass",   "TeamNames",   "Feign",
    "Detpack",    "VGUIMenu",   "BuildSt",    "RandomPC",   "HudTextPro",
};

// Registers each game message through the engine table with size -1, then the game's cvars.
// mp_timelimit and mp_timeleft get their defaults here; StartMap overwrites both.
static void GameInitHook() {
    for (const char *name : GAME_USER_MESSAGES) EngineTable().pfnRegUserMsg(name, -1);
    RegisterEngineCvar("mp_timelimit", "30", FCVAR_SERVER);
    RegisterEngineCvar("mp_timeleft", "0", FCVAR_SERVER);
    RegisterEngineCvar("tfc_clanbattle_prematch", "0");
    RegisterEngineCvar("sv_visiblemaxplayers", "-1");
    RegisterEngineCvar("hostname", "corvid test server");
    RegisterEngineCvar("developer", "0");
    RecordGameSaw("GameInit");
}

// Returns 0 for every entity spawned.
static int SpawnHook(edict_t *) { return 0; }

// Accepts every connection (returns 1) and records only the name; the address and reject buffer
// are ignored.
static qboolean ClientConnectHook(edict_t *pEntity, const char *name, const char *, char *) {
    RecordGameSaw(std::string("ClientConnect ") + name, IndexOf(pEntity));
    return 1;
}

// The game makes its player object for the client as he is put in the server.
static void ClientPutInServerHook(edict_t *pEntity) { GiveGameObject(IndexOf(pEntity)); }

// Rebuilds the line from the tokenised argv joined by single spaces, so quoting is lost. For
// example, say "hi there" gives argv [say, hi there] and is recorded as "ClientCommand say hi
// there".
static void ClientCommandHook(edict_t *pEntity) {
    std::string line;
    for (size_t i = 0; i < E().currentArgs.argv.size(); i++) {
        if (i) line += ' ';
        line += E().currentArgs.argv[i];
    }
    RecordGameSaw("ClientCommand " + line, IndexOf(pEntity));
    if (gameCommandHandler) gameCommandHandler(pEntity);
}

// Records the file and returns 1 for every file.
static int InconsistentFileHook(const edict_t *player, const char *filename, char *) {
    RecordGameSaw(std::string("InconsistentFile ") + filename, IndexOf(player));
    return 1;
}

// Zeroing first leaves every hook not assigned below null.
static DLL_FUNCTIONS BuildGameTable() {
    DLL_FUNCTIONS table;
    memset(&table, 0, sizeof(table));
    table.pfnGameInit = GameInitHook;
    table.pfnSpawn = SpawnHook;
    table.pfnClientConnect = ClientConnectHook;
    table.pfnClientPutInServer = ClientPutInServerHook;
    table.pfnClientCommand = ClientCommandHook;
    table.pfnInconsistentFile = InconsistentFileHook;
    return table;
}

// Built once, on the first call, and shared by every later caller.
const DLL_FUNCTIONS &GameTable() {
    static const DLL_FUNCTIONS table = BuildGameTable();
    return table;
}

void InitGame() { GameInit(); }

// Stops before InitGame when the plugin fails to load.
bool BootServer(int maxClients, std::string *error) {
    StartServer(maxClients);
    if (!LoadPlugin(DefaultPluginPath(), error)) return false;
    InitGame();
    return true;
}

// mp_timelimit is written with %g, so 2.5 gives "2.5". mp_timeleft is the limit in whole seconds,
// truncated, so 2.5 gives "150". The world edict 0 is spawned before ServerActivate receives the
// current edict count and maxClients.
void StartMap(const std::string &mapName, float timeLimitMinutes) {
    Engine &e = E();
    if (gameState.mapRunning) ServerDeactivate();
    e.globals.mapname = AllocString(mapName.c_str());
    char limit[32];
    snprintf(limit, sizeof(limit), "%g", timeLimitMinutes);
    SetCvar("mp_timelimit", limit);
    snprintf(limit, sizeof(limit), "%d", static_cast<int>(timeLimitMinutes * 60.0f));
    SetCvar("mp_timeleft", limit);
    Spawn(EdictOf(0));
    ServerActivate(EdictOf(0), e.numEdicts, e.globals.maxClients);
    gameState.mapRunning = true;
}

// Rejects indexes outside 1..maxClients. The entity's fields are wiped and rebuilt as a 32x32x72
// player hull with its eyes 28 units above the origin.
edict_t *ConnectPlayer(int index, const ConnectOptions &options) {
    Engine &e = E();
    if (index < 1 || index > e.globals.maxClients) return nullptr;
    edict_t *ed = EdictOf(index);
    memset(&ed->v, 0, sizeof(ed->v));
    ed->free = 0;
    ed->v.pContainingEntity = ed;
    ed->v.classname = AllocString("player");
    ed->v.netname = AllocString(options.name.c_str());
    ed->v.flags = FL_CLIENT;
    if (options.kind == ClientKind::Bot) ed->v.flags |= FL_FAKECLIENT;
    if (options.kind == ClientKind::Proxy) ed->v.flags |= FL_PROXY;
    ed->v.solid = SOLID_SLIDEBOX;
    const float mins[3] = {-16, -16, -36}, maxs[3] = {16, 16, 36};
    for (int i = 0; i < 3; i++) {
        ed->v.mins[i] = mins[i];
        ed->v.maxs[i] = maxs[i];
    }
    ed->v.view_ofs[2] = 28;

    ClientState &client = e.clients[index];
    client = ClientState{};
    client.connected = true;
    client.fake = options.kind == ClientKind::Bot;
    client.proxy = options.kind == ClientKind::Proxy;
    // A given id is kept, and nextUserId moves past it: with nextUserId 3, an id of 10 makes
    // nextUserId 11.
    client.userId = options.userId ? options.userId : e.nextUserId;
    if (client.userId >= e.nextUserId) e.nextUserId = client.userId + 1;
    client.name = options.name;
    // Without a given id, a human with userId 5 gets "STEAM_0:0:5".
    if (!options.authId.empty())
        client.authId = options.authId;
    else if (client.fake)
        client.authId = "BOT";
    else if (client.proxy)
        client.authId = "HLTV";
    else
        client.authId = "STEAM_0:0:" + std::to_string(client.userId);
    // "name" is set first, so a "name" key in userInfo overrides it in the buffer while
    // client.name keeps options.name.
    SetInfoValue(client.infoBuffer, "name", options.name);
    for (const auto &[key, value] : options.userInfo) SetInfoValue(client.infoBuffer, key, value);

    // ClientConnect's answer is not checked; ClientPutInServer always follows.
    ClientConnect(ed, options.name.c_str(), "127.0.0.1:27005");
    ClientPutInServer(ed);
    return ed;
}

// Does nothing for bad or unconnected slots. ClientDisconnect runs before the state is cleared, so
// the hooks still see the player.
void DisconnectPlayer(int index) {
    Engine &e = E();
    if (index < 1 || index > e.globals.maxClients || !e.clients[index].connected) return;
    ClientDisconnect(EdictOf(index));
    e.clients[index] = ClientState{};
    edict_t *ed = EdictOf(index);
    memset(&ed->v, 0, sizeof(ed->v));
    ed->v.pContainingEntity = ed;
}

// The previous arguments are restored afterwards, so a command issued while another is being
// handled does not clobber its caller's Cmd_Argv view.
META_RES PlayerCommand(int index, const std::string &line) {
    Engine &e = E();
    CommandArgs saved = e.currentArgs;
    e.currentArgs = Tokenize(line);
    META_RES result = ClientCommand(EdictOf(index));
    e.currentArgs = saved;
    return result;
}

void RunServerCommands() { ExecuteCommandBuffer(); }

// Connected clients think in index order, and the command buffer is drained after all thinking.
void RunFrame(float frameTime) {
    Engine &e = E();
    e.globals.time += frameTime;
    e.globals.frametime = frameTime;
    StartFrame();
    for (int i = 1; i <= e.globals.maxClients; i++) {
        if (!e.clients[i].connected) continue;
        PlayerPreThink(EdictOf(i));
        PlayerPostThink(EdictOf(i));
    }
    RunServerCommands();
}

// Looks the id up by name; an unknown name leaves id 0. A positive toIndex sends MSG_ONE to that
// player; otherwise MSG_ALL.
void SendUserMessage(const std::string &name, int toIndex, const std::vector<MessageItem> &items) {
    int id = 0;
    for (const UserMessage &message : E().userMessages)
        if (message.name == name) id = message.id;
    GameMessageBegin(toIndex > 0 ? MSG_ONE : MSG_ALL, id, nullptr, toIndex > 0 ? EdictOf(toIndex) : nullptr);
    for (const MessageItem &item : items) {
        switch (item.kind) {
            case MessageItem::Byte: GameWriteByte(item.number); break;
            case MessageItem::Char: GameWriteChar(item.number); break;
            case MessageItem::Short: GameWriteShort(item.number); break;
            case MessageItem::Long: GameWriteLong(item.number); break;
            case MessageItem::String: GameWriteString(item.text.c_str()); break;
            default: GameWriteCoord(item.real); break;
        }
    }
    GameMessageEnd();
}

// The fields a kind does not use are left zero or empty.
MessageItem ByteItem(int value) { return MessageItem{MessageItem::Byte, value, 0, ""}; }
MessageItem ShortItem(int value) { return MessageItem{MessageItem::Short, value, 0, ""}; }
MessageItem StringItem(const std::string &text) { return MessageItem{MessageItem::String, 0, 0, text}; }

}  // namespace sim
