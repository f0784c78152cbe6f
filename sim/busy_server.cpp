#include "sim/busy_server.h"

#include "sim/gamedir.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "sim/engine.h"
#include "sim/player_move.h"
#include "sim/server.h"
#include "sim/tfc_events.h"
#include "sim/world.h"

namespace sim {

namespace {

constexpr int FRAMES_BETWEEN_CHATS = 20;
constexpr int FRAMES_BETWEEN_KILLS = 50;
constexpr int RESPAWN_FRAMES = 40;            // a victim is back before the next kill
constexpr int LEG_COMMANDS = 50;              // each player runs a square, one side per leg
constexpr int WARM_UP_FRAMES = 300;           // connect-time pushes delivered and answered
constexpr float TIME_LIMIT_MINUTES = 600.0f;  // the vote never starts during a run

int scheduleFrame = 0;  // frames run since the start
int blueScore = 0;
int respawnAt[BUSY_PLAYERS + 1];  // schedule frame of a dead player's spawn; 0 alive
int legs[BUSY_PLAYERS + 1];       // legs of his square run so far

int Blue(int n) { return 2 * (n % (BUSY_PLAYERS / 2)) + 1; }  // odd slots play blue
int Red(int n) { return 2 * (n % (BUSY_PLAYERS / 2)) + 2; }   // even slots red

void NextLeg(int index) {
    MoveCommand command;
    command.forwardmove = 400.0f;
    command.viewangles[1] = 90.0f * static_cast<float>(legs[index]++ % 4);
    command.buttons = IN_FORWARD;
    QueueMoveCommands(index, command, 1);
    command.buttons = IN_FORWARD | IN_JUMP;  // a jump at every corner meets the speed limit
    QueueMoveCommands(index, command, 1);
    command.buttons = IN_FORWARD;
    QueueMoveCommands(index, command, LEG_COMMANDS - 2);
}

void Chat(int n) {
    int index = n % BUSY_PLAYERS + 1;
    if (n % 2 == 0)
        PlayerTypes(index, "say_team \"%c with %h/%a, enemy flag %fe, ours %ft, %t left, watching %i\"");
    else
        PlayerTypes(index, "say nice one");
}

void Kill(int n) {
    int killer = Blue(n), victim = Red(n + 3);
    if (n % 2) std::swap(killer, victim);
    GameKill(killer, victim, "rocket");
    respawnAt[victim] = scheduleFrame + RESPAWN_FRAMES;
}

// One cycle of the flags: the red flag taken, dropped and returned, then taken
// and captured; the blue flag taken, dropped and returned.
void Flags(int cycle, int at) {
    int carrier = Blue(cycle), capper = Blue(cycle + 5), taker = Red(cycle + 2);
    switch (at) {
        case 0: PlayFlagTake(carrier); break;
        case 50: PlayFlagTake(taker); break;
        case 100: PlayFlagDrop(carrier); break;
        case 150: PlayFlagDrop(taker); break;
        case 200: PlayFlagReturn(2); break;
        case 250: PlayFlagTake(capper); break;
        case 300: PlayFlagReturn(1); break;
        case 350: PlayCapture(capper, ++blueScore); break;
        default: break;
    }
}

}  // namespace

bool BusyServerStart(const std::string &pluginPath, std::string *error) {
    ClearWorld();
    std::string ignored;
    AddWorldLine("solid -4096 -4096 -64 4096 4096 0 texture CONCRETE1", &ignored);
    if (!ServerBoot(BUSY_PLAYERS, pluginPath, error)) return false;
    InstallPlayerMovement();  // fresh movement state, also after an earlier server in this process
    ServerLoop &loop = SV();
    loop.mapEntities = {
        MapEntity{{{"classname", "item_tfgoal"}, {"team_no", "2"}, {"pausetime", "45"}}},
        MapEntity{{{"classname", "item_tfgoal"}, {"team_no", "1"}, {"pausetime", "45"}}},
    };
    // The operator's settings and locks, in the plugin's own file: it runs at every map start.
    std::string config = "corvid_options 2047\ncorvid_triggers 255\ncorvid_speedlimit 1.5\ncorvid_mapvote 1\n";
    char line[96];
    for (int i = 0; i < BUSY_LOCKS; i++) {
        // Half of them force a value; the names share the prefix real locks have.
        snprintf(line, sizeof(line), i % 2 ? "corvid_addcvarlock cl_lock%03d\n" : "corvid_addcvarlock cl_lock%03d 1\n",
                 i);
        config += line;
    }
    if (!GameDirMount("", error) || !GameDirWrite("addons/corvid/corvid.cfg", config, error)) return false;
    ServerStartMap("2fort", TIME_LIMIT_MINUTES);

    for (int index = 1; index <= BUSY_PLAYERS; index++) {
        ConnectOptions options;
        snprintf(line, sizeof(line), "player%02d", index);
        options.name = line;
        ServerConnect(index, options, line);
        GameSpawn(index, (index % 9) + 1, index % 2 ? 1 : 2);
        // Spread over the floor, one square each.
        edict_t *ed = EdictOf(index);
        ed->v.origin[0] = -1024.0f + 256.0f * static_cast<float>((index - 1) % 8);
        ed->v.origin[1] = -512.0f + 256.0f * static_cast<float>((index - 1) / 8);
        ed->v.origin[2] = 40.0f;  // just above the floor: he lands on it
        PlayerTypes(index, "shud");
        PlayerTypes(index, index % 2 ? "sspeedo graph" : "sspeedo text");
        PlayerTypes(index, "sannouncer");
        respawnAt[index] = 0;
        legs[index] = 0;
    }
    scheduleFrame = 0;
    blueScore = 0;
    for (int i = 0; i < WARM_UP_FRAMES; i++) BusyServerFrame();
    return true;
}

void BusyServerFrame(BusyFrameEvents seen) {
    int f = scheduleFrame;
    for (int index = 1; index <= BUSY_PLAYERS; index++) {
        if (QueuedMoveCommands(index) == 0) NextLeg(index);
        if (respawnAt[index] && respawnAt[index] <= f) {
            GameSpawn(index, -1, -1);
            respawnAt[index] = 0;
        }
    }
    if (f % FRAMES_BETWEEN_CHATS == 0) Chat(f / FRAMES_BETWEEN_CHATS);
    if (f % FRAMES_BETWEEN_KILLS == FRAMES_BETWEEN_KILLS / 2) Kill(f / FRAMES_BETWEEN_KILLS);
    Flags(f / BUSY_CYCLE_FRAMES, f % BUSY_CYCLE_FRAMES);
    ServerFrame();
    if (seen) seen();
    ForgetEvents();
    scheduleFrame++;
}

}  // namespace sim
