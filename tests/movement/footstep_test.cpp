// The material table and the footsteps.
#include "move_harness.h"

using namespace movetest;

// Reloading the standard materials after each test keeps a table parsed here from reaching later
// tests.
class MaterialTest : public MoveTest {
protected:
    void TearDown() override { ReloadStandardMaterials(); }

    void Parse(const std::string &text) {
        Current();
        PM_ParseMaterials(reinterpret_cast<const byte *>(text.data()), static_cast<int>(text.size()));
    }
};

// The expectations give these rules. The letter is the first non-space character, uppercased. A
// line starting with '/' or a digit is skipped, as is a letter with no name. A final name with no
// line break is dropped. Names match without regard to case, on their first 12 characters. That
// leaves 4 entries; anything else, including an 11-character prefix and the empty name, gives 'C'.
TEST_F(MaterialTest, LineRules) {
    Parse(
        "// comment line\n"
        "m metal1\n"
        "/M slashed\n"
        "1 digit\n"
        "d  dirtwide\n"
        "  v\tvent7\r\n"
        "x\n"
        "   \n"
        "\n"
        "T averyverylongname15\n"
        "g grate9");  // no line break after the name: not taken
    EXPECT_EQ(PM_MaterialCount(), 4);
    struct Row {
        const char *name;
        char letter;
    } rows[] = {
        {"metal1", 'M'},           {"METAL1", 'M'},  {"dirtwide", 'D'}, {"VENT7", 'V'},
        {"averyverylon", 'T'},      // the first 12 characters of the 15
        {"AVERYVERYLONGXYZ", 'T'},  // compared by the first 12
        {"averyverylo", 'C'},      {"slashed", 'C'}, {"digit", 'C'},    {"grate9", 'C'},
        {"unknown", 'C'},          {"", 'C'},
    };
    for (const Row &row : rows) EXPECT_EQ(PM_LookupMaterial(row.name), row.letter) << row.name;
}

// 7919 is prime and shares no factor with 600, so i * 7919 % 600 visits 0 to 599 exactly once. For
// example, i = 1 gives 119, letter "MDVGTS"[5] = 'S', name "Tex119". The first MATERIAL_MAX lines
// in file order are read, and lookups by uppercase name find them all.
TEST_F(MaterialTest, SortedForTheBinarySearchAndBounded) {
    // 600 names in scrambled order and mixed case: only 512 are read, all of them found.
    std::string text;
    for (int i = 0; i < 600; i++) {
        int n = (i * 7919) % 600;
        char line[32];
        snprintf(line, sizeof(line), "%c %s%03d\n", "MDVGTS"[n % 6], n % 2 ? "Tex" : "tEX", n);
        text += line;
    }
    Parse(text);
    EXPECT_EQ(PM_MaterialCount(), MATERIAL_MAX);
    int found = 0;
    for (int i = 0; i < 600; i++) {
        int n = (i * 7919) % 600;
        char name[16];
        snprintf(name, sizeof(name), "TEX%03d", n);
        char letter = PM_LookupMaterial(name);
        // The first MATERIAL_MAX lines of the file are kept, and the later ones fall back to 'C'.
        if (i < MATERIAL_MAX) {
            EXPECT_EQ(letter, "MDVGTS"[n % 6]) << name;
            found++;
        } else {
            EXPECT_EQ(letter, 'C') << name;
        }
    }
    EXPECT_EQ(found, MATERIAL_MAX);
}

// A game directory's file, read through the engine's file services and line reader.
TEST_F(MaterialTest, GameDirectoryFile) {
    // Writes a CRLF materials file under a temporary game directory, then reads it with
    // COM_FileSize and COM_LoadFile as the engine would.
    std::string dir = ::testing::TempDir() + "/corvid_materials_game";
    ASSERT_EQ(system(("mkdir -p " + dir + "/sound").c_str()), 0);
    FILE *file = fopen((dir + "/sound/materials.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs("// game materials\r\nG GRATE1\r\nT TILE1\r\n", file);
    fclose(file);

    world->SetGameDir(dir);
    playermove_t &pm = Current();
    char name[] = "sound/materials.txt";
    int size = pm.COM_FileSize(name);
    int loaded = 0;
    byte *data = pm.COM_LoadFile(name, 5, &loaded);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, loaded);
    PM_ParseMaterials(data, loaded);
    // Lookups still work after the buffer is freed, so the parse keeps its own copy of each name.
    pm.COM_FreeFile(data);
    EXPECT_EQ(PM_MaterialCount(), 2);
    EXPECT_EQ(PM_LookupMaterial("grate1"), 'G');
    EXPECT_EQ(PM_LookupMaterial("TILE1"), 'T');

    // With the game directory pointing at a missing path, the load gives nullptr and the size
    // query gives -1.
    world->SetGameDir(dir + "/missing");
    EXPECT_EQ(pm.COM_LoadFile(name, 5, &loaded), nullptr);
    EXPECT_EQ(pm.COM_FileSize(name), -1);
}

// 'C' and the letters with no step kind of their own, 'W' and 'X' here, all map to concrete.
TEST_F(MaterialTest, StepKinds) {
    const char letters[] = "MDVGTSCWX";
    const int kinds[] = {STEP_METAL, STEP_DIRT,     STEP_VENT,     STEP_GRATE,   STEP_TILE,
                         STEP_SLOSH, STEP_CONCRETE, STEP_CONCRETE, STEP_CONCRETE};
    for (int i = 0; i < 9; i++) EXPECT_EQ(PM_StepKindForMaterial(letters[i]), kinds[i]) << letters[i];
}

// A leading '-' or '+' drops two characters. A leading '{', '!', '~' or space drops one. The
// stored name keeps at most 12 characters and is then looked up. A bare "-" leaves an empty name,
// which gives 'C'.
TEST_F(MaterialTest, GroundTextureNames) {
    struct Row {
        const char *texture;
        const char *stored;
        char letter;
    } rows[] = {
        {"METAL1", "METAL1", 'M'},
        {"-0METAL1", "METAL1", 'M'},  // animated: two characters dropped
        {"+AGRATE1", "GRATE1", 'G'},
        {"{VENT1", "VENT1", 'V'},  // transparent: one dropped
        {"!SLOSH1", "SLOSH1", 'S'},
        {"~TILE1", "TILE1", 'T'},
        {" DIRT1", "DIRT1", 'D'},
        {"-", "", 'C'},  // nothing left after the prefix
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL", 'C'},
        {"UNLISTED", "UNLISTED", 'C'},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.texture);
        world->ClearMap();
        AddFloor(row.texture);
        playermove_t &pm = Current();
        pm.origin[0] = pm.origin[1] = 0.0f;
        pm.origin[2] = 36.03125f;
        pm.onground = 0;
        PM_ReadGroundTexture();
        EXPECT_STREQ(pm.sztexturename, row.stored);
        EXPECT_EQ(pm.chtexturetype, row.letter);
    }
    // Airborne: nothing under the feet to name.
    world->Record().onground = -1;
    PM_ReadGroundTexture();
    EXPECT_STREQ(world->Record().sztexturename, "");
    EXPECT_EQ(world->Record().chtexturetype, 'C');
}

// Each Walker call clears the sounds and zeroes flTimeStepSound, so the next PM_FootstepTimer call
// handles a step straight away.
class FootstepTest : public MoveTest {
protected:
    // On the floor, moving along x at the given speed, timer run out; direct calls.
    playermove_t &Walker(float speed, int multiplayer) {
        playermove_t &pm = Current();
        world->ClearSounds();
        pm.origin[0] = pm.origin[1] = 0.0f;
        pm.origin[2] = 36.03125f;
        memset(pm.velocity, 0, sizeof(pm.velocity));
        pm.velocity[0] = speed;
        pm.onground = 0;
        pm.movetype = MOVETYPE_WALK;
        pm.flags = FL_CLIENT;
        pm.usehull = HULL_STANDING;
        pm.multiplayer = multiplayer;
        pm.runfuncs = 1;
        pm.flTimeStepSound = 0;
        pmOnLadder = 0;
        return pm;
    }
};

// In multiplayer, 220 units/s is silent and 221 is heard, but only while footsteps is 1. Single
// player is heard at 150. The delay is 400 ms at 150 and 300 ms at 220 or 221.
TEST_F(FootstepTest, MultiplayerNeedsMoreThan220) {
    AddFloor("METAL1");
    struct Row {
        float speed;
        int multiplayer;
        int footsteps;
        int sounds;
        int delay;
    } rows[] = {
        {220.0f, 1, 1, 0, 300},
        {221.0f, 1, 1, 1, 300},
        {221.0f, 1, 0, 0, 300},
        {150.0f, 0, 0, 1, 400},  // single player hears every step
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.speed);
        world->MoveVars().footsteps = row.footsteps;
        playermove_t &pm = Walker(row.speed, row.multiplayer);
        int foot = pm.iStepLeft;
        PM_FootstepTimer();
        EXPECT_EQ(world->Last().soundCount, row.sounds);
        EXPECT_EQ(pm.flTimeStepSound, row.delay);
        EXPECT_NE(pm.iStepLeft, foot);  // the feet alternate even when silent
        if (row.sounds) {
            EXPECT_EQ(CountSounds(world->Last(), "player/pl_metal"), 1);
            EXPECT_FLOAT_EQ(world->Last().sounds[0].volume, row.speed < 210.0f ? 0.2f : 0.5f);
            EXPECT_EQ(world->Last().sounds[0].channel, CHAN_BODY);
            EXPECT_FLOAT_EQ(world->Last().sounds[0].attenuation, 0.8f);
            EXPECT_EQ(world->Last().sounds[0].pitch, 100);
        }
    }
    // Puts the footsteps variable back after the row that set it to 0.
    world->MoveVars().footsteps = 1;
}

// On a ladder the multiplayer speed rule does not apply: 50 units/s still plays the ladder sample
// at 0.35 volume, with a 450 ms delay.
TEST_F(FootstepTest, LadderStepsSoundAtAnySpeed) {
    AddFloor();
    playermove_t &pm = Walker(50.0f, 1);
    pm.onground = -1;
    pm.movetype = MOVETYPE_FLY;
    pmOnLadder = 1;
    PM_FootstepTimer();
    ASSERT_EQ(world->Last().soundCount, 1);
    EXPECT_EQ(CountSounds(world->Last(), "player/pl_ladder"), 1);
    EXPECT_FLOAT_EQ(world->Last().sounds[0].volume, 0.35f);
    EXPECT_EQ(pm.flTimeStepSound, 450);
}

// Ducked at 70 units/s, the delay is 500 ms in both modes. Only single player is heard, with the
// plain step sample on the default floor at 0.07 volume.
TEST_F(FootstepTest, DuckedStepDelayAndVolume) {
    AddFloor();
    for (int multiplayer : {0, 1}) {
        SCOPED_TRACE(multiplayer);
        playermove_t &pm = Walker(70.0f, multiplayer);
        pm.flags |= FL_DUCKING;
        pm.usehull = HULL_DUCKED;
        pm.origin[2] = 18.03125f;
        int foot = pm.iStepLeft;
        PM_FootstepTimer();
        EXPECT_EQ(pm.flTimeStepSound, 500);
        EXPECT_NE(pm.iStepLeft, foot);
        if (multiplayer) {
            EXPECT_EQ(world->Last().soundCount, 0);
        } else {
            ASSERT_EQ(world->Last().soundCount, 1);
            EXPECT_EQ(CountSounds(world->Last(), "player/pl_step"), 1);
            EXPECT_NEAR(world->Last().sounds[0].volume, 0.07f, 1e-6f);
        }
    }
}

// Each row gives the sample, volume and delay for one floor. A floor name not in the table falls
// back to the plain step sample. Five units of liquid over the metal floor replace the metal sound
// with slosh. Across the rows, 150 units/s gives a 400 ms delay and 250 gives 300 ms.
TEST_F(FootstepTest, VolumesAndDelaysByGround) {
    struct Row {
        const char *texture;
        float water;  // liquid surface above the floor, 0 for none
        float speed;
        const char *sample;
        float volume;
        int delay;
    } rows[] = {
        {"DIRT1", 0, 150, "player/pl_dirt", 0.25f, 400},  {"DIRT1", 0, 250, "player/pl_dirt", 0.55f, 300},
        {"VENT1", 0, 150, "player/pl_duct", 0.4f, 400},   {"VENT1", 0, 250, "player/pl_duct", 0.7f, 300},
        {"GRATE1", 0, 250, "player/pl_grate", 0.5f, 300}, {"WOOD1", 0, 150, "player/pl_step", 0.2f, 400},
        {"METAL1", 5, 150, "player/pl_slosh", 0.2f, 400}, {"METAL1", 5, 250, "player/pl_slosh", 0.5f, 300},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.texture) + " " + std::to_string(row.speed));
        world->ClearMap();
        AddFloor(row.texture);
        if (row.water > 0) world->AddLiquid({-512, -512, 0}, {512, 512, row.water});
        playermove_t &pm = Walker(row.speed, 0);
        PM_FootstepTimer();
        ASSERT_EQ(world->Last().soundCount, 1);
        EXPECT_EQ(CountSounds(world->Last(), row.sample), 1) << world->Last().sounds[0].sample;
        EXPECT_FLOAT_EQ(world->Last().sounds[0].volume, row.volume);
        EXPECT_EQ(pm.flTimeStepSound, row.delay);
    }
}

TEST_F(FootstepTest, TileHasAFifthSample) {
    AddFloor("TILE1");
    // A fixed seed makes the 100 random tile picks repeatable, so the bounds on the fifth sample
    // hold run after run.
    world->Seed(99);
    int fifth = 0, others = 0;
    for (int i = 0; i < 100; i++) {
        Walker(150.0f, 0);
        PM_FootstepTimer();
        ASSERT_EQ(world->Last().soundCount, 1);
        std::string sample = world->Last().sounds[0].sample;
        if (sample == "player/pl_tile5.wav")
            fifth++;
        else if (sample.rfind("player/pl_tile", 0) == 0)
            others++;
    }
    EXPECT_EQ(fifth + others, 100);
    EXPECT_GT(fifth, 5);
    EXPECT_LT(fifth, 40);
}

// Knees in water: wade steps, one in four silent, the count shared by every player.
TEST_F(FootstepTest, WadeRhythmIsShared) {
    AddFloor();
    world->AddLiquid({-512, -512, 0}, {512, 512, 20});
    std::unique_ptr<pmsim::PmWorld> other(NewWorld());
    other->AddBox({-512, -512, -64}, {512, 512, 0});
    other->AddLiquid({-512, -512, 0}, {512, 512, 20});

    std::vector<bool> heard;
    for (int i = 0; i < 16; i++) {
        pmsim::PmWorld &w = (i % 2 == 0) ? *world : *other;
        // Activate plus PM_SetupMovement point the movement code at this world's record before the
        // direct call.
        w.Activate();
        PM_SetupMovement(&w.Record());
        playermove_t &pm = w.Record();
        w.ClearSounds();
        pm.origin[0] = pm.origin[1] = 0.0f;
        pm.origin[2] = 36.03125f;
        pm.velocity[0] = 300.0f;
        pm.onground = 0;
        pm.multiplayer = 0;
        pm.flTimeStepSound = 0;
        PM_FootstepTimer();
        EXPECT_EQ(pm.flTimeStepSound, 600);
        heard.push_back(w.Last().soundCount == 1);
        if (w.Last().soundCount == 1) {
            EXPECT_EQ(CountSounds(w.Last(), "player/pl_wade"), 1);
            EXPECT_FLOAT_EQ(w.Last().sounds[0].volume, 0.65f);
        }
    }
    int firstSilent = -1;
    for (int i = 0; i < 4; i++)
        if (!heard[i]) firstSilent = i;
    ASSERT_GE(firstSilent, 0);
    // For i below firstSilent, C++ % yields a negative nonzero remainder, so those calls still
    // count as heard.
    for (int i = 0; i < 16; i++) EXPECT_EQ(heard[i], (i - firstSilent) % 4 != 0) << i;
}

// Footsteps through the whole step while running.
TEST_F(FootstepTest, RunningStepsAlternateFeet) {
    AddFloor("METAL1");
    StandAt(0, 0);
    std::vector<pmsim::PmStepRecord> steps;
    world->Run(Command(400.0f), 150, &steps);
    std::vector<char> feet;  // the sample digit: 1 and 3 for one foot, 2 and 4 for the other
    for (const pmsim::PmStepRecord &r : steps) {
        for (int i = 0; i < r.soundCount; i++) {
            std::string sample = r.sounds[i].sample;
            ASSERT_EQ(sample.rfind("player/pl_metal", 0), 0u) << sample;
            // "player/pl_metal" has 15 characters, so index 15 holds the sample digit.
            feet.push_back(sample[15]);
        }
    }
    // Up to speed in 0.1 s, then a step every 0.3 s at 300 units/s.
    EXPECT_GE(feet.size(), 4u);
    EXPECT_LE(feet.size(), 5u);
    for (size_t i = 1; i < feet.size(); i++) EXPECT_NE((feet[i] - '0') % 2, (feet[i - 1] - '0') % 2) << i;
}
