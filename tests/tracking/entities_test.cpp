// Map entities: the key-value scan, stuck pipebombs and grenades of the dead.
#include "tests/tracking/harness.h"

#include <cstring>

#include "matchflow/entities.h"
#include "players/playertable.h"
#include "tracking/objectives.h"
#include "tracking/teamscores.h"

// Feeds one key-value pair for the given class to the key-value hook, with the final field
// starting at 0.
static void Key(edict_t *ed, const char *className, const char *key, const char *value) {
    KeyValueData data{const_cast<char *>(className), const_cast<char *>(key), const_cast<char *>(value), 0};
    sim::KeyValue(ed, &data);
}

class Entities : public InProcess {
protected:
    void SetUp() override {
        InProcess::SetUp();
        sim::StartMap("2fort", 30);
        // Keys are fed against edict 0; the hook goes by the class name carried in the data.
        world = sim::EdictOf(0);
    }
    edict_t *world = nullptr;
};

TEST_F(Entities, FirstFlagPauseTimeDecides) {
    // Only the first pausetime of a map counts: 30 wins over 60, and it turns on the flags mode.
    Key(world, "item_tfgoal", "pausetime", "30");
    Key(world, "item_tfgoal", "pausetime", "60");
    EXPECT_EQ(hudMode, HUDMODE_FLAGS);
    // Each team's return delay is the pausetime plus 5, so 30 + 5 = 35. Record 0 is left at 0.
    for (int team = 1; team <= 4; team++) EXPECT_FLOAT_EQ(ObjectiveTable[team].returnDelay, 35.0f) << team;
    EXPECT_FLOAT_EQ(ObjectiveTable[0].returnDelay, 0.0f);

    const struct {
        const char *value;
        float delay;
    } values[] = {{"12.5s", 17.5f}, {"abc", 5.0f}, {"", 5.0f}, {"0x10", 5.0f}, {"-2", 3.0f}};
    for (const auto &row : values) {
        SCOPED_TRACE(row.value);
        // A new map lets the next pausetime count again, so every row is taken.
        sim::StartMap("2fort", 30);
        Key(world, "item_tfgoal", "pausetime", row.value);
        EXPECT_FLOAT_EQ(ObjectiveTable[1].returnDelay, row.delay);
    }
    // The delay survives the next map's reset; only a new pausetime changes it.
    sim::StartMap("well", 30);
    // A map without a pausetime falls back to the scores mode. The last delay, 3 from "-2", is
    // kept.
    EXPECT_EQ(hudMode, HUDMODE_SCORES);
    EXPECT_FLOAT_EQ(ObjectiveTable[2].returnDelay, 3.0f);
}

TEST_F(Entities, PointMapsIgnorePauseTime) {
    // On a map in the points mode, a pausetime neither changes the mode nor sets a delay.
    sim::StartMap("warpath", 30);
    Key(world, "item_tfgoal", "pausetime", "30");
    EXPECT_EQ(hudMode, HUDMODE_POINTS);
    EXPECT_FLOAT_EQ(ObjectiveTable[1].returnDelay, 0.0f);
    // A differently cased key, another class, a null class and a null value are each passed over.
    // The fixture teardown checks that no fatal error came of them.
    Key(world, "item_tfgoal", "PauseTime", "30");
    Key(world, "info_tfgoal", "pausetime", "30");
    Key(world, nullptr, "pausetime", "30");
    Key(world, "item_tfgoal", "pausetime", nullptr);
    sim::StartMap("2fort", 30);
    // A null key leaves the scores mode in place; only a valid pausetime switches a map to flags.
    Key(world, "item_tfgoal", nullptr, "30");
    EXPECT_EQ(hudMode, HUDMODE_SCORES);
    // A call without data is ignored outright.
    EXPECT_EQ(sim::KeyValue(world, nullptr), MRES_IGNORED);
}

TEST_F(Entities, TeamSpawnPointsMakeTeamsPresent) {
    // Team numbers outside 1..4, or that are not numeric, mark no team as present.
    for (const char *team : {"0", "5", "-1", "x"}) Key(world, "info_player_teamspawn", "team_no", team);
    Key(world, "info_player_teamspawn", "team_no", "3");
    Key(world, "info_player_teamspawn", "team_no", "1");
    EXPECT_TRUE(TeamTable[3].present);
    EXPECT_TRUE(TeamTable[1].present);
    EXPECT_FALSE(TeamTable[2].present || TeamTable[4].present || TeamTable[0].present);
    EXPECT_EQ(sim::CvarText("corvid_scores"), "0");  // shown from the next publication on
    sim::SendTeamScore("Blue", 2);
    // The publication lists only present teams in team order, and a present team appears even with
    // a score of 0.
    EXPECT_EQ(sim::CvarText("corvid_scores"), "Team1:2 Team3:0");
}

TEST_F(Entities, WedgedPipebombsStop) {
    // 1024 is bit 0x400, the pipebomb stop.
    sim::SetCvar("corvid_options", "1024");
    edict_t *pipe = sim::CreateEntity("tf_gl_pipebomb");
    edict_t *other = sim::CreateEntity("worldspawn");
    pipe->v.origin[0] = 10;
    pipe->v.movetype = MOVETYPE_BOUNCE;
    for (int i = 0; i < 3; i++) sim::Touch(pipe, other);  // first stores, next two count
    EXPECT_EQ(pipe->v.movetype, MOVETYPE_BOUNCE);
    // The fourth touch at the same origin stops the pipebomb.
    sim::Touch(pipe, other);
    EXPECT_EQ(pipe->v.movetype, MOVETYPE_NONE);

    // On the ground: never stopped.
    edict_t *resting = sim::CreateEntity("tf_gl_pipebomb");
    // A pipebomb on the ground is never stopped, however often it is touched.
    resting->v.flags = FL_ONGROUND;
    resting->v.movetype = MOVETYPE_BOUNCE;
    for (int i = 0; i < 10; i++) sim::Touch(resting, other);
    EXPECT_EQ(resting->v.movetype, MOVETYPE_BOUNCE);

    // Feature off (bit 0x400 clear), or another class: nothing.
    sim::SetCvar("corvid_options", "1023");
    edict_t *later = sim::CreateEntity("tf_gl_pipebomb");
    later->v.movetype = MOVETYPE_BOUNCE;
    for (int i = 0; i < 10; i++) sim::Touch(later, other);
    EXPECT_EQ(later->v.movetype, MOVETYPE_BOUNCE);
    sim::SetCvar("corvid_options", "-1");  // every bit set
    edict_t *rocket = sim::CreateEntity("tf_rpg_rocket");
    rocket->v.movetype = MOVETYPE_FLY;
    for (int i = 0; i < 10; i++) sim::Touch(rocket, other);
    EXPECT_EQ(rocket->v.movetype, MOVETYPE_FLY);
    // After ten touches while the bit was clear, three more touches with the bit set stop this
    // pipebomb. That is one touch fewer than the first pipebomb needed.
    for (int i = 0; i < 3; i++) sim::Touch(later, other);
    EXPECT_EQ(later->v.movetype, MOVETYPE_NONE);
}

TEST_F(Entities, GrenadesOfTheDeadAreRemoved) {
    // Reboots with 32 client slots and restarts the map; option 64 turns on the removal of
    // grenades of the dead.
    BootInProcess(32);
    sim::StartMap("2fort", 30);
    sim::SetCvar("corvid_options", "64");
    edict_t *owner = JoinTeam(1, "nader", 1);
    sim::E().globals.time = 50.0f;
    // The owner died 0.05 s before the current time of 50.
    PlayerTable[1].lastDeadTime = 49.95f;

    edict_t *stray = sim::CreateEntity("player");  // an owner beyond the player table
    // Hand grenades of a just-dead owner get FL_KILLME. A tf_weapon_ class, a missing owner, or an
    // owner outside the player table does not.
    const struct {
        const char *className;
        edict_t *owner;
        bool removed;
    } cases[] = {
        {"normalgrenade", owner, true},    {"caltropgrenade", owner, true},
        {"napalmgrenade", owner, true},    {"tf_weapon_normalgrenade", owner, false},
        {"normalgrenade", nullptr, false}, {"normalgrenade", stray, false},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.className);
        edict_t *grenade = sim::CreateEntity(row.className);
        grenade->v.owner = row.owner;
        sim::Think(grenade);
        EXPECT_EQ((grenade->v.flags & FL_KILLME) != 0, row.removed);
    }
    // 50 − 49.8 = 0.2 s, which is past the window, so the grenade stays.
    PlayerTable[1].lastDeadTime = 49.8f;  // died more than 0.11 s ago
    edict_t *grenade = sim::CreateEntity("mirvgrenade");
    grenade->v.owner = owner;
    sim::Think(grenade);
    EXPECT_EQ(grenade->v.flags & FL_KILLME, 0);
    PlayerTable[1].lastDeadTime = 49.95f;
    // With bit 64 clear, even a recent death removes nothing.
    sim::SetCvar("corvid_options", "32");
    sim::Think(grenade);
    EXPECT_EQ(grenade->v.flags & FL_KILLME, 0);
}

TEST_F(Entities, RestingWeaponGrenadesUnderGeometry) {
    // Option 32 turns on the handling of resting weapon grenades.
    sim::SetCvar("corvid_options", "32");
    float ceiling = 0;  // solid from this height up
    int traces = 0;
    // The trace stub is solid from `ceiling` up. Its fraction is the part of the segment below the
    // ceiling, clamped at 0, and every trace must skip monsters.
    sim::E().traceLine = [&](const float *start, const float *end, int noMonsters, edict_t *, TraceResult *trace) {
        traces++;
        EXPECT_EQ(noMonsters, 1);
        memset(trace, 0, sizeof(*trace));
        trace->flFraction = end[2] >= ceiling ? (ceiling - start[2]) / (end[2] - start[2]) : 1.0f;
        if (trace->flFraction < 0) trace->flFraction = 0;
    };
    const struct {
        float ceiling;
        float z;
        float dmg;
        int traces;
    } cases[] = {
        {100.0f, 0.0f, 180.0f, 1},  // open ground: untouched
        {0.5f, -1.0f, 180.0f, 2},   // blocked, free once lowered
        {-0.5f, -1.0f, 0.0f, 2},    // blocked even after lowering
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.ceiling);
        ceiling = row.ceiling;
        traces = 0;
        edict_t *grenade = sim::CreateEntity("tf_weapon_mirvgrenade");
        grenade->v.dmg = 180.0f;
        sim::Think(grenade);
        EXPECT_FLOAT_EQ(grenade->v.origin[2], row.z);
        EXPECT_FLOAT_EQ(grenade->v.dmg, row.dmg);
        EXPECT_EQ(traces, row.traces);
    }
    traces = 0;
    edict_t *moving = sim::CreateEntity("tf_weapon_nailgrenade");
    // Any vertical velocity, however small, means the grenade is not resting, so no trace is made.
    moving->v.velocity[2] = -0.001f;
    sim::Think(moving);
    EXPECT_EQ(traces, 0);
    // Restored so that later tests use the emulation's own trace.
    sim::E().traceLine = nullptr;
}
