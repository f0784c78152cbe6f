// Sliding along planes, touches, ground and water, the nudge table and unsticking.
#include "move_harness.h"

using namespace movetest;

// Fixture for calling the collision routines one at a time on the record that Current() returns,
// without running a whole step.
class CollideTest : public MoveTest {
protected:
    // Places the player and makes the record current for direct calls.
    playermove_t &Place(float x, float y, float z, int movetype = MOVETYPE_WALK, int onground = 0) {
        // Resets every field these routines read, so the expected distances in this file use a 0.1
        // s frame: for example, 50 units/s of climb moves the player 5 units.
        playermove_t &pm = Current();
        pm.origin[0] = x;
        pm.origin[1] = y;
        pm.origin[2] = z;
        pm.movetype = movetype;
        pm.onground = onground;
        pm.friction = 1.0f;
        pm.usehull = HULL_STANDING;
        pm.numtouch = 0;
        pm.frametime = 0.1f;
        return pm;
    }

    // Writes through world->Record(), while the tests read the result through the reference that
    // Place returned, so both must name the same record.
    void SetVelocity(float x, float y, float z) {
        world->Record().velocity[0] = x;
        world->Record().velocity[1] = y;
        world->Record().velocity[2] = z;
    }
};

// Each row gives an input velocity, a plane normal and an overbounce, and the expected output and
// flag bits. Bit 1 goes with the floor and slope normals, whose z is positive. Bit 2 goes with the
// walls, whose z is zero. The ceiling gives 0. Slope row: the dot product of (100, 0, 0) with
// (-0.6, 0, 0.8) is -60, so out = in + 60 * normal = (64, 0, 48). With overbounce 2 against the
// wall, 100 - 200 = -100.
TEST_F(CollideTest, DeflectTable) {
    struct Row {
        vec3_t in, normal;
        float overbounce;
        vec3_t out;
        int bits;
    } rows[] = {
        {{100, 0.05f, 0}, {-1, 0, 0}, 1.0f, {0, 0, 0}, 2},      // 0.05 left over becomes exactly 0
        {{10, 0, -50}, {0, 0, 1}, 1.0f, {10, 0, 0}, 1},         // floor
        {{0, 0, 100}, {0, 0, -1}, 1.0f, {0, 0, 0}, 0},          // ceiling
        {{100, 0, 0}, {-1, 0, 0}, 2.0f, {-100, 0, 0}, 2},       // full bounce
        {{100, 0, 0}, {-0.6f, 0, 0.8f}, 1.0f, {64, 0, 48}, 1},  // slope
    };
    for (const Row &row : rows) {
        float out[3];
        int bits = PM_DeflectVelocity(row.in, row.normal, out, row.overbounce);
        EXPECT_EQ(bits, row.bits);
        for (int i = 0; i < 3; i++) EXPECT_NEAR(out[i], row.out[i], 1e-4f) << i;
    }
    // Output may be the input.
    vec3_t v = {100, 50, 0};
    vec3_t wall = {-1, 0, 0};
    // The same array is passed as both input and output; x is removed and y survives, so the
    // result comes out correct when the two alias.
    PM_DeflectVelocity(v, wall, v, 1.0f);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 50.0f);
}

// 36.03125 rests the standing hull 0.03125 above the floor at z = 0. That is the same gap the
// sweeps leave against a wall. With zero velocity, the slide reports no blocking bits and changes
// nothing.
TEST_F(CollideTest, StandingStillIsNotMoved) {
    AddFloor();
    playermove_t &pm = Place(0, 0, 36.03125f);
    SetVelocity(0, 0, 0);
    EXPECT_EQ(PM_SlideAlongPlanes(), 0);
    EXPECT_EQ(pm.origin[0], 0.0f);
    EXPECT_EQ(pm.origin[2], 36.03125f);
    EXPECT_EQ(pm.velocity[0], 0.0f);
}

// The wall face is at x = 100. Starting at 70 with 300 units/s over 0.1 s, the 16-unit half-width
// stops the origin at 100 - 16 - 0.03125 = 83.96875. The x velocity is then removed and the y
// velocity kept.
TEST_F(CollideTest, WallKeepsTangentialVelocity) {
    AddFloor();
    world->AddBox({100, -512, 0}, {200, 512, 200});
    playermove_t &pm = Place(70, 0, 36.03125f);
    SetVelocity(300, 100, 0);
    int blocked = PM_SlideAlongPlanes();
    EXPECT_EQ(blocked & 2, 2);
    EXPECT_EQ(pm.velocity[0], 0.0f);
    EXPECT_EQ(pm.velocity[1], 100.0f);
    EXPECT_NEAR(pm.origin[0], 100.0f - 16.0f - 0.03125f, 1e-3f);
    // After the hit, the rest of the frame is spent sliding along the wall at 100 units/s.
    EXPECT_GT(pm.origin[1], 5.0f);  // went on along the wall
    ASSERT_EQ(pm.numtouch, 1);
    // The touch is stored once with the velocity from before the deflection, so deltavelocity
    // still holds the 300 that hit the wall.
    EXPECT_EQ(pm.touchindex[0].ent, 0);
    EXPECT_EQ(pm.touchindex[0].deltavelocity[0], 300.0f);
}

// Walls at x = 100 and y = 100, a ceiling at 100; the player rests against
// both walls and flies into the corner with a rising velocity.
TEST_F(CollideTest, CornerCreaseAndThreePlanes) {
    world->AddBox({100, -512, -512}, {200, 512, 512});
    world->AddBox({-512, 100, -512}, {512, 200, 512});
    // 83.96875 on both axes puts the hull flush against both walls at the start.
    const float rest = 100.0f - 16.0f - 0.03125f;  // where a sweep leaves him against a wall

    // A fly movetype with onground -1 keeps the ground handling out of the corner case.
    playermove_t &pm = Place(rest, rest, 0.0f, MOVETYPE_FLY, -1);
    SetVelocity(100, 100, 50);
    PM_SlideAlongPlanes();
    // Both walls block at once: he moves along their crease, straight up.
    EXPECT_EQ(pm.velocity[0], 0.0f);
    EXPECT_EQ(pm.velocity[1], 0.0f);
    EXPECT_NEAR(pm.velocity[2], 50.0f, 1e-4f);
    // Only the upward component survives along the crease: 50 units/s over 0.1 s gives 5 units.
    EXPECT_NEAR(pm.origin[2], 5.0f, 1e-3f);
    EXPECT_EQ(pm.origin[0], rest);

    // The ceiling at z = 100, with the player started 0.03125 under it, adds a third blocking
    // plane. No direction is left to move in, so all velocity is zeroed and z stays put.
    world->AddBox({-512, -512, 100}, {512, 512, 200});
    Place(rest, rest, 100.0f - 36.0f - 0.03125f, MOVETYPE_FLY, -1);
    SetVelocity(100, 100, 50);
    PM_SlideAlongPlanes();
    EXPECT_EQ(pm.velocity[0], 0.0f);
    EXPECT_EQ(pm.velocity[1], 0.0f);
    EXPECT_EQ(pm.velocity[2], 0.0f);
    EXPECT_EQ(pm.origin[2], 100.0f - 36.0f - 0.03125f);
}

// The box encloses the whole hull, so the sweep starts in solid. The slide returns 4 and zeroes
// the velocity.
TEST_F(CollideTest, TrappedSweepReportsFour) {
    world->AddBox({-100, -100, -100}, {100, 100, 100});
    playermove_t &pm = Place(0, 0, 0);
    SetVelocity(100, 0, 0);
    EXPECT_EQ(PM_SlideAlongPlanes(), 4);
    EXPECT_EQ(pm.velocity[0], 0.0f);
}

// PM_RecordTouch returns true only when it appends an entry. A second touch from the same entity
// is refused, and the stored deltavelocity is the impact vector passed in.
TEST_F(CollideTest, TouchListIsBounded) {
    playermove_t &pm = Place(0, 0, 100);
    pmtrace_t trace;
    memset(&trace, 0, sizeof(trace));
    vec3_t impact = {1, 2, 3};
    trace.ent = 5;
    EXPECT_TRUE(PM_RecordTouch(trace, impact));
    EXPECT_FALSE(PM_RecordTouch(trace, impact));  // once per entity
    EXPECT_EQ(pm.numtouch, 1);
    EXPECT_EQ(pm.touchindex[0].deltavelocity[2], 3.0f);

    // The list is forced full. Entity 7 is not already in it, so the refusal comes from the
    // MAX_PHYSENTS bound, which also posts exactly one developer message.
    pm.numtouch = MAX_PHYSENTS;
    pm.touchindex[MAX_PHYSENTS - 1].ent = 1;
    trace.ent = 7;
    world->ClearMessages();
    EXPECT_FALSE(PM_RecordTouch(trace, impact));
    EXPECT_EQ(pm.numtouch, MAX_PHYSENTS);
    ASSERT_EQ(world->Messages(pmsim::PmWorld::DEVELOPER_MESSAGES).size(), 1u);
    EXPECT_EQ(world->Messages()[0], "Too many entities were touched!\n");
}

// At 200 units/s upward the player is marked airborne without a single trace. At 180 the ground
// test runs and finds the floor. So the cutoff lies between those two speeds.
TEST_F(CollideTest, RisingFastIsAirborneWithoutTrace) {
    AddFloor();
    playermove_t &pm = Place(0, 0, 36.03125f);
    SetVelocity(0, 0, 200);
    long traces = world->TraceCalls();
    PM_ClassifyPosition();
    EXPECT_EQ(pm.onground, -1);
    EXPECT_EQ(world->TraceCalls(), traces);

    SetVelocity(0, 0, 180);
    PM_ClassifyPosition();
    EXPECT_EQ(pm.onground, 0);
}

// From 1.5 units above resting height, classification snaps the player down to 36.03125 and sets
// ground. In the second half, the liquid reaches z = 40, above the origin at 37.5, giving water
// level 2. The player then gets ground but stays at 37.5.
TEST_F(CollideTest, SnapToFloorUnlessWaistDeep) {
    AddFloor();
    playermove_t &pm = Place(0, 0, 36.0f + 1.5f, MOVETYPE_WALK, -1);
    SetVelocity(0, 0, 0);
    PM_ClassifyPosition();
    EXPECT_EQ(pm.onground, 0);
    EXPECT_NEAR(pm.origin[2], 36.03125f, 1e-4f);
    EXPECT_EQ(pm.waterlevel, 0);

    world->AddLiquid({-512, -512, 0}, {512, 512, 40});
    Place(0, 0, 36.0f + 1.5f, MOVETYPE_WALK, -1);
    pm.view_ofs[2] = 28.0f;
    PM_ClassifyPosition();
    EXPECT_EQ(pm.waterlevel, 2);
    EXPECT_EQ(pm.onground, 0);
    EXPECT_EQ(pm.origin[2], 37.5f);
}

// Per row, level 1 means the feet are in liquid, 2 the origin, and 3 the eyes at origin + 28. With
// the origin at 36.03, a surface at 10 gives 1, 40 gives 2 and 100 gives 3. Current contents
// report as water and add to basevelocity: 50, 100 and 150 at levels 1, 2 and 3 in these rows.
TEST_F(CollideTest, WaterLevelsAndCurrent) {
    struct Row {
        float surface;
        int contents;
        int level;
        float baseX, baseZ;
    } rows[] = {
        {10, CONTENTS_WATER, 1, 0, 0},        {40, CONTENTS_SLIME, 2, 0, 0},
        {100, CONTENTS_WATER, 3, 0, 0},       {40, CONTENTS_CURRENT_180, 2, -100, 0},  // contents -11
        {100, CONTENTS_CURRENT_0, 3, 150, 0}, {10, CONTENTS_CURRENT_UP, 1, 0, 50},
    };
    for (const Row &row : rows) {
        // Negative contents times 1000 plus the surface gives each row a distinct number in
        // failure output.
        SCOPED_TRACE(row.contents * 1000 + row.surface);
        world->ClearMap();
        world->AddLiquid({-512, -512, 0}, {512, 512, row.surface}, row.contents);
        playermove_t &pm = Place(0, 0, 36.03125f);
        pm.view_ofs[2] = 28.0f;
        // Zeroed so the checks see only what the current adds.
        memset(pm.basevelocity, 0, sizeof(pm.basevelocity));
        bool swimming = PM_MeasureWater();
        EXPECT_EQ(pm.waterlevel, row.level);
        EXPECT_EQ(swimming, row.level > 1);
        EXPECT_EQ(pm.watertype, row.contents == CONTENTS_SLIME ? CONTENTS_SLIME : CONTENTS_WATER);
        EXPECT_EQ(pm.basevelocity[0], row.baseX);
        EXPECT_EQ(pm.basevelocity[2], row.baseZ);
    }
}

// PM_NextNudge writes the next offset for a slot and side and returns its position. PM_ResetNudges
// rewinds that cursor to position 0.
TEST_F(CollideTest, NudgeTablePositions) {
    struct Row {
        int position;
        vec3_t offset;
    } rows[] = {
        {0, {0, 0, -0.125f}},
        {9, {-0.125f, -0.125f, -0.125f}},
        {16, {0.125f, 0.125f, 0.125f}},
        {19, {0, 0, 6}},
        {23, {-2, 0, 0}},
        {26, {-2, -2, 0}},
        {27, {-2, 0, 0}},
        {52, {2, 2, 6}},
        {53, {0, 0, 0}},
    };
    for (const Row &row : rows) {
        PM_ResetNudges(3, 0);
        float nudge[3];
        // Consumes `position` entries so that the checked call produces that position.
        for (int i = 0; i < row.position; i++) PM_NextNudge(3, 0, nudge);
        EXPECT_EQ(PM_NextNudge(3, 0, nudge), row.position);
        for (int i = 0; i < 3; i++) EXPECT_EQ(nudge[i], row.offset[i]) << row.position;
    }
    // The rotation wraps after the last entry.
    float nudge[3];
    // Directly after position 53 comes 0 again, so the table has 54 entries.
    EXPECT_EQ(PM_NextNudge(3, 0, nudge), 0);
    // Slots outside the bookkeeping give nothing.
    EXPECT_EQ(PM_NextNudge(MOVE_STUCK_SLOTS, 0, nudge), -1);
    EXPECT_EQ(PM_NextNudge(-1, 0, nudge), -1);
}

// A wall at x >= 100; the player overlaps it by one unit. The check times are
// process-wide, so every test starts later than the one before.
class StuckTest : public CollideTest {
protected:
    // At x = 85 the hull reaches x = 101, one unit into the wall that starts at 100.
    void SetUp() override {
        CollideTest::SetUp();
        world->AddBox({100, -512, -512}, {300, 512, 512});
        static double timeBase = 1000.0;
        timeBase += 100.0;
        now = timeBase;
        world->SetTime(now);
        // With auto-advance off, only the explicit SetTime calls move the clock, which the 50 ms
        // test depends on.
        world->SetAutoAdvanceTime(false);
        Place(100.0f - 16.0f + 1.0f, 0, 0);
    }

    double now = 0.0;

    // Rewinds the cursor, then uses up `to` entries so the next PM_FreeIfStuck tries position `to`
    // first. The tests pair side 1 with pm.server = 1 and side 0 with server = 0.
    void AdvanceCursor(int slot, int side, int to) {
        PM_ResetNudges(slot, side);
        float nudge[3];
        for (int i = 0; i < to; i++) PM_NextNudge(slot, side, nudge);
    }
};

// At cursor 26 the call returns 0 and reports one touch on entity 0, yet the origin stays at 85.
TEST_F(StuckTest, ServerFreePositionBeforeTwentySevenDoesNotMove) {
    playermove_t &pm = world->Record();
    pm.server = 1;
    AdvanceCursor(0, 1, 26);
    EXPECT_EQ(PM_FreeIfStuck(), 0);
    EXPECT_EQ(pm.origin[0], 85.0f);
    EXPECT_EQ(world->StuckTouches(), 1);
    EXPECT_EQ(world->LastStuckEntity(), 0);
}

// Position 27's offset (-2, 0, 0) is applied, leaving the origin at 83, clear of the wall.
TEST_F(StuckTest, ServerFreePositionTwentySevenMoves) {
    playermove_t &pm = world->Record();
    pm.server = 1;
    AdvanceCursor(0, 1, 27);
    EXPECT_EQ(PM_FreeIfStuck(), 0);
    EXPECT_EQ(pm.origin[0], 83.0f);
    EXPECT_EQ(pm.origin[1], 0.0f);
    EXPECT_EQ(pm.origin[2], 0.0f);
}

// player_index 4 selects slot 4. Position 0, (0, 0, -0.125), leaves him inside, so the call
// reports a touch and returns 1. At +0.03 s nothing is tried. At +0.06 s one more position is
// tried, so the cursor is left at 2.
TEST_F(StuckTest, ServerRetestsAtMostEveryFiftyMilliseconds) {
    playermove_t &pm = world->Record();
    pm.server = 1;
    pm.player_index = 4;
    AdvanceCursor(4, 1, 0);
    EXPECT_EQ(PM_FreeIfStuck(), 1);  // position 0 is still inside
    EXPECT_EQ(world->StuckTouches(), 1);

    world->SetTime(now + 0.03);
    EXPECT_EQ(PM_FreeIfStuck(), 1);
    EXPECT_EQ(world->StuckTouches(), 1);  // too soon: not even reported

    world->SetTime(now + 0.06);
    EXPECT_EQ(PM_FreeIfStuck(), 1);
    EXPECT_EQ(world->StuckTouches(), 2);
    float nudge[3];
    EXPECT_EQ(PM_NextNudge(4, 1, nudge), 2);  // two positions were used
}

// On the client, one call walks from position 40 to the end of the table, wraps round, and keeps
// going until it reaches a free offset, here position 23.
TEST_F(StuckTest, ClientSideTriesTheWholeTableAtOnce) {
    playermove_t &pm = world->Record();
    pm.server = 0;
    AdvanceCursor(0, 0, 40);
    EXPECT_EQ(PM_FreeIfStuck(), 0);
    EXPECT_EQ(pm.origin[0], 83.0f);  // position 23, (-2, 0, 0), is the first free one
    EXPECT_EQ(world->StuckTouches(), 0);
}

TEST_F(StuckTest, StuckInAPlayerClimbsOnTopWhenPressing) {
    world->ClearMap();
    AddFloor();
    world->AddPlayerEntity({0, 0, 26.0f}, 2);  // top at 62
    playermove_t &pm = Place(0, 0, 36.03125f);
    pm.server = 1;
    pm.cmd.buttons = IN_JUMP;
    // The other player spans z 26 to 62 and this hull spans 0.03 to 72.03, so the two overlap.
    AdvanceCursor(0, 1, 20);  // (0, -2, 0): still inside the other player only
    EXPECT_EQ(PM_FreeIfStuck(), 0);
    // The first free point, heights outermost: (-8, -8, 72); 54 still overlaps his head.
    EXPECT_EQ(pm.origin[0], -8.0f);
    EXPECT_EQ(pm.origin[1], -8.0f);
    EXPECT_EQ(pm.origin[2], 36.03125f + 72.0f);

    Place(0, 0, 36.03125f);
    pm.cmd.buttons = 0;
    // Ten seconds on, the 50 ms gate does not apply. With jump released, the same overlap stays
    // stuck and the call returns 1.
    world->SetTime(now + 10.0);
    EXPECT_EQ(PM_FreeIfStuck(), 1);
}

// A slot outside the bookkeeping cannot be nudged: the call returns 1 with no move. Once the
// origin is clear of the wall it returns 0.
TEST_F(StuckTest, SlotOutsideTheBookkeeping) {
    playermove_t &pm = world->Record();
    pm.server = 1;
    pm.player_index = MOVE_STUCK_SLOTS;
    EXPECT_EQ(PM_FreeIfStuck(), 1);
    EXPECT_EQ(pm.origin[0], 85.0f);
    pm.origin[0] = 0.0f;
    EXPECT_EQ(PM_FreeIfStuck(), 0);
}

// A full step, commanding 400 forward at yaw 180 with -300 x velocity, still ends at 85 with one
// stuck touch. The stuck check keeps the player from moving in that step.
TEST_F(StuckTest, StuckPlayerDoesNotMoveInTheStep) {
    playermove_t &pm = world->Record();
    pm.velocity[0] = -300.0f;
    AdvanceCursor(0, 1, 0);
    world->Step(Command(400.0f, 0, 180.0f));
    EXPECT_EQ(pm.origin[0], 85.0f);
    EXPECT_EQ(world->StuckTouches(), 1);
}
