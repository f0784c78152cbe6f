// Bounded text helpers: every fixed char array is written only through these.
// Each always terminates the destination and reports when it had to cut.
#pragma once
#include <cstddef>
#include "base/plugin.h"

bool StrCopy(char *dest, size_t size, const char *src);
bool StrAppend(char *dest, size_t size, const char *src);
bool StrFormat(char *dest, size_t size, const char *fmt, ...) CORVID_PRINTF(3, 4);
bool StrAppendFormat(char *dest, size_t size, const char *fmt, ...) CORVID_PRINTF(3, 4);

template <size_t N> inline bool StrCopy(char (&dest)[N], const char *src) { return StrCopy(dest, N, src); }
template <size_t N> inline bool StrAppend(char (&dest)[N], const char *src) { return StrAppend(dest, N, src); }

// Text that goes into a console command (the server's or a client's) must stay
// one argument of that one command: a quote, a ";" or any control character
// (line ends included) would close it, end it or start another.
bool BreaksCommand(unsigned char c);
// One word of a command: not empty, no blank and nothing BreaksCommand refuses.
bool IsCommandWord(const char *text);
// A value that may hold blanks (the caller quotes it) but nothing BreaksCommand refuses.
bool IsCommandValue(const char *text);
// A copy fit for one log line: control characters are shown as "?".
bool StrCopyForLog(char *dest, size_t size, const char *src);
template <size_t N> inline bool StrCopyForLog(char (&dest)[N], const char *src) { return StrCopyForLog(dest, N, src); }
