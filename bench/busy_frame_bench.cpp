// One server frame of the busy server (sim/busy_server.h: 32 players, every
// feature on) with the plugin loaded into the simulator's engine in this
// process: time per frame, and the engine calls the plugin made per frame,
// by slot.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "sim/busy_server.h"
#include "sim/engine.h"
#include "sim/host.h"
#include "sim/player_move.h"

namespace {

void BM_BusyServerFrame(benchmark::State &state) {
    std::string error;
    if (!sim::BusyServerStart(CORVID_DEFAULT_PLUGIN, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    sim::ResetPluginEngineCalls();
    long movementCalls = sim::MovementEngineCalls();
    for (auto _ : state) sim::BusyServerFrame();

    auto perFrame = [](long calls) { return benchmark::Counter(double(calls), benchmark::Counter::kAvgIterations); };
    state.counters["cvar_lookups"] = perFrame(sim::PluginCvarLookups());
    for (int slot = 0; slot < sim::ENGINE_SLOTS; slot++)
        if (long calls = sim::PluginEngineCalls(slot)) state.counters[sim::EngineSlotName(slot)] = perFrame(calls);
    state.counters["movement_services"] = perFrame(sim::MovementEngineCalls() - movementCalls);
    state.counters["players"] = sim::BUSY_PLAYERS;
    sim::UnloadPlugin();  // also removes the private copy of the library
}
BENCHMARK(BM_BusyServerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
