/*
 * Builds the HTTP GET request that reports the server's status to a web host. ParseWebHost splits
 * the configured text into host name and port. BuildStatusRequest fills a fixed query with
 * percent-encoded cvar texts, the map name, the four team scores and two player counts.
 * CountNamedPlayers counts client slots whose game object has a non-empty name.
 */
#include "webstatus/report.h"

#include <cstring>

#include "base/config.h"
#include "base/text.h"
#include "tracking/teamscores.h"

bool UrlEncode(const char *text, char *out, size_t outSize) {
    static const char HEX[] = "0123456789ABCDEF";
    if (outSize == 0) return false;
    size_t used = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
        unsigned char c = *p;
        // Only letters, digits and the dot stay as they are; everything else, '&', '=', blanks and
        // line breaks included, becomes %XX.
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
        size_t need = plain ? 1 : 3;
        // The test keeps one byte free for the terminator. With outSize 4, "ab c" fails at the
        // blank because 2 + 3 >= 4, and out is left empty.
        if (used + need >= outSize) {
            out[0] = '\0';
            return false;
        }
        if (plain) {
            out[used++] = static_cast<char>(c);
        } else {
            out[used++] = '%';
            // High nibble, then low: a blank (0x20) becomes "%20".
            out[used++] = HEX[c >> 4];
            out[used++] = HEX[c & 0x0F];
        }
    }
    out[used] = '\0';
    return true;
}

void *PlayerEntityByIndex(int index) {
    edict_t *ed = INDEXENT(index);
    // A free slot, or an index with no edict, gives null instead of a game object.
    if (!ed || ed->free) return nullptr;
    return ed->pvPrivateData;
}

int CountNamedPlayers() {
    int named = 0;
    // Only client slots 1..maxClients are counted. A slot is skipped when it has no object or pev,
    // when its containing entity has offset 0, or when its name is empty.
    for (int index = 1; index <= gpGlobals->maxClients; index++) {
        const GameEntityHead *object = static_cast<const GameEntityHead *>(PlayerEntityByIndex(index));
        if (!object || !object->pev) continue;
        const entvars_t *pev = object->pev;
        if (g_engfuncs.pfnEntOffsetOfPEntity(pev->pContainingEntity) == 0) continue;
        if (STRING(pev->netname)[0] == '\0') continue;
        named++;
    }
    return named;
}

WebHostParse ParseWebHost(const char *text, WebHost *out) {
    out->host[0] = '\0';
    // out is set to an empty host and the default port before any return, so every failure leaves
    // these values.
    out->port = WEB_DEFAULT_PORT;
    if (!text || !text[0]) return WEBHOST_EMPTY;
    // The last colon separates the port, so "h:8080" gives host "h" and port 8080, and text
    // without a colon keeps the default port.
    const char *colon = strrchr(text, ':');
    size_t hostLength = colon ? static_cast<size_t>(colon - text) : strlen(text);
    if (hostLength == 0) return WEBHOST_MALFORMED;
    if (hostLength >= sizeof(out->host)) return WEBHOST_TOO_LONG;
    // The host also goes into the Host header: a blank or a line break would break the request.
    for (size_t i = 0; i < hostLength; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= ' ' || c == 0x7F) return WEBHOST_MALFORMED;
    }
    memcpy(out->host, text, hostLength);
    out->host[hostLength] = '\0';
    if (colon) {
        const char *digits = colon + 1;
        int port = 0;
        if (!*digits) return WEBHOST_MALFORMED;
        for (const char *p = digits; *p; p++) {
            if (*p < '0' || *p > '9') return WEBHOST_MALFORMED;
            // The loop stops as soon as the value passes 65535, so a long run of digits cannot
            // overflow the int.
            port = port * 10 + (*p - '0');
            if (port > 65535) return WEBHOST_MALFORMED;
        }
        // An explicit port 0, like an empty port, counts as malformed.
        if (port == 0) return WEBHOST_MALFORMED;
        out->port = port;
    }
    return WEBHOST_OK;
}

static const char REQUEST_FORMAT[] =
    "GET /update.php?server=%s&ip=%s&port=%s&version=%s&options=%s&team1=%i&team2=%i&team3=%i&team4=%i"
    "&speedlimit=%s&map=%s&maxplayers=%i&players=%i HTTP/1.1\r\nHost: %s\r\n\r\n";

ReportBuild BuildStatusRequest(const char *hostHeader, char *request, size_t size) {
    // The request is cleared first, so every failure return leaves an empty request.
    request[0] = '\0';
    char mapName[WEB_MAP_NAME_SIZE];
    const char *currentMap = STRING(gpGlobals->mapname);
    // An empty map name is reported as "unknown"; a name that doesn't fit the buffer ends the
    // build.
    if (!StrCopy(mapName, currentMap[0] ? currentMap : "unknown")) return REPORT_MAP_TOO_LONG;

    // Every text value is encoded, the operator's too: a line break in any of
    // them would end the request line. Numbers need no encoding.
    static char server[WEB_ENCODED_SIZE], ip[WEB_ENCODED_SIZE], port[WEB_ENCODED_SIZE], version[WEB_ENCODED_SIZE],
        options[WEB_ENCODED_SIZE], speedLimit[WEB_ENCODED_SIZE], map[WEB_ENCODED_SIZE];
    if (!UrlEncode(CvarString(Cvar::HostName), server) || !UrlEncode(CvarString(Cvar::Ip), ip) ||
        !UrlEncode(CvarString(Cvar::Port), port) || !UrlEncode(CvarString(Cvar::Version), version) ||
        !UrlEncode(CvarString(Cvar::Options), options) || !UrlEncode(CvarString(Cvar::SpeedLimit), speedLimit) ||
        !UrlEncode(mapName, map))
        return REPORT_VALUE_TOO_LONG;

    // A visible maximum of 0 or below falls back to the engine's real client count.
    int maxPlayers = CvarInt(Cvar::VisibleMaxPlayers);
    if (maxPlayers <= 0) maxPlayers = gpGlobals->maxClients;

    // The scores are read straight from TeamTable, whether or not a team is present; after a reset
    // they read 0.
    if (!StrFormat(request, size, REQUEST_FORMAT, server, ip, port, version, options, TeamTable[TEAM_BLUE].score,
                   TeamTable[TEAM_RED].score, TeamTable[TEAM_YELLOW].score, TeamTable[TEAM_GREEN].score, speedLimit,
                   map, maxPlayers, CountNamedPlayers(), hostHeader)) {
        request[0] = '\0';
        return REPORT_TOO_LONG;
    }
    return REPORT_BUILT;
}
