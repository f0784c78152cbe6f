/*
 * On a human's connect, this resets his player record and stores his connect name in it. It then
 * runs his configuration alias on his client. Finally it prints a framed welcome to his console
 * with the plugin version, the whole minutes left and the map name.
 */
#include "matchflow/welcome.h"

#include <cmath>

#include "base/config.h"
#include "base/identity.h"
#include "base/text.h"
#include "base/util.h"
#include "players/playertable.h"

constexpr float MINUTES_PER_SECOND = 0.016666668f;
static const char WELCOME_RULE[] =
    "==================================================================================";  // 82 characters
static_assert(sizeof(WELCOME_RULE) == 83, "the frame line is 82 characters");

void WelcomeOnConnect(edict_t *pEntity, const char *name) {
    if (!pEntity || IsBotOrProxy(pEntity)) return;  // bots and proxies keep their record
    int index = ENTINDEX(pEntity);
    ResetPlayerRecord(index);
    // A null name becomes empty both in the record and in the greeting.
    const char *connectName = name ? name : "";
    PlayerRecord *record = RecordForIndex(index);
    if (record) StrCopy(record->connectName, connectName);

    // The player's own configuration alias, if he has one.
    g_engfuncs.pfnClientCommand(pEntity, "%s;", PLAYER_CONFIG_ALIAS);

    float minutesLeft = CvarFloat(Cvar::TimeLeft) * MINUTES_PER_SECOND;
    // The minutes are truncated toward zero, so 150 s shows 2. A non-finite or out-of-range value
    // shows 0, which keeps the int conversion defined.
    int minutes =
        std::isfinite(minutesLeft) && std::fabs(minutesLeft) < 2147483520.0f ? static_cast<int>(minutesLeft) : 0;

    char text[WELCOME_TEXT_SIZE];
    StrFormat(text, sizeof(text), "   corvid utilities v%s - %s\n", Plugin_info.version, PLUGIN_URL);
    StrAppendFormat(text, sizeof(text), "%s\n\n", WELCOME_RULE);
    StrAppendFormat(text, sizeof(text), "   Hello %s. There are %i minutes left on map %s.\n", connectName, minutes,
                    STRING(gpGlobals->mapname));
    StrAppend(text, "   To view enabled protections, type \"showlocks\" in console.\n\n");
    StrAppendFormat(text, sizeof(text), "%s\n", WELCOME_RULE);
    g_engfuncs.pfnClientPrintf(pEntity, print_console, text);
}
