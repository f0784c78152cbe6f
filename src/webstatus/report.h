// The status report's text: the request line with every field, the encoding of
// its values, and where it goes. Game thread only: it reads engine variables,
// the globals, player edicts and the team table.
#pragma once
#include <cstddef>

#include "base/plugin.h"

constexpr int WEB_REQUEST_SIZE = 1024;  // the whole request, terminating zero included
constexpr int WEB_ENCODED_SIZE = 1024;  // one encoded value
constexpr int WEB_MAP_NAME_SIZE = 52;   // the map name before encoding (51 characters)
constexpr int WEB_HOST_SIZE = 256;      // host part of corvid_webhost
constexpr int WEB_DEFAULT_PORT = 80;

// Percent-encodes text: ASCII letters, digits and "." are copied, every other
// byte becomes "%" and two upper-case hex digits. False, with out emptied,
// when the result would not fit: a value is never cut.
bool UrlEncode(const char *text, char *out, size_t outSize);
template <size_t N> inline bool UrlEncode(const char *text, char (&out)[N]) { return UrlEncode(text, out, N); }

// The head of the game library's entity object: its virtual table pointer,
// then its pev. The report reads nothing else of it.
struct GameEntityHead {
    void *vtable;
    entvars_t *pev;
};

// The game library's object for client slot index, or null: the slot's edict
// must exist and be in use, and its private data is the object.
void *PlayerEntityByIndex(int index);

// Slots 1..maxClients whose game object, pev and containing entity are set and
// whose net name is not empty.
int CountNamedPlayers();

// corvid_webhost: "host" or "host:port"; a host with a blank or a control
// character is malformed.
enum WebHostParse { WEBHOST_OK, WEBHOST_EMPTY, WEBHOST_TOO_LONG, WEBHOST_MALFORMED };
struct WebHost {
    char host[WEB_HOST_SIZE];
    int port;
};
WebHostParse ParseWebHost(const char *text, WebHost *out);

// Builds the request for the given Host header from the server's current state.
enum ReportBuild { REPORT_BUILT, REPORT_VALUE_TOO_LONG, REPORT_MAP_TOO_LONG, REPORT_TOO_LONG };
ReportBuild BuildStatusRequest(const char *hostHeader, char *request, size_t size);
