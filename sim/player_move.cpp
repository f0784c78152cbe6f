#include "sim/player_move.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>

#include "pmworld.h"
#include "sim/engine.h"
#include "sim/host.h"
#include "sim/server.h"
#include "sim/world.h"

namespace sim {

namespace {

struct ClientMove {
    int userId = -1;       // the client these commands belong to; a new one in the slot starts afresh
    bool sending = false;  // his client sends a command every frame
    std::deque<MoveCommand> queue;
    float viewangles[3] = {0.0f, 0.0f, 0.0f};
};

struct MovementState {
    std::unique_ptr<pmsim::PmWorld> world;
    ClientMove clients[MAX_SIM_CLIENTS + 1];
    MoveObserver observer = nullptr;
    std::string levelMap;  // PM_Init runs once per level, before its first command
    double levelTime = -1.0;
    int lastFrame = 0;    // a server booted afresh counts frames from zero again
    int engineReset = 0;  // the engine reset this state belongs to
    bool stale = false;
};

MovementState *movement;
META_RES lastResult = MRES_UNSET;

// The engine's dispatch of the movement entry: the plugin's pre-hook, then the game library's.
void HostMove(playermove_t *ppmove, qboolean server) { lastResult = PM_Move(ppmove, server); }
void HostInit(playermove_t *ppmove) { PM_Init(ppmove); }

ClientMove &ClientOf(int index) {
    ClientMove &client = movement->clients[index];
    if (client.userId != E().clients[index].userId) {
        client = ClientMove{};
        client.userId = E().clients[index].userId;
        const entvars_t &v = EdictOf(index)->v;
        for (int a = 0; a < 3; a++) client.viewangles[a] = v.v_angle[a];
    }
    return client;
}

pmsim::Vec3 V(const float *v) { return {v[0], v[1], v[2]}; }

// The movement world's brushes are the world boxes: solid boxes and ramps are brushes,
// liquids and currents are liquid brushes, ladders are movement entities. The
// other players are physics entities, as the engine lists them for every command.
void BuildMap(pmsim::PmWorld &world, int mover) {
    world.ClearMap();
    for (const WorldBox &box : TheWorld().boxes) {
        if (box.ramp)
            world.AddRamp(box.mins[0], box.maxs[0], box.mins[1], box.maxs[1], box.mins[2],
                          static_cast<float>(std::atan2(box.maxs[2] - box.mins[2], box.maxs[0] - box.mins[0]) * 180.0 /
                                             3.14159265358979323846),
                          box.texture.c_str());
        else if (box.contents == CONTENTS_SOLID)
            world.AddBox(V(box.mins), V(box.maxs), box.texture.c_str());
        else if (box.contents == CONTENTS_LADDER)
            world.AddLadder(V(box.mins), V(box.maxs));
        else
            world.AddLiquid(V(box.mins), V(box.maxs), box.contents);
    }
    for (int i = 1; i <= E().globals.maxClients; i++) {
        if (i == mover || !E().clients[i].connected) continue;
        const entvars_t &v = EdictOf(i)->v;
        if (v.solid == SOLID_NOT || v.deadflag != DEAD_NO) continue;
        world.AddPlayerEntity(V(v.origin), i);
    }
}

float CvarOr(const char *name, float fallback) {
    auto found = E().cvars.find(name);
    return found == E().cvars.end() ? fallback : found->second.value;
}

// Server movement settings from the server's variables where the scenario set them.
void ReadMoveVars(movevars_t &mv) {
    mv.gravity = CvarOr("sv_gravity", 800.0f);
    mv.stopspeed = CvarOr("sv_stopspeed", 100.0f);
    mv.maxspeed = CvarOr("sv_maxspeed", 320.0f);
    mv.accelerate = CvarOr("sv_accelerate", 10.0f);
    mv.airaccelerate = CvarOr("sv_airaccelerate", 10.0f);
    mv.wateraccelerate = CvarOr("sv_wateraccelerate", 10.0f);
    mv.friction = CvarOr("sv_friction", 4.0f);
    mv.edgefriction = CvarOr("edgefriction", 2.0f);
    mv.stepsize = CvarOr("sv_stepsize", 18.0f);
    mv.maxvelocity = CvarOr("sv_maxvelocity", 2000.0f);
    mv.footsteps = static_cast<int>(CvarOr("mp_footsteps", 1.0f));
}

// The fields the engine carries between a player's edict and his movement
// record, one row each. Both copies walk this table, so a field is added in
// one place; the direction says which way it travels.
enum FieldWay { FIELD_IN, FIELD_OUT, FIELD_BOTH };
// FIELD_SAME: one type on both sides. FIELD_INT_AS_FLOAT: the edict keeps an
// int the movement code reads as a float (truncated on the way back).
enum FieldKind { FIELD_SAME, FIELD_INT_AS_FLOAT };

struct MoveField {
    size_t edictOffset;  // in entvars_t
    size_t moveOffset;   // in playermove_t
    size_t size;         // bytes on each side (FIELD_SAME)
    FieldWay way;
    FieldKind kind;
};

// A row whose two sides must have the same size: a mismatch stops the build.
constexpr MoveField SameField(size_t edictOffset, size_t edictSize, size_t moveOffset, size_t moveSize, FieldWay way) {
    return edictSize == moveSize ? MoveField{edictOffset, moveOffset, edictSize, way, FIELD_SAME}
                                 : throw "edict and movement fields differ in size";
}

#define MOVE_FIELD(edictField, moveField, way)                                                                   \
    SameField(offsetof(entvars_t, edictField), sizeof(entvars_t::edictField), offsetof(playermove_t, moveField), \
              sizeof(playermove_t::moveField), way)
#define MOVE_INT_AS_FLOAT(edictField, moveField, way)                                                            \
    MoveField {                                                                                                  \
        offsetof(entvars_t, edictField), offsetof(playermove_t, moveField), sizeof(int), way, FIELD_INT_AS_FLOAT \
    }

constexpr MoveField moveFields[] = {
    MOVE_FIELD(origin, origin, FIELD_BOTH),
    MOVE_FIELD(velocity, velocity, FIELD_BOTH),
    MOVE_FIELD(basevelocity, basevelocity, FIELD_BOTH),
    MOVE_FIELD(movedir, movedir, FIELD_BOTH),
    MOVE_FIELD(view_ofs, view_ofs, FIELD_BOTH),
    MOVE_FIELD(punchangle, punchangle, FIELD_BOTH),
    MOVE_FIELD(v_angle, angles, FIELD_BOTH),
    MOVE_FIELD(flags, flags, FIELD_BOTH),
    MOVE_FIELD(movetype, movetype, FIELD_BOTH),
    MOVE_FIELD(waterlevel, waterlevel, FIELD_BOTH),
    MOVE_FIELD(watertype, watertype, FIELD_BOTH),
    MOVE_FIELD(friction, friction, FIELD_BOTH),
    MOVE_FIELD(gravity, gravity, FIELD_IN),  // the game owns gravity; movement only reads it
    MOVE_FIELD(bInDuck, bInDuck, FIELD_BOTH),
    MOVE_INT_AS_FLOAT(flDuckTime, flDuckTime, FIELD_BOTH),
    MOVE_FIELD(flTimeStepSound, flTimeStepSound, FIELD_BOTH),
    MOVE_FIELD(iStepLeft, iStepLeft, FIELD_BOTH),
    MOVE_FIELD(flFallVelocity, flFallVelocity, FIELD_BOTH),
    MOVE_INT_AS_FLOAT(flSwimTime, flSwimTime, FIELD_BOTH),
    MOVE_FIELD(oldbuttons, oldbuttons, FIELD_BOTH),
    MOVE_FIELD(teleport_time, waterjumptime, FIELD_BOTH),  // the engine keeps the water-jump timer there
    MOVE_FIELD(deadflag, deadflag, FIELD_IN),
    MOVE_FIELD(iuser1, iuser1, FIELD_BOTH),
    MOVE_FIELD(iuser2, iuser2, FIELD_BOTH),
    MOVE_FIELD(iuser3, iuser3, FIELD_BOTH),
    MOVE_FIELD(iuser4, iuser4, FIELD_BOTH),
    MOVE_FIELD(fuser1, fuser1, FIELD_BOTH),
    MOVE_FIELD(fuser2, fuser2, FIELD_BOTH),
    MOVE_FIELD(fuser3, fuser3, FIELD_BOTH),
    MOVE_FIELD(fuser4, fuser4, FIELD_BOTH),
    MOVE_FIELD(vuser1, vuser1, FIELD_IN),
    MOVE_FIELD(vuser2, vuser2, FIELD_IN),
    MOVE_FIELD(vuser3, vuser3, FIELD_IN),
    MOVE_FIELD(vuser4, vuser4, FIELD_IN),
};

#undef MOVE_FIELD
#undef MOVE_INT_AS_FLOAT

// Copies every row that travels this way, edict to record (toRecord) or back.
void CopyMoveFields(entvars_t &v, playermove_t &p, bool toRecord) {
    char *edictBytes = reinterpret_cast<char *>(&v);
    char *moveBytes = reinterpret_cast<char *>(&p);
    for (const MoveField &field : moveFields) {
        if (field.way != FIELD_BOTH && field.way != (toRecord ? FIELD_IN : FIELD_OUT)) continue;
        char *edictField = edictBytes + field.edictOffset;
        char *moveField = moveBytes + field.moveOffset;
        if (field.kind == FIELD_SAME) {
            if (toRecord)
                memcpy(moveField, edictField, field.size);
            else
                memcpy(edictField, moveField, field.size);
            continue;
        }
        int whole;
        float fraction;
        if (toRecord) {
            memcpy(&whole, edictField, sizeof(whole));
            fraction = static_cast<float>(whole);
            memcpy(moveField, &fraction, sizeof(fraction));
        } else {
            memcpy(&fraction, moveField, sizeof(fraction));
            whole = static_cast<int>(fraction);
            memcpy(edictField, &whole, sizeof(whole));
        }
    }
}

// What the engine copies from the player's edict into the movement record before his command.
void FillRecord(playermove_t &p, int index) {
    entvars_t &v = EdictOf(index)->v;
    CopyMoveFields(v, p, true);
    p.player_index = index - 1;
    p.server = 1;
    p.multiplayer = E().globals.maxClients > 1;
    p.runfuncs = 1;
    p.spectator = 0;
    p.dead = v.health <= 0.0f;
    p.usehull = (v.flags & FL_DUCKING) ? 1 : 0;
    p.onground = -1;
    if (v.flags & FL_ONGROUND) {
        p.onground = 0;
        int ground = v.groundentity ? IndexOf(v.groundentity) : 0;
        for (int pe = 1; pe < p.numphysent; pe++)
            if (p.physents[pe].info == ground && ground != 0) p.onground = pe;
    }
    p.maxspeed = p.movevars->maxspeed;
    p.clientmaxspeed = v.maxspeed;  // the class speed the game set
    // The game's physics keys for its players: TFC movement (jump sound, landing pain).
    snprintf(p.physinfo, sizeof(p.physinfo), "%s", "\\tfc\\1");
}

// What the engine copies back after the command; the player's size follows his
// hull, as the game sets it from the ducking flag.
void CopyBack(playermove_t &p, int index) {
    entvars_t &v = EdictOf(index)->v;
    CopyMoveFields(v, p, false);
    v.angles[0] = -p.angles[0] / 3.0f;  // the body leans a third of the view pitch
    v.angles[1] = p.angles[1];
    v.angles[2] = p.angles[2];
    v.groundentity = nullptr;
    if (p.onground >= 0 && p.onground < p.numphysent) v.groundentity = EdictOf(p.physents[p.onground].info);
    int hull = (p.usehull >= 0 && p.usehull < 4) ? p.usehull : 0;
    for (int a = 0; a < 3; a++) {
        v.mins[a] = p.player_mins[hull][a];
        v.maxs[a] = p.player_maxs[hull][a];
        v.size[a] = v.maxs[a] - v.mins[a];
        v.absmin[a] = v.origin[a] + v.mins[a];
        v.absmax[a] = v.origin[a] + v.maxs[a];
    }
}

// What the player ran into during the command touches him and he touches it,
// each entity once, as the engine reports the movement's touches.
void TouchAfterMove(const playermove_t &p, int index) {
    int touched[MAX_PHYSENTS];
    int count = 0;
    for (int t = 0; t < p.numtouch && t < MAX_PHYSENTS; t++) {
        int pe = p.touchindex[t].ent;
        if (pe < 0 || pe >= p.numphysent) continue;
        int entity = p.physents[pe].info;
        bool seen = false;
        for (int k = 0; k < count; k++) seen = seen || touched[k] == entity;
        if (seen) continue;
        touched[count++] = entity;
        edict_t *other = EdictOf(entity);
        edict_t *player = EdictOf(index);
        if (!other || !player) continue;
        // The engine spawns the world solid; the simulator's world entity leaves the field at zero.
        if (entity == 0 || other->v.solid != SOLID_NOT) Touch(other, player);
        if (player->v.solid != SOLID_NOT) Touch(player, other);
    }
}

// A new level: the engine hands the movement record to the game library's PM_Init before the first command.
void InitForLevel(pmsim::PmWorld &world) {
    double now = E().globals.time;
    if (movement->levelMap == SV().mapName && now >= movement->levelTime) {
        movement->levelTime = now;
        return;
    }
    movement->levelMap = SV().mapName;
    movement->levelTime = now;
    // The game's materials file: from the scenario's game directory when it has one, else the standard one.
    std::error_code ignored;
    if (!E().gameDir.empty() && std::filesystem::exists(E().gameDir + "/sound/materials.txt", ignored))
        world.SetGameDir(E().gameDir);
    world.Init();
}

// The player's command from his packet this frame, run as the engine runs it.
void RunCommand(int index) {
    if (!movement || index < 1 || index > MAX_SIM_CLIENTS || !E().clients[index].connected) return;
    // Left from an earlier server in this process: idle until a scenario moves someone again.
    if (E().frameNumber < movement->lastFrame || E().resetCount != movement->engineReset) movement->stale = true;
    if (movement->stale) return;
    movement->lastFrame = E().frameNumber;
    ClientMove &client = ClientOf(index);
    if (!client.sending) return;

    MoveCommand command;
    bool queued = !client.queue.empty();
    if (queued) {
        command = client.queue.front();
        client.queue.pop_front();
        for (int a = 0; a < 3; a++) client.viewangles[a] = command.viewangles[a];
    } else {
        long msec = std::lround(1000.0 / SV().frameRate);
        command.msec = static_cast<int>(msec < 1 ? 1 : (msec > 255 ? 255 : msec));
        for (int a = 0; a < 3; a++) command.viewangles[a] = client.viewangles[a];
    }

    pmsim::PmWorld &world = *movement->world;
    InitForLevel(world);
    BuildMap(world, index);
    ReadMoveVars(world.MoveVars());
    playermove_t &p = world.Record();
    FillRecord(p, index);
    EdictOf(index)->v.button = command.buttons;
    world.SetAutoAdvanceTime(false);
    world.SetTime(E().globals.time);

    pmsim::PmCommand cmd;
    cmd.forwardmove = command.forwardmove;
    cmd.sidemove = command.sidemove;
    cmd.upmove = command.upmove;
    cmd.viewangles = {command.viewangles[0], command.viewangles[1], command.viewangles[2]};
    cmd.buttons = static_cast<unsigned short>(command.buttons);
    cmd.msec = static_cast<unsigned char>(command.msec);
    lastResult = MRES_UNSET;
    const pmsim::PmStepRecord &step = world.Step(cmd, 1);
    CopyBack(p, index);
    TouchAfterMove(p, index);

    MoveOutcome outcome;
    outcome.result = lastResult;
    outcome.gameRan = lastResult != MRES_SUPERCEDE && H().earlierPluginStatus != MRES_SUPERCEDE;
    memcpy(outcome.origin, p.origin, sizeof(outcome.origin));
    memcpy(outcome.velocity, p.velocity, sizeof(outcome.velocity));
    outcome.flags = p.flags;
    outcome.usehull = p.usehull;
    outcome.waterlevel = p.waterlevel;
    outcome.movetype = p.movetype;
    for (int s = 0; s < step.soundCount; s++) outcome.sounds.emplace_back(step.sounds[s].sample);
    if (movement->observer) movement->observer(index, command, outcome, queued);
}

}  // namespace

void InstallPlayerMovement() {
    bool rebooted = movement && (movement->stale || E().frameNumber < movement->lastFrame ||
                                 E().resetCount != movement->engineReset);
    if (movement && !rebooted) {
        movement->lastFrame = E().frameNumber;
        SV().playerMove = RunCommand;
        return;
    }
    // A fresh server: fresh clients and a fresh movement world.
    MoveObserver observer = movement ? movement->observer : nullptr;
    delete movement;
    movement = new MovementState;
    movement->observer = observer;
    movement->world = std::make_unique<pmsim::PmWorld>(HostMove, HostInit);
    movement->lastFrame = E().frameNumber;
    movement->engineReset = E().resetCount;
    SV().playerMove = RunCommand;
}

void QueueMoveCommands(int index, const MoveCommand &command, int count) {
    InstallPlayerMovement();
    ClientMove &client = ClientOf(index);
    client.sending = true;
    for (int i = 0; i < count; i++) client.queue.push_back(command);
}

int QueuedMoveCommands(int index) {
    if (!movement || index < 1 || index > MAX_SIM_CLIENTS) return 0;
    return static_cast<int>(ClientOf(index).queue.size());
}

void ClientViewAngles(int index, float *angles) {
    const float *from = EdictOf(index)->v.v_angle;
    if (movement && index >= 1 && index <= MAX_SIM_CLIENTS) from = ClientOf(index).viewangles;
    for (int a = 0; a < 3; a++) angles[a] = from[a];
}

void SetMoveObserver(MoveObserver observer) {
    InstallPlayerMovement();
    movement->observer = observer;
}

long MovementEngineCalls() { return movement && movement->world ? movement->world->EngineCalls() : 0; }
long MovementTraceCalls() { return movement && movement->world ? movement->world->TraceCalls() : 0; }

std::string MoveFlagsText(int flags, int waterlevel) {
    static const struct {
        int bit;
        const char *name;
    } names[] = {{FL_ONGROUND, "onground"},   {FL_DUCKING, "ducking"}, {FL_INWATER, "inwater"},
                 {FL_WATERJUMP, "waterjump"}, {FL_FROZEN, "frozen"},   {FL_ONTRAIN, "ontrain"}};
    std::string text;
    for (const auto &n : names)
        if (flags & n.bit) {
            if (!text.empty()) text += ' ';
            text += n.name;
        }
    if (!(flags & FL_ONGROUND)) {
        std::string state = waterlevel >= 2 ? "swimming" : "airborne";
        if (!text.empty()) state.append(" ").append(text);
        text.swap(state);
    }
    return text;
}

}  // namespace sim
