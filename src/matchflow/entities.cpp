/*
 * Hooks for map entities. WorldSpawnStep resets per-map state when the worldspawn entity arrives.
 * ScanEntityKeyValue sends the map's key-value pairs through a class-and-key table to handlers
 * that set the HUD mode, the flag return delay and which teams have spawn points. PipebombTouch
 * tracks each pipebomb by entity index in PipebombTable and stops one that keeps touching in
 * mid-air. GrenadeThink removes thrown grenades of owners who just died and disarms weapon
 * grenades wedged under geometry, each behind its own option bit.
 */
#include "matchflow/entities.h"

#include <cstdlib>
#include <cstring>

#include "base/config.h"
#include "players/playertable.h"
#include "tracking/objectives.h"
#include "tracking/teamscores.h"

PipebombEntry PipebombTable[PIPEBOMB_TABLE_SIZE];

constexpr int NUMBER_TEXT_SIZE = 64;

void WorldSpawnStep(edict_t *pEntity) {
    // Every other entity passes through untouched.
    if (!pEntity || strcmp(STRING(pEntity->v.classname), "worldspawn") != 0) return;
    PublishScores();
    // The table is cleared so that entity indices reused on the new map start with no position or
    // touch count.
    memset(PipebombTable, 0, sizeof(PipebombTable));
    ResetObjectives();
}

// The leading decimal number of a value, 0 when there is none (no hex, no inf).
static float LeadingDecimal(const char *value) {
    char number[NUMBER_TEXT_SIZE];
    size_t length = 0;
    // Copying stops at the first character outside the set, so "30 seconds" reads 30, "0x10" reads
    // 0 and "inf" copies nothing and reads 0.
    while (value[length] && length < sizeof(number) - 1 && strchr(" \t+-.0123456789eE", value[length])) {
        number[length] = value[length];
        length++;
    }
    number[length] = '\0';
    return strtof(number, nullptr);
}

static void OnFlagPauseTime(const char *value) {
    // Once a flag has switched the mode, later flags return here, so only the first flag's
    // pausetime sets the delay.
    if (hudMode != HUDMODE_SCORES) return;  // the first flag decides; point maps keep their block
    hudMode = HUDMODE_FLAGS;
    // For example, a pausetime of "30" gives every team a 35-second return delay.
    float delay = LeadingDecimal(value) + FLAG_RETURN_EXTRA;
    for (int team = TEAM_BLUE; team <= TEAM_GREEN; team++) ObjectiveTable[team].returnDelay = delay;
}

static void OnTeamSpawnPoint(const char *value) {
    // Text that is not a number gives 0, which lies outside the team range and is ignored.
    long team = strtol(value, nullptr, 10);
    if (team >= TEAM_BLUE && team <= TEAM_GREEN) TeamTable[team].present = true;
}

// Class and key of the map entity facts we read; one handler each.
struct KeyValueRule {
    const char *className;
    const char *keyName;
    void (*handler)(const char *value);
};

static const KeyValueRule KEY_VALUE_RULES[] = {
    {"item_tfgoal", "pausetime", OnFlagPauseTime},
    {"info_player_teamspawn", "team_no", OnTeamSpawnPoint},
};

void ScanEntityKeyValue(edict_t * /*pEntity*/, KeyValueData *pkvd) {
    if (!pkvd || !pkvd->szValue || !pkvd->szClassName || !pkvd->szKeyName) return;
    for (const KeyValueRule &rule : KEY_VALUE_RULES) {
        // Class and key must both match exactly, case included; only the first matching rule runs.
        if (strcmp(rule.className, pkvd->szClassName) == 0 && strcmp(rule.keyName, pkvd->szKeyName) == 0) {
            rule.handler(pkvd->szValue);
            return;
        }
    }
}

void PipebombTouch(edict_t *pTouched, edict_t * /*pOther*/) {
    if (!FeatureOn(OPT_PIPEBOMBS) || !pTouched) return;
    if (strcmp(STRING(pTouched->v.classname), "tf_gl_pipebomb") != 0) return;
    int index = ENTINDEX(pTouched);
    // Indices outside the table are left untracked.
    if (index < 0 || index >= PIPEBOMB_TABLE_SIZE) return;
    PipebombEntry &entry = PipebombTable[index];
    entvars_t &pev = pTouched->v;
    // Touching again and again without moving, in the air: wedged.
    bool unmoved =
        pev.origin[0] == entry.origin[0] && pev.origin[1] == entry.origin[1] && pev.origin[2] == entry.origin[2];
    // Short-circuiting raises the count only on unmoved, airborne touches. With
    // PIPEBOMB_STOP_TOUCHES at 2, the third such touch freezes the bomb and sets the count back to
    // 0.
    if (unmoved && (pev.flags & FL_ONGROUND) == 0 && ++entry.touches > PIPEBOMB_STOP_TOUCHES) {
        pev.movetype = MOVETYPE_NONE;
        entry.touches = 0;
    }
    // Stored on every touch so the next touch compares against this one.
    for (int axis = 0; axis < 3; axis++) entry.origin[axis] = pev.origin[axis];
}

static const char *const THROWN_GRENADES[] = {
    "caltropgrenade", "concussiongrenade", "empgrenade",    "gasgrenade",
    "mirvgrenade",    "nailgrenade",       "napalmgrenade", "normalgrenade",
};

static const char *const WEAPON_GRENADES[] = {
    "tf_weapon_nailgrenade",
    "tf_weapon_mirvgrenade",
    "tf_weapon_normalgrenade",
};

template <size_t N> static bool IsOneOf(const char *className, const char *const (&names)[N]) {
    for (const char *name : names)
        if (strcmp(name, className) == 0) return true;
    return false;
}

// Dead (or respawned within the window) owner. An owner with no record, or
// no owner at all, counts as alive.
static bool OwnerJustDied(const edict_t *grenade) {
    if (!grenade->v.owner) return false;
    const PlayerRecord *owner = RecordForIndex(ENTINDEX(grenade->v.owner));
    // Within GRENADE_DEAD_WINDOW of the owner's last dead time: at time 50.05 with lastDeadTime
    // 50.0, the gap of 0.05 counts as just died.
    return owner && gpGlobals->time - owner->lastDeadTime <= GRENADE_DEAD_WINDOW;
}

// Solid geometry within 1 unit above the origin.
static bool BlockedAbove(edict_t *grenade) {
    float start[3] = {grenade->v.origin[0], grenade->v.origin[1], grenade->v.origin[2]};
    float end[3] = {start[0], start[1], start[2] + 1.0f};
    TraceResult trace;
    g_engfuncs.pfnTraceLine(start, end, ignore_monsters, grenade, &trace);
    // A fraction below 1 means the short upward trace hit something.
    return trace.flFraction != 1.0f;
}

void GrenadeThink(edict_t *pEntity) {
    if (!pEntity) return;
    int options = Options();
    if (options & (OPT_DEAD_GRENADES | OPT_RESTING_GRENADES)) {
        const char *className = STRING(pEntity->v.classname);
        entvars_t &pev = pEntity->v;
        if ((options & OPT_DEAD_GRENADES) && IsOneOf(className, THROWN_GRENADES) && OwnerJustDied(pEntity))
            pev.flags |= FL_KILLME;
        if ((options & OPT_RESTING_GRENADES) && IsOneOf(className, WEAPON_GRENADES) && pev.velocity[0] == 0.0f &&
            pev.velocity[1] == 0.0f && pev.velocity[2] == 0.0f && BlockedAbove(pEntity)) {
            // A motionless weapon grenade with solid geometry above is lowered one unit. If it is
            // still blocked there, its damage is zeroed; the lowered origin stays either way.
            pev.origin[2] -= 1.0f;
            if (BlockedAbove(pEntity)) pev.dmg = 0.0f;
        }
    }
}

void FreshLoadEntities() { memset(PipebombTable, 0, sizeof(PipebombTable)); }
