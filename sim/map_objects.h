// Entities the game creates during play (grenades, pipebombs): every server
// frame the engine runs their Think when it is due and, while they touch
// something, their Touch, each through the plugin's hooks first, and removes
// those marked FL_KILLME. A scenario names each one.
#pragma once
#include <string>

#include "sdk/hl_engine.h"

namespace sim {

constexpr int TOUCHES_NOTHING = -1;

// The game creates the entity now; it neither thinks nor touches until told.
edict_t *CreateMapObject(const std::string &label, const std::string &className);
// The named entity while it exists on the running level, else null.
edict_t *MapObjectByLabel(const std::string &label);
// Think every `seconds` from now on (the game sets its next think after each one); 0 stops.
void SetMapObjectThink(const std::string &label, float seconds);
// What it touches once a frame from now on: an entity index (0 the world), or TOUCHES_NOTHING.
void SetMapObjectTouch(const std::string &label, int otherIndex);

// The engine's physics for these entities, after StartFrame: thinks, touches,
// removals; what the plugin changed on them goes into the transcript.
void RunMapObjectPhysics();

}  // namespace sim
