// Player movement in the simulated server, as the engine runs it: one
// playermove_t for the whole server, filled from the player's edict and the
// world before each of his commands, run through PM_Move (the plugin's pre-hook,
// then the game library's movement unless superseded) and copied back after.
// The world's boxes are the movement world's brushes, so traces and movement
// see the same map.
#pragma once
#include <string>
#include <vector>

namespace sim {

// One command as the client sends it.
struct MoveCommand {
    float forwardmove = 0.0f;
    float sidemove = 0.0f;
    float upmove = 0.0f;
    float viewangles[3] = {0.0f, 0.0f, 0.0f};  // pitch, yaw, roll
    int buttons = 0;                           // IN_* bits
    int msec = 10;
};

// What one command did to the player.
struct MoveOutcome {
    int result = 0;        // META_RES the plugin's PM_Move wrote
    bool gameRan = false;  // the game library's movement ran (not superseded)
    float origin[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    int flags = 0;
    int usehull = 0;
    int waterlevel = 0;
    int movetype = 0;
    std::vector<std::string> sounds;
};

// Queues commands in the player's client; his next packets carry them, one a frame.
// A player whose client has sent a command keeps sending one every frame (idle
// when nothing is queued), as a connected client does.
void QueueMoveCommands(int index, const MoveCommand &command, int count);
int QueuedMoveCommands(int index);
// The client's current view angles (what an idle command carries).
void ClientViewAngles(int index, float *angles);

// Called with the outcome of every command a player's client sent; the movement
// verbs narrate from it.
using MoveObserver = void (*)(int index, const MoveCommand &command, const MoveOutcome &outcome, bool queued);
void SetMoveObserver(MoveObserver observer);

// Installs the movement command into the server loop (SV().playerMove); a fresh
// boot clears the slot, so this also starts the movement state afresh.
void InstallPlayerMovement();

// Calls the movement code made into the movement record's engine services
// since the movement world was made: all of them, and the hull traces alone.
long MovementEngineCalls();
long MovementTraceCalls();

// Text of a flag set for the transcript: "onground ducking", "airborne", "swimming waterjump"...
std::string MoveFlagsText(int flags, int waterlevel);

}  // namespace sim
