// The operator's configuration files, run by the plugin at every map start.
// The engine's own moments come too late: server.cfg runs once at start-up and
// the mapchangecfgfile file only after ServerActivate, when the checked files
// have already been applied and the map's time limit noted.
#pragma once
#include <cstddef>

// Paths relative to the game directory.
inline constexpr char PLUGIN_CONFIG_FILE[] = "addons/corvid/corvid.cfg";
inline constexpr char MAP_CONFIG_FOLDER[] = "addons/corvid/maps/";  // then "<map>.cfg"
constexpr size_t CONFIG_PATH_SIZE = 160;

// ServerActivate, first thing: runs the plugin's file and then the map's own,
// each at once (exec, then the engine's command buffer run inside the hook).
// A missing file is skipped with one developer-log line.
void ExecConfigurationFiles();

// The map's file, "addons/corvid/maps/<map>.cfg"; false (and an empty path)
// when the map's name cannot be part of a path in a server command.
bool MapConfigPath(const char *mapName, char *path, size_t size);
