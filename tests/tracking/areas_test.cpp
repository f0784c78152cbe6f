// Area files written by the test as small binary fixtures, and the lookups.
#include "tests/tracking/harness.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "locations/areas.h"

using sim::EventKind;

// Tests the area-file loader and its point and name lookups by writing binary area files into a
// per-test temporary directory, pointing the corvid_foxbotareas cvar at it and starting a map.
// AreaSpec describes one area, Square builds an axis-aligned one, and AreaFile lays out the header
// and records and can misstate the area count or cut the bytes short. The Areas fixture connects
// player 1, and each lookup moves that player's origin and asks FindAreaAt. Each test then checks
// the Metamod lines of the load, areaCount, the chosen area index and AreaNameForTeam.
struct AreaSpec {
    float corners[4][3];
    const char *names[4];
    int flags;
};

// Corners go round the square as (x0,y0), (x1,y0), (x1,y1), (x0,y1) at one height, every team gets
// the same name, and the default flags 15 are the value the lookup accepts.
static AreaSpec Square(float x0, float y0, float x1, float y1, float z, const char *name, int flags = 15) {
    return AreaSpec{{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}, {name, name, name, name}, flags};
}

struct AreaFile {
    char tag[8] = {'F', 'o', 'X', 'B', 'o', 't', '\0', 'Z'};
    int version = 1;
    // Any other value is written as it stands, so a test can claim more records than it writes, or
    // a negative count.
    int declared = -1;  // -1: the number of areas
    std::vector<AreaSpec> areas;
    // A nonzero value resizes the finished bytes to that length, which makes files short or cut
    // inside a record.
    size_t cutTo = 0;  // 0: whole file

    std::string Bytes() const {
        // Header layout: tag at offset 0, version at 8, count at 12, map name at 16, the rest
        // zero.
        std::string bytes(AREA_HEADER_SIZE, '\0');
        memcpy(&bytes[0], tag, 8);
        int count = declared < 0 ? static_cast<int>(areas.size()) : declared;
        memcpy(&bytes[8], &version, 4);
        memcpy(&bytes[12], &count, 4);
        memcpy(&bytes[16], "somemap", 7);
        for (const AreaSpec &area : areas) {
            // Zero-filled, so a missing name reads as empty and unused bytes stay zero. Corners
            // take bytes 0 to 47, the four 64-byte names start at 48, and the flags sit at 304.
            char record[AREA_RECORD_SIZE] = {};
            memcpy(record, area.corners, sizeof(area.corners));
            for (int team = 0; team < 4; team++)
                if (area.names[team]) memcpy(record + 48 + 64 * team, area.names[team], strnlen(area.names[team], 64));
            memcpy(record + 304, &area.flags, 4);
            bytes.append(record, sizeof(record));
        }
        if (cutTo) bytes.resize(cutTo);
        return bytes;
    }
};

class Areas : public InProcess {
protected:
    void SetUp() override {
        InProcess::SetUp();
        // mkdtemp gives every test its own folder. The cvar carries a trailing slash because the
        // loaded path in the messages is the cvar value followed directly by the map name and
        // ".far".
        char pattern[] = "/tmp/corvid-areas-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        sim::SetCvar("corvid_foxbotareas", (dir + "/").c_str());
        // Player 1 is the edict At moves around, so it must be connected before any lookup.
        sim::ConnectPlayer(1, sim::ConnectOptions{"walker"});
    }
    void TearDown() override {
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(command.c_str()), 0);
        InProcess::TearDown();
    }
    void Write(const std::string &map, const AreaFile &file) {
        std::ofstream out(dir + "/" + map + ".far", std::ios::binary);
        out << file.Bytes();
    }
    // Starts the map and returns the Metamod error and message lines of its load.
    std::vector<std::string> Start(const std::string &map) {
        // Events are cleared first, so the returned lines belong to this map start only.
        sim::E().events.clear();
        sim::StartMap(map, 30);
        std::vector<std::string> lines;
        for (const sim::Event &event : sim::E().events)
            if (event.kind == EventKind::MetaError)
                lines.push_back("error: " + event.text);
            else if (event.kind == EventKind::MetaLog)
                lines.push_back("message: " + event.text);
        return lines;
    }
    // Returns the index of the area holding the point, or NO_AREA.
    int At(float x, float y, float z) {
        edict_t *ed = sim::EdictOf(1);
        ed->v.origin[0] = x;
        ed->v.origin[1] = y;
        ed->v.origin[2] = z;
        return FindAreaAt(ed);
    }
    std::string dir;
};

TEST_F(Areas, GoodFileLoadsAndFindsPlaces) {
    AreaFile file;
    file.areas = {Square(0, 0, 100, 100, 0, "Blue Base"), Square(200, 0, 300, 100, 0, "Yard")};
    // names[1] is the second team's name, read back through team number 2.
    file.areas[0].names[1] = "ENEMY base";
    Write("2fort", file);
    std::string path = dir + "/2fort.far";
    EXPECT_EQ(Start("2fort"), (std::vector<std::string>{"message: FoXBoT area file \"" + path + "\" loaded"}));
    EXPECT_EQ(areaCount, 2);
    EXPECT_EQ(At(50, 50, 0), 0);
    EXPECT_EQ(At(250, 50, 0), 1);
    EXPECT_EQ(At(150, 50, 0), NO_AREA);
    // Names come back lowercased. Team numbers 1 to 4 pick a field, so 0 and 5 fall outside.
    EXPECT_STREQ(AreaNameForTeam(1, 0), "blue base");
    EXPECT_STREQ(AreaNameForTeam(2, 0), "enemy base");
    EXPECT_STREQ(AreaNameForTeam(0, 0), "unknown location");
    EXPECT_STREQ(AreaNameForTeam(5, 0), "unknown location");
    EXPECT_STREQ(AreaNameForTeam(1, 2), "unknown location");  // no such area
    EXPECT_STREQ(AreaNameForTeam(1, -1), "unknown location");

    // The next map without a file: not found, table empty.
    EXPECT_EQ(Start("well"), (std::vector<std::string>{"error: " + dir + "/well.far FoXBoT area file not found"}));
    // A failed load also empties the table the previous map had filled.
    EXPECT_EQ(areaCount, 0);
    EXPECT_EQ(At(50, 50, 0), NO_AREA);
}

TEST_F(Areas, RejectedFiles) {
    const struct {
        const char *map;
        const char *line;
    } cases[] = {
        {"badtag", "is not a FoXBoT area file"},
        {"lowertag", "is not a FoXBoT area file"},
        {"version2", "is an incompatible FoXBot area file."},
        {"short", "is not a FoXBoT area file"},
        {"empty", "is not a FoXBoT area file"},
    };
    AreaFile good;
    good.areas = {Square(0, 0, 100, 100, 0, "room")};
    Write("good", good);
    AreaFile badTag = good;
    // Writes a letter at offset 6 in place of the zero byte.
    badTag.tag[6] = 's';  // a letter where the NUL belongs
    Write("badtag", badTag);
    AreaFile lowerTag = good;
    lowerTag.tag[0] = 'f';
    Write("lowertag", lowerTag);
    AreaFile version2 = good;
    version2.version = 2;
    Write("version2", version2);
    AreaFile shortFile = good;
    // Cut to 47 bytes, so the file ends early.
    shortFile.cutTo = 47;
    Write("short", shortFile);
    AreaFile empty = good;
    empty.cutTo = 1;
    Write("empty", empty);
    for (const auto &row : cases) {
        SCOPED_TRACE(row.map);
        // Loading the good file each round makes areaCount 1 again, so the checks below prove that
        // the rejected file cleared the table.
        Start("good");
        ASSERT_EQ(areaCount, 1);
        std::string path = dir + "/" + row.map + ".far";
        EXPECT_EQ(Start(row.map), (std::vector<std::string>{"error: " + path + " " + row.line}));
        EXPECT_EQ(areaCount, 0);
        EXPECT_EQ(At(50, 50, 0), NO_AREA);
    }
}

TEST_F(Areas, FlagsMustHoldAllFourBits) {
    AreaFile file;
    // Both areas cover the same square. Area 0 (flags 7) is passed over and area 1 is found, so
    // all four low bits must be set while higher bits do no harm.
    file.areas = {Square(0, 0, 100, 100, 0, "seven", 7), Square(0, 0, 100, 100, 0, "extra bits", 0xF0 | 15)};
    Write("flags", file);
    Start("flags");
    EXPECT_EQ(At(50, 50, 0), 1);
    file.areas.pop_back();
    Write("flags", file);
    Start("flags");
    EXPECT_EQ(At(50, 50, 0), NO_AREA);
}

TEST_F(Areas, StackedAreasChooseTheNearestMiddle) {
    AreaFile file;
    // Both share one square in x and y, so only the distance from each area's middle height
    // decides. The floor's middle is 0 and the ledge's is 150.
    AreaSpec floor = Square(0, 0, 100, 100, 0, "floor");
    AreaSpec ledge = Square(0, 0, 100, 100, 0, "ledge");
    ledge.corners[0][2] = 100;  // z from 100 to 200 across the corners: middle 150
    ledge.corners[1][2] = 200;
    ledge.corners[2][2] = 200;
    ledge.corners[3][2] = 100;
    file.areas = {floor, ledge};
    Write("stack", file);
    Start("stack");
    EXPECT_EQ(At(50, 50, 10), 0);
    EXPECT_EQ(At(50, 50, 140), 1);
    EXPECT_EQ(At(50, 50, 75), 0);            // 75 from each: the earlier one
    EXPECT_EQ(At(50, 50, 75.9f), 1);         // 75.9 and 74.1 truncate to 75 and 74
    EXPECT_EQ(At(50, 50, 74.5f), 0);         // 74 and 75
    EXPECT_EQ(At(50, 50, -20000), NO_AREA);  // 9999 units or more away: never chosen
}

// A point just outside a slanted edge passes the widened box but not the crossing test.
TEST_F(Areas, MarginOnlyWidensTheBox) {
    AreaRecord area{};
    const float corners[4][3] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
    memcpy(area.corners, corners, sizeof(corners));
    area.areaFlags = 15;
    // Points half a unit outside the left and right edges are rejected, one half a unit inside is
    // accepted, and 1.5 outside fails too.
    EXPECT_FALSE(PointInAreaXY(area, -0.5f, 50));
    EXPECT_FALSE(PointInAreaXY(area, 100.5f, 50));
    EXPECT_TRUE(PointInAreaXY(area, 0.5f, 50));
    EXPECT_FALSE(PointInAreaXY(area, -1.5f, 50));
    // A diamond: its bounding box holds (5, 5), the shape does not.
    const float diamond[4][3] = {{50, 0, 0}, {100, 50, 0}, {50, 100, 0}, {0, 50, 0}};
    memcpy(area.corners, diamond, sizeof(diamond));
    EXPECT_FALSE(PointInAreaXY(area, 5, 5));
    EXPECT_TRUE(PointInAreaXY(area, 50, 50));
}

TEST_F(Areas, ShortAndOversizedFiles) {
    AreaFile cut;
    cut.areas = {Square(0, 0, 100, 100, 0, "whole"), Square(200, 0, 300, 100, 0, "cut")};
    cut.declared = 5;
    cut.cutTo = AREA_HEADER_SIZE + AREA_RECORD_SIZE + 100;  // the second record loses its names and flags
    Write("cut", cut);
    Start("cut");
    // The second record keeps its corners, which lie in the first 48 bytes, but its flags read as
    // 0, so the lookup never picks it.
    EXPECT_EQ(areaCount, 5);  // missing records still count
    EXPECT_EQ(At(50, 50, 0), 0);
    EXPECT_EQ(At(250, 50, 0), NO_AREA);
    EXPECT_FLOAT_EQ(AreaTable[1].corners[0][0], 200.0f);
    EXPECT_EQ(AreaTable[1].areaFlags, 0);

    AreaFile many;
    // Six more areas than the table holds. The cells sit 10 units apart and are 5 wide, so each
    // point below falls in exactly one cell.
    for (int i = 0; i < MAX_AREAS + 6; i++) many.areas.push_back(Square(i * 10.0f, 0, i * 10.0f + 5, 5, 0, "cell"));
    many.areas[MAX_AREAS - 1].names[0] = "LAST";
    Write("many", many);
    Start("many");
    EXPECT_EQ(areaCount, MAX_AREAS);
    EXPECT_EQ(At((MAX_AREAS - 1) * 10.0f + 2, 2, 0), MAX_AREAS - 1);
    EXPECT_STREQ(AreaNameForTeam(1, MAX_AREAS - 1), "last");
    // The first cell past the limit was never stored.
    EXPECT_EQ(At(MAX_AREAS * 10.0f + 2, 2, 0), NO_AREA);

    AreaFile negative;
    // A negative count with no records leaves the table empty.
    negative.declared = -3;
    Write("negative", negative);
    Start("negative");
    EXPECT_EQ(areaCount, 0);
}

TEST_F(Areas, NameWithoutTerminatorStaysInItsField) {
    AreaFile file;
    std::string full(64, 'N');
    // strnlen stops at 64, so the 64-letter name fills its field with no zero byte after it. The
    // lookup still returns exactly 64 letters, lowercased, and nothing from the next field.
    file.areas = {Square(0, 0, 100, 100, 0, full.c_str())};
    // An empty string copies no bytes, so that field stays all zero and reads as no name.
    file.areas[0].names[1] = "";  // empty for team 2
    Write("names", file);
    Start("names");
    EXPECT_EQ(std::string(AreaNameForTeam(1, 0)), std::string(64, 'n'));
    EXPECT_STREQ(AreaNameForTeam(2, 0), "unknown location");
}

TEST_F(Areas, PathTooLongIsRefusedAsNotFound) {
    std::string longDir(300, 'd');
    // A 300-character directory with no trailing slash. The error line starts with the directory,
    // and the path it shows is at most 255 characters long.
    sim::SetCvar("corvid_foxbotareas", longDir.c_str());
    std::vector<std::string> lines = Start("2fort");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("error: ddd", 0), 0u);
    EXPECT_NE(lines[0].find(" FoXBoT area file not found"), std::string::npos);
    EXPECT_LE(lines[0].size(), std::string("error: ").size() + 255 + std::string(" FoXBoT area file not found").size());

    sim::SetCvar("corvid_foxbotareas", (dir + "/").c_str());
    // With a sound directory, a map name this long is still reported as not found.
    lines = Start(std::string(70, 'm'));  // map file name beyond 64 characters
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" FoXBoT area file not found"), std::string::npos);
}

// The default directory is written with backslashes; on Linux they act as separators.
TEST_F(Areas, DefaultDirectoryFromTheWorkingDirectory) {
    sim::SetCvar("corvid_foxbotareas", "foxbot\\tfc\\areas\\");
    ASSERT_EQ(mkdir((dir + "/foxbot").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/foxbot/tfc").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/foxbot/tfc/areas").c_str(), 0700), 0);
    AreaFile file;
    file.areas = {Square(0, 0, 100, 100, 0, "room")};
    Write("foxbot/tfc/areas/2fort", file);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    // The relative cvar path resolves against the working directory. It is restored straight after
    // the load, so the later checks and other tests run from the previous directory.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::vector<std::string> lines = Start("2fort");
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"message: FoXBoT area file \"foxbot/tfc/areas/2fort.far\" loaded"}));
    EXPECT_EQ(areaCount, 1);
}
