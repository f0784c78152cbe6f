// The game library's own object behind a client edict (pvPrivateData), as far
// as a plugin may look into it: a virtual table pointer, then pev. The
// stand-in game gives it as the client is put in the server, as the real game
// does; tests take it away where they need a client without one.
#pragma once

namespace sim {

// Gives client slot index (1..maxClients) its game object, pev pointing at the edict's vars.
void GiveGameObject(int index);
// Removes it again (the slot's pvPrivateData becomes null).
void TakeGameObject(int index);

}  // namespace sim
