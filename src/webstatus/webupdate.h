// Status reports to the project's web server, sent from a background worker so
// name resolution and the TCP connection never hold up a server frame.
//
// The worker never touches the engine or the game's records. It wakes every
// 30 s and asks the game thread for a report; the game thread answers at its
// next frame (WebUpdate_ServeWorker) with the finished request, or with
// nothing when none is due, and passes on the worker's log lines.
#pragma once

// ServerActivate, on every map start: a report is due at the worker's next wake.
void WebUpdate_MapStarted();

// StartFrame, while corvid_webupdate is above 0: counts frames after a map start
// and starts the worker on the 17th (once per process).
void WebUpdate_FrameTick();

// StartFrame, every frame whatever corvid_webupdate says (a started worker
// keeps reporting): answers the worker and writes its log lines. Costs one
// atomic read when the worker wants nothing.
void WebUpdate_ServeWorker();

// Logs "Starting web update thread." and creates the worker.
void StartWebThread();

// Creates the worker at the lowest priority; false (and no worker) when the OS refused.
bool CreateWorkerThread(unsigned long *threadId, void (*entry)(void *), void *param);

// The worker's entry; never returns.
void WebUpdateWorker(void *param);
