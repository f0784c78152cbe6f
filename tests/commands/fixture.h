// A server with the plugin's code attached in process, so tests can read and
// raise the player records the hooks work on. One guard per test.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/hooks.h"
#include "frame/text.h"
#include "players/playertable.h"
#include "sim/engine.h"
#include "sim/game.h"
#include "sim/host.h"
#include "tracking/objectives.h"

extern "C" {
void GiveFnptrsToDll(enginefuncs_t *pengfuncsFromEngine, globalvars_t *pGlobals);
int Meta_Query(char *interfaceVersion, plugin_info_t **pinfo, mutil_funcs_t *pMetaUtilFuncs);
int Meta_Attach(PLUG_LOADTIME now, META_FUNCTIONS *pFunctionTable, meta_globals_t *pMGlobals,
                gamedll_funcs_t *pGamedllFuncs);
int Meta_Detach(PLUG_LOADTIME now, PL_UNLOAD_REASON reason);
}

namespace corvid_test {

struct InProcessServer {
    explicit InProcessServer(const char *map = "2fort", int maxClients = 8) {
        memset(PlayerTable, 0, sizeof(PlayerTable));
        memset(ObjectiveTable, 0, sizeof(ObjectiveTable));
        sim::StartServer(maxClients);
        sim::PluginEntries entries;
        entries.giveFnptrsToDll = GiveFnptrsToDll;
        entries.metaQuery = Meta_Query;
        entries.metaAttach = Meta_Attach;
        entries.metaDetach = Meta_Detach;
        entries.getEntityAPI2 = GetEntityAPI2;
        entries.getEngineFunctions = GetEngineFunctions;
        std::string error;
        attached = sim::AttachPlugin(entries, &error);
        EXPECT_TRUE(attached) << error;
        sim::InitGame();
        sim::StartMap(map, 30);
        for (ObjectiveRecord &record : ObjectiveTable) {
            strcpy(record.flagState, FLAG_AT_BASE);
            for (auto &label : record.dropLabel) strcpy(label, FLAG_AT_BASE);
        }
    }
    ~InProcessServer() { sim::UnloadPlugin(); }

    // A human on a team, alive with a class, with the record a connect leaves.
    // What the connect itself sent (welcome, aliases) is cleared away.
    edict_t *Player(int index, const char *name, int team = 1, int playerClass = 3) {
        edict_t *ed = sim::ConnectPlayer(index, sim::ConnectOptions{name});
        ClearEvents();
        ed->v.team = team;
        ed->v.playerclass = playerClass;
        ed->v.health = 100;
        ed->v.deadflag = DEAD_NO;
        return ed;
    }
    PlayerRecord &Record(int index) { return PlayerTable[index]; }

    static void Options(const char *value) { sim::SetCvar("corvid_options", value); }
    static void Triggers(const char *value) { sim::SetCvar("corvid_triggers", value); }
    static void ClearEvents() { sim::E().events.clear(); }

    static std::vector<std::string> Texts(sim::EventKind kind, int player = -1) {
        std::vector<std::string> texts;
        for (const sim::Event *event : sim::EventsOf(kind, player)) texts.push_back(event->text);
        return texts;
    }
    static std::vector<std::string> Stuffed(int player) { return Texts(sim::EventKind::StuffText, player); }
    static std::vector<std::string> Replies(int player) { return Texts(sim::EventKind::ClientPrint, player); }
    static std::vector<std::string> Logs() { return Texts(sim::EventKind::ServerLog); }
    // What the stand-in game library received as client commands.
    static int GameSawCommands() {
        int count = 0;
        for (const sim::Event *event : sim::EventsOf(sim::EventKind::GameSaw))
            if (event->text.rfind("ClientCommand", 0) == 0) count++;
        return count;
    }
    // Chat lines the plugin sent: (receiver, sender byte, text).
    struct ChatLine {
        int receiver;
        int sender;
        std::string text;
    };
    static std::vector<ChatLine> ChatLines() {
        std::vector<ChatLine> lines;
        for (const sim::Event *event : sim::EventsOf(sim::EventKind::Message)) {
            if (!event->fromPlugin || event->msgName != "SayText") continue;
            EXPECT_EQ(event->msgDest, MSG_ONE);
            EXPECT_EQ(event->items.size(), 2u);
            if (event->items.size() != 2) continue;
            lines.push_back({event->player, event->items[0].number, event->items[1].text});
        }
        return lines;
    }
    // HUD texts the plugin sent: (channel, text).
    static std::vector<std::pair<int, std::string>> HudTexts(int player) {
        std::vector<std::pair<int, std::string>> texts;
        for (const sim::Event *event : sim::EventsOf(sim::EventKind::Message, player)) {
            if (!event->fromPlugin || event->msgType != SVC_TEMPENTITY || event->items.size() < 3) continue;
            if (event->items[0].number != TE_TEXTMESSAGE) continue;
            texts.emplace_back(event->items[1].number, event->items.back().text);
        }
        return texts;
    }

    bool attached = false;
};

}  // namespace corvid_test
