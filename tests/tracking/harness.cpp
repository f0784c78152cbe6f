/*
 * Gives tests two ways in: booting the linked plugin through its entry points, and filtering the
 * engine's recorded events. BootInProcess starts a server, then zeroes every plugin table as a
 * freshly loaded library would hold it. It then attaches through the handshake entry points and
 * finally runs the game init, in that order. The message filters split the recorded network
 * messages into those the plugin sent and those the game sent.
 */
#include "tests/tracking/harness.h"

#include <cstring>

#include "frame/hooks.h"
#include "locations/areas.h"
#include "matchflow/entities.h"
#include "players/playertable.h"
#include "tracking/messages.h"
#include "tracking/objectives.h"
#include "tracking/teamscores.h"

extern "C" {
// The plugin entry points, declared with C linkage to match their exported names.
void GiveFnptrsToDll(enginefuncs_t *pengfuncsFromEngine, globalvars_t *pGlobals);
int Meta_Query(char *interfaceVersion, plugin_info_t **pinfo, mutil_funcs_t *pMetaUtilFuncs);
int Meta_Attach(PLUG_LOADTIME now, META_FUNCTIONS *pFunctionTable, meta_globals_t *pMGlobals,
                gamedll_funcs_t *pGamedllFuncs);
int Meta_Detach(PLUG_LOADTIME now, PL_UNLOAD_REASON reason);
}

// What a freshly loaded library holds: all zero.
static void ZeroPluginState() {
    // Every global table and the area table is reset, so nothing a previous test left behind
    // reaches the next boot.
    memset(PlayerTable, 0, sizeof(PlayerTable));
    memset(ObjectiveTable, 0, sizeof(ObjectiveTable));
    memset(TeamTable, 0, sizeof(TeamTable));
    memset(&userMsgIds, 0, sizeof(userMsgIds));
    memset(&messageCapture, 0, sizeof(messageCapture));
    memset(PipebombTable, 0, sizeof(PipebombTable));
    hudMode = 0;
    ClearAreaTable();
}

void BootInProcess(int maxClients) {
    sim::StartServer(maxClients);
    ZeroPluginState();
    sim::PluginEntries entries;
    entries.giveFnptrsToDll = GiveFnptrsToDll;
    entries.metaQuery = Meta_Query;
    entries.metaAttach = Meta_Attach;
    entries.metaDetach = Meta_Detach;
    entries.getEntityAPI2 = GetEntityAPI2;
    entries.getEngineFunctions = GetEngineFunctions;
    std::string error;
    ASSERT_TRUE(sim::AttachPlugin(entries, &error)) << error;
    sim::InitGame();
}

edict_t *JoinTeam(int index, const std::string &name, int team) {
    edict_t *ed = sim::ConnectPlayer(index, sim::ConnectOptions{name});
    sim::SetPlayerTeam(index, team);
    return ed;
}

std::vector<std::string> DeveloperLines() {
    std::vector<std::string> lines;
    for (const sim::Event *event : sim::EventsOf(sim::EventKind::MetaDeveloper)) lines.push_back(event->text);
    return lines;
}

std::vector<const sim::Event *> PluginMessages(int msgType) {
    std::vector<const sim::Event *> found;
    // A negative message type keeps every plugin message.
    for (const sim::Event *event : sim::EventsOf(sim::EventKind::Message))
        if (event->fromPlugin && (msgType < 0 || event->msgType == msgType)) found.push_back(event);
    return found;
}

std::vector<const sim::Event *> GameMessages() {
    std::vector<const sim::Event *> found;
    for (const sim::Event *event : sim::EventsOf(sim::EventKind::Message))
        if (!event->fromPlugin) found.push_back(event);
    return found;
}
