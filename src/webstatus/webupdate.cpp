#include "webstatus/webupdate.h"

#include <cstdlib>
#include <cstring>

#include "base/config.h"
#include "platform/net.h"
#include "platform/threads.h"
#include "webstatus/report.h"

static const int WORKER_START_FRAME = 17;               // frames after a map start before the worker starts
static const int COUNTDOWN_END = 19;                    // the countdown rests at 0 after this
static const float REPORT_INTERVAL = 300.0f;            // game seconds between reports on one map
static const int WAKE_MILLISECONDS = 30000;             // the worker's sleep between looks
static const int NETWORK_TIMEOUT_MILLISECONDS = 10000;  // per connect and per send
// Tests shorten the worker's sleep with this (read once, when the worker starts).
static const char WAKE_OVERRIDE_VARIABLE[] = "CORVID_TEST_WEB_WAKE_MS";
static const int WAKE_OVERRIDE_MIN = 10;

// Game thread only.
static int startCountdown;    // 0 idle; 1 at map start, one more per enabled frame; 0 again after 19
static bool workerStarted;    // never cleared: at most one worker per process
static bool reportPending;    // set at map start, cleared when a report is handed over
static float lastReportTime;  // game seconds: map start, or the last report handed over
static unsigned long workerThreadId;
static bool hostEmptyLogged;  // "no host" said once until a host is set
static char gameRequest[WEB_REQUEST_SIZE];
static WebHost gameTarget;

// Written before the worker exists, read-only afterwards.
static int wakeMilliseconds = WAKE_MILLISECONDS;
static int networkTimeoutMilliseconds = NETWORK_TIMEOUT_MILLISECONDS;

// Between the two threads, under handoverMonitor. workerCalls is the game
// thread's cheap look: non-zero when the worker asked or has log lines.
static const int CALL_WANTS_REPORT = 1;
static const int CALL_HAS_LOG = 2;
static const int LOG_CAPACITY = 4;  // at most one line per report, answered before the next
static PlatformMonitor handoverMonitor;
static int workerCalls;  // AtomicLoad / AtomicStore / AtomicOr only
static struct {
    bool asked;  // the worker waits for an answer
    bool answered;
    bool hasReport;  // the answer carries a request
    char request[WEB_REQUEST_SIZE];
    WebHost target;
    const char *logLines[LOG_CAPACITY];  // fixed texts from the worker, logged by the game thread
    int logCount;
} handover;

static void LogDeveloper(const char *line) { gpMetaUtilFuncs->pfnLogDeveloper(PLID, "%s", line); }

void WebUpdate_MapStarted() {
    startCountdown = 1;
    reportPending = true;
    lastReportTime = gpGlobals->time;
}

void WebUpdate_FrameTick() {
    if (startCountdown == 0) return;
    if (startCountdown == WORKER_START_FRAME) {
        if (!workerStarted) {
            StartWebThread();
            workerStarted = true;  // also after a failure: no retries, the server runs on without reports
        }
        startCountdown++;
    } else if (startCountdown == COUNTDOWN_END) {
        startCountdown = 0;
    } else {
        startCountdown++;
    }
}

static int WakeIntervalFromEnvironment() {
    const char *text = getenv(WAKE_OVERRIDE_VARIABLE);
    if (!text || !text[0]) return WAKE_MILLISECONDS;
    char *end = nullptr;
    long value = strtol(text, &end, 10);
    if (*end != '\0' || value < WAKE_OVERRIDE_MIN || value > WAKE_MILLISECONDS) return WAKE_MILLISECONDS;
    return static_cast<int>(value);
}

void StartWebThread() {
    LogDeveloper("Starting web update thread.");
    wakeMilliseconds = WakeIntervalFromEnvironment();
    // An attempt never outlasts half a wake, so a dead host cannot pile attempts up.
    networkTimeoutMilliseconds =
        wakeMilliseconds / 2 < NETWORK_TIMEOUT_MILLISECONDS ? wakeMilliseconds / 2 : NETWORK_TIMEOUT_MILLISECONDS;
    MonitorInit(&handoverMonitor);
    if (!CreateWorkerThread(&workerThreadId, WebUpdateWorker, nullptr))
        LogDeveloper("Couldn't create web update thread, no web updates.");
}

bool CreateWorkerThread(unsigned long *threadId, void (*entry)(void *), void *param) {
    return StartLowPriorityThread(entry, param, threadId);
}

// Game thread, at the worker's wake: the report's due check, then its text.
// False when nothing is to be sent this time.
static bool PrepareReport() {
    if (gpGlobals->maxClients == 0) return false;
    float now = gpGlobals->time;
    if (!reportPending && !(now - lastReportTime > REPORT_INTERVAL)) return false;

    WebHostParse parsed = ParseWebHost(CvarString(Cvar::WebHost), &gameTarget);
    if (parsed == WEBHOST_EMPTY) {
        // Not an attempt: the report stays due until a host is set.
        if (!hostEmptyLogged) LogDeveloper("Web updates off: corvid_webhost is empty.");
        hostEmptyLogged = true;
        return false;
    }
    hostEmptyLogged = false;

    // From here on this is an attempt: whatever happens, the next one waits.
    lastReportTime = now;
    reportPending = false;

    if (parsed == WEBHOST_TOO_LONG) {
        LogDeveloper("Web update skipped: corvid_webhost is too long.");
        return false;
    }
    if (parsed == WEBHOST_MALFORMED) {
        LogDeveloper("Web update skipped: corvid_webhost is not host or host:port.");
        return false;
    }
    switch (BuildStatusRequest(gameTarget.host, gameRequest, sizeof(gameRequest))) {
        case REPORT_BUILT: return true;
        case REPORT_MAP_TOO_LONG: LogDeveloper("Web update skipped: map name is too long."); return false;
        case REPORT_VALUE_TOO_LONG: LogDeveloper("Web update skipped: a value is too long to encode."); return false;
        case REPORT_TOO_LONG: LogDeveloper("Web update skipped: request is too long."); return false;
    }
    return false;
}

void WebUpdate_ServeWorker() {
    if (AtomicLoad(&workerCalls) == 0) return;

    const char *lines[LOG_CAPACITY];
    int lineCount;
    bool asked;
    MonitorLock(&handoverMonitor);
    AtomicStore(&workerCalls, 0);
    lineCount = handover.logCount;
    memcpy(lines, handover.logLines, sizeof(lines));
    handover.logCount = 0;
    asked = handover.asked;
    handover.asked = false;
    MonitorUnlock(&handoverMonitor);

    for (int i = 0; i < lineCount; i++) LogDeveloper(lines[i]);
    if (!asked) return;

    bool hasReport = PrepareReport();
    MonitorLock(&handoverMonitor);
    handover.hasReport = hasReport;
    if (hasReport) {
        memcpy(handover.request, gameRequest, sizeof(handover.request));
        handover.target = gameTarget;
    }
    handover.answered = true;
    MonitorNotify(&handoverMonitor);
    MonitorUnlock(&handoverMonitor);
}

// Worker: asks for a report and waits for the game thread's answer.
static bool AwaitReport(char *request, size_t size, WebHost *target) {
    MonitorLock(&handoverMonitor);
    handover.answered = false;
    handover.asked = true;
    AtomicOr(&workerCalls, CALL_WANTS_REPORT);
    while (!handover.answered) MonitorWait(&handoverMonitor);
    bool hasReport = handover.hasReport;
    if (hasReport) {
        memcpy(request, handover.request, size);
        *target = handover.target;
    }
    MonitorUnlock(&handoverMonitor);
    return hasReport;
}

static void PostLogLine(const char *line) {
    MonitorLock(&handoverMonitor);
    if (handover.logCount < LOG_CAPACITY) handover.logLines[handover.logCount++] = line;
    AtomicOr(&workerCalls, CALL_HAS_LOG);
    MonitorUnlock(&handoverMonitor);
}

static const char *OutcomeLine(NetOutcome outcome) {
    switch (outcome) {
        case NET_SENT: return "Succesfully updated web info.";
        case NET_NO_ADDRESS: return "Couldn't resolve address.";
        case NET_NO_SOCKET: return "Coudln't open socket.";
        case NET_NO_BIND: return "Couldn't bind to socket.";
        case NET_NO_CONNECT: return "Couldn't connect to host.";
        case NET_SEND_FAILED: return "Web update failed.";
    }
    return "Web update failed.";
}

void WebUpdateWorker(void * /*param*/) {
    // A failed start shows up as failed look-ups, one log line per attempt.
    NetStartup();
    static char request[WEB_REQUEST_SIZE];
    static WebHost target;
    for (;;) {
        SleepMilliseconds(wakeMilliseconds);
        if (!AwaitReport(request, sizeof(request), &target)) continue;
        // The terminating zero goes out too.
        int length = static_cast<int>(strlen(request)) + 1;
        PostLogLine(OutcomeLine(NetSendOnce(target.host, target.port, request, length, networkTimeoutMilliseconds)));
    }
}
