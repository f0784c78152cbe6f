// Everything the plugin registers with the engine at GameInit, in the order
// `meta cvars` and `meta cmds` list it: the variables, then one row per
// server command. The handlers belong to their features.
#include "base/config.h"
#include "matchflow/matchstart.h"
#include "protection/consistency.h"
#include "protection/locks.h"
#include "wiring/hooks.h"

struct ServerCommandRow {
    const char *name;
    void (*handler)();
};

static const ServerCommandRow serverCommands[] = {
    {"corvid_startmatch", StartMatchCommand},
    {"corvid_addcvarlock", AddLockCommand},
    {"corvid_forceconsistency", AddConsistencyCommand},
};

void RegisterConsoleVariablesAndCommands() {
    RegisterConsoleVariables();
    for (const ServerCommandRow &row : serverCommands) g_engfuncs.pfnAddServerCommand(row.name, row.handler);
    ResetProtectionTables();  // the tables start empty in every process
}
