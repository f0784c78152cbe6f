// A small world for traces: axis-aligned boxes with contents and a texture
// name. Solid boxes stop lines, water-like boxes report their contents to
// pfnPointContents, ladders are kept for the movement code (to the engine a
// ladder is an entity, not world contents).
#pragma once
#include <string>
#include <vector>

#include "sdk/hl_engine.h"

namespace sim {

struct WorldBox {
    float mins[3];
    float maxs[3];
    int contents = CONTENTS_SOLID;  // CONTENTS_SOLID, _WATER, _SLIME, _LAVA, current -9..-14, _LADDER
    std::string texture;            // texture on all faces ("" none)
    // A ramp: solid under a slope rising along +x from mins[2] at mins[0] to
    // maxs[2] at maxs[0] (the box is its bounds).
    bool ramp = false;
};

struct World {
    std::vector<WorldBox> boxes;
};

World &TheWorld();
void ClearWorld();

// Parses one world line ("solid", "water", "slime", "lava", "current N", "ladder",
// "ramp" followed by six numbers and optionally "texture NAME"). Returns false with a
// reason on a malformed line.
bool AddWorldLine(const std::string &line, std::string *error);
// Reads a world file (same lines, "#" comments). Errors name the file line.
bool LoadWorldFile(const std::string &path, std::string *error);

// Installs the world's trace and contents functions into the engine.
void InstallWorld();

// What the installed functions do, callable directly.
void WorldTraceLine(const float *start, const float *end, int noMonsters, edict_t *skip, TraceResult *trace);
int WorldPointContents(const float *point);
// pfnTraceHull: the hull (0 point, 1 standing player, 2 large, 3 ducked player)
// swept from start to end against the solid boxes and ramps and, unless
// noMonsters is 1, the solid entities' boxes. A start inside something sets
// fStartSolid and names it in pHit (fAllSolid when the end is inside too);
// touching a surface is not inside.
void WorldTraceHull(const float *start, const float *end, int noMonsters, int hullNumber, edict_t *skip,
                    TraceResult *trace);
// Texture of the first world face the line hits, or "" (pfnTraceTexture).
std::string WorldTraceTexture(const float *start, const float *end);

}  // namespace sim
