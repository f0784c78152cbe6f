// Shared set-up of the movement tests: the plugin in process, its cvar read
// answered by a test value, Metamod's result slot, and a movement world driven
// through the plugin's own PM_Move and PM_Init hooks.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "wiring/hooks.h"
#include "base/plugin.h"
#include "movement/movement.h"
#include "pmworld.h"

namespace movetest {

inline float speedLimit = 0.0f;  // what corvid_speedlimit reads

inline float CvarGetFloat(const char *name) {
    if (strcmp(name, "corvid_speedlimit") == 0) return speedLimit;
    return 0.0f;
}

inline meta_globals_t metaGlobals;

inline void InstallPlugin() {
    g_engfuncs.pfnCVarGetFloat = CvarGetFloat;
    gpMetaGlobals = &metaGlobals;
    metaGlobals.mres = MRES_UNSET;
}

inline pmsim::PmWorld *NewWorld() {
    InstallPlugin();
    return new pmsim::PmWorld(GameHookTable.pfnPM_Move, GameHookTable.pfnPM_Init);
}

inline float Speed2D(const pmsim::Vec3 &v) { return std::sqrt(v.x * v.x + v.y * v.y); }

inline pmsim::PmCommand Command(float forward = 0.0f, unsigned short buttons = 0, float yaw = 0.0f,
                                unsigned char msec = 10) {
    pmsim::PmCommand command;
    command.forwardmove = forward;
    command.buttons = buttons;
    command.viewangles.y = yaw;
    command.msec = msec;
    return command;
}

inline int CountSounds(const pmsim::PmStepRecord &record, const char *prefix) {
    int count = 0;
    for (int i = 0; i < record.soundCount; i++)
        if (strncmp(record.sounds[i].sample, prefix, strlen(prefix)) == 0) count++;
    return count;
}

// A world with a flat floor (top at z 0) through the movement hooks, the limit
// on, the standard materials and the plugin's record current.
class MoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.reset(NewWorld());
        speedLimit = 2.0f;
        world->Init();
        PM_SetupMovement(&world->Record());
        world->Activate();
        ReloadStandardMaterials();
    }

    void ReloadStandardMaterials() {
        PM_ParseMaterials(reinterpret_cast<const byte *>(pmsim::STANDARD_MATERIALS),
                          static_cast<int>(strlen(pmsim::STANDARD_MATERIALS)));
    }

    // Makes the world's record the plugin's current one, for direct calls.
    playermove_t &Current() {
        world->Activate();
        PM_SetupMovement(&world->Record());
        return world->Record();
    }

    void AddFloor(const char *texture = "CONCRETE1") { world->AddBox({-2048, -2048, -64}, {2048, 2048, 0}, texture); }

    // Standing on the floor, settled.
    void StandAt(float x, float y, float maxspeed = 300.0f) {
        world->Spawn({x, y, 36.03125f}, maxspeed);
        world->Record().onground = 0;
        world->Record().flags |= FL_ONGROUND;
    }

    std::unique_ptr<pmsim::PmWorld> world;
};

}  // namespace movetest
