#include "hud/statushud.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "senders/senders.h"
#include "base/config.h"
#include "base/text.h"
#include "players/playertable.h"
#include "tracking/objectives.h"
#include "tracking/teamscores.h"

constexpr float SPEEDO_RESPAWN_WINDOW = 0.1f;  // s after the last dead frame: resend even if unchanged
constexpr int BAR_SCALE = 15;                  // the bar is measured in fifteenths of the full scale

// Truncated toward zero; out-of-range values saturate and NaN gives 0, so no
// float-to-int conversion is ever undefined.
static int TruncToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT_MAX;
    if (value <= -2147483648.0) return INT_MIN;
    return static_cast<int>(value);
}

// A colour channel as sent: the integer value cut to its low byte.
static byte ColourByte(float value) { return static_cast<byte>(TruncToInt(value) & 0xFF); }

void BuildSpeedometerText(char *out, size_t size, int speedoMode, int speed, float maxSpeed, float limitFactor,
                          byte *red, byte *green, byte *blue) {
    if (speedoMode == SPEEDO_TEXT) {
        // A player who may not move at all (maxspeed 0) shows 0 rather than a division by zero.
        int percent = maxSpeed != 0.0f ? TruncToInt(static_cast<float>(speed) / maxSpeed * 100.0f) : 0;
        StrFormat(out, size, "[ speed - %02d%% ]", percent);
        return;
    }
    float factor = limitFactor > 0.0f ? limitFactor : SPEEDO_DEFAULT_SCALE;
    float fullScale = factor * maxSpeed;
    if (static_cast<float>(speed) <= maxSpeed) {
        *red = 0;
        *green = 255;
    } else {
        int level = fullScale > 0.0f ? TruncToInt(255.0f * static_cast<float>(speed) / fullScale) : 255;
        if (level > 255) level = 255;
        if (level < 0) level = 0;
        *red = static_cast<byte>(level);
        *green = static_cast<byte>(255 - level);
    }
    *blue = 0;

    int filled = 0, mark = -1;  // without a positive full scale: an empty bar and no mark
    if (fullScale > 0.0f) {
        if (static_cast<float>(speed) > fullScale) speed = TruncToInt(fullScale);
        filled = TruncToInt(static_cast<float>(speed) / fullScale * BAR_SCALE);
        mark = TruncToInt(maxSpeed / fullScale * BAR_SCALE);
    }
    StrCopy(out, size, "[");
    for (int i = 1; i <= SPEEDO_BAR_CELLS; i++) {
        if (i - 1 == mark) StrAppend(out, size, "|");
        StrAppend(out, size, i <= filled ? "x" : "  ");
    }
    StrAppend(out, size, "]");
}

void UpdateSpeedometer(edict_t *pEntity) {
    PlayerRecord *record = RecordForEdict(pEntity);
    if (!record || record->speedoMode == SPEEDO_OFF || !FeatureOn(OPT_SPEEDOMETER)) return;
    const entvars_t &pev = pEntity->v;
    int speed = TruncToInt(std::sqrt(static_cast<double>(pev.velocity[0]) * pev.velocity[0] +
                                     static_cast<double>(pev.velocity[1]) * pev.velocity[1]));
    hudtextparms_t params = defaultHudTextParams;
    params.x = record->speedoX;
    params.y = record->speedoY;
    params.channel = speedoChannel;
    params.r1 = ColourByte(record->hudColor[0]);
    params.g1 = ColourByte(record->hudColor[1]);
    params.b1 = ColourByte(record->hudColor[2]);

    char text[HUD_BUILD_SIZE];
    BuildSpeedometerText(text, sizeof(text), record->speedoMode, speed, pev.maxspeed, CvarFloat(Cvar::SpeedLimit),
                         &params.r1, &params.g1, &params.b1);
    // Just respawned: the client's HUD was cleared, so send even an unchanged line.
    // Only once alive again: lastDeadTime is renewed on every dead frame, and a
    // dead player would otherwise get the line on every frame he lies there.
    bool respawned = pev.deadflag == DEAD_NO && gpGlobals->time - record->lastDeadTime <= SPEEDO_RESPAWN_WINDOW;
    if (strcmp(text, record->lastSpeedoText) == 0 && !respawned) return;
    SendHudText(pEntity, params, text);
    StrCopy(record->lastSpeedoText, text);
}

// What a flag line says after the timer: place, carrier or state word.
static void AppendFlagDetail(char *out, size_t size, const ObjectiveRecord &flag, int viewerTeam) {
    if (!FeatureOn(OPT_FLAG_DETAIL)) {
        StrAppendFormat(out, size, " - %s", flag.flagState);
        return;
    }
    if (strcmp(flag.flagState, FLAG_DROPPED) == 0 && viewerTeam >= 0 && viewerTeam < DROP_LABEL_SLOTS) {
        StrAppendFormat(out, size, " - %s", flag.dropLabel[viewerTeam]);
        return;
    }
    if (strcmp(flag.flagState, FLAG_CARRIED) == 0) {
        edict_t *carrier = flag.carrier >= 0 ? INDEXENT(flag.carrier) : nullptr;
        if (carrier && !carrier->free) {
            StrAppendFormat(out, size, " - carried by %s", STRING(carrier->v.netname));
            return;
        }
    }
    // A viewer with no drop label, or a carrier gone from the server.
    StrAppendFormat(out, size, " - %s", flag.flagState);
}

static void AppendFlagLine(char *out, size_t size, int team, const char *label, const char *end, int viewerTeam) {
    const ObjectiveRecord &flag = ObjectiveTable[team];
    StrAppendFormat(out, size, "[ %s - %i", label, TeamScoreOf(team));
    if (FeatureOn(OPT_FLAG_TIMER)) {
        float now = gpGlobals->time;
        bool dropped = strcmp(flag.flagState, FLAG_DROPPED) == 0;
        // Minutes and seconds by integer division: a late return shows negative parts.
        int seconds = TruncToInt(dropped ? flag.flagTime - now : now - flag.flagTime);
        StrAppendFormat(out, size, " - %d:%02d", seconds / 60, seconds % 60);
    }
    AppendFlagDetail(out, size, flag, viewerTeam);
    StrAppendFormat(out, size, " ]%s", end);
}

static void AppendPointsLine(char *out, size_t size, int team, const char *label) {
    StrAppendFormat(out, size, "[ %s - %i - controlling ", label, TeamScoreOf(team));
    for (int point = 1; point <= POINT_COUNT; point++)
        if (ObjectiveTable[point].pointOwner == team) StrAppendFormat(out, size, "%s ", ObjectiveTable[point].pointName);
    StrAppend(out, size, "]\n");
}

void BuildStatusText(char *out, size_t size, edict_t *viewer) {
    if (size == 0) return;
    out[0] = '\0';
    int timeLeft = CvarInt(Cvar::TimeLeft);
    StrAppendFormat(out, size, "[ timeleft - %d:%02d ]\n", timeLeft / 60, timeLeft % 60);
    int viewerTeam = viewer ? viewer->v.team : TEAM_SPECTATOR;
    switch (hudMode) {
        case HUDMODE_FLAGS:
            AppendFlagLine(out, size, TEAM_BLUE, "blue", "\n", viewerTeam);
            AppendFlagLine(out, size, TEAM_RED, "red", "", viewerTeam);
            break;
        case HUDMODE_POINTS:
            AppendPointsLine(out, size, TEAM_BLUE, "blue");
            AppendPointsLine(out, size, TEAM_RED, "red");
            break;
        case HUDMODE_HUNTED:
            StrAppendFormat(out, size, "[ hunted - %i ]\n", TeamScoreOf(TEAM_BLUE));
            StrAppendFormat(out, size, "[ assassins - %i ]\n", TeamScoreOf(TEAM_YELLOW));
            break;
        default:
            StrAppendFormat(out, size, "[ blue - %i ]\n", TeamScoreOf(TEAM_BLUE));
            StrAppendFormat(out, size, "[ red - %i ]\n", TeamScoreOf(TEAM_RED));
            if (TeamScoreOf(TEAM_YELLOW) > 0 || TeamScoreOf(TEAM_GREEN) > 0) {
                StrAppendFormat(out, size, "[ yellow - %i ]\n", TeamScoreOf(TEAM_YELLOW));
                StrAppendFormat(out, size, "[ green - %i ]\n", TeamScoreOf(TEAM_GREEN));
            }
            break;
    }
}

void UpdateStatusHud(edict_t *pEntity) {
    PlayerRecord *record = RecordForEdict(pEntity);
    if (!record || !FeatureOn(OPT_STATUS_HUD) || !record->hudOn) return;
    char text[HUD_BUILD_SIZE];
    BuildStatusText(text, sizeof(text), pEntity);
    if (strcmp(text, record->lastHudText) == 0) return;
    hudtextparms_t params = defaultHudTextParams;
    params.x = record->hudX;
    params.y = record->hudY;
    params.channel = statusChannel;
    params.r1 = ColourByte(record->hudColor[0]);
    params.g1 = ColourByte(record->hudColor[1]);
    params.b1 = ColourByte(record->hudColor[2]);
    SendHudText(pEntity, params, text);
    StrCopy(record->lastHudText, text);
}
