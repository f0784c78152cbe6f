// The busy server (sim/busy_server.h: 32 players, every feature on) in steady
// state: the plugin's code allocates nothing once the map has started, and
// looks no console variable up by name. Counts, not times.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "sim/busy_server.h"
#include "sim/engine.h"
#include "sim/host.h"
#include "sim/server.h"

namespace {

bool counting = false;
long allocations = 0;  // heap allocations made while the plugin's own code ran

void NoteAllocation() {
    if (counting && sim::PluginCodeRunning()) allocations++;
}

}  // namespace

// Every heap allocation of the process passes here: under a sanitizer through
// its hooks, otherwise through the C library's allocator entry points, which
// the C library's own functions call as well.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtimes export it; GCC ships no header for it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, size_t),
                                                         void (*free_hook)(const volatile void *));
namespace {
void OnMalloc(const volatile void *, size_t) { NoteAllocation(); }
void OnFree(const volatile void *) {}
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}  // namespace
#else
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *malloc(size_t size) {
    NoteAllocation();
    return __libc_malloc(size);
}
void *calloc(size_t count, size_t size) {
    NoteAllocation();
    return __libc_calloc(count, size);
}
void *realloc(void *pointer, size_t size) {
    NoteAllocation();
    return __libc_realloc(pointer, size);
}
}
#endif

namespace {

int Slot(size_t offset) { return static_cast<int>(offset / sizeof(void (*)())); }

class SteadyState : public ::testing::Test {
protected:
    void TearDown() override {
        counting = false;
        sim::UnloadPlugin();
    }
    // Counts what the plugin's code does over the frames.
    template <typename Run> static long AllocationsDuring(Run run) {
        allocations = 0;
        counting = true;
        run();
        counting = false;
        return allocations;
    }
};

// The counter sees an allocation the plugin's code makes, and only that one.
TEST_F(SteadyState, CounterSeesThePluginsAllocationsOnly) {
    static void *volatile kept;
    EXPECT_EQ(AllocationsDuring([] { kept = malloc(16); }), 0);  // the test's own
    free(kept);
    EXPECT_EQ(AllocationsDuring([] {
                  sim::PluginCodeScope plugin;
                  kept = malloc(16);
              }),
              1);
    free(kept);
}

TEST_F(SteadyState, NoAllocationAndNoLookupByNameInABusyServersFrames) {
    std::string error;
    ASSERT_TRUE(sim::BusyServerStart(sim::DefaultPluginPath(), &error)) << error;
    sim::ResetPluginEngineCalls();
    EXPECT_EQ(AllocationsDuring([] {
                  for (int i = 0; i < 2 * sim::BUSY_CYCLE_FRAMES; i++) sim::BusyServerFrame();
              }),
              0);
    EXPECT_EQ(sim::PluginCvarLookups(), 0);
    // The frames did the work they stand for: texts sent, chat delivered, players moved.
    EXPECT_GT(sim::PluginEngineCalls(Slot(offsetof(enginefuncs_t, pfnMessageBegin))), 2 * sim::BUSY_PLAYERS);
    EXPECT_GT(sim::PluginEngineCalls(Slot(offsetof(enginefuncs_t, pfnClientCommand))), 0);
    EXPECT_GT(sim::PluginEngineCalls(Slot(offsetof(enginefuncs_t, pfnTraceLine))), 0);
}

// A level change and the players coming in again allocate nothing either.
TEST_F(SteadyState, NoAllocationThroughALevelChange) {
    std::string error;
    ASSERT_TRUE(sim::BusyServerStart(sim::DefaultPluginPath(), &error)) << error;
    EXPECT_EQ(AllocationsDuring([] {
                  sim::ServerConsoleLine("changelevel 2fort");
                  for (int i = 0; i < sim::BUSY_CYCLE_FRAMES; i++) sim::BusyServerFrame();
              }),
              0);
}

}  // namespace
