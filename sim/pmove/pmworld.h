// The movement world of the simulator: the engine side of player movement.
// It owns one playermove_t, answers the record's engine services (hull traces
// against convex brushes, contents with liquids and currents, ladders, textures,
// sounds, files, time, randomness, console output) and drives commands through
// a movement hook (the plugin's PM_Move), recording what each command did.
//
// Geometry is a list of convex brushes, each a set of planes (normal pointing
// out, distance) with a contents value and the entity it belongs to. The player
// hulls come from the record's player_mins/player_maxs; a brush is grown by the
// hull for every trace, axis-aligned bevels included, so boxes are exact and
// slopes are close to what the engine's clip hulls give.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sdk/hl_pmove.h"

namespace pmsim {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct PmPlane {
    Vec3 normal;          // unit, pointing out of the brush
    float dist = 0.0f;    // normal . point for points on the face
    std::string texture;  // name PM_TraceTexture reports for this face
};

// One sound the movement code played.
struct PmSound {
    int channel = 0;
    char sample[64] = {};
    float volume = 0.0f;
    float attenuation = 0.0f;
    int flags = 0;
    int pitch = 0;
};

constexpr int PMSIM_SOUNDS_PER_COMMAND = 16;
constexpr int PMSIM_MESSAGE_LINES = 64;
constexpr int PMSIM_MESSAGE_SIZE = 256;

// One player command as the client sends it.
struct PmCommand {
    float forwardmove = 0.0f;
    float sidemove = 0.0f;
    float upmove = 0.0f;
    Vec3 viewangles;             // pitch, yaw, roll in degrees
    unsigned short buttons = 0;  // IN_* bits
    unsigned char msec = 10;
};

// What one command left in the record.
struct PmStepRecord {
    Vec3 origin;
    Vec3 velocity;
    int flags = 0;
    int usehull = 0;
    int onground = -1;
    int waterlevel = 0;
    int movetype = 0;
    float viewHeight = 0.0f;
    int soundCount = 0;
    PmSound sounds[PMSIM_SOUNDS_PER_COMMAND];
    int traceCalls = 0;  // PM_PlayerTrace calls made during the command
};

using PmMoveFn = void (*)(playermove_t *ppmove, qboolean server);
using PmInitFn = void (*)(playermove_t *ppmove);

// The materials file every world starts with (a game directory or SetFile replaces it).
extern const char STANDARD_MATERIALS[];

class PmWorld {
public:
    PmWorld(PmMoveFn move, PmInitFn init);
    ~PmWorld();
    PmWorld(const PmWorld &) = delete;
    PmWorld &operator=(const PmWorld &) = delete;

    // ---- Map. Entity 0 is the world; brushes belong to it unless given an entity.
    int AddBrush(const std::vector<PmPlane> &planes, int contents = CONTENTS_SOLID, int entity = 0);
    int AddBox(Vec3 mins, Vec3 maxs, const char *texture = "CONCRETE1", int contents = CONTENTS_SOLID, int entity = 0);
    // A wedge over [x0,x1] x [y0,y1] rising along +x from z0 at the given angle (degrees).
    int AddRamp(float x0, float x1, float y0, float y1, float z0, float angleDegrees,
                const char *texture = "CONCRETE1");
    // Liquid volume (CONTENTS_WATER, CONTENTS_SLIME or a current).
    int AddLiquid(Vec3 mins, Vec3 maxs, int contents = CONTENTS_WATER);
    // Texture of one face of a brush (faces in the order given; boxes: -x, +x, -y, +y, -z, +z).
    void SetFaceTexture(int brush, int face, const char *texture);
    // A physics entity: a brush model (door, platform) or another player's box.
    // Returns the entity index (physents index).
    int AddBrushEntity(int info = 0);
    int AddPlayerEntity(Vec3 origin, int info);
    // A ladder: a movement entity with a brush hull; not solid to the player.
    // Returns its moveents index.
    int AddLadder(Vec3 mins, Vec3 maxs);
    // Removes every brush and entity but the world.
    void ClearMap();
    int BrushCount() const { return static_cast<int>(brushes.size()); }

    // ---- Files: an in-memory file, or a game directory read from disk.
    void SetFile(const std::string &name, const std::string &contents);
    void RemoveFile(const std::string &name);
    void SetGameDir(const std::string &directory);

    // ---- Engine state under the test's control.
    void SetTime(double seconds) { now = seconds; }
    double Time() const { return now; }
    void SetAutoAdvanceTime(bool on) { autoAdvance = on; }
    void Seed(uint32_t seed) { randomState = seed ? seed : 1u; }
    void SetPhysInfo(const char *info);
    movevars_t &MoveVars() { return movevars; }
    playermove_t &Record() { return *pm; }

    // Puts the player at a point, standing, at rest, walking, in slot 0.
    void Spawn(Vec3 origin, float maxspeed = 300.0f);

    // ---- Driving. Activate makes this world answer the engine services (the
    // last constructed or driven world does); Init and Step activate it.
    void Activate();
    void Init();  // the movement initialisation hook
    // One command through the movement hook. Makes no heap allocation.
    const PmStepRecord &Step(const PmCommand &command, int server = 1);
    // count commands, appending each record to history when given.
    void Run(const PmCommand &command, int count, std::vector<PmStepRecord> *history = nullptr);
    const PmStepRecord &Last() const { return last; }
    // Sounds land in Last(); Step clears them, tests calling movement code directly clear them here.
    void ClearSounds() { last.soundCount = 0; }

    // ---- What the engine saw.
    long TraceCalls() const { return traceCalls; }
    long EngineCalls() const { return engineCalls; }
    int StuckTouches() const { return stuckTouches; }
    int LastStuckEntity() const { return lastStuckEntity; }
    int FileLoads() const { return fileLoads; }
    int FileFrees() const { return fileFrees; }
    // Lines printed with Con_Printf and Con_DPrintf, oldest first (the first 64 are kept).
    enum MessageKind { ALL_MESSAGES, CONSOLE_MESSAGES, DEVELOPER_MESSAGES };
    std::vector<std::string> Messages(MessageKind kind = ALL_MESSAGES) const;
    void ClearMessages() { messageCount = 0; }

    // ---- Engine services by hand, for tests that probe the map.
    int PointContents(Vec3 point, int *trueContents = nullptr) const;
    bool HullFree(Vec3 origin, int hull) const;

private:
    struct Brush {
        std::vector<PmPlane> planes;  // faces, then the axis bevels
        int faceCount = 0;
        int contents = CONTENTS_SOLID;
        int entity = 0;
        float mins[3] = {0, 0, 0};
        float maxs[3] = {0, 0, 0};
    };
    struct Ladder;
    struct TraceResult;

    friend struct Services;

    void FinishBrush(Brush &brush);
    void TraceBrush(const Brush &brush, const float *start, const float *end, const float *mins, const float *maxs,
                    TraceResult &result) const;
    TraceResult TraceSolids(const float *start, const float *end, const float *mins, const float *maxs, int ignore,
                            int onlyEntity) const;
    int TestPosition(const float *origin, int hull, pmtrace_t *trace) const;
    void AddMessage(const char *text, bool developer);
    const std::string *FindFile(const std::string &name);

    std::unique_ptr<playermove_t> pm;  // ~325 KB: one per world, never on the stack
    movevars_t movevars;
    PmMoveFn moveHook;
    PmInitFn initHook;

    std::vector<Brush> brushes;
    std::vector<std::unique_ptr<Ladder>> ladders;
    struct FakeModel;
    std::vector<std::unique_ptr<FakeModel>> models;

    std::map<std::string, std::string> files;
    std::string gameDir;
    std::string diskFile;  // last file read from the game directory

    double now = 100.0;
    bool autoAdvance = true;
    uint32_t randomState = 12345u;

    PmStepRecord last;
    long traceCalls = 0;
    long engineCalls = 0;
    int stuckTouches = 0;
    int lastStuckEntity = -1;
    int fileLoads = 0;
    int fileFrees = 0;
    char messages[PMSIM_MESSAGE_LINES][PMSIM_MESSAGE_SIZE];
    bool messageDeveloper[PMSIM_MESSAGE_LINES];
    int messageCount = 0;
    char infoValue[256];
    pmtrace_t traceLineResult;
};

// A small map with a few dozen brushes: a run-up, stairs, a low ceiling to
// duck under, a pool 160 units across (cleared by a full-speed jump from 860,
// not by a capped one) with a ledge to jump out onto, a ladder up a wall to a
// platform at 200. The player starts at COURSE_START facing +x.
void BuildCourse(PmWorld &world);
constexpr Vec3 COURSE_START = {0.0f, 0.0f, 36.03125f};

}  // namespace pmsim
