/*
 * Handles corvid_startmatch. It reads the time left, the time limit and the prematch minutes. When
 * more than the match length (limit minus prematch) is still left, it sets mp_timelimit so that
 * length plus a 0.16-minute tail lies ahead, and shrinks the prematch to that tail; otherwise it
 * tells the operator why nothing changed.
 */
#include "matchflow/matchstart.h"

#include "base/config.h"
#include "base/plugin.h"

// Minutes still scheduled after the prematch is cut short: 0.16 min = 9.6 s.
static const float PREMATCH_TAIL_MINUTES = 0.16f;
static const float MINUTES_PER_SECOND = 0.016666668f;
static const char STARTMATCH_NO_PREMATCH[] =
    "corvid_startmatch: no prematch on this map (tfc_clanbattle_prematch is not above 0); nothing changed.\n";
static const char STARTMATCH_PREMATCH_OVER[] = "corvid_startmatch: the prematch is already over; nothing changed.\n";

CORVID_ENTRY void StartMatchCommand() {
    float timeLeft = CvarFloat(Cvar::TimeLeft);
    float timeLimit = CvarFloat(Cvar::TimeLimit);
    float prematch = CvarFloat(Cvar::ClanBattlePrematch);

    float realLimit = timeLimit - prematch;
    float minutesLeft = timeLeft * MINUTES_PER_SECOND;
    // The negated test also sends a NaN reading here, so no limit is ever computed from it.
    if (!(minutesLeft > realLimit)) {
        // The operator typed it: say why nothing moved.
        g_engfuncs.pfnServerPrint(prematch > 0.0f ? STARTMATCH_PREMATCH_OVER : STARTMATCH_NO_PREMATCH);
        return;
    }

    // Example: limit 30, prematch 5 and 1740 s left give 29 minutes left and a real limit of 25,
    // so the new limit is 30 - 29 + 25 + 0.16 = 26.16, which leaves 25.16 minutes.
    float newLimit = timeLimit - minutesLeft + realLimit + PREMATCH_TAIL_MINUTES;
    gpMetaUtilFuncs->pfnLogDeveloper(PLID, "timeleft: %0.2f timelimit: %0.2f reallimit: %0.2f newlimit: %0.2f",
                                     timeLeft, timeLimit, realLimit, newLimit);
    g_engfuncs.pfnCVarSetFloat("mp_timelimit", newLimit);
    g_engfuncs.pfnCVarSetFloat("tfc_clanbattle_prematch", PREMATCH_TAIL_MINUTES);
}
