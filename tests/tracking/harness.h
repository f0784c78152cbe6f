// Two ways to run the plugin against the engine emulation:
// - InProcess: the plugin code linked into the test and attached through the
//   same handshake (tests/support/in_process.h), so tests can drive hooks and
//   still read the plugin's tables;
// - sim::BootServer: the built library from a private copy, for what shows outside.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "sim/engine.h"
#include "sim/game.h"
#include "sim/host.h"
#include "sim/tfc_events.h"
#include "tests/support/events.h"
#include "tests/support/in_process.h"

using corvid_test::DeveloperLines;
using corvid_test::GameMessages;
using corvid_test::PluginMessages;

// Fresh engine, plugin state zeroed as at load, handshake and GameInit.
inline void BootInProcess(int maxClients = 8) {
    std::string error;
    ASSERT_TRUE(corvid_test::AttachInProcess(maxClients, &error)) << error;
}

// Connects a human into the slot on the given team.
inline edict_t *JoinTeam(int index, const std::string &name, int team) {
    edict_t *ed = sim::ConnectPlayer(index, sim::ConnectOptions{name});
    sim::SetPlayerTeam(index, team);
    return ed;
}

class InProcess : public ::testing::Test {
protected:
    void SetUp() override { BootInProcess(); }
    void TearDown() override {
        corvid_test::ExpectNoFatalErrors();
        sim::UnloadPlugin();
    }
};
