// Player movement: the plugin's own complete movement step, run in place of
// the game library's while corvid_speedlimit is above zero, so that a jump off
// the ground can be capped. Every operation works on the current record.
#pragma once
#include "base/plugin.h"

// Water with a current; the engine reports them as water and gives the
// current only in the true contents.
constexpr int CONTENTS_CURRENT_0 = -9;
constexpr int CONTENTS_CURRENT_90 = -10;
constexpr int CONTENTS_CURRENT_180 = -11;
constexpr int CONTENTS_CURRENT_270 = -12;
constexpr int CONTENTS_CURRENT_UP = -13;
constexpr int CONTENTS_CURRENT_DOWN = -14;
constexpr int CONTENTS_TRANSLUCENT = -15;

// Collision hulls by usehull.
constexpr int HULL_STANDING = 0;
constexpr int HULL_DUCKED = 1;
constexpr int HULL_POINT = 2;

constexpr int MOVE_STUCK_SLOTS = MAX_CLIENTS;  // client slots with stuck bookkeeping
constexpr int NUDGE_COUNT = 54;                // nudge table entries (the last stays zero)
constexpr int MATERIAL_MAX = 512;              // material table capacity
constexpr int MATERIAL_NAME_LEN = 12;          // characters of a texture name that count

// Step kinds of the footsteps.
constexpr int STEP_CONCRETE = 0;
constexpr int STEP_METAL = 1;
constexpr int STEP_DIRT = 2;
constexpr int STEP_VENT = 3;
constexpr int STEP_GRATE = 4;
constexpr int STEP_TILE = 5;
constexpr int STEP_SLOSH = 6;
constexpr int STEP_WADE = 7;
constexpr int STEP_LADDER = 8;

// Module state shared by the movement files.
extern playermove_t *pmove;     // record of the call in progress; set by every step and PM_Init, never cleared
extern int pmOnLadder;          // a ladder was found this step; read by the footsteps
extern const vec3_t pmVecZero;  // constant zero vector

// pm_hook.cpp: the two hooks, the entry into the step and the jump speed cap.
META_RES PM_MoveHook(playermove_t *ppmove, qboolean server);
META_RES PM_InitHook(playermove_t *ppmove);
void PM_RunMovement(playermove_t *ppmove, qboolean server);
void PM_SetupMovement(playermove_t *ppmove);
void PM_CapJumpSpeed();

// pm_step.cpp: the step itself, command preparation, view, gravity, sanity.
void PM_StepPlayer(int server);
void PM_PrepareCommand();
void PM_CountDownTimers();
void PM_ViewVectors(const vec3_t angles, float *forward, float *right, float *up);
float PM_ViewRoll(const vec3_t angles, const vec3_t velocity, float rollAngle, float rollSpeed);
void PM_DecayPunch(float *punch);
void PM_GravityFirstHalf();
void PM_GravitySecondHalf();
void PM_GravityFull();
void PM_SanitizeVelocity();
bool PM_IsSwimming();

// pm_collide.cpp: sweeps, touches, ground and water, unsticking.
int PM_SlideAlongPlanes();
int PM_DeflectVelocity(const vec3_t in, const vec3_t normal, float *out, float overbounce);
bool PM_RecordTouch(const pmtrace_t &trace, const vec3_t impactVelocity);
pmtrace_t PM_PushAlong(const vec3_t displacement);
void PM_ClassifyPosition();
bool PM_MeasureWater();
int PM_FreeIfStuck();
void PM_BuildNudgeTable();
void PM_FreshLoadNudges();
int PM_NextNudge(int slot, int side, float *out);
void PM_ResetNudges(int slot, int side);
pmtrace_t PM_Sweep(const vec3_t start, const vec3_t end);  // current hull, nothing ignored
const float *PM_HullMins();                                // bounds of the current hull
const float *PM_HullMaxs();

// pm_locomotion.cpp: how commands become velocity in each situation.
void PM_AccelerateToward(const vec3_t wishDir, float wishSpeed, float accel);
void PM_AirAccelerateToward(const vec3_t wishDir, float wishSpeed, float accel);
void PM_GroundFriction();
void PM_GroundMove();
void PM_AirborneMove();
void PM_SwimMove();
physent_t *PM_FindLadder();
void PM_ClimbMove(physent_t *ladder);
void PM_ObserverMove();
void PM_FreeFlyMove();
void PM_TossMove();

// pm_materials.cpp: the material table and the footsteps.
void PM_LoadMaterials();
void PM_FreshLoadMaterials();
void PM_ParseMaterials(const byte *file, int size);
void PM_SortMaterials();
char PM_LookupMaterial(const char *textureName);
int PM_MaterialCount();
void PM_ReadGroundTexture();
int PM_StepKindForMaterial(char material);
void PM_FootstepTimer();
void PM_PlayFootstep(int kind, float volume);

// pm_jump.cpp: jumping, water jumps, ducking, landing, water sounds.
void PM_HandleJump();
void PM_TryWaterJump();
void PM_ContinueWaterJump();
void PM_HandleDuck();
void PM_TryStandUp();
void PM_FreeCrouchStuck(int direction);
float PM_DuckCurve(float value, float scale);
void PM_LandingImpact();
void PM_WaterTransitionSound();
int PM_PhysInfoInt(const char *key);

// State as the freshly loaded library holds it (no materials read, no nudges, no record in progress). For tests;
// not the level-change reset.
void PM_FreshLoad();
