// Place names from FoXBot area files: four-cornered areas with one name per team.
#pragma once
#include "base/plugin.h"

constexpr int MAX_AREAS = 1024;
constexpr int AREA_CORNERS = 4;
constexpr int AREA_TEAMS = 4;
constexpr int AREA_NAME_SIZE = 64;
constexpr int AREA_HEADER_SIZE = 48;
constexpr int AREA_RECORD_SIZE = 308;
constexpr int AREA_FLAGS_REQUIRED = 1 | 2 | 4 | 8;  // all four must be set for an area to count
constexpr int NO_AREA = -1;

// Byte for byte the record of the file.
struct AreaRecord {
    float corners[AREA_CORNERS][3];              // A, B, C, D: x, y, z
    char teamNames[AREA_TEAMS][AREA_NAME_SIZE];  // name as teams 1..4 see it
    int areaFlags;
};
static_assert(sizeof(AreaRecord) == AREA_RECORD_SIZE, "area record is the file's 308 bytes");

extern AreaRecord AreaTable[MAX_AREAS];
extern int areaCount;  // records loaded for the current map

// Map start: clear, then load "<corvid_foxbotareas><map>.far".
void LoadAreasForMap();
void ClearAreaTable();
// True when loaded or not found; false when found but rejected.
bool LoadAreaFile();

// Pure tests on one area, by x and y (and z for the distance).
bool PointInAreaXY(const AreaRecord &area, float x, float y);
bool PointInArea(const edict_t *pEntity, int index);
// Index of the area the entity stands in (nearest vertical middle), or NO_AREA.
int FindAreaAt(const edict_t *pEntity);
int FindAreaAtPoint(const float *origin);
// Lower-cased name of the area for the team, or "unknown location". The text
// lives in a static buffer that the next call overwrites.
const char *AreaNameForTeam(int team, int index);

// State as the freshly loaded library holds it (no areas). For tests;
// not the level-change reset.
void FreshLoadAreas();
