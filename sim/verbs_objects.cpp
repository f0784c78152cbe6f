// Scenario verbs for the entities the game creates during play: grenades,
// pipebombs. The engine then runs their Think and Touch every frame
// (map_objects.cpp), and the plugin's grenade and pipebomb steps see them as
// they see the game's.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/engine.h"
#include "sim/map_objects.h"
#include "sim/scenario.h"
#include "sim/server.h"

namespace sim {

// Needs exactly three comma-separated floats. The trailing %c catches extra text, so "1,2,3x"
// scans 4 items and fails, and "1,2" scans 2 and fails.
static void ReadVector(const ScenarioCall &call, const std::string &name, const std::string &text, float *out) {
    char extra = 0;
    if (sscanf(text.c_str(), "%f,%f,%f%c", &out[0], &out[1], &out[2], &extra) != 3)
        call.Fail(name + " is written x,y,z, not \"" + text + "\"");
}

// Written as !(in range) so that nan, for which both comparisons are false, is rejected too.
static float Seconds(const ScenarioCall &call, const std::string &text) {
    char *end = nullptr;
    float value = strtof(text.c_str(), &end);
    if (text.empty() || *end || !(value >= 0.0f && value <= 3600.0f)) call.Fail("think is 0 to 3600 seconds");
    return value;
}

// The world, a connected player or a named entity, as what something touches.
static int TouchTarget(const ScenarioCall &call, const std::string &word) {
    // "world" is entity 0 and "nothing" is TOUCHES_NOTHING. Object labels are looked up before
    // player labels.
    if (word == "world") return 0;
    if (word == "nothing") return TOUCHES_NOTHING;
    if (edict_t *object = MapObjectByLabel(word)) return IndexOf(object);
    int index = FindClientByLabel(word);
    // A zero result from FindClientByLabel means no connected player has that label.
    if (!index)
        call.Fail("\"" + word + "\" is not the world, nothing, a connected player or an entity made with object");
    return index;
}

static void VerbObject(ScenarioCall &call) {
    // Objects exist only on a running level.
    if (!SV().mapRunning) call.Fail("no level is running yet: start one with \"map NAME\" first");
    const std::string &label = call.Word(0);
    // The label may not match a connected player or the reserved words, so later touch and owner
    // words resolve to one thing.
    if (FindClientByLabel(label) || label == "world" || label == "nothing" || label == "all")
        call.Fail("\"" + label + "\" already names something else");
    edict_t *ed = CreateMapObject(label, call.Word(1));
    float think = 0.0f;
    int touches = TOUCHES_NOTHING;
    std::string owner = "nobody";
    for (size_t i = 2; i < call.Count(); i++) {
        const std::string &word = call.Word(i);
        // "ground" is the only word without a value; it sets FL_ONGROUND directly on the new
        // entity.
        if (word == "ground") {
            ed->v.flags |= FL_ONGROUND;
            continue;
        }
        size_t eq = word.find('=');
        // A word without '=' is taken whole as the name with an empty value.
        std::string name = eq == std::string::npos ? word : word.substr(0, eq);
        std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
        if (name == "owner") {
            int index = FindClientByLabel(value);
            if (!index) call.Fail("owner \"" + value + "\" is not a connected player");
            owner = value;
            ed->v.owner = EdictOf(index);
        } else if (name == "origin") {
            ReadVector(call, name, value, ed->v.origin);
        } else if (name == "velocity") {
            ReadVector(call, name, value, ed->v.velocity);
        } else if (name == "movetype") {
            // Read with atoi and strtof without checks, so text that is not a number becomes 0.
            ed->v.movetype = atoi(value.c_str());
        } else if (name == "dmg") {
            ed->v.dmg = strtof(value.c_str(), nullptr);
        } else if (name == "think") {
            think = Seconds(call, value);
        } else if (name == "touch") {
            touches = TouchTarget(call, value);
        } else {
            call.Fail(
                "unknown object setting \"" + word +
                "\" (owner=P origin=x,y,z velocity=x,y,z movetype=N dmg=N think=SECONDS touch=world|P|NAME ground)");
        }
    }
    // Applied after the loop, so an object given no think or touch keeps 0 seconds and
    // TOUCHES_NOTHING.
    SetMapObjectThink(label, think);
    SetMapObjectTouch(label, touches);
    char text[160];
    // %g drops trailing zeros, e.g. 100,0,-36.5 prints "100,0,-36.5".
    snprintf(text, sizeof(text), "%g,%g,%g", ed->v.origin[0], ed->v.origin[1], ed->v.origin[2]);
    RecordText(EventKind::ServerNote, 0,
               "the game creates " + label + ": " + call.Word(1) + ", entity " + std::to_string(IndexOf(ed)) +
                   ", owner " + owner + ", at " + text);
}

static void VerbTouch(ScenarioCall &call) {
    // The object must already exist. Touch and think only change an object made with "object".
    if (!MapObjectByLabel(call.Word(0))) call.Fail("no entity \"" + call.Word(0) + "\" on this level (see object)");
    SetMapObjectTouch(call.Word(0), TouchTarget(call, call.Word(1)));
}

static void VerbThink(ScenarioCall &call) {
    if (!MapObjectByLabel(call.Word(0))) call.Fail("no entity \"" + call.Word(0) + "\" on this level (see object)");
    SetMapObjectThink(call.Word(0), Seconds(call, call.Word(1)));
}

// The verbs "object", "touch" and "think", closed by an all-null entry.
extern const ScenarioVerb OBJECT_VERBS[] = {
    {"object", 2, 12,
     "object NAME CLASS [owner=P] [origin=x,y,z] [velocity=x,y,z] [movetype=N] [dmg=N] [think=SECONDS] "
     "[touch=world|P|NAME] [ground] (the game creates an entity during play)",
     VerbObject, true, true},
    {"touch", 2, 2, "touch NAME world|P|NAME|nothing (what it runs into once a frame from now on)", VerbTouch, true,
     true},
    {"think", 2, 2, "think NAME SECONDS (its think interval from now on; 0 stops)", VerbThink, true, true},
    {nullptr, 0, 0, nullptr, nullptr, false, false},
};

}  // namespace sim
