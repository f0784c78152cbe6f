// The material file is read at the first PM_Init that finds it, and only then.
#include "move_harness.h"

using namespace movetest;

TEST(MaterialsLoad, MissingFileIsRetriedThenReadOnce) {
    std::unique_ptr<pmsim::PmWorld> world(NewWorld());
    world->RemoveFile("sound/materials.txt");
    world->Init();
    EXPECT_EQ(PM_MaterialCount(), 0);
    EXPECT_EQ(PM_LookupMaterial("METAL1"), 'C');  // everything steps as concrete

    world->SetFile("sound/materials.txt", "M METAL1\nD DIRT1\n");
    world->Init();
    EXPECT_EQ(world->FileLoads(), 1);
    EXPECT_EQ(world->FileFrees(), 1);
    EXPECT_EQ(PM_MaterialCount(), 2);
    EXPECT_EQ(PM_LookupMaterial("metal1"), 'M');

    // A changed file is not read again.
    world->SetFile("sound/materials.txt", "V VENT1\n");
    world->Init();
    EXPECT_EQ(world->FileLoads(), 1);
    EXPECT_EQ(PM_LookupMaterial("VENT1"), 'C');
    EXPECT_EQ(PM_LookupMaterial("DIRT1"), 'D');
}
