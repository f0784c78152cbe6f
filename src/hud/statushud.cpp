#include "hud/statushud.h"

#include <climits>
#include <cmath>
#include <cstdint>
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

// ---- formatting only when an input changed
//
// Both texts are functions of a few inputs. Each player's last inputs are kept
// with the text built from them, and a text is formatted again only when one
// of them differs; what is sent, and when, is what building it on every frame
// sends. Each Kept() stores the live value and says whether it was there already.

static bool Kept(int &kept, int live) {
    if (kept == live) return true;
    kept = live;
    return false;
}

// Floats by their bits: equal bits are equal inputs, NaN included.
static bool Kept(uint32_t &kept, float live) {
    uint32_t bits;
    memcpy(&bits, &live, sizeof(bits));
    if (kept == bits) return true;
    kept = bits;
    return false;
}

// A text longer than the copy never compares equal: it is formatted every time.
static bool Kept(char *kept, size_t size, const char *live) {
    if (strcmp(kept, live) == 0) return true;
    StrCopy(kept, size, live);
    return false;
}

struct SpeedoInputs {
    bool valid;  // false: nothing built yet
    int mode;
    int speed;
    uint32_t maxSpeed;
    uint32_t limitFactor;
};

struct SpeedoCache {
    SpeedoInputs inputs;
    byte red, green, blue;  // graph colours
    char text[HUD_BUILD_SIZE];
};

static SpeedoCache speedoCaches[PLAYER_TABLE_SIZE];  // per client slot; invalid at load

static bool SameSpeedoInputs(SpeedoInputs &kept, int mode, int speed, float maxSpeed, float limitFactor) {
    bool same = kept.valid;
    kept.valid = true;
    same &= Kept(kept.mode, mode);
    same &= Kept(kept.speed, speed);
    same &= Kept(kept.maxSpeed, maxSpeed);
    same &= Kept(kept.limitFactor, limitFactor);
    return same;
}

static int SlotOf(const PlayerRecord *record) { return static_cast<int>(record - PlayerTable); }

void UpdateSpeedometer(edict_t *pEntity) {
    PlayerRecord *record = RecordForEdict(pEntity);
    if (!record || record->speedoMode == SPEEDO_OFF || !FeatureOn(OPT_SPEEDOMETER)) return;
    const entvars_t &pev = pEntity->v;
    int speed = TruncToInt(std::sqrt(static_cast<double>(pev.velocity[0]) * pev.velocity[0] +
                                     static_cast<double>(pev.velocity[1]) * pev.velocity[1]));
    SpeedoCache &cache = speedoCaches[SlotOf(record)];
    float limitFactor = CvarFloat(Cvar::SpeedLimit);
    if (!SameSpeedoInputs(cache.inputs, record->speedoMode, speed, pev.maxspeed, limitFactor))
        BuildSpeedometerText(cache.text, sizeof(cache.text), record->speedoMode, speed, pev.maxspeed, limitFactor,
                             &cache.red, &cache.green, &cache.blue);
    // Just respawned: the client's HUD was cleared, so send even an unchanged line.
    // Only once alive again: lastDeadTime is renewed on every dead frame, and a
    // dead player would otherwise get the line on every frame he lies there.
    bool respawned = pev.deadflag == DEAD_NO && gpGlobals->time - record->lastDeadTime <= SPEEDO_RESPAWN_WINDOW;
    if (strcmp(cache.text, record->lastSpeedoText) == 0 && !respawned) return;
    hudtextparms_t params = defaultHudTextParams;
    params.x = record->speedoX;
    params.y = record->speedoY;
    params.channel = speedoChannel;
    params.r1 = ColourByte(record->hudColor[0]);
    params.g1 = ColourByte(record->hudColor[1]);
    params.b1 = ColourByte(record->hudColor[2]);
    if (record->speedoMode != SPEEDO_TEXT) {  // the graph is coloured by its speed
        params.r1 = cache.red;
        params.g1 = cache.green;
        params.b1 = cache.blue;
    }
    SendHudText(pEntity, params, cache.text);
    StrCopy(record->lastSpeedoText, cache.text);
}

// What a flag line says after the timer: place, carrier or state word.
struct FlagDetail {
    bool carriedBy;    // "carried by " and the carrier's name
    const char *text;  // the place, the name or the state word
};

static FlagDetail FlagDetailFor(const ObjectiveRecord &flag, int viewerTeam) {
    if (!FeatureOn(OPT_FLAG_DETAIL)) return {false, flag.flagState};
    if (strcmp(flag.flagState, FLAG_DROPPED) == 0 && viewerTeam >= 0 && viewerTeam < DROP_LABEL_SLOTS)
        return {false, flag.dropLabel[viewerTeam]};
    if (strcmp(flag.flagState, FLAG_CARRIED) == 0) {
        edict_t *carrier = flag.carrier >= 0 ? INDEXENT(flag.carrier) : nullptr;
        if (carrier && !carrier->free) return {true, STRING(carrier->v.netname)};
    }
    // A viewer with no drop label, or a carrier gone from the server.
    return {false, flag.flagState};
}

static void AppendFlagDetail(char *out, size_t size, const ObjectiveRecord &flag, int viewerTeam) {
    FlagDetail detail = FlagDetailFor(flag, viewerTeam);
    if (detail.carriedBy)
        StrAppendFormat(out, size, " - carried by %s", detail.text);
    else
        StrAppendFormat(out, size, " - %s", detail.text);
}

// The flag's timer: seconds until a dropped flag returns, else since its last change.
static int FlagSeconds(const ObjectiveRecord &flag) {
    float now = gpGlobals->time;
    bool dropped = strcmp(flag.flagState, FLAG_DROPPED) == 0;
    return TruncToInt(dropped ? flag.flagTime - now : now - flag.flagTime);
}

static void AppendFlagLine(char *out, size_t size, int team, const char *label, const char *end, int viewerTeam) {
    const ObjectiveRecord &flag = ObjectiveTable[team];
    StrAppendFormat(out, size, "[ %s - %i", label, TeamScoreOf(team));
    if (FeatureOn(OPT_FLAG_TIMER)) {
        // Minutes and seconds by integer division: a late return shows negative parts.
        int seconds = FlagSeconds(flag);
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

// The inputs of a flag line, as far as they show.
struct FlagLineInputs {
    int seconds;  // with the timer bit only
    int carriedBy;
    char detail[DROP_LABEL_SIZE];
};

struct StatusInputs {
    bool valid;  // false: nothing built yet
    int timeLeft;
    int mode;
    int flagBits;  // OPT_FLAG_TIMER and OPT_FLAG_DETAIL
    int scores[TEAM_TABLE_SIZE];
    FlagLineInputs flags[2];                        // blue, red; flags mode
    int pointOwners[POINT_COUNT + 1];               // capture points mode
    char pointNames[POINT_COUNT + 1][POINT_NAME_SIZE];  // of the points blue or red hold
};

struct StatusCache {
    StatusInputs inputs;
    char text[HUD_BUILD_SIZE];
};


static StatusCache statusCaches[PLAYER_TABLE_SIZE];  // per client slot; invalid at load

// Everything BuildStatusText reads for the viewer; which fields are compared
// depends only on fields compared before them (mode, bits, owners).
static bool SameStatusInputs(StatusInputs &kept, edict_t *viewer) {
    bool same = kept.valid;
    kept.valid = true;
    same &= Kept(kept.timeLeft, CvarInt(Cvar::TimeLeft));
    same &= Kept(kept.mode, hudMode);
    same &= Kept(kept.flagBits, Options() & (OPT_FLAG_TIMER | OPT_FLAG_DETAIL));
    for (int team = TEAM_BLUE; team < TEAM_TABLE_SIZE; team++) same &= Kept(kept.scores[team], TeamScoreOf(team));
    if (hudMode == HUDMODE_FLAGS) {
        int viewerTeam = viewer ? viewer->v.team : TEAM_SPECTATOR;
        for (int line = 0; line < 2; line++) {
            const ObjectiveRecord &flag = ObjectiveTable[TEAM_BLUE + line];
            FlagLineInputs &keptLine = kept.flags[line];
            if (kept.flagBits & OPT_FLAG_TIMER) same &= Kept(keptLine.seconds, FlagSeconds(flag));
            FlagDetail detail = FlagDetailFor(flag, viewerTeam);
            same &= Kept(keptLine.carriedBy, detail.carriedBy ? 1 : 0);
            same &= Kept(keptLine.detail, sizeof(keptLine.detail), detail.text);
        }
    } else if (hudMode == HUDMODE_POINTS) {
        for (int point = 1; point <= POINT_COUNT; point++) {
            const ObjectiveRecord &record = ObjectiveTable[point];
            same &= Kept(kept.pointOwners[point], record.pointOwner);
            if (record.pointOwner == TEAM_BLUE || record.pointOwner == TEAM_RED)
                same &= Kept(kept.pointNames[point], sizeof(kept.pointNames[point]), record.pointName);
        }
    }
    return same;
}

void UpdateStatusHud(edict_t *pEntity) {
    PlayerRecord *record = RecordForEdict(pEntity);
    if (!record || !FeatureOn(OPT_STATUS_HUD) || !record->hudOn) return;
    StatusCache &cache = statusCaches[SlotOf(record)];
    if (!SameStatusInputs(cache.inputs, pEntity)) BuildStatusText(cache.text, sizeof(cache.text), pEntity);
    const char *text = cache.text;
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

void FreshLoadStatusHud() {
    memset(speedoCaches, 0, sizeof(speedoCaches));
    memset(statusCaches, 0, sizeof(statusCaches));
}
