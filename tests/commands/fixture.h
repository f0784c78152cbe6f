// A server with the plugin's code attached in process, so tests can read and
// raise the player records the hooks work on. One guard per test.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "tests/support/events.h"
#include "players/playertable.h"
#include "tests/support/in_process.h"
#include "tracking/objectives.h"

namespace corvid_test {

struct InProcessServer {
    explicit InProcessServer(const char *map = "2fort", int maxClients = 8) {
        std::string error;
        attached = AttachInProcess(maxClients, &error);
        EXPECT_TRUE(attached) << error;
        sim::StartMap(map, 30);
        for (ObjectiveRecord &record : ObjectiveTable) {
            strcpy(record.flagState, FLAG_AT_BASE);
            for (auto &label : record.dropLabel) strcpy(label, FLAG_AT_BASE);
        }
    }
    ~InProcessServer() {
        ExpectNoFatalErrors();
        sim::UnloadPlugin();
    }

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
    static void ClearEvents() { corvid_test::ClearEvents(); }

    static std::vector<std::string> Texts(sim::EventKind kind, int player = -1) {
        return corvid_test::Texts(kind, player);
    }
    static std::vector<std::string> Stuffed(int player) { return Texts(sim::EventKind::StuffText, player); }
    static std::vector<std::string> Replies(int player) { return Texts(sim::EventKind::ClientPrint, player); }
    static std::vector<std::string> Logs() { return Texts(sim::EventKind::ServerLog); }
    // What the stand-in game library received as client commands.
    static int GameSawCommands() {
        int count = 0;
        for (const std::string &text : Texts(sim::EventKind::GameSaw))
            if (text.rfind("ClientCommand", 0) == 0) count++;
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
        for (const sim::Event *event : PluginMessagesNamed("SayText")) {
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
        for (const sim::Event *event : PluginMessages(SVC_TEMPENTITY)) {
            if (event->player != player || event->items.size() < 3) continue;
            if (event->items[0].number != TE_TEXTMESSAGE) continue;
            texts.emplace_back(event->items[1].number, event->items.back().text);
        }
        return texts;
    }

    bool attached = false;
};

}  // namespace corvid_test
