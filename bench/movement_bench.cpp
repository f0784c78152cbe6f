// The plugin's movement step with the speed limit on, through its PM_Move
// hook, on the course map with a few dozen brushes: time per command and
// engine trace calls per command.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "wiring/hooks.h"
#include "base/plugin.h"
#include "pmworld.h"

namespace {

float CvarGetFloat(const char *name) { return strcmp(name, "corvid_speedlimit") == 0 ? 1.0f : 0.0f; }

meta_globals_t metaGlobals;

std::unique_ptr<pmsim::PmWorld> MakeWorld() {
    g_engfuncs.pfnCVarGetFloat = CvarGetFloat;
    gpMetaGlobals = &metaGlobals;
    auto world = std::make_unique<pmsim::PmWorld>(GameHookTable.pfnPM_Move, GameHookTable.pfnPM_Init);
    pmsim::BuildCourse(*world);
    // Pillars along both sides, so a trace has more to look at.
    for (int i = 0; i < 10; i++) {
        float x = -400.0f + 180.0f * i;
        world->AddBox({x, 200, 0}, {x + 24, 224, 120}, "CONCRETE1");
        world->AddBox({x, -224, 0}, {x + 24, -200, 120}, "CONCRETE1");
    }
    world->Init();
    world->Spawn(pmsim::COURSE_START);
    return world;
}

// The course driver of the tests: forward, jumps, duck under the ceiling, swim,
// climb; back to the start once on the platform.
pmsim::PmCommand NextCommand(pmsim::PmWorld &world, long i) {
    const playermove_t &pm = world.Record();
    float x = pm.origin[0];
    pmsim::PmCommand command;
    command.msec = 10;
    command.forwardmove = 400.0f;
    command.buttons = IN_FORWARD;
    if (x < 150.0f && i % 50 == 10) command.buttons |= IN_JUMP;
    if (x > 640.0f && x < 840.0f) command.buttons |= IN_DUCK;
    if (x > 860.0f && x < 1100.0f) command.buttons |= IN_JUMP;
    return command;
}

void BM_PM_Move_Course(benchmark::State &state) {
    auto world = MakeWorld();
    long commands = 0;
    long tracesBefore = world->TraceCalls();
    long callsBefore = world->EngineCalls();
    for (auto _ : state) {
        const pmsim::PmStepRecord &r = world->Step(NextCommand(*world, commands));
        benchmark::DoNotOptimize(r.origin.x);
        commands++;
        if (r.origin.x > 1480.0f && r.origin.z > 230.0f) {
            state.PauseTiming();
            world->Spawn(pmsim::COURSE_START);
            state.ResumeTiming();
        }
    }
    state.counters["traces_per_cmd"] =
        benchmark::Counter(double(world->TraceCalls() - tracesBefore), benchmark::Counter::kAvgIterations);
    state.counters["engine_calls_per_cmd"] =
        benchmark::Counter(double(world->EngineCalls() - callsBefore), benchmark::Counter::kAvgIterations);
    state.counters["brushes"] = world->BrushCount();
}
BENCHMARK(BM_PM_Move_Course);

// Running and jumping on the flat run-up, turning at its ends.
void BM_PM_Move_RunAndJump(benchmark::State &state) {
    auto world = MakeWorld();
    long commands = 0;
    long tracesBefore = world->TraceCalls();
    float yaw = 0.0f;
    for (auto _ : state) {
        float x = world->Record().origin[0];
        if (x > 150.0f) yaw = 180.0f;
        if (x < -400.0f) yaw = 0.0f;
        pmsim::PmCommand command;
        command.forwardmove = 400.0f;
        command.viewangles.y = yaw;
        command.buttons = commands % 40 < 2 ? IN_JUMP : 0;
        benchmark::DoNotOptimize(world->Step(command).origin.x);
        commands++;
    }
    state.counters["traces_per_cmd"] =
        benchmark::Counter(double(world->TraceCalls() - tracesBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PM_Move_RunAndJump);

}  // namespace

BENCHMARK_MAIN();
