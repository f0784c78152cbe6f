// Server-log line and the shared formatting buffer.
#pragma once
#include "frame/plugin.h"

constexpr int LOG_LINE_SIZE = 1024;

// Formats into a bounded 1024-byte buffer and hands it to the server log as
// data ("%s"), so the text lands unchanged. The format supplies its own "\n".
void UTIL_LogPrintf(const char *fmt, ...) CORVID_PRINTF(1, 2);

// Formats into one static 1024-byte buffer and returns it. Every call
// overwrites the last result: use or copy the text before calling again.
// Game thread only.
const char *UTIL_VarArgs(const char *fmt, ...) CORVID_PRINTF(1, 2);
