// The game library's own object behind a client edict (pvPrivateData), as far
// as a plugin may look into it: a virtual table pointer, then pev. The real
// game creates it when the client enters; tests give it where they need it.
#pragma once

namespace sim {

// Gives client slot index (1..maxClients) its game object, pev pointing at the edict's vars.
void GiveGameObject(int index);
// Removes it again (the slot's pvPrivateData becomes null).
void TakeGameObject(int index);

}  // namespace sim
