// File consistency: precache routing, enforcement at activation, map lifetime.
#include <string>
#include <vector>

#include "tests/support/server_fixture.h"

using sim::EventKind;

namespace {

class Consistency : public ServerFixture {};

// The cases fix the routing rule: a name containing ".mdl" or ".spr" anywhere, compared
// case-sensitively, goes to the model precache, as "models/backup.mdl.old" and "sprites/x.sprite"
// do, while "models/PLAYER.MDL" and "gfx/mdl.txt" go to the generic one.
TEST_F(Consistency, ModelsAndSpritesByModelPrecacheEverythingElseGeneric) {
    struct Case {
        const char *file;
        int precacheKind;  // 0 model, 1 generic
    } cases[] = {
        {"models/player.mdl", 0},  {"sprites/flag.spr", 0}, {"models/backup.mdl.old", 0}, {"sprites/x.sprite", 0},
        {"sound/ambience.wav", 1}, {"maps/2fort.bsp", 1},   {"models/PLAYER.MDL", 1},     {"gfx/mdl.txt", 1},
    };
    std::vector<std::string> config;
    for (const Case &c : cases) config.push_back(std::string("corvid_forceconsistency ") + c.file);
    // The entries are configured before the map starts, because only a map's activation precaches
    // and enforces what the table holds.
    PluginConfig(config);
    StartMap("2fort", 30);

    std::vector<const sim::Event *> precaches = sim::EventsOf(EventKind::Precache);
    std::vector<std::string> enforced = Texts(EventKind::ForceUnmodified);
    // One precache and one enforcement per entry, both in configuration order, so the loop below
    // can pair them by index.
    ASSERT_EQ(precaches.size(), std::size(cases));
    ASSERT_EQ(enforced.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].file);
        EXPECT_EQ(precaches[i]->text, cases[i].file);
        EXPECT_EQ(precaches[i]->value, cases[i].precacheKind);
        EXPECT_EQ(enforced[i], cases[i].file);
        EXPECT_EQ(sim::EventsOf(EventKind::ForceUnmodified)[i]->value, 0);  // exact file
    }
}

// With corvid_options at -1 the plugin still stores the entry, but it neither precaches nor
// enforces it, and it does not act on a mismatch.
TEST_F(Consistency, SwitchedOffPluginListsButNeverEnforces) {
    sim::SetCvar("corvid_options", "-1");
    PluginConfig({"corvid_forceconsistency models/player.mdl"});
    StartMap("2fort", 30);
    EXPECT_TRUE(sim::EventsOf(EventKind::Precache).empty());
    EXPECT_TRUE(sim::EventsOf(EventKind::ForceUnmodified).empty());
    Connect(1, "Alice", 5);
    char message[256] = "";
    // MRES_IGNORED leaves the decision to the engine, and nothing is logged.
    EXPECT_EQ(sim::InconsistentFile(sim::EdictOf(1), "models/player.mdl", message), MRES_IGNORED);
    EXPECT_TRUE(Texts(EventKind::ServerLog).empty());
    // The plugin is switched back on so that it answers "showlocks"; the entry stored while it was
    // off is listed.
    sim::SetCvar("corvid_options", "0");
    sim::PlayerCommand(1, "showlocks");
    EXPECT_EQ(Texts(EventKind::ClientPrint, 1),
              std::vector<std::string>{"The following commands are locked:\nThe following files are checked:\n"
                                       "models/player.mdl\n"});
}

TEST_F(Consistency, OnlyEntriesAddedBetweenTheMapsAreEnforced) {
    PluginConfig({"corvid_forceconsistency sprites/a.spr"});
    StartMap("2fort", 30);
    // An entry added mid-map is stored but waits for an activation; the next map's reset then
    // drops it before it is ever enforced.
    sim::ExecuteServerCommand("corvid_forceconsistency sound/late.wav");  // during the map: listed, not enforced
    EXPECT_EQ(Texts(EventKind::ForceUnmodified), std::vector<std::string>{"sprites/a.spr"});

    // The events are cleared so that only the second activation's enforcement is counted.
    ClearEvents();
    PluginConfig({"corvid_forceconsistency models/b.mdl"});
    sim::ExecuteServerCommand("changelevel well");
    // Only the new entry is enforced: "sprites/a.spr" and "sound/late.wav" went with the old map's
    // table.
    EXPECT_EQ(Texts(EventKind::ForceUnmodified), std::vector<std::string>{"models/b.mdl"});
    EXPECT_EQ(sim::SV().levelChanges, 1);
}

}  // namespace
