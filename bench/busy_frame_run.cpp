// Runs the busy server (sim/busy_server.h) for a number of frames and prints
// what the plugin asked of the engine per frame: every engine slot it called,
// the by-name variable look-ups among them, and the movement record's
// services. No timing library needed, so it also runs under callgrind
// (scripts/callgrind-frame.sh runs it twice and compares). With --dump it
// prints everything the plugin sent instead, one line each, so the output of
// two builds can be compared with diff.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/busy_server.h"
#include "sim/engine.h"
#include "sim/host.h"
#include "sim/player_move.h"

#ifndef CORVID_DEFAULT_PLUGIN
#define CORVID_DEFAULT_PLUGIN ""
#endif

// What the plugin sent in the frame: its messages (every item), stuffed text,
// prints, log lines and server commands.
static void DumpFrame() {
    for (const sim::Event &event : sim::E().events) {
        bool sent = event.kind == sim::EventKind::Message ? event.fromPlugin : event.msgName != "game";
        switch (event.kind) {
            case sim::EventKind::HookResult:
            case sim::EventKind::GameSaw:
            case sim::EventKind::ClientAction:
            case sim::EventKind::ServerNote: sent = false; break;
            default: break;
        }
        if (!sent) continue;
        printf("%d %d %d %s", event.frame, static_cast<int>(event.kind), event.player, event.text.c_str());
        for (const sim::MessageItem &item : event.items)
            printf(" | %d %d %g %s", static_cast<int>(item.kind), item.number, item.real, item.text.c_str());
        printf("\n");
    }
}

int main(int argc, char **argv) {
    long frames = 1000;
    bool dump = false;
    std::string plugin = CORVID_DEFAULT_PLUGIN;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = atol(argv[++i]);
        } else if (strcmp(argv[i], "--plugin") == 0 && i + 1 < argc) {
            plugin = argv[++i];
        } else if (strcmp(argv[i], "--dump") == 0) {
            dump = true;
        } else {
            fprintf(stderr, "usage: busy_frame_run [--frames N] [--plugin PATH] [--dump]\n");
            return 2;
        }
    }
    std::string error;
    if (!sim::BusyServerStart(plugin, &error)) {
        fprintf(stderr, "busy_frame_run: %s\n", error.c_str());
        return 2;
    }
    sim::ResetPluginEngineCalls();
    long movementCalls = sim::MovementEngineCalls(), movementTraces = sim::MovementTraceCalls();
    auto started = std::chrono::steady_clock::now();
    for (long i = 0; i < frames; i++) sim::BusyServerFrame(dump ? DumpFrame : nullptr);
    if (dump) {
        sim::UnloadPlugin();  // also removes the private copy of the library
        return 0;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    double perFrame = frames > 0 ? 1.0 / static_cast<double>(frames) : 0.0;

    printf("frames %ld, players %d, locks %d\n", frames, sim::BUSY_PLAYERS, sim::BUSY_LOCKS);
    printf("wall time per frame (plugin and simulator) %.1f us\n", seconds * 1e6 * perFrame);
    printf("by-name variable look-ups per frame %.3f\n", static_cast<double>(sim::PluginCvarLookups()) * perFrame);
    printf("engine calls per frame, by slot:\n");
    for (int slot = 0; slot < sim::ENGINE_SLOTS; slot++) {
        long calls = sim::PluginEngineCalls(slot);
        if (calls) printf("  %-24s %10.3f\n", sim::EngineSlotName(slot).c_str(), static_cast<double>(calls) * perFrame);
    }
    printf("movement services per frame %.3f (hull traces %.3f)\n",
           static_cast<double>(sim::MovementEngineCalls() - movementCalls) * perFrame,
           static_cast<double>(sim::MovementTraceCalls() - movementTraces) * perFrame);
    sim::UnloadPlugin();  // also removes the private copy of the library
    return 0;
}
