/*
 * Loads the current map's FoXBot area file into a fixed global table and answers which area a
 * point lies in and what each team calls it. LoadAreasForMap clears the table, then LoadAreaFile
 * checks the header's tag and version before it fills up to MAX_AREAS records and raises
 * areaCount. FindAreaAtPoint runs PointInAreaXY over every loaded record and keeps the one whose
 * vertical middle is nearest. AreaNameForTeam turns that index into a lower-cased name. Only
 * loading and clearing change AreaTable and areaCount.
 */
#include "locations/areas.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/config.h"
#include "base/text.h"

AreaRecord AreaTable[MAX_AREAS];
int areaCount;

constexpr int AREA_FILE_VERSION = 1;
constexpr int AREA_MAP_FILE_SIZE = 64;  // "<map>.far"
constexpr int AREA_PATH_SIZE = 256;
constexpr int AREA_LOOKUP_NAME_SIZE = 128;
constexpr int AREA_LOOKUP_RESULT_SIZE = 8192;
constexpr float AREA_BOX_MARGIN = 1.0f;
// Starting best distance: an area whose middle lies 9999 or more units above or below the point is
// never chosen.
constexpr float AREA_NO_DISTANCE = 9999.0f;
static const char AREA_FILE_TAG[] = "FoXBot";
static const char UNKNOWN_LOCATION[] = "unknown location";

void ClearAreaTable() {
    memset(AreaTable, 0, sizeof(AreaTable));
    areaCount = 0;
}

// "<corvid_foxbotareas><map>.far". False when it does not fit its buffer;
// the path then holds what fitted, for the log line.
static bool BuildAreaPath(char *path, size_t size) {
    char mapFile[AREA_MAP_FILE_SIZE];
    bool fits = StrFormat(mapFile, sizeof(mapFile), "%s.far", STRING(gpGlobals->mapname));
    // The map part's result is combined after the second format, so the full path is still built
    // for the log line when the map name alone overflowed.
    fits = StrFormat(path, size, "%s%s", CvarString(Cvar::FoxbotAreas), mapFile) && fits;
#if !defined(_WIN32)
    // The directory is written the Windows way by default ("foxbot\tfc\areas\").
    for (char *c = path; *c; c++)
        if (*c == '\\') *c = '/';
#endif
    return fits;
}

static int ReadInt32(const unsigned char *bytes) {
    // Assembles a little-endian value whatever the host's byte order; the memcpy turns the
    // unsigned bits into an int without an out-of-range conversion, e.g. bytes 01 00 00 00 give 1.
    unsigned int value = static_cast<unsigned int>(bytes[0]) | static_cast<unsigned int>(bytes[1]) << 8 |
                         static_cast<unsigned int>(bytes[2]) << 16 | static_cast<unsigned int>(bytes[3]) << 24;
    int result;
    memcpy(&result, &value, sizeof(result));
    return result;
}

bool LoadAreaFile() {
    char path[AREA_PATH_SIZE];
    if (!BuildAreaPath(path, sizeof(path))) {
        gpMetaUtilFuncs->pfnLogError(PLID, "%s FoXBoT area file not found", path);
        // A path too long for its buffer is logged and reported like a missing file: true, with
        // the table left as it was.
        return true;
    }
    FILE *file = fopen(path, "rb");
    if (!file) {
        gpMetaUtilFuncs->pfnLogError(PLID, "%s FoXBoT area file not found", path);
        return true;
    }

    unsigned char header[AREA_HEADER_SIZE];
    char fileType[8] = {};
    bool whole = fread(header, 1, sizeof(header), file) == sizeof(header);
    if (whole) {
        memcpy(fileType, header, sizeof(fileType));
        fileType[7] = '\0';  // byte 7 is not examined
    }
    // strcmp needs bytes 0 to 5 to spell the tag and byte 6 to be zero.
    if (!whole || strcmp(fileType, AREA_FILE_TAG) != 0) {
        gpMetaUtilFuncs->pfnLogError(PLID, "%s is not a FoXBoT area file", path);
        fclose(file);
        return false;
    }
    // The version sits in bytes 8 to 11; a rejected file leaves the table untouched.
    if (ReadInt32(header + 8) != AREA_FILE_VERSION) {
        gpMetaUtilFuncs->pfnLogError(PLID, "%s is an incompatible FoXBot area file.", path);
        fclose(file);
        return false;
    }
    // Cleared only once the header is accepted, so a rejected file cannot wipe a table.
    ClearAreaTable();
    gpMetaUtilFuncs->pfnLogMessage(PLID, "FoXBoT area file \"%s\" loaded", path);

    // A short file still counts its missing records; they keep the zero fill
    // and, with no flags, never match. Areas beyond the table are ignored.
    int declared = ReadInt32(header + 12);
    // The count comes from bytes 12 to 15. A negative count loads nothing, and a count of 2000
    // loads 1024 records.
    for (int i = 0; i < declared && i < MAX_AREAS; i++) {
        (void)fread(&AreaTable[i], 1, sizeof(AreaRecord), file);
        areaCount++;
    }
    fclose(file);
    return true;
}

void LoadAreasForMap() {
    ClearAreaTable();
    LoadAreaFile();
}

bool PointInAreaXY(const AreaRecord &area, float x, float y) {
    // An area missing any of the four flag bits, such as a zero-filled slot, contains no point.
    if ((area.areaFlags & AREA_FLAGS_REQUIRED) != AREA_FLAGS_REQUIRED) return false;
    float minX = area.corners[0][0], maxX = minX, minY = area.corners[0][1], maxY = minY;
    for (const float *corner : area.corners) {
        minX = fminf(minX, corner[0]);
        maxX = fmaxf(maxX, corner[0]);
        minY = fminf(minY, corner[1]);
        maxY = fmaxf(maxY, corner[1]);
    }
    // The bounding box, widened by one unit, is only a quick rejection; the crossing test below
    // decides.
    if (x < minX - AREA_BOX_MARGIN || x > maxX + AREA_BOX_MARGIN || y < minY - AREA_BOX_MARGIN ||
        y > maxY + AREA_BOX_MARGIN)
        return false;

    // Crossing count over the edges A-B, B-C, C-D, D-A; a horizontal edge
    // never passes the first test, so there is no division by zero.
    int crossings = 0;
    for (int i = 0; i < AREA_CORNERS; i++) {
        const float *p = area.corners[i];
        const float *q = area.corners[(i + 1) % AREA_CORNERS];
        // Each edge spans y over a half-open range, so a corner shared by two edges is counted
        // once. For the square (0,0) (10,0) (10,10) (0,10) and point (5,5), only D-A crosses left
        // of x, which gives one crossing.
        bool spans = (p[1] < y && y <= q[1]) || (q[1] < y && y <= p[1]);
        if (spans && p[0] + (q[0] - p[0]) * ((y - p[1]) / (q[1] - p[1])) < x) crossings++;
    }
    // An odd number of crossings to the left means inside.
    return (crossings & 1) != 0;
}

bool PointInArea(const edict_t *pEntity, int index) {
    if (!pEntity || index < 0 || index >= areaCount) return false;
    return PointInAreaXY(AreaTable[index], pEntity->v.origin[0], pEntity->v.origin[1]);
}

int FindAreaAtPoint(const float *origin) {
    float best = AREA_NO_DISTANCE;
    int result = NO_AREA;
    for (int i = 0; i < areaCount; i++) {
        const AreaRecord &area = AreaTable[i];
        if (!PointInAreaXY(area, origin[0], origin[1])) continue;
        float minZ = area.corners[0][2], maxZ = minZ;
        for (const float *corner : area.corners) {
            minZ = fminf(minZ, corner[2]);
            maxZ = fmaxf(maxZ, corner[2]);
        }
        float midZ = minZ + (maxZ - minZ) * 0.5f;
        // The distance is cut to whole units, so a gap of 39.3 counts as 39. Areas 0.4 and 0.9
        // away tie at 0, and the strict test keeps the lower index.
        float distance = fabsf(truncf(midZ - origin[2]));  // whole units
        if (distance < best) {
            best = distance;
            result = i;
        }
    }
    return result;
}

int FindAreaAt(const edict_t *pEntity) {
    if (!pEntity) return NO_AREA;
    return FindAreaAtPoint(pEntity->v.origin);
}

const char *AreaNameForTeam(int team, int index) {
    // Both buffers are static and shared by every caller; the next call overwrites them.
    static char name[AREA_LOOKUP_NAME_SIZE];
    static char result[AREA_LOOKUP_RESULT_SIZE];
    name[0] = '\0';
    // Team numbers 1 to 4 select teamNames[0] to [3]; any other team, or an index outside the
    // loaded records, gives the fallback name.
    if (team >= 1 && team <= AREA_TEAMS && index >= 0 && index < areaCount) {
        // The field need not hold a NUL: never read past its 64 bytes.
        const char *field = AreaTable[index].teamNames[team - 1];
        size_t length = strnlen(field, AREA_NAME_SIZE);
        if (length > sizeof(name) - 1) length = sizeof(name) - 1;
        memcpy(name, field, length);
        name[length] = '\0';
    }
    if (!name[0]) StrCopy(name, UNKNOWN_LOCATION);
    StrCopy(result, name);
    // Only ASCII capitals are lowered; other bytes pass unchanged.
    for (char *c = result; *c; c++)
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
    return result;
}

void FreshLoadAreas() { ClearAreaTable(); }
