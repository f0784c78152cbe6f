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
