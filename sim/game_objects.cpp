/*
 * Keeps one static head per client slot, holding a vtable pointer whose only entry is null
 * followed by pev, and points that slot edict's pvPrivateData at it or clears it.
 */
#include "sim/game_objects.h"

#include "sim/engine.h"

namespace sim {

namespace {
struct GameObjectHead {
    void *vtable;
    entvars_t *pev;
};
void *const FAKE_VTABLE[1] = {nullptr};
GameObjectHead clientObjects[MAX_SIM_CLIENTS + 1];
}  // namespace

void GiveGameObject(int index) {
    edict_t *ed = EdictOf(index);
    // A null edict, slot 0, or an index above maxClients returns without touching any state.
    if (!ed || index < 1 || index > E().globals.maxClients) return;
    clientObjects[index].vtable = const_cast<void **>(FAKE_VTABLE);
    clientObjects[index].pev = &ed->v;
    ed->pvPrivateData = &clientObjects[index];
}

void TakeGameObject(int index) {
    edict_t *ed = EdictOf(index);
    if (!ed || index < 1 || index > E().globals.maxClients) return;
    ed->pvPrivateData = nullptr;
}

}  // namespace sim
