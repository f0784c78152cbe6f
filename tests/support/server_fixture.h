// The simulator's server with the plugin loaded: levels, clients with their
// consoles, frames in the engine's order and the engine's kick and
// changelevel. The helpers only name calls into it and read what the plugin did.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/engine.h"
#include "sim/game.h"
#include "sim/host.h"
#include "sim/server.h"
#include "tests/support/events.h"

class ServerFixture : public ::testing::Test {
protected:
    static constexpr int MAX_CLIENTS = 8;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim::ServerBoot(MAX_CLIENTS, sim::DefaultPluginPath(), &error)) << error;
        sim::E().validMaps = {"2fort", "well", "dustbowl"};  // the maps this server has
        // A game directory of its own per test: ctest -j runs tests side by side.
        char pattern[] = "/tmp/corvid-gamedir-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        gameDir = pattern;
        sim::E().gameDir = gameDir;
    }
    void TearDown() override {
        corvid_test::ExpectNoFatalErrors();
        sim::UnloadPlugin();
        sim::E().gameDir.clear();
        std::error_code ignored;
        if (!gameDir.empty()) std::filesystem::remove_all(gameDir, ignored);
    }

    // A file of the game directory (server.cfg, addons/corvid/maps/2fort.cfg, ...).
    void WriteGameFile(const std::string &name, const std::vector<std::string> &lines) {
        std::filesystem::path path = std::filesystem::path(gameDir) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const std::string &line : lines) out << line << "\n";
    }
    // The plugin's own configuration file, which it runs at every map start.
    void PluginConfig(const std::vector<std::string> &lines) { WriteGameFile("addons/corvid/corvid.cfg", lines); }

    // A client connects into the slot (whoever was in it leaves first).
    static edict_t *Connect(int index, const std::string &name, int userId,
                            sim::ClientKind kind = sim::ClientKind::Human) {
        if (sim::E().clients[index].connected) sim::ServerDisconnect(index, "slot taken over");
        sim::ConnectOptions options;
        options.name = name;
        options.userId = userId;
        options.kind = kind;
        EXPECT_EQ(sim::ServerConnect(index, options, name), index);
        ForgetWelcome(index);
        return sim::EdictOf(index);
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

    static void StartMap(const std::string &name, float minutes) { sim::ServerStartMap(name, minutes); }
    // The operator types at the server console.
    static void Operator(const std::vector<std::string> &lines) {
        for (const std::string &line : lines) sim::ServerConsoleLine(line);
    }
    // One server frame of dt seconds, or frames of dt for the given game time.
    static void Frame(float dt) { sim::ServerFrame(dt); }
    static void Frames(float seconds, float dt) {
        long count = std::lround(seconds / dt);
        for (long i = 0; i < count; i++) sim::ServerFrame(dt);
    }

    static void SetTeam(int index, int team) { sim::EdictOf(index)->v.team = team; }
    static sim::ClientConsole &ConsoleOf(int index) { return sim::SV().clients[index].console; }
    // Commands the player's console sent on to the server, in order.
    static std::vector<std::string> Forwarded(int index) {
        std::vector<std::string> lines;
        for (const sim::Event *event : sim::EventsOf(sim::EventKind::ClientAction, index))
            if (event->value == sim::ConsoleAction::Forward) lines.push_back(event->text);
        return lines;
    }

    // What the plugin did (the stand-in game's own log and chat lines are left out).
    static std::vector<std::string> Texts(sim::EventKind kind, int player = -1) {
        std::vector<std::string> texts;
        for (const sim::Event *event : sim::EventsOf(kind, player))
            if (event->msgName != "game") texts.push_back(event->text);
        return texts;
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

    static void ClearEvents() { sim::ForgetEvents(); }

    std::string gameDir;
};
