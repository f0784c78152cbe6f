// Server-log line and the shared formatting buffer.
#pragma once
#include "base/plugin.h"

constexpr int LOG_LINE_SIZE = 1024;

// Formats into a bounded 1024-byte buffer and hands it to the server log as
// data ("%s"), so the text lands unchanged. The format supplies its own "\n".
void UTIL_LogPrintf(const char *fmt, ...) CORVID_PRINTF(1, 2);

// A player as the server log names him: "name<uid><auth><team>", quotes
// included. The caller gives the name and team text the line must show.
struct PlayerLogTag {
    char text[LOG_LINE_SIZE];
};
PlayerLogTag LogTagFor(edict_t *pEntity, const char *name, const char *team);

// A fake client (bot) or an HLTV proxy; false for a null edict.
bool IsBotOrProxy(const edict_t *pEntity);
// A "player" entity that is neither a bot nor a proxy: the players the
// per-player features serve.
bool IsHumanPlayer(const edict_t *pEntity);

// Formats into one static 1024-byte buffer and returns it. Every call
// overwrites the last result: use or copy the text before calling again.
// Game thread only.
const char *UTIL_VarArgs(const char *fmt, ...) CORVID_PRINTF(1, 2);
