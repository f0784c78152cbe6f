// Loads the built plugin from its file the way Metamod does (entry points looked
// up by name) and drives the start-up handshake against a fake engine and host.
// Windows: LoadLibrary/GetProcAddress, run under Wine. Linux: dlopen/dlsym.
//   handshake <plugin file>
// Prints one line per failed check; exit status 0 only if every check held.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "sdk/metamod.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#if defined(_WIN32)
// On Windows the host calls GiveFnptrsToDll as __stdcall, so the pointer type below carries that
// convention; elsewhere the macro is empty and the default convention is used.
#define HOST_WINAPI __stdcall
#else
#define HOST_WINAPI
#endif
// GiveEngine calls the plugin's export through this type, so on 32-bit the number of argument
// bytes the host expects the callee to remove follows from it.
typedef void(HOST_WINAPI *GIVE_ENGINE_FUNCTIONS_FN)(enginefuncs_t *, globalvars_t *);

// Count of failed checks; main returns 1 whenever it is nonzero, and it also stops early after the
// lookups or when the query gives no record.
static int failures;

// Prints one FAIL line with the printf-style message and counts it; passing checks print nothing,
// so the output lists only what went wrong.
static void Check(bool ok, const char *fmt, ...) {
    if (ok) return;
    failures++;
    va_list args;
    va_start(args, fmt);
    printf("FAIL: ");
    vprintf(fmt, args);
    printf("\n");
    va_end(args);
}

// --- fake engine and Metamod utilities -------------------------------------

struct LogRecord {
    int kind;          // ALERT_TYPE for the engine, -1 for pfnLogError
    const void *plid;  // pfnLogError only
    // Keeps at most 31 characters of the raw format, enough for the short formats LastLogIs
    // compares, such as "%s".
    char format[32];
    char text[1200];
};
// Eight slots; lines past the eighth reuse the last slot while logCount keeps counting, so
// LastLogIs still sees the true number of lines.
static LogRecord logRecords[8];
static int logCount;
static int unexpectedCalls;

// Returns a zeroed record for the next line. Example: with logCount at 9 it hands out slot 7 and
// leaves logCount at 10.
static LogRecord *NextRecord() {
    LogRecord *record = &logRecords[logCount < 8 ? logCount : 7];
    logCount++;
    memset(record, 0, sizeof(*record));
    return record;
}

// Keeps the alert type, the raw format, so a caller can see whether the text was passed through
// "%s", and the formatted text cut to 1199 characters.
static void FakeAlertMessage(ALERT_TYPE atype, const char *szFmt, ...) {
    LogRecord *record = NextRecord();
    record->kind = atype;
    snprintf(record->format, sizeof(record->format), "%s", szFmt);
    va_list args;
    va_start(args, szFmt);
    vsnprintf(record->text, sizeof(record->text), szFmt, args);
    va_end(args);
}

// Same recording for Metamod's pfnLogError, with kind -1 and the plid kept so the null-globals
// check can compare it with the plugin record.
static void FakeLogError(plid_t plid, const char *fmt, ...) {
    LogRecord *record = NextRecord();
    record->kind = -1;
    record->plid = plid;
    snprintf(record->format, sizeof(record->format), "%s", fmt);
    va_list args;
    va_start(args, fmt);
    vsnprintf(record->text, sizeof(record->text), fmt, args);
    va_end(args);
}

// Every other slot of the engine and utility tables lands here: the handshake
// must not call them.
static void UnexpectedCall() { unexpectedCalls++; }

// Points every slot at UnexpectedCall by treating the table as an array of same-sized function
// pointers; the static_assert checks only that the size divides evenly. Slots main overwrites
// afterwards are the only ones the plugin may use without raising unexpectedCalls.
template <typename Table> static void FillWithTraps(Table *table) {
    typedef void (*Slot)();
    static_assert(sizeof(Table) % sizeof(Slot) == 0, "table of function pointers");
    Slot slots[sizeof(Table) / sizeof(Slot)];
    for (Slot &slot : slots) slot = UnexpectedCall;
    memcpy(table, slots, sizeof(slots));
}

// Counts non-null slots by copying the table into an array of pointers; all tables passed here are
// static and so start zeroed, making the count the number of slots the plugin wrote.
template <typename Table> static int FilledSlots(const Table &table) {
    void *slots[sizeof(Table) / sizeof(void *)];
    memcpy(slots, &table, sizeof(slots));
    int filled = 0;
    for (void *slot : slots) filled += slot != nullptr;
    return filled;
}

// --- GiveFnptrsToDll with a check of who cleans up the arguments -------------

#if defined(__i386__)
// Calls fn(a, b) and returns how many argument bytes the callee removed from the
// stack: 8 for __stdcall, 0 for cdecl. The stack pointer is restored either way.
extern "C" int CallCountingPops(void *fn, void *a, void *b) __asm__("corvid_call_counting_pops");
// Keeps esp in ebx before pushing the two arguments. After the call esp minus ebx is -8 if the
// callee left them and 0 if it removed them, so adding 8 gives the bytes removed; setting esp back
// from ebx keeps the frame right in both cases.
__asm__(
    ".text\n"
    ".globl corvid_call_counting_pops\n"
    "corvid_call_counting_pops:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  movl %esp, %ebx\n"  // stack pointer before the arguments
    "  pushl 16(%ebp)\n"   // b
    "  pushl 12(%ebp)\n"   // a
    "  call *8(%ebp)\n"
    "  movl %esp, %eax\n"
    "  subl %ebx, %eax\n"
    "  addl $8, %eax\n"  // bytes popped by the callee
    "  movl %ebx, %esp\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");
#endif

static void GiveEngine(GIVE_ENGINE_FUNCTIONS_FN give, enginefuncs_t *engine, globalvars_t *globals) {
#if defined(__i386__)
#if defined(_WIN32)
    const int expected = 8;  // __stdcall: callee pops both pointers
#else
    const int expected = 0;  // cdecl on Linux
#endif
    // A mismatch means plugin and host disagree on who clears the arguments, which unbalances the
    // host's stack after every call.
    int popped = CallCountingPops(reinterpret_cast<void *>(give), engine, globals);
    Check(popped == expected,
          "GiveFnptrsToDll removed %d bytes of arguments from the stack; the host's call expects %d", popped, expected);
#else
    give(engine, globals);  // one calling convention on 64-bit
#endif
}

// --- loading -----------------------------------------------------------------

struct Library {
#if defined(_WIN32)
    HMODULE handle;
#else
    void *handle;
#endif
};

// Opens the plugin file; on failure prints the loader's own error and returns false, and main then
// exits with 1 before any check runs.
static bool Open(Library *library, const char *path) {
#if defined(_WIN32)
    library->handle = LoadLibraryA(path);
    if (!library->handle) printf("FAIL: LoadLibrary(%s) failed, error %lu\n", path, GetLastError());
#else
    // Metamod's own flags: every symbol must resolve at load time.
    library->handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library->handle) printf("FAIL: dlopen(%s): %s\n", path, dlerror());
#endif
    return library->handle != nullptr;
}

// Looks the export up by its undecorated name, as Metamod does; a missing one is counted as a
// failure and null is returned.
static void *Find(const Library &library, const char *name) {
#if defined(_WIN32)
    void *address = reinterpret_cast<void *>(GetProcAddress(library.handle, name));
#else
    void *address = dlsym(library.handle, name);
#endif
    Check(address != nullptr, "entry point %s is not exported under its plain name", name);
    return address;
}

// Turns a looked-up data pointer into a function pointer by copying its bytes, which needs both
// pointer kinds to be the same size.
template <typename Fn> static Fn As(void *address) {
    Fn fn;
    static_assert(sizeof(fn) == sizeof(address), "function and data pointers differ");
    memcpy(&fn, &address, sizeof(fn));
    return fn;
}

// Exactly one line was logged since logCount was reset; a null format is not compared.
static bool LastLogIs(int kind, const char *format, const char *text) {
    // Any count other than one fails, zero lines included, so a call that logs twice is caught
    // even when its first line matches.
    if (logCount != 1) return false;
    const LogRecord &record = logRecords[0];
    return record.kind == kind && (!format || strcmp(record.format, format) == 0) && strcmp(record.text, text) == 0;
}

// Prints at most eight records, since later lines all share the last slot.
static void PrintLogs() {
    for (int i = 0; i < logCount && i < 8; i++)
        printf("  log %d: kind %d format \"%s\" text \"%s\"\n", i, logRecords[i].kind, logRecords[i].format,
               logRecords[i].text);
}

int main(int argc, char **argv) {
    // Exit status 2 is kept for misuse, apart from 1 for a failed check.
    if (argc != 2) {
        printf("usage: handshake <plugin file>\n");
        return 2;
    }
    Library library;
    if (!Open(&library, argv[1])) return 1;

    void *give = Find(library, "GiveFnptrsToDll");
    void *query = Find(library, "Meta_Query");
    void *attach = Find(library, "Meta_Attach");
    void *detach = Find(library, "Meta_Detach");
    void *entityApi = Find(library, "GetEntityAPI2");
    void *engineFunctions = Find(library, "GetEngineFunctions");
    // All six entry points are called below; stop before calling through a null one.
    if (failures) return 1;

    // 1. The engine's table and globals.
    static enginefuncs_t engine;
    // Only pfnAlertMessage is real, so anything the plugin logs through the engine ends up in
    // logRecords.
    FillWithTraps(&engine);
    engine.pfnAlertMessage = FakeAlertMessage;
    static char stringBase[64] = "";
    static globalvars_t globals;
    globals.maxClients = 32;
    globals.pStringBase = stringBase;
    GiveEngine(As<GIVE_ENGINE_FUNCTIONS_FN>(give), &engine, &globals);

    // 2. Metamod's query, as a 5:13 host asks it.
    static mutil_funcs_t mutil;
    FillWithTraps(&mutil);
    mutil.pfnLogError = FakeLogError;
    plugin_info_t *info = nullptr;
    // The query carries this header's META_INTERFACE_VERSION as the host's version, while the
    // plugin must still describe itself as "5:10".
    char hostVersion[] = META_INTERFACE_VERSION;
    int queried = As<META_QUERY_FN>(query)(hostVersion, &info, &mutil);
    Check(queried == 1, "Meta_Query returned %d, Metamod needs exactly 1", queried);
    // Without a record the field checks below would dereference null, so stop here.
    if (!info) {
        printf("FAIL: Meta_Query gave no plugin record\n");
        return 1;
    }
    Check(info->ifvers && strcmp(info->ifvers, "5:10") == 0, "ifvers is not \"5:10\"");
    Check(info->name && strcmp(info->name, "corvid utils v2") == 0, "name is not \"corvid utils v2\"");
    Check(info->version && strcmp(info->version, "2.02.1") == 0, "version is not \"2.02.1\"");
    Check(info->logtag && strcmp(info->logtag, "CORVIDV2") == 0, "logtag is not \"CORVIDV2\"");
    Check(info->loadable == PT_STARTUP && info->unloadable == PT_NEVER, "load/unload times are %d/%d, not 1/0",
          info->loadable, info->unloadable);

    // 3. Attach with Metamod's zeroed table.
    static META_FUNCTIONS metaTable;
    static meta_globals_t metaGlobals;
    static DLL_FUNCTIONS gameTable;
    static gamedll_funcs_t gamedll = {&gameTable, nullptr};
    int attached = As<META_ATTACH_FN>(attach)(PT_STARTUP, &metaTable, &metaGlobals, &gamedll);
    Check(attached == 1, "Meta_Attach returned %d, Metamod needs exactly 1", attached);
    // The table starts zeroed, so exactly two non-null slots means the plugin set these two hooks
    // and nothing else.
    Check(FilledSlots(metaTable) == 2 && metaTable.pfnGetEntityAPI2 && metaTable.pfnGetEngineFunctions,
          "META_FUNCTIONS: %d slots filled; only pfnGetEntityAPI2 and pfnGetEngineFunctions should be",
          FilledSlots(metaTable));
    Check(metaTable.pfnGetEntityAPI2 == As<GETENTITYAPI2_FN>(entityApi),
          "pfnGetEntityAPI2 is not the exported GetEntityAPI2");
    Check(metaTable.pfnGetEngineFunctions == As<GET_ENGINE_FUNCTIONS_FN>(engineFunctions),
          "pfnGetEngineFunctions is not the exported GetEngineFunctions");
    GETENTITYAPI2_FN getEntityApi2 = As<GETENTITYAPI2_FN>(entityApi);
    GET_ENGINE_FUNCTIONS_FN getEngineFunctions = As<GET_ENGINE_FUNCTIONS_FN>(engineFunctions);

    // 4. The game-library hook table: version 140, sixteen hooks.
    static DLL_FUNCTIONS hooks;
    int version = INTERFACE_VERSION;
    // Reset before each call so logCount and LastLogIs reflect only that call's lines.
    logCount = 0;
    Check(getEntityApi2(&hooks, &version) == 1, "GetEntityAPI2(140) failed");
    const void *expectedHooks[] = {
        (void *)hooks.pfnGameInit,       (void *)hooks.pfnSpawn,
        (void *)hooks.pfnThink,          (void *)hooks.pfnTouch,
        (void *)hooks.pfnKeyValue,       (void *)hooks.pfnClientConnect,
        (void *)hooks.pfnClientCommand,  (void *)hooks.pfnClientUserInfoChanged,
        (void *)hooks.pfnServerActivate, (void *)hooks.pfnServerDeactivate,
        (void *)hooks.pfnPlayerPreThink, (void *)hooks.pfnPlayerPostThink,
        (void *)hooks.pfnStartFrame,     (void *)hooks.pfnPM_Move,
        (void *)hooks.pfnPM_Init,        (void *)hooks.pfnInconsistentFile,
    };
    // Both counts must be 16: every named hook set and no slot outside the list.
    int present = 0;
    for (const void *hook : expectedHooks) present += hook != nullptr;
    Check(present == 16 && FilledSlots(hooks) == 16, "DLL_FUNCTIONS: %d of the 16 hooks set, %d slots filled in all",
          present, FilledSlots(hooks));
    Check(logCount == 0, "GetEntityAPI2(140) logged %d lines", logCount);

    static DLL_FUNCTIONS refused;
    version = 139;
    logCount = 0;
    // An older version must fail, report 140 back through the version pointer, leave the table
    // empty and log one line through "%s".
    Check(getEntityApi2(&refused, &version) == 0, "GetEntityAPI2(139) did not fail");
    Check(version == INTERFACE_VERSION, "GetEntityAPI2(139) wrote back %d, not 140", version);
    Check(FilledSlots(refused) == 0, "GetEntityAPI2(139) filled the table");
    Check(LastLogIs(at_logged, "%s", "GetEntityAPI2 version mismatch; requested=139 ours=140"),
          "GetEntityAPI2(139) did not log exactly the mismatch line through pfnAlertMessage(at_logged, \"%%s\")");
    if (failures) PrintLogs();

    version = INTERFACE_VERSION;
    logCount = 0;
    // A null table with the right version must fail the same way, with its own line.
    Check(getEntityApi2(nullptr, &version) == 0, "GetEntityAPI2(null table) did not fail");
    Check(LastLogIs(at_logged, "%s", "GetEntityAPI2 called with null pFunctionTable"),
          "GetEntityAPI2(null table) did not log its line");

    // 5. The engine hook table: version 138, the five message writers.
    static enginefuncs_t engineHooks;
    version = ENGINE_INTERFACE_VERSION;
    logCount = 0;
    // Checks that the five named message hooks are set and nothing else, using the same non-null
    // slot counting as the game-library table.
    Check(getEngineFunctions(&engineHooks, &version) == 1, "GetEngineFunctions(138) failed");
    present = (engineHooks.pfnMessageBegin != nullptr) + (engineHooks.pfnMessageEnd != nullptr) +
              (engineHooks.pfnWriteByte != nullptr) + (engineHooks.pfnWriteShort != nullptr) +
              (engineHooks.pfnWriteString != nullptr);
    Check(present == 5 && FilledSlots(engineHooks) == 5,
          "enginefuncs_t: %d of the 5 message hooks set, %d slots filled in all", present, FilledSlots(engineHooks));

    static enginefuncs_t engineRefused;
    version = 137;
    logCount = 0;
    Check(getEngineFunctions(&engineRefused, &version) == 0, "GetEngineFunctions(137) did not fail");
    Check(version == ENGINE_INTERFACE_VERSION, "GetEngineFunctions(137) wrote back %d, not 138", version);
    Check(FilledSlots(engineRefused) == 0, "GetEngineFunctions(137) filled the table");
    Check(LastLogIs(at_logged, "%s", "GetEngineFunctions version mismatch; requested=137 ours=138"),
          "GetEngineFunctions(137) did not log exactly the mismatch line");
    if (failures) PrintLogs();

    // 6. A broken host: attach without globals fails and leaves the table alone.
    static META_FUNCTIONS untouched;
    // Both tables start with the same 0xA5 pattern, so any write by the refused attach shows up as
    // a memcmp difference.
    memset(&untouched, 0xA5, sizeof(untouched));
    static META_FUNCTIONS pattern;
    memset(&pattern, 0xA5, sizeof(pattern));
    logCount = 0;
    int refusedAttach = As<META_ATTACH_FN>(attach)(PT_STARTUP, &untouched, nullptr, &gamedll);
    Check(refusedAttach == 0, "Meta_Attach(null globals) returned %d, not 0", refusedAttach);
    Check(memcmp(&untouched, &pattern, sizeof(pattern)) == 0, "Meta_Attach(null globals) wrote the table");
    // The plugin must identify itself in pfnLogError with the same record it returned from
    // Meta_Query.
    Check(LastLogIs(-1, nullptr, "Meta_Attach called with null pMGlobals") && logRecords[0].plid == info,
          "Meta_Attach(null globals) did not log its line through pfnLogError with the plugin record");

    // Detach is asked as after a console unload command and must return 1 even though the plugin
    // declared PT_NEVER.
    int detached = As<META_DETACH_FN>(detach)(PT_ANYTIME, PNL_COMMAND);
    Check(detached == 1, "Meta_Detach returned %d, Metamod needs exactly 1", detached);
    // Checked last so a trap slot hit at any stage of the handshake is counted.
    Check(unexpectedCalls == 0, "%d calls into engine or Metamod functions the handshake does not use",
          unexpectedCalls);

    // Summary line only on failure; the per-check FAIL lines were printed as they happened.
    if (failures) {
        printf("%d check(s) failed\n", failures);
        return 1;
    }
    printf("handshake ok: %s\n", argv[1]);
    return 0;
}
