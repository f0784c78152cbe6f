// Jumping, swimming up, water jumps, ducking, standing up, landing, splashes.
#include "move_harness.h"

using namespace movetest;

class JumpTest : public MoveTest {
protected:
    // MoveTest::SetUp has to run first because it creates the world and sets speedLimit to 2. The
    // override then raises the limit, adds the floor and places the player on it.
    void SetUp() override {
        MoveTest::SetUp();
        speedLimit = 100.0f;  // the cap stays out of the way here
        AddFloor();
        StandAt(0, 0);
    }
};

static const float JUMP_UP = 268.32816f;  // sqrt(72000)

TEST_F(JumpTest, OneJumpPerPress) {
    std::vector<pmsim::PmStepRecord> steps;
    // 120 commands of 10 ms make 1.2 s, long enough for the jump to land while the button stays
    // down the whole time.
    world->Run(Command(0.0f, IN_JUMP), 120, &steps);  // held through the jump and the landing
    int takeOffs = 0;
    bool grounded = true;
    // A take-off counts when a record shows more than 200 upward and the previous record was on
    // the ground. grounded starts true so the first command's jump is counted; a second jump while
    // the button is still held would make the count 2.
    for (const pmsim::PmStepRecord &r : steps) {
        if (grounded && r.velocity.z > 200.0f) takeOffs++;
        grounded = r.onground == 0;
    }
    EXPECT_EQ(takeOffs, 1);
    EXPECT_NEAR(steps[0].velocity.z, JUMP_UP - 8.0f, 1e-3f);  // both gravity halves of the command
    // After 1.2 s the player is back on the floor although the button was never released.
    EXPECT_EQ(steps.back().onground, 0);

    // One command without IN_JUMP rearms the button, so the next press jumps again.
    world->Step(Command());  // released for one command
    EXPECT_GT(world->Step(Command(0.0f, IN_JUMP)).velocity.z, 200.0f);
}

TEST_F(JumpTest, JumpSoundByPhysInfo) {
    // The record is changed before Step reads it, so this jump runs in single-player mode.
    world->Record().multiplayer = 0;
    const pmsim::PmStepRecord &plain = world->Step(Command(0.0f, IN_JUMP));
    EXPECT_EQ(CountSounds(plain, "player/pl_step"), 1);  // a footstep at full volume
    EXPECT_EQ(CountSounds(plain, "player/plyrjmp8.wav"), 0);

    // A second of empty commands lands the player, so the next jump again starts from the ground.
    world->Run(Command(), 100);
    // With the tfc key the jump plays the jump sample at half volume instead of a footstep.
    world->SetPhysInfo("\\tfc\\1");
    const pmsim::PmStepRecord &tfc = world->Step(Command(0.0f, IN_JUMP));
    ASSERT_EQ(CountSounds(tfc, "player/plyrjmp8.wav"), 1);
    // Only the jump sample's volume is checked; other sounds in the record are not constrained
    // here.
    for (int i = 0; i < tfc.soundCount; i++)
        if (strcmp(tfc.sounds[i].sample, "player/plyrjmp8.wav") == 0) EXPECT_FLOAT_EQ(tfc.sounds[i].volume, 0.5f);

    // Game flag 5 with the tfc key blocks the jump altogether.
    world->Run(Command(), 100);
    // The tfc key set above is still in place, so only deadflag differs from the previous jump.
    world->Record().deadflag = 5;
    // onground 0 means the player is still on the floor after the command, so no take-off
    // happened.
    EXPECT_EQ(world->Step(Command(0.0f, IN_JUMP)).onground, 0);
}

TEST_F(JumpTest, SwimUpByLiquid) {
    struct Row {
        int contents;
        float up;
    } rows[] = {{CONTENTS_WATER, 100.0f}, {CONTENTS_SLIME, 80.0f}, {CONTENTS_LAVA, 50.0f}};
    // Each liquid has its own fixed upward speed, and that speed replaces the downward 30 rather
    // than adding to it.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.contents);
        // Current() makes the world's record the plugin's current one, so the direct PM_HandleJump
        // calls below act on it.
        playermove_t &pm = Current();
        // Sounds are cleared for each row so the counts only see this row's calls.
        world->ClearSounds();
        pm.waterlevel = 2;
        pm.watertype = row.contents;
        pm.onground = 0;
        // A zero swim timer allows the wade sound. The first call sets the timer to 1000, and the
        // second call finds it still running.
        pm.flSwimTime = 0.0f;
        pm.velocity[2] = -30.0f;
        PM_HandleJump();
        // Swimming up leaves the ground, so onground becomes -1.
        EXPECT_EQ(pm.onground, -1);
        EXPECT_EQ(pm.velocity[2], row.up);
        EXPECT_EQ(pm.flSwimTime, 1000.0f);
        EXPECT_EQ(CountSounds(world->Last(), "player/pl_wade"), 1);
        EXPECT_EQ(world->Last().sounds[0].volume, 1.0f);
        PM_HandleJump();  // within the second: no sound
        EXPECT_EQ(world->Last().soundCount, 1);
    }
}

TEST_F(JumpTest, SwimmingUpSoundsAtMostOncePerSecond) {
    // Liquid from z 0 to 500 surrounds a player placed at z 200 off the floor.
    world->AddLiquid({-512, -512, 0}, {512, 512, 500});
    world->Record().origin[2] = 200.0f;
    world->Record().onground = -1;
    std::vector<pmsim::PmStepRecord> steps;
    // 250 commands of 10 ms cover 2.5 s of holding jump.
    world->Run(Command(0.0f, IN_JUMP), 250, &steps);
    int wades = 0;
    for (const pmsim::PmStepRecord &r : steps) wades += CountSounds(r, "player/pl_wade");
    EXPECT_EQ(wades, 3);  // at 0, 1 and 2 seconds
    // Holding jump also carries the swimmer more than 100 units above the start at 200.
    EXPECT_GT(steps.back().origin.z, 300.0f);
}

TEST_F(JumpTest, LongJump) {
    world->SetPhysInfo("\\slj\\1");
    // 30 commands with forward 400, which is cut to StandAt's 300 maxspeed, bring the player up to
    // running speed.
    world->Run(Command(400.0f), 30);  // run up to speed
    // The duck starts one command before the jump, so it is less than a second old when jump is
    // pressed.
    world->Step(Command(400.0f, IN_DUCK));
    const pmsim::PmStepRecord &r = world->Step(Command(400.0f, IN_DUCK | IN_JUMP));
    // The long jump sets forward velocity to exactly 560 with no sideways part.
    EXPECT_NEAR(r.velocity.x, 560.0f, 1e-3f);
    EXPECT_NEAR(r.velocity.y, 0.0f, 1e-3f);
    // sqrt(89600) is about 299.33 upward, again less the 8 of one command's gravity.
    EXPECT_NEAR(r.velocity.z, std::sqrt(89600.0f) - 8.0f, 1e-3f);
    // The long jump also kicks the view pitch to -5.
    EXPECT_EQ(world->Record().punchangle[0], -5.0f);

    // Without the module, or once the duck is older than a second: a plain jump.
    struct Row {
        const char *info;
        int duckCommands;
    } rows[] = {{"", 1}, {"\\slj\\1", 101}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.info);
        // StandAt respawns the player, so the earlier long jump's state is not carried into the
        // row.
        StandAt(0, 0);
        world->SetPhysInfo(row.info);
        world->Run(Command(400.0f), 30);
        world->Run(Command(400.0f, IN_DUCK), row.duckCommands);
        const pmsim::PmStepRecord &plain = world->Step(Command(400.0f, IN_DUCK | IN_JUMP));
        // Staying below 301 shows there was no long-jump boost past the 300 maxspeed.
        EXPECT_LT(plain.velocity.x, 301.0f);
        EXPECT_NEAR(plain.velocity.z, JUMP_UP - 8.0f, 1e-3f);
    }
}

TEST_F(JumpTest, DuckCurve) {
    // The expected values fit 3s² − 2s³ with s = t × 2.5, so the curve rises from 0 to 1 over 0.4
    // s. For example, t 0.1 gives s 0.25, and 0.1875 − 0.03125 = 0.15625.
    EXPECT_FLOAT_EQ(PM_DuckCurve(0.0f, 2.5f), 0.0f);
    EXPECT_FLOAT_EQ(PM_DuckCurve(0.2f, 2.5f), 0.5f);
    EXPECT_FLOAT_EQ(PM_DuckCurve(0.4f, 2.5f), 1.0f);
    EXPECT_FLOAT_EQ(PM_DuckCurve(0.1f, 2.5f), 0.15625f);
}

TEST_F(JumpTest, DuckingOnTheGroundFollowsTheCurveThenSwitchesHull) {
    std::vector<pmsim::PmStepRecord> steps;
    // Each record is one 10 ms command, so steps[i] is i × 10 ms into the duck.
    world->Run(Command(0.0f, IN_DUCK), 42, &steps);
    // 28 is the standing eye height, and the first command leaves it there.
    EXPECT_FLOAT_EQ(steps[0].viewHeight, 28.0f);
    EXPECT_NEAR(steps[20].viewHeight, 11.0f, 1e-3f);  // 200 ms in: halfway between 28 and -6
    // At 390 ms the hull is still the standing one and the eye follows the curve between 28 and
    // -6.
    EXPECT_EQ(steps[39].usehull, 0);
    float d = PM_DuckCurve(0.39f, 2.5f);
    EXPECT_NEAR(steps[39].viewHeight, -6.0f * d + 28.0f * (1.0f - d), 1e-3f);
    // The origin stays at the standing height until the hull switches.
    EXPECT_NEAR(steps[39].origin.z, 36.03125f, 1e-4f);
    // 400 ms in: ducked hull, eye 12, origin lowered by 18 so the feet stay put.
    EXPECT_EQ(steps[40].usehull, 1);
    EXPECT_FLOAT_EQ(steps[40].viewHeight, 12.0f);
    EXPECT_NEAR(steps[40].origin.z, 18.03125f, 1e-4f);
    EXPECT_TRUE(steps[40].flags & FL_DUCKING);
    // The ducked player still rests on the floor after the switch.
    EXPECT_EQ(steps[41].onground, 0);
    // Ducked moves are a third.
    world->Step(Command(300.0f, IN_DUCK));
    // 0.333 × 300 = 99.9, so the ducked scale is 0.333 rather than an exact third.
    EXPECT_NEAR(world->Record().cmd.forwardmove, 99.9f, 1e-3f);
}

TEST_F(JumpTest, DuckingInTheAirSwitchesAtOnceWithoutMoving) {
    // z[0] holds the unducked fall and z[1] the ducked one, both from the same start.
    float z[2];
    for (int duck = 0; duck < 2; duck++) {
        StandAt(0, 0);
        world->Record().origin[2] = 300.0f;
        world->Record().onground = -1;
        // Ducking in the air switches the hull on the first command, without the 400 ms curve.
        const pmsim::PmStepRecord &r = world->Step(Command(0.0f, duck ? IN_DUCK : 0));
        EXPECT_EQ(r.usehull, duck);
        z[duck] = r.origin.z;
    }
    // The two heights are exactly equal, so switching the hull in the air does not shift the
    // origin.
    EXPECT_EQ(z[0], z[1]);
}

TEST_F(JumpTest, StandingUpNeedsRoom) {
    world->AddBox({-512, -512, 50}, {0, 512, 400});  // a ceiling 50 above the floor for x < 0
    world->Record().origin[0] = 100.0f;
    // 45 commands pass the 400 ms needed to switch to the ducked hull, and this happens in the
    // open at x 100.
    world->Run(Command(0.0f, IN_DUCK), 45);
    ASSERT_EQ(world->Last().usehull, 1);
    world->Record().origin[0] = -100.0f;  // crawled under it

    // With duck released under the ceiling, the player stays ducked at the ducked height, since
    // the standing height would reach above the ceiling's base at z 50.
    const pmsim::PmStepRecord &under = world->Step(Command());
    EXPECT_EQ(under.usehull, 1);
    EXPECT_TRUE(under.flags & FL_DUCKING);
    EXPECT_NEAR(under.origin.z, 18.03125f, 1e-4f);

    world->Record().origin[0] = 100.0f;  // out in the open
    // In the open, releasing duck switches back within one command: standing hull, eye 28, and the
    // origin raised 18 to the standing height.
    const pmsim::PmStepRecord &open = world->Step(Command());
    EXPECT_EQ(open.usehull, 0);
    EXPECT_FALSE(open.flags & FL_DUCKING);
    EXPECT_FLOAT_EQ(open.viewHeight, 28.0f);
    EXPECT_NEAR(open.origin.z, 36.03125f, 1e-4f);
}

TEST_F(JumpTest, CrouchUnstickRaisesOutOfTheFloor) {
    playermove_t &pm = Current();
    pm.usehull = HULL_DUCKED;
    pm.origin[2] = 18.03125f - 10.0f;  // ten units into the floor
    PM_FreeCrouchStuck(1);
    EXPECT_EQ(pm.origin[2], 18.03125f);  // ten whole steps up
    pm.origin[2] = -100.0f;              // too deep to get out
    PM_FreeCrouchStuck(1);
    // When no raise frees the hull, the origin is left where it was.
    EXPECT_EQ(pm.origin[2], -100.0f);
}

TEST_F(JumpTest, LandingTable) {
    struct Row {
        float fall;
        int water;
        const char *physinfo;
        int pain;
        float stepVolume;  // 0: no footstep
        float roll;
    } rows[] = {
        {600, 0, "", 1, 1.0f, 7.8f}, {400, 0, "", 0, 0.85f, 5.2f}, {400, 0, "\\tfc\\1", 1, 0.85f, 5.2f},
        {300, 0, "", 0, 0.0f, 0.0f}, {600, 1, "", 0, 0.5f, 7.8f},
    };
    // The roll equals fall × 0.013 in every row that plays a footstep: 600 gives 7.8 and 400 gives
    // 5.2. At 300 there is no footstep and nothing changes. The tfc key adds the pain sound at
    // 400, and in water the 600 fall plays a footstep at 0.5 without pain.
    for (const Row &row : rows) {
        // The trace label fall × 10 + water gives 6000, 4000, 3000 and 6001 for the rows.
        SCOPED_TRACE(row.fall * 10 + row.water);
        playermove_t &pm = Current();
        world->ClearSounds();
        world->SetPhysInfo(row.physinfo);
        memset(pm.velocity, 0, sizeof(pm.velocity));
        memset(pm.punchangle, 0, sizeof(pm.punchangle));
        // A pitch punch of 12 shows whether the landing overwrote it: it becomes 8 after a
        // footstep and stays 12 otherwise.
        pm.punchangle[0] = 12.0f;
        pm.multiplayer = 0;
        pm.onground = 0;
        pm.waterlevel = row.water;
        pm.flFallVelocity = row.fall;
        // A running step-sound timer of 200 is reset to 0 when the landing plays a footstep.
        pm.flTimeStepSound = 200;
        PM_LandingImpact();
        // The fall speed is used up in every row, even when the landing is too soft to have any
        // effect.
        EXPECT_EQ(pm.flFallVelocity, 0.0f);
        EXPECT_EQ(CountSounds(world->Last(), "player/pl_fallpain3.wav"), row.pain);
        int steps = CountSounds(world->Last(), "player/pl_step");
        EXPECT_EQ(steps, row.stepVolume > 0.0f ? 1 : 0);
        for (int i = 0; i < world->Last().soundCount; i++) {
            const pmsim::PmSound &s = world->Last().sounds[i];
            // The first 14 characters are "player/pl_step", so any numbered step sample matches.
            if (strncmp(s.sample, "player/pl_step", 14) == 0) {
                EXPECT_FLOAT_EQ(s.volume, row.stepVolume);
                EXPECT_EQ(s.channel, CHAN_BODY);
            } else {
                EXPECT_EQ(s.channel, CHAN_VOICE);
                EXPECT_FLOAT_EQ(s.volume, 1.0f);
            }
        }
        EXPECT_NEAR(pm.punchangle[2], row.roll, 1e-4f);
        EXPECT_EQ(pm.punchangle[0], row.stepVolume > 0.0f ? 8.0f : 12.0f);
        EXPECT_EQ(pm.flTimeStepSound, row.stepVolume > 0.0f ? 0 : 200);
    }
}

TEST_F(JumpTest, RealFallLandsHard) {
    world->Record().multiplayer = 0;
    // Five units above the standing height and falling at 600, the player reaches the floor within
    // one command.
    world->Record().origin[2] = 36.03125f + 5.0f;
    world->Record().onground = -1;
    world->Record().velocity[2] = -600.0f;
    const pmsim::PmStepRecord &r = world->Step(Command());
    EXPECT_EQ(r.onground, 0);
    EXPECT_EQ(CountSounds(r, "player/pl_fallpain3.wav"), 1);
    // 7.8 is 600 × 0.013, the same roll as the 600 row of the landing table.
    EXPECT_NEAR(world->Record().punchangle[2], 7.8f, 1e-3f);
}

TEST_F(JumpTest, SplashOnEnteringAndLeavingWater) {
    // Water covers x 0 to 512 up to z 20, and the player starts 40 units short of it.
    world->AddLiquid({0, -512, 0}, {512, 512, 20});
    world->Record().origin[0] = -40.0f;
    std::vector<pmsim::PmStepRecord> steps;
    pmsim::PmCommand there = Command(300.0f);
    world->Run(there, 60, &steps);
    // Yaw 180 turns the same forward move back out of the water toward the starting side.
    pmsim::PmCommand back = Command(300.0f, 0, 180.0f);
    world->Run(back, 120, &steps);
    int splashes = 0, wadeSteps = 0;
    for (const pmsim::PmStepRecord &r : steps) {
        for (int i = 0; i < r.soundCount; i++) {
            if (strncmp(r.sounds[i].sample, "player/pl_wade", 14) != 0) continue;
            // Volume 1.0 marks an entry or exit splash; wade footsteps play at other volumes.
            if (r.sounds[i].volume == 1.0f)
                splashes++;
            else
                wadeSteps++;
        }
    }
    // There is one splash going in and one coming out.
    EXPECT_EQ(splashes, 2);
    EXPECT_GE(wadeSteps, 1);
}

// Swimming at the surface into a wall with a ledge just above the water.
TEST_F(JumpTest, WaterJumpOntoTheLedge) {
    world->ClearMap();
    world->AddBox({-512, -512, -200}, {512, 512, -100});  // pool bottom
    world->AddBox({100, -512, -100}, {512, 512, 0});      // ledge at 0
    world->AddLiquid({-512, -512, -100}, {100, 512, -10});
    StandAt(0, 0);
    world->Record().origin[0] = 80.0f;   // the wall 4 units ahead of the hull
    world->Record().origin[2] = -20.0f;  // waist in the water, eyes out
    world->Record().onground = -1;
    // Pushing forward against the wall at the surface starts the water jump on the first command.
    const pmsim::PmStepRecord &start = world->Step(Command(300.0f));
    EXPECT_TRUE(start.flags & FL_WATERJUMP);
    // The water-jump timer starts at 2000, and movedir x becomes 50.
    EXPECT_NEAR(world->Record().waterjumptime, 2000.0f, 1e-3f);
    EXPECT_EQ(world->Record().movedir[0], 50.0f);
    // 150 more commands (1.5 s) carry the player over onto the ledge top. The player ends standing
    // at 36.03125 above z 0, past x 100, with the flag cleared.
    world->Run(Command(300.0f), 150);
    EXPECT_EQ(world->Last().onground, 0);
    EXPECT_NEAR(world->Last().origin.z, 36.03125f, 1e-3f);
    EXPECT_GT(world->Last().origin.x, 100.0f);
    EXPECT_FALSE(world->Last().flags & FL_WATERJUMP);

    // A wall too high to climb out over does not water-jump.
    world->AddBox({100, -512, 0}, {512, 512, 300});
    StandAt(0, 0);
    world->Record().origin[0] = 80.0f;
    world->Record().origin[2] = -20.0f;
    world->Record().onground = -1;
    EXPECT_FALSE(world->Step(Command(300.0f)).flags & FL_WATERJUMP);
    // The water-jump timer never starts.
    EXPECT_EQ(world->Record().waterjumptime, 0.0f);

    // Backing away from the wall does not water-jump.
    StandAt(0, 0);
    world->Record().origin[0] = 80.0f;
    world->Record().origin[2] = -20.0f;
    world->Record().onground = -1;
    // The player moves away at 100 with no forward move.
    world->Record().velocity[0] = -100.0f;
    EXPECT_FALSE(world->Step(Command(0.0f)).flags & FL_WATERJUMP);
}
