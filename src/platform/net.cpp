/*
 * Sends one buffer over a fresh TCP connection to an IPv4 host, closes the connection, and reports
 * in a NetOutcome which step failed. The upper half gives Windows and POSIX the same small
 * helpers: handle type, blocking switch, connect wait, send timeout and send flags. NetSendOnce
 * then resolves the host, creates a socket, binds, connects and sends, with connect and send each
 * bounded by the same timeout. Once the socket is created, it is closed on every path.
 */
#include "platform/net.h"

#include <cstring>

#include "platform/threads.h"

#if defined(_WIN32)

#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0600
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

typedef SOCKET SocketHandle;
static const SocketHandle NO_SOCKET = INVALID_SOCKET;
static void CloseSocket(SocketHandle s) { closesocket(s); }
static bool SetBlocking(SocketHandle s, bool blocking) {
    // FIONBIO takes 1 for non-blocking, so the flag is inverted.
    u_long nonBlocking = blocking ? 0 : 1;
    return ioctlsocket(s, FIONBIO, &nonBlocking) == 0;
}
// Windows reports a pending non-blocking connect as WSAEWOULDBLOCK.
static bool ConnectInProgress() { return WSAGetLastError() == WSAEWOULDBLOCK; }
static const int SEND_FLAGS = 0;

bool NetStartup() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

// Waits until the connect finished; true when it succeeded in time.
static bool WaitConnected(SocketHandle s, int timeoutMilliseconds) {
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    // 2500 ms becomes 2 s and 500000 µs.
    timeval limit = {timeoutMilliseconds / 1000, (timeoutMilliseconds % 1000) * 1000};
    // select ignores its first argument on Windows. A refused connect shows up in the failed set,
    // so success needs exactly one ready socket and that socket must be writable. A timeout or an
    // error gives false.
    if (select(0, nullptr, &writable, &failed, &limit) != 1) return false;
    return FD_ISSET(s, &writable) != 0;
}

static void SetSendTimeout(SocketHandle s, int timeoutMilliseconds) {
    // Winsock takes this timeout as a DWORD of milliseconds instead of a timeval.
    DWORD limit = static_cast<DWORD>(timeoutMilliseconds);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char *>(&limit), sizeof(limit));
}

#else

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

typedef int SocketHandle;
static const SocketHandle NO_SOCKET = -1;
static void CloseSocket(SocketHandle s) { close(s); }
static bool SetBlocking(SocketHandle s, bool blocking) {
    int flags = fcntl(s, F_GETFL, 0);
    if (flags < 0) return false;
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(s, F_SETFL, flags) == 0;
}
static bool ConnectInProgress() { return errno == EINPROGRESS; }
// A peer that hung up must not raise SIGPIPE in the server.
static const int SEND_FLAGS = MSG_NOSIGNAL;

bool NetStartup() { return true; }

static bool WaitConnected(SocketHandle s, int timeoutMilliseconds) {
    pollfd entry = {s, POLLOUT, 0};
    int ready;
    do {
        // After an interrupted poll, the wait restarts with the full timeout.
        ready = poll(&entry, 1, timeoutMilliseconds);
    } while (ready < 0 && errno == EINTR);
    if (ready != 1) return false;
    int error = 0;
    socklen_t size = sizeof(error);
    // Writable only means the connect finished; SO_ERROR tells whether it succeeded.
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return false;
    return error == 0;
}

static void SetSendTimeout(SocketHandle s, int timeoutMilliseconds) {
    timeval limit = {timeoutMilliseconds / 1000, (timeoutMilliseconds % 1000) * 1000};
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
}

#endif

// IPv4 only. Takes the first result and writes the port in network order afterwards, since the
// lookup is made without a service.
static bool Resolve(const char *host, int port, sockaddr_in *remote) {
    addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
    bool usable = found->ai_addr && found->ai_addrlen >= sizeof(sockaddr_in);
    if (usable) {
        memcpy(remote, found->ai_addr, sizeof(sockaddr_in));
        remote->sin_port = htons(static_cast<unsigned short>(port));
    }
    freeaddrinfo(found);
    return usable;
}

// INADDR_ANY and port 0 let the system pick the local address and port.
static bool BindAnyLocal(SocketHandle s) {
    sockaddr_in local;
    memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(0);
    return bind(s, reinterpret_cast<const sockaddr *>(&local), sizeof(local)) == 0;
}

// Connecting non-blocking lets the timeout bound the connect. Switching back to blocking lets send
// obey SO_SNDTIMEO. An immediate success skips the wait.
static bool ConnectWithin(SocketHandle s, const sockaddr_in &remote, int timeoutMilliseconds) {
    if (!SetBlocking(s, false)) return false;
    if (connect(s, reinterpret_cast<const sockaddr *>(&remote), sizeof(remote)) != 0) {
        if (!ConnectInProgress() || !WaitConnected(s, timeoutMilliseconds)) return false;
    }
    return SetBlocking(s, true);
}

// Usually one send; a short write goes on until the deadline.
static bool SendAll(SocketHandle s, const char *data, int length, int timeoutMilliseconds) {
    SetSendTimeout(s, timeoutMilliseconds);
    unsigned long start = MonotonicMilliseconds();
    int sent = 0;
    while (sent < length) {
        int n = static_cast<int>(send(s, data + sent, length - sent, SEND_FLAGS));
        // A zero or negative result fails, including a send that SO_SNDTIMEO cut short.
        if (n <= 0) return false;
        sent += n;
        // The timeout covers the whole send, not each call. The unsigned difference still measures
        // correctly if the millisecond counter wraps between the two reads.
        if (sent < length && MonotonicMilliseconds() - start >= static_cast<unsigned long>(timeoutMilliseconds))
            return false;
    }
    return true;
}

NetOutcome NetSendOnce(const char *host, int port, const char *data, int length, int timeoutMilliseconds) {
    sockaddr_in remote;
    if (!Resolve(host, port, &remote)) return NET_NO_ADDRESS;
    SocketHandle s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == NO_SOCKET) return NET_NO_SOCKET;
    // Later steps run only while earlier ones succeed; the first failure names the outcome.
    NetOutcome outcome = NET_SENT;
    if (!BindAnyLocal(s))
        outcome = NET_NO_BIND;
    else if (!ConnectWithin(s, remote, timeoutMilliseconds))
        outcome = NET_NO_CONNECT;
    else if (!SendAll(s, data, length, timeoutMilliseconds))
        outcome = NET_SEND_FAILED;
    CloseSocket(s);
    return outcome;
}
