// FoXBoT area files: the input is the whole .far file the map start loads,
// then the loaded areas answer position and name look-ups.
#include "fuzz/fuzz_support.h"
#include "locations/areas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    corvid_fuzz::AttachOnce("fuzzmap");
    static const std::string dir = corvid_fuzz::ScratchDir() + "/";
    static bool configured = false;
    if (!configured) {
        sim::SetCvar("corvid_foxbotareas", dir.c_str());
        configured = true;
    }
    corvid_fuzz::WriteFile(dir + "fuzzmap.far", data, size);
    corvid_fuzz::ForgetRecords();

    LoadAreasForMap();
    if (areaCount < 0 || areaCount > MAX_AREAS) abort();
    // Look up at every corner and centre of the first areas, and once far away.
    for (int i = 0; i < areaCount && i < 8; i++) {
        const AreaRecord &area = AreaTable[i];
        float centre[3] = {0, 0, 0};
        for (const float *corner : area.corners) {
            float point[3] = {corner[0], corner[1], corner[2]};
            for (int k = 0; k < 3; k++) centre[k] += corner[k] / AREA_CORNERS;
            int found = FindAreaAtPoint(point);
            for (int team = -1; team <= AREA_TEAMS + 1; team++) (void)strlen(AreaNameForTeam(team, found));
        }
        int found = FindAreaAtPoint(centre);
        for (int team = -1; team <= AREA_TEAMS + 1; team++) (void)strlen(AreaNameForTeam(team, found));
    }
    float far[3] = {1e9f, -1e9f, 0};
    (void)AreaNameForTeam(1, FindAreaAtPoint(far));
    (void)AreaNameForTeam(1, MAX_AREAS);
    return 0;
}
