// One-shot TCP delivery: resolve, connect, send, close. Nothing is read back.
// Blocking calls, so only the background thread uses it; connect and send
// are bounded by a time-out so a silent host cannot hold that thread forever.
#pragma once

enum NetOutcome {
    NET_SENT,
    NET_NO_ADDRESS,   // the name did not resolve to an IPv4 address
    NET_NO_SOCKET,    // socket() failed
    NET_NO_BIND,      // binding the local end failed
    NET_NO_CONNECT,   // refused, unreachable or timed out
    NET_SEND_FAILED,  // error or time-out before every byte was handed over
};

// Starts the socket library where the OS needs it (Winsock); false when it refused.
bool NetStartup();

// Sends length bytes of data to host:port over a fresh connection.
NetOutcome NetSendOnce(const char *host, int port, const char *data, int length, int timeoutMilliseconds);
