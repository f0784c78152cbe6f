/*
 * Keeps one server's map state in a single static TfcServerState: the per-map config lines, the
 * map start time, the level-change count, the map name and one console per client slot.
 * InstallServerBuiltins must run first, because it wipes that state and wires up kick, changelevel
 * and the map-load step that replays perMapConfig. RunGameFrames advances time and writes
 * mp_timeleft before each engine frame. ChangeLevel restarts the clock and reconnects the players
 * it saw. Client consoles run typed or stuffed lines locally and pass unknown commands to
 * PlayerCommand.
 */
#include "sim/tfc_server.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sim {

struct TfcServerState {
    std::vector<std::string> perMapConfig;
    float mapStartTime = 0;
    int levelChanges = 0;
    std::string currentMap;
    // Index 0 is also the slot ConsoleOf falls back to for out-of-range indexes.
    ScriptedConsole consoles[MAX_SIM_CLIENTS + 1];
};
static TfcServerState state;

static float CVarLimitMinutes() {
    auto found = E().cvars.find("mp_timelimit");
    // A missing mp_timelimit cvar reads as 0, which keeps mp_timeleft at "0".
    return found == E().cvars.end() ? 0.0f : found->second.value;
}
static float CVarLimitSeconds() { return CVarLimitMinutes() * 60.0f; }

static void KickCommand(const CommandArgs &args) { KickFromArgs(args); }
static void ChangeLevelCommand(const CommandArgs &args) {
    if (args.argv.size() < 2) return;
    const std::string &map = args.argv[1];
    const std::vector<std::string> &valid = E().validMaps;
    // An empty validMaps list accepts any map name; otherwise the name must match one entry
    // exactly.
    if (!valid.empty()) {
        bool found = false;
        for (const std::string &name : valid) found = found || name == map;
        if (!found) return;  // the engine refuses a map it does not have
    }
    ChangeLevel(map);
}

void InstallServerBuiltins() {
    state = TfcServerState{};
    for (int i = 0; i <= MAX_SIM_CLIENTS; i++) ResetConsole(i);
    SetEngineCommand("kick", KickCommand);
    SetEngineCommand("changelevel", ChangeLevelCommand);
    // The lambda reads state.perMapConfig when the map loads, so SetPerMapConfig may be called
    // before or after this.
    SetMapLoadStep([] { RunOperatorConfig(state.perMapConfig); });
}

void RunOperatorConfig(const std::vector<std::string> &lines) {
    for (const std::string &line : lines) ExecuteServerCommand(line);
}

void SetPerMapConfig(const std::vector<std::string> &lines) { state.perMapConfig = lines; }

void StartClockedMap(const std::string &mapName, float timeLimitMinutes) {
    StartMap(mapName, timeLimitMinutes);
    // The clock starts at the engine time after StartMap, so MapElapsed is 0 right after this
    // call.
    state.mapStartTime = E().globals.time;
    state.currentMap = mapName;
}

float MapElapsed() { return E().globals.time - state.mapStartTime; }

void RunGameFrames(float seconds, float dt) {
    Engine &e = E();
    // Rounded rather than truncated, so 0.3 s at dt 0.1 gives 3 frames even if the division lands
    // at 2.9999.
    int frames = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < frames; i++) {
        float next = e.globals.time + dt;
        // The value is for the end of the frame about to run. With mp_timelimit 20 (1200 s), the
        // first frame of a map gives 1200 - 0.1 = 1199.9, written as "1199"; past the limit it
        // stays "0".
        float left = CVarLimitSeconds() - (next - state.mapStartTime);
        char text[32];
        snprintf(text, sizeof(text), "%d", left > 0 ? static_cast<int>(left) : 0);
        SetCvar("mp_timeleft", text);
        RunFrame(dt);
    }
}

int KickFromArgs(const CommandArgs &args) {
    Engine &e = E();
    if (args.argv.size() < 2) return 0;
    int target = 0;
    std::string who = args.argv[1];
    if (who[0] == '#') {
        // "#12" yields "12", and a bare "#" takes the next argument instead; atoi turns a
        // non-number into 0.
        std::string number = who.size() > 1 ? who.substr(1) : (args.argv.size() > 2 ? args.argv[2] : "");
        int userId = atoi(number.c_str());
        // The loop does not stop at a match, so when several connected clients share a userid or
        // name, the highest index is kicked.
        for (int i = 1; i <= e.globals.maxClients; i++)
            if (e.clients[i].connected && e.clients[i].userId == userId) target = i;
    } else {
        for (int i = 1; i <= e.globals.maxClients; i++)
            if (e.clients[i].connected && e.clients[i].name == who) target = i;
    }
    if (target) DisconnectPlayer(target);
    return target;
}

void ChangeLevel(const std::string &mapName) {
    Engine &e = E();
    struct Returning {
        int index;
        ConnectOptions options;
    };
    // Client details are copied before StartClockedMap, so each player reconnects at his old index
    // with the same name, userid and auth id.
    std::vector<Returning> returning;
    for (int i = 1; i <= e.globals.maxClients; i++) {
        const ClientState &client = e.clients[i];
        if (!client.connected) continue;
        ConnectOptions options;
        options.name = client.name;
        options.userId = client.userId;
        options.authId = client.authId;
        // A client flagged both fake and proxy comes back as a bot.
        options.kind = client.fake ? ClientKind::Bot : (client.proxy ? ClientKind::Proxy : ClientKind::Human);
        returning.push_back({i, options});
    }
    StartClockedMap(mapName, CVarLimitMinutes());
    state.levelChanges++;
    for (const Returning &client : returning) ConnectPlayer(client.index, client.options);
}

int LevelChanges() { return state.levelChanges; }
std::string CurrentMap() { return state.currentMap; }

void ChangeUserInfo(int index, const std::string &key, const std::string &value) {
    Engine &e = E();
    // Out-of-range or disconnected indexes change nothing, and the game library is not called.
    if (index < 1 || index > e.globals.maxClients || !e.clients[index].connected) return;
    ClientState &client = e.clients[index];
    SetInfoValue(client.infoBuffer, key, value);
    char *buffer = EngineTable().pfnGetInfoKeyBuffer(EdictOf(index));
    ClientUserInfoChanged(EdictOf(index), buffer);
}

void SetTeam(int index, int team) {
    edict_t *ed = EdictOf(index);
    if (ed) ed->v.team = team;
}

ScriptedConsole &ConsoleOf(int index) {
    // Any bad index shares slot 0's console instead of reading outside the array.
    if (index < 0 || index > MAX_SIM_CLIENTS) index = 0;
    return state.consoles[index];
}

void ResetConsole(int index) {
    ScriptedConsole &console = ConsoleOf(index);
    // Aliases and forwarded commands are cleared along with the cvars.
    console = ScriptedConsole{};
    console.cvars = {{"cl_lc", "0"}, {"cl_lb", "0"}, {"cl_lw", "0"}};
}

// Commands of a line, split at ";" outside quotes.
static std::vector<std::string> SplitCommands(const std::string &line) {
    std::vector<std::string> commands;
    std::string current;
    bool quoted = false;
    for (char c : line) {
        // Quotes stay in the command text and only stop ";" from splitting; a newline splits even
        // inside quotes.
        if (c == '"') quoted = !quoted;
        if ((c == ';' && !quoted) || c == '\n') {
            commands.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last piece is always kept, so "a;" gives "a" plus an empty command, which RunClientLine
    // skips.
    commands.push_back(current);
    return commands;
}

static void RunClientLine(int index, const std::string &line, int depth) {
    // Depths 0 through 16 run, so a chain of seventeen nested aliases still executes; the next
    // level is dropped silently.
    if (depth > 16) return;  // the client stops runaway alias loops too
    ScriptedConsole &console = ConsoleOf(index);
    for (const std::string &command : SplitCommands(line)) {
        CommandArgs args = Tokenize(command);
        if (args.argv.empty()) continue;
        const std::string &word = args.argv[0];
        // Checked before the alias table, so "alias" itself can never be redefined; with fewer
        // than three words, nothing is defined.
        if (word == "alias") {
            if (args.argv.size() >= 3) console.aliases[args.argv[1]] = args.argv[2];
            continue;
        }
        // An alias wins over a cvar or server command of the same name.
        auto alias = console.aliases.find(word);
        if (alias != console.aliases.end()) {
            RunClientLine(index, alias->second, depth + 1);
            continue;
        }
        auto cvar = console.cvars.find(word);
        if (cvar != console.cvars.end()) {
            // A cvar name given alone changes nothing.
            if (args.argv.size() >= 2) cvar->second = args.argv[1];
            continue;
        }
        // Unknown to the client: it goes to the server as a client command.
        console.forwarded.push_back(command);
        PlayerCommand(index, command);
    }
}

void ClientType(int index, const std::string &line) { RunClientLine(index, line, 0); }

int DeliverStuffedText(int index) {
    Engine &e = E();
    std::vector<std::string> texts;
    // Only this player's unrun texts (value 0) are taken, and each is marked run before any
    // executes, so a second call does not repeat them.
    for (Event &event : e.events) {
        if (event.kind != EventKind::StuffText || event.player != index || event.value != 0) continue;
        event.value = 1;  // run once
        texts.push_back(event.text);
    }
    // Texts stuffed while these run are not in the list; they wait for the next call.
    for (const std::string &text : texts) RunClientLine(index, text, 0);
    return static_cast<int>(texts.size());
}

}  // namespace sim
