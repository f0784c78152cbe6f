// The server's map cycle file, as "nextmap" and the map vote's fallback read it.
#pragma once
#include <cstddef>

constexpr size_t CYCLE_MAP_NAME_SIZE = 33;  // a cycle-file word: at most 32 characters

// The first valid map after the current map's first entry in the cycle file
// (mapcyclefile), else the file's first word, which may not be a valid map.
// False (and an empty name) when the file is missing or holds no word.
bool NextMapInCycle(char *mapName, size_t size);
