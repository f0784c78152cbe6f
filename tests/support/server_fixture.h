// A booted server with the plugin loaded, the engine's kick and changelevel
// installed, and small readers for what the plugin did.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/engine.h"
#include "sim/game.h"
#include "sim/host.h"
#include "sim/tfc_server.h"
#include "tests/support/events.h"

class ServerFixture : public ::testing::Test {
protected:
    static constexpr int MAX_CLIENTS = 8;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim::BootServer(MAX_CLIENTS, &error)) << error;
        sim::InstallServerBuiltins();
    }
    void TearDown() override { sim::UnloadPlugin(); }

    static edict_t *Connect(int index, const std::string &name, int userId, sim::ClientKind kind = sim::ClientKind::Human) {
        sim::ConnectOptions options;
        options.name = name;
        options.userId = userId;
        options.kind = kind;
        edict_t *ed = sim::ConnectPlayer(index, options);
        ForgetWelcome(index);
        return ed;
    }

    // The welcome at connect is tested on its own; here it would only pad every list.
    static void ForgetWelcome(int index) {
        auto &events = sim::E().events;
        for (auto it = events.begin(); it != events.end();) {
            bool welcome = it->player == index &&
                           ((it->kind == sim::EventKind::StuffText && it->text == "corvidconfig;") ||
                            (it->kind == sim::EventKind::ClientPrint && it->text.rfind("   corvid utilities", 0) == 0));
            it = welcome ? events.erase(it) : it + 1;
        }
    }

    static std::vector<std::string> Texts(sim::EventKind kind, int player = -1) {
        return corvid_test::Texts(kind, player);
    }

    // Messages the plugin wrote with the given user-message name ("" for engine messages).
    static std::vector<const sim::Event *> PluginMessages(const std::string &name, int type = -1) {
        return corvid_test::PluginMessagesNamed(name, type);
    }

    // Chat lines the plugin sent, as "<sender index>:<text>".
    static std::vector<std::string> ChatLines() {
        std::vector<std::string> lines;
        for (const sim::Event *event : PluginMessages("SayText")) {
            if (event->items.size() != 2) {
                lines.push_back("malformed");
                continue;
            }
            lines.push_back(std::to_string(event->items[0].number) + ":" + event->items[1].text);
        }
        return lines;
    }

    static bool GameSaw(const std::string &text, int player) {
        for (const std::string &seen : Texts(sim::EventKind::GameSaw, player))
            if (seen == text) return true;
        return false;
    }

    static void ClearEvents() { corvid_test::ClearEvents(); }
};
