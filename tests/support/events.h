// Readers for what the engine emulation recorded, shared by the in-process
// and the loaded-library fixtures.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/engine.h"

namespace corvid_test {

inline void ClearEvents() { sim::E().events.clear(); }

// Every call since the engine's reset that the real engine answers by ending
// the server process (a message breaking its rules) fails the test.
inline void ExpectNoFatalErrors() {
    for (const std::string &text : sim::E().fatalErrors) ADD_FAILURE() << "the real engine would stop here: " << text;
}

// Texts of the events of one kind, for one player (-1: any).
inline std::vector<std::string> Texts(sim::EventKind kind, int player = -1) {
    std::vector<std::string> texts;
    for (const sim::Event *event : sim::EventsOf(kind, player)) texts.push_back(event->text);
    return texts;
}

inline std::vector<std::string> DeveloperLines() { return Texts(sim::EventKind::MetaDeveloper); }

// Messages the plugin itself wrote (not the game library), optionally of one type.
inline std::vector<const sim::Event *> PluginMessages(int msgType = -1) {
    std::vector<const sim::Event *> found;
    for (const sim::Event *event : sim::EventsOf(sim::EventKind::Message))
        if (event->fromPlugin && (msgType < 0 || event->msgType == msgType)) found.push_back(event);
    return found;
}

// Messages the plugin wrote with the given user-message name ("" for engine messages).
inline std::vector<const sim::Event *> PluginMessagesNamed(const std::string &name, int msgType = -1) {
    std::vector<const sim::Event *> found;
    for (const sim::Event *event : PluginMessages(msgType))
        if (event->msgName == name) found.push_back(event);
    return found;
}

// Messages the stand-in game library wrote.
inline std::vector<const sim::Event *> GameMessages() {
    std::vector<const sim::Event *> found;
    for (const sim::Event *event : sim::EventsOf(sim::EventKind::Message))
        if (!event->fromPlugin) found.push_back(event);
    return found;
}

}  // namespace corvid_test
