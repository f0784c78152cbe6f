// Everything the plugin registers with the engine at GameInit, in the order
// `meta cvars` and `meta cmds` list it: the variables, then one row per
// server command. The handlers belong to their features. Also the one way
// back to a freshly loaded library, for tests.
#include "base/config.h"
#include "base/usermsgs.h"
#include "commands/commands.h"
#include "hud/statushud.h"
#include "locations/areas.h"
#include "matchflow/entities.h"
#include "matchflow/mapvote.h"
#include "matchflow/matchstart.h"
#include "movement/movement.h"
#include "players/playertable.h"
#include "protection/consistency.h"
#include "protection/locks.h"
#include "tracking/messages.h"
#include "tracking/objectives.h"
#include "tracking/teamscores.h"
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

void FreshLoadAll() {
    FreshLoadConfig();
    FreshLoadPlayers();
    FreshLoadCommands();
    FreshLoadStatusHud();
    FreshLoadObjectives();
    FreshLoadTeamScores();
    FreshLoadMessages();
    FreshLoadUserMessages();
    FreshLoadAreas();
    FreshLoadProtection();
    FreshLoadMapVote();
    FreshLoadEntities();
    PM_FreshLoad();
}
