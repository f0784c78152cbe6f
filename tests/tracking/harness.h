// Two ways to run the plugin against the engine emulation:
// - InProcessServer: the plugin code linked into the test, attached through the
//   same handshake, so tests can drive hooks and still read the plugin's tables;
// - sim::BootServer: the built library from a private copy, for what shows outside.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/engine.h"
#include "sim/game.h"
#include "sim/host.h"
#include "sim/tfc_events.h"

// Fresh engine, plugin state zeroed as at load, handshake and GameInit.
void BootInProcess(int maxClients = 8);

// Connects a human into the slot on the given team.
edict_t *JoinTeam(int index, const std::string &name, int team);

// Texts of the Metamod developer log.
std::vector<std::string> DeveloperLines();
// Messages the plugin itself wrote (not the game library), optionally of one type.
std::vector<const sim::Event *> PluginMessages(int msgType = -1);
// Messages the stand-in game library wrote.
std::vector<const sim::Event *> GameMessages();

class InProcess : public ::testing::Test {
  protected:
    void SetUp() override { BootInProcess(); }
    void TearDown() override { sim::UnloadPlugin(); }
};
