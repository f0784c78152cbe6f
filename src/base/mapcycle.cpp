/*
 * Finds the map that follows the current one in the map cycle file. NextMapInCycle loads the file
 * named by the cycle file variable, passes its text to ReadNextMap and frees it; an empty result
 * means false.
 */
#include "base/mapcycle.h"

#include <cctype>
#include <cstring>

#include "base/config.h"
#include "base/plugin.h"
#include "base/text.h"

// The next word of the cycle file text, as " %32s" reads it; false at the end.
static bool NextCycleWord(const char *text, int length, int *pos, char (&word)[CYCLE_MAP_NAME_SIZE]) {
    while (*pos < length && isspace(static_cast<unsigned char>(text[*pos]))) ++*pos;
    if (*pos >= length || text[*pos] == '\0') return false;
    // A word longer than the buffer is cut, and its rest is read as the next word.
    size_t n = 0;
    while (*pos < length && text[*pos] != '\0' && !isspace(static_cast<unsigned char>(text[*pos])) &&
           n < sizeof(word) - 1)
        word[n++] = text[(*pos)++];
    word[n] = '\0';
    return true;
}

static void ReadNextMap(const char *text, int length, char *mapName, size_t size) {
    const char *currentMap = STRING(gpGlobals->mapname);
    int pos = 0;
    char word[CYCLE_MAP_NAME_SIZE];
    if (!NextCycleWord(text, length, &pos, word)) return;
    StrCopy(mapName, size, word);  // the answer when nothing better follows
    // Rescan from the start: with cycle "a b c" and current map "c", nothing follows, so the
    // answer stays "a".
    pos = 0;
    bool passedCurrent = false;
    // Control characters and bytes above 127 end the list.
    while (NextCycleWord(text, length, &pos, word) && static_cast<signed char>(word[0]) >= 13) {
        // Tested before the match below, so the current map itself is chosen only if it appears
        // again later.
        if (passedCurrent && g_engfuncs.pfnIsMapValid(word)) {
            StrCopy(mapName, size, word);
            return;
        }
        if (strcmp(word, currentMap) == 0) passedCurrent = true;
    }
}

bool NextMapInCycle(char *mapName, size_t size) {
    // Cleared first so an unreadable file leaves an empty name.
    StrCopy(mapName, size, "");
    const char *cycleFile = CvarString(Cvar::MapCycleFile);
    int length = 0;
    byte *file = g_engfuncs.pfnLoadFileForMe(cycleFile, &length);
    if (!file) return false;
    if (length > 0) ReadNextMap(reinterpret_cast<const char *>(file), length, mapName, size);
    g_engfuncs.pfnFreeFile(file);
    return mapName[0] != '\0';
}
