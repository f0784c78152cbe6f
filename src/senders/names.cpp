/*
 * Maps a team or class number to its display name by indexing a fixed table, bounded by the
 * table's own element count; any number outside the table, negatives included, yields "Unknown" or
 * "unknown". For example, team 2 gives "Red" and team 5 gives "Unknown".
 */
#include "senders/names.h"

const char *TeamName(int team) {
    static const char *const names[] = {"SPECTATOR", "Blue", "Red", "Yellow", "Green"};
    constexpr int count = static_cast<int>(sizeof(names) / sizeof(names[0]));
    return team >= 0 && team < count ? names[team] : "Unknown";
}

const char *ClassName(int playerClass) {
    static const char *const names[] = {"spectator", "scout", "sniper", "soldier",  "demoman", "medic",
                                        "hwguy",     "pyro",  "spy",    "engineer", "random",  "civilian"};
    constexpr int count = static_cast<int>(sizeof(names) / sizeof(names[0]));
    return playerClass >= 0 && playerClass < count ? names[playerClass] : "unknown";
}
