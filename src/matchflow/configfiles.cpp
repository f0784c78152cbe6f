#include "matchflow/configfiles.h"

#include <cstring>

#include "base/plugin.h"
#include "base/text.h"

// A map name goes into "exec <path>\n" unquoted: no blank, quote, separator,
// control byte or path step may end the command or leave the folder.
static bool IsPlainMapName(const char *mapName) {
    if (!mapName || mapName[0] == '\0' || mapName[0] == '.') return false;
    for (const char *c = mapName; *c; ++c) {
        unsigned char byte = static_cast<unsigned char>(*c);
        if (byte <= ' ' || byte >= 0x7F || strchr("\";/\\:", byte)) return false;
    }
    return true;
}

bool MapConfigPath(const char *mapName, char *path, size_t size) {
    if (size == 0) return false;
    path[0] = '\0';
    if (!IsPlainMapName(mapName)) return false;
    if (!StrFormat(path, size, "%s%s.cfg", MAP_CONFIG_FOLDER, mapName)) {
        path[0] = '\0';
        return false;
    }
    return true;
}

// The engine's file loader answers for the same game directory that exec reads.
static bool FileExists(const char *path) {
    int length = 0;
    byte *file = g_engfuncs.pfnLoadFileForMe(path, &length);
    if (!file) return false;
    g_engfuncs.pfnFreeFile(file);
    return true;
}

static void ExecNow(const char *path) {
    if (!FileExists(path)) {
        gpMetaUtilFuncs->pfnLogDeveloper(PLID, "Configuration file %s not found; skipped.", path);
        return;
    }
    gpMetaUtilFuncs->pfnLogDeveloper(PLID, "Running configuration file %s.", path);
    char command[CONFIG_PATH_SIZE + 8];
    StrFormat(command, sizeof(command), "exec %s\n", path);
    g_engfuncs.pfnServerCommand(command);
    // Inside ServerActivate: the file's precaches and consistency checks are still accepted.
    g_engfuncs.pfnServerExecute();
}

void ExecConfigurationFiles() {
    ExecNow(PLUGIN_CONFIG_FILE);
    char mapFile[CONFIG_PATH_SIZE];
    if (MapConfigPath(STRING(gpGlobals->mapname), mapFile, sizeof(mapFile)))
        ExecNow(mapFile);
    else
        gpMetaUtilFuncs->pfnLogDeveloper(PLID,
                                         "The map's name is not a plain file name; no map configuration file run.");
}
