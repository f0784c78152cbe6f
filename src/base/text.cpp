/*
 * Bounded copy, append and format into fixed char arrays, plus checks that text stays one
 * console-command argument and a log-safe copy. The append helpers find the end with strnlen and
 * hand only the remaining room to StrCopy or FormatInto. A zero size writes nothing and returns
 * false.
 */
#include "base/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

bool StrCopy(char *dest, size_t size, const char *src) {
    if (size == 0) return false;
    size_t len = strlen(src);
    bool fits = len < size;
    // When src is too long, size - 1 bytes are kept: with size 4, "hello" becomes "hel" and false
    // is returned. memmove allows overlapping buffers.
    size_t n = fits ? len : size - 1;
    memmove(dest, src, n);
    dest[n] = '\0';
    return fits;
}

bool StrAppend(char *dest, size_t size, const char *src) {
    if (size == 0) return false;
    size_t used = strnlen(dest, size);
    if (used >= size) {  // unterminated input: terminate at the end rather than run past
        dest[size - 1] = '\0';
        return false;
    }
    return StrCopy(dest + used, size - used, src);
}

CORVID_PRINTF(3, 0) static bool FormatInto(char *dest, size_t size, const char *fmt, va_list args) {
    if (size == 0) return false;
    int written = vsnprintf(dest, size, fmt, args);
    // A negative count leaves the buffer's contents undefined, so it is emptied.
    if (written < 0) {
        dest[0] = '\0';
        return false;
    }
    // The count is the length the full output needed: size 8 with 9 characters of output keeps 7
    // and returns false.
    return static_cast<size_t>(written) < size;
}

bool StrFormat(char *dest, size_t size, const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    bool fits = FormatInto(dest, size, fmt, args);
    va_end(args);
    return fits;
}

bool StrAppendFormat(char *dest, size_t size, const char *fmt, ...) {
    if (size == 0) return false;
    size_t used = strnlen(dest, size);
    if (used >= size) {
        dest[size - 1] = '\0';
        return false;
    }
    va_list args;
    va_start(args, fmt);
    bool fits = FormatInto(dest + used, size - used, fmt, args);
    va_end(args);
    return fits;
}

// DEL (0x7F) counts as control, like every byte below a blank.
static bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool BreaksCommand(unsigned char c) { return c == '"' || c == ';' || IsControl(c); }

bool IsCommandWord(const char *text) {
    if (!text || !text[0]) return false;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; ++c)
        if (*c == ' ' || BreaksCommand(*c)) return false;
    return true;
}

bool IsCommandValue(const char *text) {
    if (!text) return false;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; ++c)
        if (BreaksCommand(*c)) return false;
    return true;
}

bool StrCopyForLog(char *dest, size_t size, const char *src) {
    bool fits = StrCopy(dest, size, src);
    // Replacement runs after any cut, so it never lengthens the copy.
    for (unsigned char *c = reinterpret_cast<unsigned char *>(dest); *c; ++c)
        if (IsControl(*c)) *c = '?';
    return fits;
}
