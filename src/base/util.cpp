/*
 * Server-log output, player tags for log lines, bot and proxy checks, and a shared formatting
 * buffer.
 */
#include "base/util.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void UTIL_LogPrintf(const char *fmt, ...) {
    char line[LOG_LINE_SIZE];
    va_list args;
    va_start(args, fmt);
    if (vsnprintf(line, sizeof(line), fmt, args) < 0) line[0] = '\0';
    va_end(args);
    // Passing the text through "%s" keeps any "%" in it from being read as a format again.
    g_engfuncs.pfnAlertMessage(at_logged, "%s", line);
}

PlayerLogTag LogTagFor(edict_t *pEntity, const char *name, const char *team) {
    PlayerLogTag tag;
    // A name and auth too long for the buffer are cut by snprintf. Returning the struct by value
    // lets a caller use .text inside one call.
    if (snprintf(tag.text, sizeof(tag.text), "\"%s<%i><%s><%s>\"", name, g_engfuncs.pfnGetPlayerUserId(pEntity),
                 g_engfuncs.pfnGetPlayerAuthId(pEntity), team) < 0)
        tag.text[0] = '\0';
    return tag;
}

bool IsBotOrProxy(const edict_t *pEntity) { return pEntity && (pEntity->v.flags & (FL_FAKECLIENT | FL_PROXY)) != 0; }

bool IsHumanPlayer(const edict_t *pEntity) {
    // The classname check comes before the bot test, so bots and proxies with classname "player"
    // are still refused.
    return pEntity && strcmp(STRING(pEntity->v.classname), "player") == 0 && !IsBotOrProxy(pEntity);
}

const char *UTIL_VarArgs(const char *fmt, ...) {
    static char text[LOG_LINE_SIZE];
    va_list args;
    va_start(args, fmt);
    if (vsnprintf(text, sizeof(text), fmt, args) < 0) text[0] = '\0';
    va_end(args);
    return text;
}
