#include "hud/statushud.h"

#include <climits>
#include <cmath>
#include <cstddef>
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
constexpr int SPEEDO_LINE_SIZE = 40;           // both lines at their longest, with the terminator
static_assert(SPEEDO_LINE_SIZE > 2 + 2 * SPEEDO_BAR_CELLS + 1 && SPEEDO_LINE_SIZE > 10 + 11 + 3);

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

// What the speedometer shows; its text is formatted from this alone.
struct SpeedoShown {
    int graph;         // 0: the percentage line
    int percent;       // the line's percentage
    int filled, mark;  // the bar's cells and the cell before which "|" stands
    int red, green;    // the bar's colour (blue 0)
};

static SpeedoShown SpeedoShownFor(int speedoMode, int speed, float maxSpeed, float limitFactor) {
    SpeedoShown shown = {};
    if (speedoMode == SPEEDO_TEXT) {
        // A player who may not move at all (maxspeed 0) shows 0 rather than a division by zero.
        shown.percent = maxSpeed != 0.0f ? TruncToInt(static_cast<float>(speed) / maxSpeed * 100.0f) : 0;
        return shown;
    }
    shown.graph = 1;
    float factor = limitFactor > 0.0f ? limitFactor : SPEEDO_DEFAULT_SCALE;
    float fullScale = factor * maxSpeed;
    if (static_cast<float>(speed) <= maxSpeed) {
        shown.red = 0;
        shown.green = 255;
    } else {
        int level = fullScale > 0.0f ? TruncToInt(255.0f * static_cast<float>(speed) / fullScale) : 255;
        if (level > 255) level = 255;
        if (level < 0) level = 0;
        shown.red = level;
        shown.green = 255 - level;
    }

    shown.filled = 0;
    shown.mark = -1;  // without a positive full scale: an empty bar and no mark
    if (fullScale > 0.0f) {
        if (static_cast<float>(speed) > fullScale) speed = TruncToInt(fullScale);
        shown.filled = TruncToInt(static_cast<float>(speed) / fullScale * BAR_SCALE);
        shown.mark = TruncToInt(maxSpeed / fullScale * BAR_SCALE);
    }
    return shown;
}

// "%02d": at least two characters, zero-padded after the sign.
static char *PutTwoDigits(char *at, int value) {
    long long magnitude = value;  // INT_MIN's magnitude fits here
    if (magnitude < 0) {
        *at++ = '-';
        magnitude = -magnitude;
    }
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value >= 0 && count < 2) *at++ = '0';
    while (count) *at++ = digits[--count];
    return at;
}

// A fixed piece of text, its length known here.
template <size_t N> static char *PutText(char *at, const char (&text)[N]) {
    memcpy(at, text, N - 1);
    return at + N - 1;
}

// Written by hand rather than through a printf: the line changes with every
// change of speed, on every player's screen. Returns the text's length.
static size_t FormatSpeedometer(char *out, size_t size, const SpeedoShown &shown) {
    char line[SPEEDO_LINE_SIZE];  // the longest: "[" and 14 cells of two, the mark, "]"
    char *at = line;
    if (!shown.graph) {
        at = PutTwoDigits(PutText(at, "[ speed - "), shown.percent);
        at = PutText(at, "% ]");
    } else {
        *at++ = '[';
        for (int i = 1; i <= SPEEDO_BAR_CELLS; i++) {
            if (i - 1 == shown.mark) *at++ = '|';
            if (i <= shown.filled) {
                *at++ = 'x';
            } else {
                *at++ = ' ';
                *at++ = ' ';
            }
        }
        *at++ = ']';
    }
    *at = '\0';
    size_t length = static_cast<size_t>(at - line);
    if (length < size) {
        memcpy(out, line, length + 1);
        return length;
    }
    StrCopy(out, size, line);
    return strlen(out);
}

void BuildSpeedometerText(char *out, size_t size, int speedoMode, int speed, float maxSpeed, float limitFactor,
                          byte *red, byte *green, byte *blue) {
    SpeedoShown shown = SpeedoShownFor(speedoMode, speed, maxSpeed, limitFactor);
    if (shown.graph) {
        *red = static_cast<byte>(shown.red);
        *green = static_cast<byte>(shown.green);
        *blue = 0;
    }
    FormatSpeedometer(out, size, shown);
}

// ---- formatting only when an input changed
//
// Both texts are functions of a few inputs. The last inputs are kept with the
// text built from them, and a text is formatted again only when one of them
// differs; what is sent, and when, is what building it on every frame sends.
// Each Kept() stores the live value and says whether it was there already.

template <typename T> static bool Kept(T &kept, T live) {
    if (kept == live) return true;
    kept = live;
    return false;
}

// A text longer than the copy never compares equal: it is formatted every time.
static bool Kept(char *kept, size_t size, const char *live) {
    if (strcmp(kept, live) == 0) return true;
    StrCopy(kept, size, live);
    return false;
}

// The speedometer's inputs; floats compared by their bits (equal bits, equal inputs).
struct SpeedoInputs {
    int mode;
    int speed;
    float maxSpeed;
    float limitFactor;
};

static uint32_t BitsOf(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

static bool SameSpeedoInputs(const SpeedoInputs &a, const SpeedoInputs &b) {
    return a.mode == b.mode && a.speed == b.speed && BitsOf(a.maxSpeed) == BitsOf(b.maxSpeed) &&
           BitsOf(a.limitFactor) == BitsOf(b.limitFactor);
}

// The speedometer: each player's inputs, what they show and the text.
struct SpeedoCache {
    bool valid;  // false: nothing built yet
    SpeedoInputs inputs;
    SpeedoShown shown;
    char text[HUD_BUILD_SIZE];
    size_t length;  // of text
};

// The last sent copy holds exactly this text: the text's bytes and its
// terminator, compared in one go (the copy's buffer is never shorter).
template <size_t N> static bool SentIs(const char (&sent)[N], const char *text, size_t length) {
    return length < N && memcmp(sent, text, length + 1) == 0;
}

// Keeps the text just sent as the last sent copy; its length is known already.
template <size_t N> static void KeepSent(char (&sent)[N], const char *text, size_t length) {
    if (length < N)
        memcpy(sent, text, length + 1);
    else
        StrCopy(sent, text);  // cut to the copy, which then never compares equal
}

static SpeedoCache speedoCaches[PLAYER_TABLE_SIZE];  // per client slot; invalid at load

void UpdateSpeedometer(edict_t *pEntity, PlayerRecord *record) {
    if (!pEntity || !record || record->speedoMode == SPEEDO_OFF || !FeatureOn(OPT_SPEEDOMETER)) return;
    int slot = SlotOfRecord(record);
    if (slot < 0) return;
    const entvars_t &pev = pEntity->v;
    int speed = TruncToInt(std::sqrt(static_cast<double>(pev.velocity[0]) * pev.velocity[0] +
                                     static_cast<double>(pev.velocity[1]) * pev.velocity[1]));
    SpeedoCache &cache = speedoCaches[slot];
    SpeedoInputs inputs = {record->speedoMode, speed, pev.maxspeed, CvarFloat(Cvar::SpeedLimit)};
    if (!cache.valid || !SameSpeedoInputs(inputs, cache.inputs)) {
        SpeedoShown shown = SpeedoShownFor(inputs.mode, inputs.speed, inputs.maxSpeed, inputs.limitFactor);
        if (!cache.valid || memcmp(&shown, &cache.shown, sizeof(shown)) != 0) {
            cache.shown = shown;
            cache.length = FormatSpeedometer(cache.text, sizeof(cache.text), shown);
        }
        cache.valid = true;
        cache.inputs = inputs;
    }
    const SpeedoShown &shown = cache.shown;
    // Just respawned: the client's HUD was cleared, so send even an unchanged line.
    // Only once alive again: lastDeadTime is renewed on every dead frame, and a
    // dead player would otherwise get the line on every frame he lies there.
    bool respawned = pev.deadflag == DEAD_NO && gpGlobals->time - record->lastDeadTime <= SPEEDO_RESPAWN_WINDOW;
    if (SentIs(record->lastSpeedoText, cache.text, cache.length) && !respawned) return;
    hudtextparms_t params = defaultHudTextParams;
    params.x = record->speedoX;
    params.y = record->speedoY;
    params.channel = speedoChannel;
    params.r1 = ColourByte(record->hudColor[0]);
    params.g1 = ColourByte(record->hudColor[1]);
    params.b1 = ColourByte(record->hudColor[2]);
    if (shown.graph) {  // the bar is coloured by the speed
        params.r1 = static_cast<byte>(shown.red);
        params.g1 = static_cast<byte>(shown.green);
        params.b1 = 0;
    }
    SendHudText(pEntity, params, cache.text);
    KeepSent(record->lastSpeedoText, cache.text, cache.length);
}

// A flag's state word is exactly this word: the word and its terminator
// compared in one go, inline (the state buffer is longer than any word).
template <size_t N> static bool StateIs(const char (&state)[FLAG_STATE_SIZE], const char (&word)[N]) {
    static_assert(N <= FLAG_STATE_SIZE);
    return memcmp(state, word, N) == 0;
}

// What a flag line says after the timer: the viewer's drop label, "carried by "
// and the carrier's name, or the flag's state word.
enum class DetailSource { State, Label, Carrier };

struct FlagDetail {
    DetailSource source;
    const char *text;  // the place, the name or the state word
};

static inline FlagDetail FlagDetailFor(const ObjectiveRecord &flag, int viewerTeam, int options) {
    if (!(options & OPT_FLAG_DETAIL)) return {DetailSource::State, flag.flagState};
    if (StateIs(flag.flagState, FLAG_DROPPED) && viewerTeam >= 0 && viewerTeam < DROP_LABEL_SLOTS)
        return {DetailSource::Label, flag.dropLabel[viewerTeam]};
    if (StateIs(flag.flagState, FLAG_CARRIED)) {
        edict_t *carrier = FlagCarrier(flag);
        if (carrier) return {DetailSource::Carrier, STRING(carrier->v.netname)};
    }
    // A viewer with no drop label, or a carrier gone from the server (or from his slot).
    return {DetailSource::State, flag.flagState};
}

static void AppendFlagDetail(char *out, size_t size, const ObjectiveRecord &flag, int viewerTeam) {
    FlagDetail detail = FlagDetailFor(flag, viewerTeam, Options());
    if (detail.source == DetailSource::Carrier)
        StrAppendFormat(out, size, " - carried by %s", detail.text);
    else
        StrAppendFormat(out, size, " - %s", detail.text);
}

// The flag's timer: seconds until a dropped flag returns, else since its last change.
static inline int FlagSeconds(const ObjectiveRecord &flag) {
    float now = gpGlobals->time;
    bool dropped = StateIs(flag.flagState, FLAG_DROPPED);
    return TruncateCvarValue(dropped ? flag.flagTime - now : now - flag.flagTime);  // the same truncation, in float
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
        if (ObjectiveTable[point].pointOwner == team)
            StrAppendFormat(out, size, "%s ", ObjectiveTable[point].pointName);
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

// The inputs of a flag line, as far as they show. Which of the last three is
// compared depends on the detail's source; a change of source alone already
// rebuilds, and stores the field the new source compares.
struct FlagLineInputs {
    int seconds;          // with the timer bit only
    int source;           // DetailSource
    int stateWord;        // a state word as detail: 1 base, 2 carried, 3 dropped; 0 another text, compared below
    uint32_t labelStamp;  // a drop label as detail: the labels are ours, and unchanged while their stamp is
    char detail[DROP_LABEL_SIZE];  // the carrier's name (not ours: compared as text), or an unknown state
};

// The flag's own state word as a number, 0 for a text that is none of the three.
static int KnownStateWord(const ObjectiveRecord &flag) {
    if (StateIs(flag.flagState, FLAG_AT_BASE)) return 1;
    if (StateIs(flag.flagState, FLAG_CARRIED)) return 2;
    if (StateIs(flag.flagState, FLAG_DROPPED)) return 3;
    return 0;
}

static bool SameFlagDetail(FlagLineInputs &kept, const ObjectiveRecord &flag, const FlagDetail &detail) {
    bool same = Kept(kept.source, static_cast<int>(detail.source));
    switch (detail.source) {
        case DetailSource::Label: return Kept(kept.labelStamp, flag.labelStamp) && same;
        case DetailSource::Carrier: return Kept(kept.detail, sizeof(kept.detail), detail.text) && same;
        case DetailSource::State: {
            int stateWord = KnownStateWord(flag);
            same &= Kept(kept.stateWord, stateWord);
            if (!stateWord) same &= Kept(kept.detail, sizeof(kept.detail), detail.text);
            return same;
        }
    }
    return false;
}

struct StatusInputs {
    bool valid;  // false: nothing built yet
    int timeLeft;
    int mode;
    int flagBits;  // OPT_FLAG_TIMER and OPT_FLAG_DETAIL
    int scores[TEAM_TABLE_SIZE];
    FlagLineInputs flags[2];                            // blue, red; flags mode
    int pointOwners[POINT_COUNT + 1];                   // capture points mode
    char pointNames[POINT_COUNT + 1][POINT_NAME_SIZE];  // of the points blue or red hold
};

struct StatusCache {
    StatusInputs inputs;
    char text[HUD_BUILD_SIZE];
    size_t length;  // of text
};

// The viewer only picks the drop label of his team, so the players of a team
// share one status block: one view per team that has a label, and one for
// every other team number (those see the state word).
constexpr int STATUS_VIEWS = DROP_LABEL_SLOTS + 1;
static StatusCache statusCaches[STATUS_VIEWS];  // invalid at load

static int ViewOf(int viewerTeam) {
    return viewerTeam >= 0 && viewerTeam < DROP_LABEL_SLOTS ? viewerTeam : DROP_LABEL_SLOTS;
}

// Everything BuildStatusText reads for the viewer; which fields are compared
// depends only on fields compared before them (mode, bits, owners).
static bool SameStatusInputs(StatusInputs &kept, edict_t *viewer, int options) {
    bool same = kept.valid;
    kept.valid = true;
    same &= Kept(kept.timeLeft, CvarInt(Cvar::TimeLeft));
    same &= Kept(kept.mode, hudMode);
    same &= Kept(kept.flagBits, options & (OPT_FLAG_TIMER | OPT_FLAG_DETAIL));
    for (int team = TEAM_BLUE; team < TEAM_TABLE_SIZE; team++) same &= Kept(kept.scores[team], TeamTable[team].score);
    if (hudMode == HUDMODE_FLAGS) {
        int viewerTeam = viewer ? viewer->v.team : TEAM_SPECTATOR;
        for (int line = 0; line < 2; line++) {
            const ObjectiveRecord &flag = ObjectiveTable[TEAM_BLUE + line];
            FlagLineInputs &keptLine = kept.flags[line];
            if (kept.flagBits & OPT_FLAG_TIMER) same &= Kept(keptLine.seconds, FlagSeconds(flag));
            same &= SameFlagDetail(keptLine, flag, FlagDetailFor(flag, viewerTeam, options));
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

void UpdateStatusHud(edict_t *pEntity, PlayerRecord *record) {
    int options = Options();
    if (!pEntity || !record || !(options & OPT_STATUS_HUD) || !record->hudOn) return;
    StatusCache &cache = statusCaches[ViewOf(pEntity->v.team)];
    if (!SameStatusInputs(cache.inputs, pEntity, options)) {
        BuildStatusText(cache.text, sizeof(cache.text), pEntity);
        cache.length = strlen(cache.text);
    }
    const char *text = cache.text;
    if (SentIs(record->lastHudText, text, cache.length)) return;
    hudtextparms_t params = defaultHudTextParams;
    params.x = record->hudX;
    params.y = record->hudY;
    params.channel = statusChannel;
    params.r1 = ColourByte(record->hudColor[0]);
    params.g1 = ColourByte(record->hudColor[1]);
    params.b1 = ColourByte(record->hudColor[2]);
    SendHudText(pEntity, params, text);
    KeepSent(record->lastHudText, text, cache.length);
}

void FreshLoadStatusHud() {
    memset(speedoCaches, 0, sizeof(speedoCaches));
    memset(statusCaches, 0, sizeof(statusCaches));
}
