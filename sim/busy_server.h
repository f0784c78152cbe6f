// A busy server for measurements: 32 players on a two-team flag map with
// every feature on (options 2047, triggers 255, map vote, speed limit, 255
// locks, status block and speedometer for everyone), running, jumping,
// chatting with macros, killing and carrying flags on a fixed schedule, so
// two runs of the same length do the same work.
#pragma once
#include <string>

namespace sim {

constexpr int BUSY_PLAYERS = 32;
constexpr int BUSY_LOCKS = 255;
// Every event of the schedule comes round once in this many frames.
constexpr int BUSY_CYCLE_FRAMES = 400;

// Boots the server with the plugin from the path, starts the map, brings the
// players in and runs the frames that deliver what the plugin sends at
// connect. False, with the reason, when the plugin cannot be loaded.
bool BusyServerStart(const std::string &pluginPath, std::string *error);

// One server frame with the schedule's events for it; the recorded events are
// dropped afterwards, so a long run neither grows nor slows. When given,
// `seen` is called with them first.
using BusyFrameEvents = void (*)();
void BusyServerFrame(BusyFrameEvents seen = nullptr);

}  // namespace sim
