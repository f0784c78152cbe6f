// Player-movement records the engine lends to the movement hook.
#pragma once
#include "sdk/hl_engine.h"

// These typedefs let playermove_s and its callbacks name each other before the bodies appear
// below.
typedef struct usercmd_s usercmd_t;
typedef struct movevars_s movevars_t;
typedef struct physent_s physent_t;
typedef struct pmplane_s pmplane_t;
typedef struct pmtrace_s pmtrace_t;
typedef struct plane_s plane_t;
typedef struct trace_s trace_t;
typedef struct playermove_s playermove_t;

// Clipping hull of a brush model, what PM_HullForBsp hands back.
typedef struct hull_s {
    // clipnodes and planes are untyped here, so the plugin cannot index them; it can only hand the
    // hull back to calls such as PM_HullPointContents.
    void *clipnodes;
    void *planes;
    int firstclipnode;
    int lastclipnode;
    vec3_t clip_mins;
    vec3_t clip_maxs;
} hull_t;

// msec is a byte, so one command's msec holds at most 255, and buttons holds the IN_ bits.
struct usercmd_s {
    short lerp_msec;
    byte msec;
    vec3_t viewangles;
    float forwardmove;
    float sidemove;
    float upmove;
    byte lightlevel;
    unsigned short buttons;
    byte impulse;
    byte weaponselect;
    int impact_index;
    vec3_t impact_position;
};

struct movevars_s {
    float gravity;
    float stopspeed;
    float maxspeed;
    float spectatormaxspeed;
    float accelerate;
    float airaccelerate;
    float wateraccelerate;
    float friction;
    float edgefriction;
    float waterfriction;
    float entgravity;
    float bounce;
    float stepsize;
    float maxvelocity;
    float zmax;
    float waveHeight;
    qboolean footsteps;
    // skyName is a fixed 32-char array inside the struct, so a name fits 31 characters plus its
    // terminator.
    char skyName[32];
    float rollangle;
    float rollspeed;
    float skycolor_r;
    float skycolor_g;
    float skycolor_b;
    float skyvec_x;
    float skyvec_y;
    float skyvec_z;
};

// With 32-bit int and pointers this is 224 bytes, counting two padding bytes after blending. It is
// repeated 1264 times inside playermove_s (600 + 64 + 600), so its layout dominates that struct's
// size.
struct physent_s {
    char name[32];
    int player;
    vec3_t origin;
    struct model_s *model;
    struct model_s *studiomodel;
    vec3_t mins;
    vec3_t maxs;
    int info;
    vec3_t angles;
    int solid;
    int skin;
    int rendermode;
    float frame;
    int sequence;
    byte controller[4];
    byte blending[2];
    int movetype;
    int takedamage;
    int blooddecal;
    int team;
    int classnumber;
    int iuser1;
    int iuser2;
    int iuser3;
    int iuser4;
    float fuser1;
    float fuser2;
    float fuser3;
    float fuser4;
    vec3_t vuser1;
    vec3_t vuser2;
    vec3_t vuser3;
    vec3_t vuser4;
};

struct pmplane_s {
    vec3_t normal;
    float dist;
};

// Here ent is an int, where trace_s holds an edict_t pointer, and only this record carries
// deltavelocity.
struct pmtrace_s {
    qboolean allsolid;
    qboolean startsolid;
    qboolean inopen;
    qboolean inwater;
    float fraction;
    vec3_t endpos;
    pmplane_t plane;
    int ent;
    vec3_t deltavelocity;
    int hitgroup;
};

// plane_s and pmplane_s share a layout but are distinct types, so neither converts to the other
// without a cast.
struct plane_s {
    vec3_t normal;
    float dist;
};

struct trace_s {
    qboolean allsolid;
    qboolean startsolid;
    qboolean inopen;
    qboolean inwater;
    float fraction;
    vec3_t endpos;
    plane_t plane;
    edict_t *ent;
    int hitgroup;
};

// Every field sits at a fixed offset, so inserting, removing or resizing one, even a trailing
// function pointer, shifts or cuts off what the engine reads. With three 600-entry arrays the
// record runs past three hundred kilobytes, so hold it by pointer and never copy it.
struct playermove_s {
    int player_index;
    qboolean server;
    qboolean multiplayer;
    float time;
    float frametime;
    vec3_t forward;
    vec3_t right;
    vec3_t up;
    vec3_t origin;
    vec3_t angles;
    vec3_t oldangles;
    vec3_t velocity;
    vec3_t movedir;
    vec3_t basevelocity;
    vec3_t view_ofs;
    float flDuckTime;
    qboolean bInDuck;
    int flTimeStepSound;
    int iStepLeft;
    float flFallVelocity;
    vec3_t punchangle;
    float flSwimTime;
    float flNextPrimaryAttack;
    int effects;
    int flags;
    int usehull;
    float gravity;
    float friction;
    int oldbuttons;
    float waterjumptime;
    qboolean dead;
    int deadflag;
    int spectator;
    int movetype;
    int onground;
    int waterlevel;
    int watertype;
    int oldwaterlevel;
    char sztexturename[256];
    char chtexturetype;
    float maxspeed;
    float clientmaxspeed;
    int iuser1;
    int iuser2;
    int iuser3;
    int iuser4;
    float fuser1;
    float fuser2;
    float fuser3;
    float fuser4;
    vec3_t vuser1;
    vec3_t vuser2;
    vec3_t vuser3;
    vec3_t vuser4;
    // Each array follows an int count (numphysent, nummoveent, numvisent, numtouch); the arrays
    // are sized by MAX_PHYSENTS and MAX_MOVEENTS, so a loop bounded by a count should also stay
    // under the array size.
    int numphysent;
    physent_t physents[MAX_PHYSENTS];
    int nummoveent;
    physent_t moveents[MAX_MOVEENTS];
    int numvisent;
    physent_t visents[MAX_PHYSENTS];
    usercmd_t cmd;
    int numtouch;
    pmtrace_t touchindex[MAX_PHYSENTS];
    char physinfo[MAX_PHYSINFO_STRING];
    struct movevars_s *movevars;
    // These are indexed by hull number 0..3, the same numbering usehull uses.
    vec3_t player_mins[MAX_MAP_HULLS];
    vec3_t player_maxs[MAX_MAP_HULLS];
    const char *(*PM_Info_ValueForKey)(const char *s, const char *key);
    void (*PM_Particle)(float *origin, int color, float life, int zpos, int zvel);
    int (*PM_TestPlayerPosition)(float *pos, pmtrace_t *ptrace);
    // The printers take char *fmt rather than const char *, so in C++ a string literal needs a
    // cast to be passed.
    void (*Con_NPrintf)(int idx, char *fmt, ...);
    void (*Con_DPrintf)(char *fmt, ...);
    void (*Con_Printf)(char *fmt, ...);
    double (*Sys_FloatTime)(void);
    void (*PM_StuckTouch)(int hitent, pmtrace_t *ptraceresult);
    int (*PM_PointContents)(float *p, int *truecontents);
    int (*PM_TruePointContents)(float *p);
    int (*PM_HullPointContents)(struct hull_s *hull, int num, float *p);
    // PM_PlayerTrace returns a pmtrace_t by value while PM_TraceLine returns a pointer; the Ex
    // forms further down take a callback over physent_t in place of the int ignore_pe.
    pmtrace_t (*PM_PlayerTrace)(float *start, float *end, int traceFlags, int ignore_pe);
    struct pmtrace_s *(*PM_TraceLine)(float *start, float *end, int flags, int usehulll, int ignore_pe);
    int32 (*RandomLong)(int32 lLow, int32 lHigh);
    float (*RandomFloat)(float flLow, float flHigh);
    int (*PM_GetModelType)(struct model_s *mod);
    void (*PM_GetModelBounds)(struct model_s *mod, float *mins, float *maxs);
    void *(*PM_HullForBsp)(physent_t *pe, float *offset);
    float (*PM_TraceModel)(physent_t *pEnt, float *start, float *end, trace_t *trace);
    int (*COM_FileSize)(char *filename);
    byte *(*COM_LoadFile)(char *path, int usehunk, int *pLength);
    void (*COM_FreeFile)(void *buffer);
    char *(*memfgets)(byte *pMemFile, int fileSize, int *pFilePos, char *pBuffer, int bufferSize);
    // runfuncs is a data field among function pointers; it still takes a slot in the layout, so it
    // cannot move up to the scalar fields.
    qboolean runfuncs;
    void (*PM_PlaySound)(int channel, const char *sample, float volume, float attenuation, int fFlags, int pitch);
    const char *(*PM_TraceTexture)(int ground, float *vstart, float *vend);
    void (*PM_PlaybackEventFull)(int flags, int clientindex, unsigned short eventindex, float delay, float *origin,
                                 float *angles, float fparam1, float fparam2, int iparam1, int iparam2, int bparam1,
                                 int bparam2);
    pmtrace_t (*PM_PlayerTraceEx)(float *start, float *end, int traceFlags, int (*pfnIgnore)(physent_t *pe));
    int (*PM_TestPlayerPositionEx)(float *pos, pmtrace_t *ptrace, int (*pfnIgnore)(physent_t *pe));
    struct pmtrace_s *(*PM_TraceLineEx)(float *start, float *end, int flags, int usehulll,
                                        int (*pfnIgnore)(physent_t *pe));
};
