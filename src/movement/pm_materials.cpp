// Footsteps: the material table from the game's "sound/materials.txt", the
// texture under the player's feet, and the step sounds with their rhythm.
#include <cctype>
#include <cstring>

#include "base/text.h"
#include "movement/movement.h"
#include "movement/pm_math.h"

// Keeps a table of texture name to material letter, read from sound/materials.txt, and uses it to
// choose and time footstep sounds. PM_LoadMaterials reads the file during movement setup until one
// load succeeds. PM_ParseMaterials fills the table line by line and PM_SortMaterials orders it, so
// PM_LookupMaterial can binary-search case-insensitively; unlisted textures get 'C'. Once the
// per-player flTimeStepSound delay runs out, PM_FootstepTimer classifies what is underfoot, sets
// the volume and next delay, and passes the step kind to PM_PlayFootstep. PM_PlayFootstep
// alternates feet, silences slow multiplayer steps and keeps the wade counter shared by all
// players.
struct MaterialEntry {
    char name[MATERIAL_NAME_LEN + 1];  // texture name, cut to 12 characters
    char letter;                       // material letter, upper case
};

static MaterialEntry materialTable[MATERIAL_MAX];  // sorted by name, case-insensitively, once loaded
static int materialCount;                          // entries in use
static bool materialsLoaded;                       // set once the file was read; never cleared
static int wadeCounter;                            // shared by all players: one wade step in four is silent

static char MATERIALS_FILE[] = "sound/materials.txt";
static const int MATERIALS_HUNK = 5;
static const int MATERIAL_LINE_SIZE = 512;
static const char MATERIAL_UNLISTED = 'C';

static const float MP_SILENT_SPEED = 220.0f;  // multiplayer: no steps at or below this horizontal speed
static const float DUCK_VOLUME_FACTOR = 0.35f;
static const float STEP_ATTENUATION = ATTN_NORM;
static const int WADE_SILENT_AFTER = 3;  // the counter wraps to the silent step after this play

// Samples by step kind and random index (0/1 one foot, 2/3 the other).
static const char *const stepSamples[][4] = {
    {"player/pl_step1.wav", "player/pl_step3.wav", "player/pl_step2.wav", "player/pl_step4.wav"},
    {"player/pl_metal1.wav", "player/pl_metal3.wav", "player/pl_metal2.wav", "player/pl_metal4.wav"},
    {"player/pl_dirt1.wav", "player/pl_dirt3.wav", "player/pl_dirt2.wav", "player/pl_dirt4.wav"},
    {"player/pl_duct1.wav", "player/pl_duct3.wav", "player/pl_duct2.wav", "player/pl_duct4.wav"},
    {"player/pl_grate1.wav", "player/pl_grate3.wav", "player/pl_grate2.wav", "player/pl_grate4.wav"},
    {"player/pl_tile1.wav", "player/pl_tile3.wav", "player/pl_tile2.wav", "player/pl_tile4.wav"},
    {"player/pl_slosh1.wav", "player/pl_slosh3.wav", "player/pl_slosh2.wav", "player/pl_slosh4.wav"},
    {"player/pl_wade1.wav", "player/pl_wade2.wav", "player/pl_wade3.wav", "player/pl_wade4.wav"},
    {"player/pl_ladder1.wav", "player/pl_ladder3.wav", "player/pl_ladder2.wav", "player/pl_ladder4.wav"},
};
// Row count of stepSamples; PM_PlayFootstep maps any kind outside it to STEP_CONCRETE.
static const int STEP_KIND_COUNT = static_cast<int>(sizeof(stepSamples) / sizeof(stepSamples[0]));
static const char TILE_FIFTH_SAMPLE[] = "player/pl_tile5.wav";

// Material letters with a step kind of their own.
static const struct {
    char letter;
    int kind;
} materialKinds[] = {
    {'M', STEP_METAL}, {'D', STEP_DIRT}, {'V', STEP_VENT}, {'G', STEP_GRATE}, {'T', STEP_TILE}, {'S', STEP_SLOSH},
};

// Volume and delay (ms) of a step, walking and running.
struct StepSound {
    float walkVolume, runVolume;
    int walkDelay, runDelay;
};
static const StepSound LADDER_STEP = {0.35f, 0.35f, 350, 350};
static const StepSound KNEE_WATER_STEP = {0.65f, 0.65f, 600, 600};
static const StepSound FEET_WATER_STEP = {0.2f, 0.5f, 400, 300};
static const StepSound DIRT_STEP = {0.25f, 0.55f, 400, 300};
static const StepSound VENT_STEP = {0.4f, 0.7f, 400, 300};
static const StepSound OTHER_STEP = {0.2f, 0.5f, 400, 300};

// Compares at most limit characters after lowercasing both. It stops early with 0 when both
// strings end together, so names equal in their first limit characters match.
static int CompareNoCase(const char *a, const char *b, int limit) {
    for (int i = 0; i < limit; i++) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
    return 0;
}

static bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Expects a letter, blanks, then a name followed by white space; for example "M  metal01\n" gives
// 'M' and "metal01". Lines starting with anything but a letter are skipped. The caller guarantees
// materialCount is below MATERIAL_MAX.
static void ParseMaterialLine(const char *line) {
    const char *p = line;
    while (*p && IsBlank(*p)) p++;
    if (!*p) return;
    if (*p == '/' || !std::isalpha(static_cast<unsigned char>(*p))) return;  // comment

    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    p++;
    while (*p && IsBlank(*p)) p++;
    if (!*p) return;

    const char *name = p;
    while (*p && !IsBlank(*p)) p++;
    if (!*p) return;  // a name must be followed by white space

    size_t length = static_cast<size_t>(p - name);
    // Names are cut to 12 characters, the same length lookups compare.
    if (length > MATERIAL_NAME_LEN) length = MATERIAL_NAME_LEN;
    MaterialEntry &entry = materialTable[materialCount];
    StrCopy(entry.name, length + 1, name);
    entry.letter = letter;
    materialCount++;
}

void PM_ParseMaterials(const byte *file, int size) {
    // The table is reset first, so a new parse replaces the old entries rather than adding to
    // them.
    memset(materialTable, 0, sizeof(materialTable));
    materialCount = 0;

    char line[MATERIAL_LINE_SIZE];
    memset(line, 0, sizeof(line));
    int position = 0;
    byte *memory = const_cast<byte *>(file);
    while (materialCount < MATERIAL_MAX &&
           pmove->memfgets(memory, size, &position, line, MATERIAL_LINE_SIZE - 1) != nullptr) {
        line[MATERIAL_LINE_SIZE - 1] = '\0';
        ParseMaterialLine(line);
    }
    // Sorting must follow parsing, because PM_LookupMaterial's binary search relies on the order.
    PM_SortMaterials();
}

void PM_LoadMaterials() {
    if (materialsLoaded) return;

    memset(materialTable, 0, sizeof(materialTable));
    materialCount = 0;
    // Both the size query and the loaded size are kept, so the parse can use the smaller one
    // below.
    int fileSize = pmove->COM_FileSize(MATERIALS_FILE);
    int loadedSize = 0;
    byte *file = pmove->COM_LoadFile(MATERIALS_FILE, MATERIALS_HUNK, &loadedSize);
    if (!file) return;  // tried again at the next PM_Init

    // Read no more than what was loaded, whatever the size query said.
    int size = loadedSize;
    if (fileSize >= 0 && fileSize < size) size = fileSize;
    PM_ParseMaterials(file, size);
    // The entries were copied into the table, so the file buffer can be freed right after parsing.
    pmove->COM_FreeFile(file);
    materialsLoaded = true;
}

void PM_SortMaterials() {
    // Exchange sort over the whole table, comparing up to 13 characters.
    for (int i = 0; i < materialCount - 1; i++) {
        for (int j = i + 1; j < materialCount; j++) {
            if (CompareNoCase(materialTable[i].name, materialTable[j].name, MATERIAL_NAME_LEN + 1) > 0) {
                MaterialEntry swap = materialTable[i];
                materialTable[i] = materialTable[j];
                materialTable[j] = swap;
            }
        }
    }
}

char PM_LookupMaterial(const char *textureName) {
    int low = 0;
    // An empty table gives high -1, so the loop never runs and 'C' is returned.
    int high = materialCount - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        int order = CompareNoCase(textureName, materialTable[middle].name, MATERIAL_NAME_LEN);
        if (order == 0) return materialTable[middle].letter;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return MATERIAL_UNLISTED;
}

int PM_MaterialCount() { return materialCount; }

void PM_ReadGroundTexture() {
    // Reset before tracing, so a failed trace leaves an empty name and 'C'.
    pmove->sztexturename[0] = '\0';
    pmove->chtexturetype = MATERIAL_UNLISTED;

    vec3_t start, end;
    VecCopy(pmove->origin, start);
    VecCopy(pmove->origin, end);
    end[2] -= 64.0f;
    // Traces 64 units straight down from the origin against the ground entity.
    const char *name = pmove->PM_TraceTexture(pmove->onground, start, end);
    if (!name) return;

    // Animated and toggled textures carry a two-character prefix; a one-character
    // name has nothing after it to keep.
    if (name[0] == '-' || name[0] == '+') name += name[1] ? 2 : 1;
    // After any prefix, one more leading marker character is dropped.
    if (name[0] == '{' || name[0] == '!' || name[0] == '~' || name[0] == ' ') name++;

    // Cut to 12 characters before the lookup.
    StrCopy(pmove->sztexturename, MATERIAL_NAME_LEN + 1, name);
    pmove->chtexturetype = PM_LookupMaterial(pmove->sztexturename);
}

int PM_StepKindForMaterial(char material) {
    // Letters without a row, including 'C', step as STEP_CONCRETE.
    for (const auto &row : materialKinds) {
        if (row.letter == material) return row.kind;
    }
    return STEP_CONCRETE;
}

void PM_FootstepTimer() {
    // Nothing happens while the step delay is still running or the player is frozen.
    if (pmove->flTimeStepSound > 0) return;
    if (pmove->flags & FL_FROZEN) return;

    PM_ReadGroundTexture();
    float speed = VecLength(pmove->velocity);
    bool ladder = pmove->movetype == MOVETYPE_FLY;
    bool ducking = (pmove->flags & FL_DUCKING) != 0;

    float walkSpeed = 120.0f, runSpeed = 210.0f;
    int extraDelay = 0;
    // Standing thresholds are walk 120 and run 210. Ducked or on a ladder they drop to 60 and 80,
    // with 100 ms more delay.
    if (ducking || ladder) {
        walkSpeed = 60.0f;
        runSpeed = 80.0f;
        extraDelay = 100;
    }

    if (!ladder && pmove->onground == -1) return;
    if (!(speed > 0.0f)) return;
    // Below walk speed a step plays only when the timer is exactly zero, as after PM_LandingImpact
    // zeroes it.
    if (!(speed >= walkSpeed || pmove->flTimeStepSound == 0)) return;

    const float *mins = PM_HullMins();
    const float *maxs = PM_HullMaxs();
    float height = maxs[2] - mins[2];
    vec3_t knee, feet;
    VecCopy(pmove->origin, knee);
    VecCopy(pmove->origin, feet);
    // Knee and feet points lie 0.3 and 0.5 of the hull height below the origin; a 72-unit hull
    // gives 21.6 and 36.
    knee[2] -= 0.3f * height;
    feet[2] -= 0.5f * height;

    int kind;
    const StepSound *sound;
    if (ladder) {
        kind = STEP_LADDER;
        sound = &LADDER_STEP;
    } else if (pmove->PM_PointContents(knee, nullptr) == CONTENTS_WATER) {
        kind = STEP_WADE;
        sound = &KNEE_WATER_STEP;
    } else if (pmove->PM_PointContents(feet, nullptr) == CONTENTS_WATER) {
        kind = STEP_SLOSH;
        sound = &FEET_WATER_STEP;
    } else {
        char letter = pmove->chtexturetype;
        kind = PM_StepKindForMaterial(letter);
        sound = letter == 'D' ? &DIRT_STEP : letter == 'V' ? &VENT_STEP : &OTHER_STEP;
    }

    // For example, standing at 150 on dirt is a walk: volume 0.25, delay 400. Ducked at 70 on
    // concrete is also a walk: volume 0.2 * 0.35 = 0.07, delay 400 + 100 = 500.
    bool walking = speed < runSpeed;
    float volume = walking ? sound->walkVolume : sound->runVolume;
    pmove->flTimeStepSound = (walking ? sound->walkDelay : sound->runDelay) + extraDelay;
    if (ducking) volume *= DUCK_VOLUME_FACTOR;
    PM_PlayFootstep(kind, volume);
}

void PM_PlayFootstep(int kind, float volume) {
    // The foot flips before the runfuncs check, so alternation continues even on steps that play
    // no sound.
    pmove->iStepLeft = pmove->iStepLeft == 0 ? 1 : 0;
    if (!pmove->runfuncs) return;

    int pick = static_cast<int>(pmove->RandomLong(0, 1));
    if (pick != 0 && pick != 1) pick = 0;
    // r is 0 or 1 on one foot and 2 or 3 on the other, picking a column of stepSamples.
    int r = pick + 2 * pmove->iStepLeft;

    // In multiplayer, steps are silent when the footsteps movevar is off, or at 220 horizontal
    // speed or below unless pmOnLadder is set.
    if (pmove->multiplayer) {
        if (!pmove->movevars->footsteps) return;
        float horizontal = std::sqrt(pmove->velocity[0] * pmove->velocity[0] + pmove->velocity[1] * pmove->velocity[1]);
        if (!pmOnLadder && horizontal <= MP_SILENT_SPEED) return;
    }

    if (kind < 0 || kind >= STEP_KIND_COUNT) kind = STEP_CONCRETE;
    const char *sample = stepSamples[kind][r];
    // Tile steps use the fifth tile sample on a one-in-five random pick.
    if (kind == STEP_TILE && pmove->RandomLong(0, 4) == 0) sample = TILE_FIFTH_SAMPLE;

    // The wade counter runs silent at 0, then plays at 1, 2 and 3, and wraps to 0 after the third.
    if (kind == STEP_WADE && wadeCounter == 0) {
        wadeCounter = 1;
        return;
    }

    pmove->PM_PlaySound(CHAN_BODY, sample, volume, STEP_ATTENUATION, 0, PITCH_NORM);

    if (kind == STEP_WADE) {
        wadeCounter++;
        if (wadeCounter > WADE_SILENT_AFTER) wadeCounter = 0;
    }
}

void PM_FreshLoadMaterials() {
    memset(materialTable, 0, sizeof(materialTable));
    materialCount = 0;
    // Clearing materialsLoaded makes the next PM_LoadMaterials read the file again.
    materialsLoaded = false;
    wadeCounter = 0;
}
