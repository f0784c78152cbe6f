// Operating-system services for the one background thread the plugin runs:
// thread start, sleeping, a monotonic clock, and a lock with a wake-up
// condition for handing work between the game thread and that thread.
// Plain POSIX / Win32 underneath; callers need no OS header.
#pragma once
#include <cstddef>

typedef void (*PlatformThreadEntry)(void *param);

// Starts a detached thread at the lowest scheduling priority the process may
// give it, and pins this module so an unload can never pull the code out from
// under the thread. Writes the thread's id; false when the OS refused.
bool StartLowPriorityThread(PlatformThreadEntry entry, void *param, unsigned long *threadId);

void SleepMilliseconds(int milliseconds);

// Milliseconds from an arbitrary fixed point; never goes backwards.
unsigned long MonotonicMilliseconds();

// Flags shared by the two threads. Compiler atomics rather than std::atomic,
// whose out-of-line helpers would be exported from the shared library.
inline int AtomicLoad(const int *flag) { return __atomic_load_n(flag, __ATOMIC_ACQUIRE); }
inline void AtomicStore(int *flag, int value) { __atomic_store_n(flag, value, __ATOMIC_RELEASE); }
inline void AtomicOr(int *flag, int bits) { __atomic_fetch_or(flag, bits, __ATOMIC_RELEASE); }

// A lock with one condition on it. Storage is opaque so no OS header leaks
// out. MonitorInit runs once, before any second thread can touch it.
struct PlatformMonitor {
    alignas(8) unsigned char storage[128];
};

void MonitorInit(PlatformMonitor *monitor);
void MonitorLock(PlatformMonitor *monitor);
void MonitorUnlock(PlatformMonitor *monitor);
// Releases the lock while asleep; may return without a notify, so callers loop on their condition.
void MonitorWait(PlatformMonitor *monitor);
// Wakes a waiter; call with the lock held.
void MonitorNotify(PlatformMonitor *monitor);
