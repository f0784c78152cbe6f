/*
 * Formats printf-style text into a bounded buffer, then either hands it to the server log or
 * returns it from one static buffer.
 */
#include "frame/util.h"

#include <cstdarg>
#include <cstdio>

void UTIL_LogPrintf(const char *fmt, ...) {
    char line[LOG_LINE_SIZE];
    va_list args;
    va_start(args, fmt);
    // A negative result leaves the buffer's contents undefined, so it is emptied; text too long is
    // cut to fit the buffer.
    if (vsnprintf(line, sizeof(line), fmt, args) < 0) line[0] = '\0';
    va_end(args);
    g_engfuncs.pfnAlertMessage(at_logged, "%s", line);
}

const char *UTIL_VarArgs(const char *fmt, ...) {
    static char text[LOG_LINE_SIZE];
    va_list args;
    va_start(args, fmt);
    if (vsnprintf(text, sizeof(text), fmt, args) < 0) text[0] = '\0';
    va_end(args);
    return text;
}
