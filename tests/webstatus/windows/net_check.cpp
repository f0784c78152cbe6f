// Delivery over Winsock, under Wine: a report's bytes arrive whole with their
// terminating zero, and a refused, silent or unresolvable peer ends the
// attempt with its outcome instead of holding the sending thread.
// Prints one line per failed check; exit status 0 only if every check held.
#define _WIN32_WINNT 0x0600
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/net.h"
#include "platform/threads.h"

static int failures;
static void Check(bool ok, const char *what) {
    if (ok) return;
    failures++;
    printf("FAIL: %s\n", what);
}

// The attempt runs on a thread of the platform layer, as the plugin's does.
static PlatformMonitor monitor;
static struct {
    std::string host;
    int port;
    std::string data;
    bool done;
    NetOutcome outcome;
} attempt;

static void SendOnWorker(void *) {
    for (;;) {
        MonitorLock(&monitor);
        while (attempt.done) MonitorWait(&monitor);
        std::string host = attempt.host, data = attempt.data;
        int port = attempt.port;
        MonitorUnlock(&monitor);
        NetOutcome outcome = NetSendOnce(host.c_str(), port, data.c_str(), static_cast<int>(data.size()) + 1, 500);
        MonitorLock(&monitor);
        attempt.outcome = outcome;
        attempt.done = true;
        MonitorNotify(&monitor);
        MonitorUnlock(&monitor);
    }
}

// Hands an attempt to the worker; the reader (if any) runs meanwhile.
static void StartAttempt(const std::string &host, int port, const std::string &data) {
    MonitorLock(&monitor);
    attempt.host = host;
    attempt.port = port;
    attempt.data = data;
    attempt.done = false;
    MonitorNotify(&monitor);
    MonitorUnlock(&monitor);
}

static NetOutcome AwaitOutcome() {
    MonitorLock(&monitor);
    while (!attempt.done) MonitorWait(&monitor);
    NetOutcome outcome = attempt.outcome;
    MonitorUnlock(&monitor);
    return outcome;
}

static SOCKET Listen(int backlog, int *port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    listen(s, backlog);
    int size = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr *>(&address), &size);
    *port = ntohs(address.sin_port);
    return s;
}

// Accepts one connection and reads until the peer closes (bounded by select time-outs).
static std::string ReadOneConnection(SOCKET listener) {
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(listener, &ready);
    timeval limit = {10, 0};
    if (select(0, &ready, nullptr, nullptr, &limit) != 1) return "<no connection>";
    SOCKET peer = accept(listener, nullptr, nullptr);
    std::string bytes;
    for (;;) {
        FD_ZERO(&ready);
        FD_SET(peer, &ready);
        if (select(0, &ready, nullptr, nullptr, &limit) != 1) break;
        char chunk[2048];
        int n = recv(peer, chunk, sizeof(chunk), 0);
        if (n <= 0) break;
        bytes.append(chunk, n);
    }
    closesocket(peer);
    return bytes;
}

int main() {
    Check(NetStartup(), "Winsock did not start");
    MonitorInit(&monitor);
    attempt.done = true;
    unsigned long threadId = 0;
    Check(StartLowPriorityThread(SendOnWorker, nullptr, &threadId) && threadId != 0, "worker thread not started");

    // Whole request, name resolved, the zero byte included.
    int port = 0;
    SOCKET listener = Listen(4, &port);
    const std::string request = "GET /update.php?server=a%20b&map=2fort HTTP/1.1\r\nHost: localhost\r\n\r\n";
    StartAttempt("localhost", port, request);
    std::string received = ReadOneConnection(listener);
    Check(AwaitOutcome() == NET_SENT, "delivery to a reading peer did not succeed");
    Check(received == request + std::string(1, '\0'), "bytes on the wire differ from the request plus one zero");
    closesocket(listener);

    // Nothing listens any more on that port.
    StartAttempt("127.0.0.1", port, request);
    Check(AwaitOutcome() == NET_NO_CONNECT, "refused connection not reported as such");

    // The only backlog place taken and never accepted: the handshake gets no
    // answer, and the connect time-out ends the attempt.
    SOCKET silent = Listen(0, &port);
    SOCKET filler = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(port));
    Check(connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0, "filler connection failed");
    StartAttempt("127.0.0.1", port, request);
    Check(AwaitOutcome() == NET_NO_CONNECT, "silent host not reported as a failed connection");
    closesocket(filler);
    closesocket(silent);

    // A label longer than 63 characters never becomes a DNS query.
    StartAttempt(std::string(64, 'a') + ".invalid", 80, request);
    Check(AwaitOutcome() == NET_NO_ADDRESS, "unresolvable name not reported as such");

    // A peer that accepts and never reads: the small request still goes out.
    SOCKET deaf = Listen(4, &port);
    StartAttempt("127.0.0.1", port, request);
    Check(AwaitOutcome() == NET_SENT, "delivery to a peer that never reads did not complete");
    closesocket(deaf);

    printf("%s\n", failures ? "net check failed" : "net check passed");
    return failures ? 1 : 0;
}
