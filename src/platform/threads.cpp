/*
 * Provides the background thread, sleep, clock and lock-with-condition services twice, once for
 * Win32 and once for POSIX, picked at compile time by _WIN32. StartLowPriorityThread pins the
 * loaded module, writes entry and param into a static record, then creates the thread. The
 * thread's trampoline reads that record, so a second start overwrites the first one's values. The
 * monitor functions reinterpret the caller's opaque PlatformMonitor bytes as the OS lock and
 * condition, and a static_assert checks at compile time that they fit.
 */
#include "platform/threads.h"

#if defined(_WIN32)

#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0600
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600  // slim locks and condition variables
#endif
#include <windows.h>

namespace {

struct ThreadStart {
    PlatformThreadEntry entry;
    void *param;
};
// One background thread per process: its start record can be static.
ThreadStart threadStart;

// The argument is ignored: entry and param come from threadStart, which is filled in before
// CreateThread.
DWORD WINAPI ThreadTrampoline(LPVOID) {
    threadStart.entry(threadStart.param);
    return 0;
}

struct WinMonitor {
    SRWLOCK lock;
    CONDITION_VARIABLE condition;
};
static_assert(sizeof(WinMonitor) <= sizeof(PlatformMonitor::storage), "monitor storage too small");

WinMonitor *AsWin(PlatformMonitor *monitor) { return reinterpret_cast<WinMonitor *>(monitor->storage); }

}  // namespace

bool StartLowPriorityThread(PlatformThreadEntry entry, void *param, unsigned long *threadId) {
    // Pinned: the thread never ends, so the DLL must never be unmapped under it.
    HMODULE self = nullptr;
    // FROM_ADDRESS finds the module that holds ThreadTrampoline, and PIN keeps it loaded until the
    // process ends. The result is not checked, so the thread starts either way.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&ThreadTrampoline), &self);
    threadStart.entry = entry;
    threadStart.param = param;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, ThreadTrampoline, nullptr, 0, &id);
    if (!thread) return false;
    SetThreadPriority(thread, THREAD_PRIORITY_LOWEST);
    CloseHandle(thread);
    *threadId = id;
    return true;
}

void SleepMilliseconds(int milliseconds) { Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0); }

// GetTickCount wraps after about 49.7 days; an unsigned difference of two readings stays right
// across one wrap.
unsigned long MonotonicMilliseconds() { return GetTickCount(); }

void MonitorInit(PlatformMonitor *monitor) {
    InitializeSRWLock(&AsWin(monitor)->lock);
    InitializeConditionVariable(&AsWin(monitor)->condition);
}
void MonitorLock(PlatformMonitor *monitor) { AcquireSRWLockExclusive(&AsWin(monitor)->lock); }
void MonitorUnlock(PlatformMonitor *monitor) { ReleaseSRWLockExclusive(&AsWin(monitor)->lock); }
void MonitorWait(PlatformMonitor *monitor) {
    SleepConditionVariableSRW(&AsWin(monitor)->condition, &AsWin(monitor)->lock, INFINITE, 0);
}
void MonitorNotify(PlatformMonitor *monitor) { WakeConditionVariable(&AsWin(monitor)->condition); }

#else

#include <dlfcn.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

struct ThreadStart {
    PlatformThreadEntry entry;
    void *param;
};
ThreadStart threadStart;

// Nice 19 is the floor for an ordinary thread; on Linux nice is per thread.
const int LOWEST_NICE = 19;

// Runs first on the new thread, so SYS_gettid names this thread and setpriority lowers only its
// nice value. A failure is not reported.
void *ThreadTrampoline(void *) {
    // gettid() itself is newer than the oldest glibc servers run.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), LOWEST_NICE);
    threadStart.entry(threadStart.param);
    return nullptr;
}

// The thread never ends, so the library must stay mapped even if the host closes it.
void PinThisModule() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(&ThreadTrampoline), &info) || !info.dli_fname) return;
    // RTLD_NOLOAD only finds the library that is already mapped, and RTLD_NODELETE keeps it mapped
    // after every dlclose. The returned handle is dropped.
    dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

struct PosixMonitor {
    pthread_mutex_t lock;
    pthread_cond_t condition;
};
static_assert(sizeof(PosixMonitor) <= sizeof(PlatformMonitor::storage), "monitor storage too small");

PosixMonitor *AsPosix(PlatformMonitor *monitor) { return reinterpret_cast<PosixMonitor *>(monitor->storage); }

}  // namespace

bool StartLowPriorityThread(PlatformThreadEntry entry, void *param, unsigned long *threadId) {
    PinThisModule();
    threadStart.entry = entry;
    threadStart.param = param;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int failed = pthread_create(&thread, &attributes, ThreadTrampoline, nullptr);
    pthread_attr_destroy(&attributes);
    // The id written out is the pthread_t cast to unsigned long, not the kernel thread id the
    // trampoline uses.
    if (failed) return false;
    *threadId = static_cast<unsigned long>(thread);
    return true;
}

void SleepMilliseconds(int milliseconds) {
    if (milliseconds < 0) milliseconds = 0;
    // Example: 2500 ms gives 2 s and 500 × 1000000 = 500000000 ns.
    timespec wanted = {milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    timespec left;
    while (nanosleep(&wanted, &left) != 0) wanted = left;  // signals cut it short
}

unsigned long MonotonicMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Example: 12 s and 345678901 ns give 12000 + 345 = 12345 ms; the leftover nanoseconds are
    // dropped.
    return static_cast<unsigned long>(now.tv_sec) * 1000UL + static_cast<unsigned long>(now.tv_nsec / 1000000L);
}

void MonitorInit(PlatformMonitor *monitor) {
    pthread_mutex_init(&AsPosix(monitor)->lock, nullptr);
    pthread_cond_init(&AsPosix(monitor)->condition, nullptr);
}
void MonitorLock(PlatformMonitor *monitor) { pthread_mutex_lock(&AsPosix(monitor)->lock); }
void MonitorUnlock(PlatformMonitor *monitor) { pthread_mutex_unlock(&AsPosix(monitor)->lock); }
// Releases the mutex while asleep and holds it again on return, so callers must hold it when they
// call.
void MonitorWait(PlatformMonitor *monitor) { pthread_cond_wait(&AsPosix(monitor)->condition, &AsPosix(monitor)->lock); }
void MonitorNotify(PlatformMonitor *monitor) { pthread_cond_signal(&AsPosix(monitor)->condition); }

#endif
