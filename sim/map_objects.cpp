#include "sim/map_objects.h"

#include <cstdio>
#include <vector>

#include "sim/engine.h"
#include "sim/host.h"
#include "sim/server.h"

namespace sim {

namespace {

struct MapObject {
    std::string label;
    int index = 0;
    int engineReset = 0;  // the engine and level it was made on: gone with them
    int level = 0;
    float thinkInterval = 0.0f;  // seconds between thinks; 0: it does not think
    int touches = TOUCHES_NOTHING;
};

std::vector<MapObject> objects;

bool Alive(const MapObject &object) {
    if (object.index <= 0) return false;  // removed: its edict may serve another entity now
    edict_t *ed = EdictOf(object.index);
    return object.engineReset == E().resetCount && object.level == SV().levelChanges && SV().mapRunning && ed &&
           !ed->free;
}

MapObject *Find(const std::string &label) {
    for (MapObject &object : objects)
        if (object.label == label && Alive(object)) return &object;
    return nullptr;
}

std::string Vector(const float *v) {
    char text[96];
    snprintf(text, sizeof(text), "%g,%g,%g", v[0], v[1], v[2]);
    return text;
}

// What the plugin may change on such an entity, before and after a hook.
struct Watched {
    float origin[3];
    int movetype;
    float dmg;
    bool killMe;
};

Watched Watch(const edict_t *ed) {
    Watched w;
    for (int a = 0; a < 3; a++) w.origin[a] = ed->v.origin[a];
    w.movetype = ed->v.movetype;
    w.dmg = ed->v.dmg;
    w.killMe = (ed->v.flags & FL_KILLME) != 0;
    return w;
}

void NoteChanges(const MapObject &object, const Watched &before, const char *hook) {
    const edict_t *ed = EdictOf(object.index);
    Watched after = Watch(ed);
    std::string changes;
    auto add = [&](const std::string &what) { changes += (changes.empty() ? "" : ", ") + what; };
    if (after.origin[0] != before.origin[0] || after.origin[1] != before.origin[1] ||
        after.origin[2] != before.origin[2])
        add("origin " + Vector(after.origin) + " (was " + Vector(before.origin) + ")");
    if (after.movetype != before.movetype)
        add("movetype " + std::to_string(after.movetype) + " (was " + std::to_string(before.movetype) + ")");
    if (after.dmg != before.dmg) {
        char text[64];
        snprintf(text, sizeof(text), "dmg %g (was %g)", after.dmg, before.dmg);
        add(text);
    }
    if (after.killMe && !before.killMe) add("marked for removal (FL_KILLME)");
    if (!changes.empty()) RecordText(EventKind::ServerNote, 0, object.label + " after its " + hook + ": " + changes);
}

}  // namespace

edict_t *CreateMapObject(const std::string &label, const std::string &className) {
    edict_t *ed = CreateEntity(className.c_str());
    MapObject object;
    object.label = label;
    object.index = IndexOf(ed);
    object.engineReset = E().resetCount;
    object.level = SV().levelChanges;
    for (MapObject &old : objects)
        if (old.label == label || old.index == object.index) old.index = 0;  // a name names the newest entity
    objects.push_back(object);
    return ed;
}

edict_t *MapObjectByLabel(const std::string &label) {
    MapObject *object = Find(label);
    return object ? EdictOf(object->index) : nullptr;
}

void SetMapObjectThink(const std::string &label, float seconds) {
    MapObject *object = Find(label);
    if (!object) return;
    object->thinkInterval = seconds > 0.0f ? seconds : 0.0f;
    EdictOf(object->index)->v.nextthink = seconds > 0.0f ? E().globals.time + seconds : 0.0f;
}

void SetMapObjectTouch(const std::string &label, int otherIndex) {
    MapObject *object = Find(label);
    if (object) object->touches = otherIndex;
}

// As the engine runs an entity's physics: its think when due, then what its
// movement runs into (an entity the engine no longer moves runs into nothing),
// then its removal when marked.
void RunMapObjectPhysics() {
    float now = E().globals.time;
    for (MapObject &object : objects) {
        if (!Alive(object)) continue;
        edict_t *ed = EdictOf(object.index);
        if (object.thinkInterval > 0.0f && ed->v.nextthink > 0.0f && ed->v.nextthink <= now) {
            ed->v.nextthink = now + object.thinkInterval;  // the game's think sets the next one
            Watched before = Watch(ed);
            Think(ed);
            NoteChanges(object, before, "Think");
        }
        edict_t *other = object.touches == TOUCHES_NOTHING ? nullptr : EdictOf(object.touches);
        if (other && !other->free && ed->v.movetype != MOVETYPE_NONE && !(ed->v.flags & FL_KILLME)) {
            Watched before = Watch(ed);
            Touch(ed, other);
            Touch(other, ed);
            NoteChanges(object, before, "Touch");
        }
        if (ed->v.flags & FL_KILLME) {
            RecordText(EventKind::ServerNote, 0, "the engine removes " + object.label + " (FL_KILLME)");
            FreeEntity(ed);
            object.index = 0;
        }
    }
}

}  // namespace sim
