// Basic types, constants and enumerations of the engine and Metamod interfaces,
// declared by this project to match the 32-bit server binaries (see abi_checks.h).
#pragma once

// vec3_t is an array of three floats, so it decays to float * when passed, which is the form the
// movement callbacks such as PM_PointContents take.
typedef float vec_t;
typedef vec_t vec3_t[3];
typedef int string_t;  // offset from gpGlobals->pStringBase
typedef int func_t;
// qboolean and BOOL are both plain int, so any nonzero value is true; test against zero, not
// against 1.
typedef int qboolean;
typedef int BOOL;
// byte is unsigned and holds 0..255; usercmd_s packs msec, lightlevel, impulse and weaponselect
// into it.
typedef unsigned char byte;
typedef int int32;
typedef unsigned int uint32;
typedef uint32 CRC32_t;

// Types the tables name but the plugin never looks into.
struct saverestore_s;
// These are incomplete types: code can hold and pass pointers to them but cannot size, copy or
// read them, and a field of one by value would not compile.
typedef struct saverestore_s SAVERESTOREDATA;
struct typedescription_s;
typedef struct typedescription_s TYPEDESCRIPTION;
struct customization_s;
typedef struct customization_s customization_t;
struct delta_s;
struct entity_state_s;
struct clientdata_s;
struct weapon_data_s;
struct netadr_s;
struct sequenceEntry_s;
struct sentenceEntry_s;
struct model_s;

// Interface versions as plain ints, the type the first entity getter in metamod.h takes by value
// and the other getters take by pointer.
constexpr int NEW_DLL_FUNCTIONS_VERSION = 1;
constexpr int ENGINE_INTERFACE_VERSION = 138;
constexpr int INTERFACE_VERSION = 140;
// A string macro, unlike the int versions above, matching the char * version that META_QUERY_FN
// receives.
#define META_INTERFACE_VERSION "5:13"
// Message destinations numbered 0..9 with no gaps; SendHudText uses MSG_ONE with one edict and
// SendSayText uses MSG_ALL with none.
constexpr int MSG_BROADCAST = 0;
constexpr int MSG_ONE = 1;
constexpr int MSG_ALL = 2;
constexpr int MSG_INIT = 3;
constexpr int MSG_PVS = 4;
constexpr int MSG_PAS = 5;
constexpr int MSG_PVS_R = 6;
constexpr int MSG_PAS_R = 7;
constexpr int MSG_ONE_UNRELIABLE = 8;
constexpr int MSG_SPEC = 9;
// TE_TEXTMESSAGE is not a message type like the SVC_ numbers; it is the first byte written inside
// an SVC_TEMPENTITY message, which is how SendHudText uses it.
constexpr int SVC_TEMPENTITY = 23;
constexpr int TE_TEXTMESSAGE = 29;
constexpr int SVC_INTERMISSION = 30;
constexpr int SVC_CDTRACK = 32;
constexpr int SVC_WEAPONANIM = 35;
constexpr int SVC_ROOMTYPE = 37;
constexpr int SVC_HLTV = 50;
constexpr int SVC_DIRECTOR = 51;
constexpr int HUD_PRINTNOTIFY = 1;
constexpr int HUD_PRINTCONSOLE = 2;
constexpr int HUD_PRINTTALK = 3;
constexpr int HUD_PRINTCENTER = 4;
constexpr int HUD_PRINTRADIO = 5;
// Each flag is a distinct power of two, from 1 << 0 for FL_FLY to 1 << 26 for FL_SPECTATOR, so
// they combine with | and are tested with &; bits 27 and 28 have no name here.
constexpr int FL_FLY = 1;
constexpr int FL_SWIM = 2;
constexpr int FL_CONVEYOR = 4;
constexpr int FL_CLIENT = 8;
constexpr int FL_INWATER = 16;
constexpr int FL_MONSTER = 32;
constexpr int FL_GODMODE = 64;
constexpr int FL_NOTARGET = 128;
constexpr int FL_SKIPLOCALHOST = 256;
constexpr int FL_ONGROUND = 512;
constexpr int FL_PARTIALGROUND = 1024;
constexpr int FL_WATERJUMP = 2048;
constexpr int FL_FROZEN = 4096;
constexpr int FL_FAKECLIENT = 8192;
constexpr int FL_DUCKING = 16384;
constexpr int FL_FLOAT = 32768;
constexpr int FL_GRAPHED = 65536;
constexpr int FL_IMMUNE_WATER = 131072;
constexpr int FL_IMMUNE_SLIME = 262144;
constexpr int FL_IMMUNE_LAVA = 524288;
constexpr int FL_PROXY = 1048576;
constexpr int FL_ALWAYSTHINK = 2097152;
constexpr int FL_BASEVELOCITY = 4194304;
constexpr int FL_MONSTERCLIP = 8388608;
constexpr int FL_ONTRAIN = 16777216;
constexpr int FL_WORLDBRUSH = 33554432;
constexpr int FL_SPECTATOR = 67108864;
constexpr int FL_CUSTOMENTITY = 536870912;
// IsValidClient treats an edict with this bit as gone, even while it is still in use and marked
// FL_CLIENT.
constexpr int FL_KILLME = 1073741824;
// This is bit 31 seen through a signed int: the literal is read as a wider type, negated, and the
// value fits in int. flags & FL_DORMANT therefore tests the sign bit, and a dormant edict's flags
// compare below zero.
constexpr int FL_DORMANT = -2147483648;
// Values 1 and 2 have no name here.
constexpr int MOVETYPE_NONE = 0;
constexpr int MOVETYPE_WALK = 3;
constexpr int MOVETYPE_STEP = 4;
constexpr int MOVETYPE_FLY = 5;
constexpr int MOVETYPE_TOSS = 6;
constexpr int MOVETYPE_PUSH = 7;
constexpr int MOVETYPE_NOCLIP = 8;
constexpr int MOVETYPE_FLYMISSILE = 9;
constexpr int MOVETYPE_BOUNCE = 10;
constexpr int MOVETYPE_BOUNCEMISSILE = 11;
constexpr int MOVETYPE_FOLLOW = 12;
constexpr int MOVETYPE_PUSHSTEP = 13;
constexpr int SOLID_NOT = 0;
constexpr int SOLID_TRIGGER = 1;
constexpr int SOLID_BBOX = 2;
constexpr int SOLID_SLIDEBOX = 3;
constexpr int SOLID_BSP = 4;
// Contents codes are negative. From -6 to -1, each CONTENTS_/CONTENT_ pair is one value under two
// spellings, so either compares equal; -17..-19 exist only as CONTENT_, -16 only as CONTENTS_, and
// -7..-15 are unnamed.
constexpr int CONTENT_FOG = -19;
constexpr int CONTENT_GRAVITY_FLYFIELD = -18;
constexpr int CONTENT_FLYFIELD = -17;
constexpr int CONTENTS_LADDER = -16;
constexpr int CONTENTS_SKY = -6;
constexpr int CONTENT_SKY = -6;
constexpr int CONTENTS_LAVA = -5;
constexpr int CONTENT_LAVA = -5;
constexpr int CONTENTS_SLIME = -4;
constexpr int CONTENT_SLIME = -4;
constexpr int CONTENTS_WATER = -3;
constexpr int CONTENT_WATER = -3;
constexpr int CONTENTS_SOLID = -2;
constexpr int CONTENT_SOLID = -2;
constexpr int CONTENTS_EMPTY = -1;
constexpr int CONTENT_EMPTY = -1;
// These are button bits for usercmd_s::buttons; IN_SCORE is 1 << 15, the top bit of that unsigned
// short field, so all sixteen fit.
constexpr int IN_ATTACK = 1;
constexpr int IN_JUMP = 2;
constexpr int IN_DUCK = 4;
constexpr int IN_FORWARD = 8;
constexpr int IN_BACK = 16;
constexpr int IN_USE = 32;
constexpr int IN_CANCEL = 64;
constexpr int IN_LEFT = 128;
constexpr int IN_RIGHT = 256;
constexpr int IN_MOVELEFT = 512;
constexpr int IN_MOVERIGHT = 1024;
constexpr int IN_ATTACK2 = 2048;
constexpr int IN_RUN = 4096;
constexpr int IN_RELOAD = 8192;
constexpr int IN_ALT1 = 16384;
constexpr int IN_SCORE = 32768;
constexpr int DEAD_NO = 0;
constexpr int DEAD_DYING = 1;
constexpr int DEAD_DEAD = 2;
constexpr int DEAD_RESPAWNABLE = 3;
constexpr int DEAD_DISCARDBODY = 4;
constexpr int DAMAGE_NO = 0;
constexpr int DAMAGE_YES = 1;
constexpr int DAMAGE_AIM = 2;
// Channels 0..6 are fixed; 7 through 500 is a range bounded by the two NETWORKVOICE names, and
// CHAN_BOT is the value just after it.
constexpr int CHAN_AUTO = 0;
constexpr int CHAN_WEAPON = 1;
constexpr int CHAN_VOICE = 2;
constexpr int CHAN_ITEM = 3;
constexpr int CHAN_BODY = 4;
constexpr int CHAN_STREAM = 5;
constexpr int CHAN_STATIC = 6;
constexpr int CHAN_NETWORKVOICE_BASE = 7;
constexpr int CHAN_NETWORKVOICE_END = 500;
constexpr int CHAN_BOT = 501;
// ATTN_NONE is an int while the other attenuations are floats; it becomes 0.0f wherever a float is
// expected, as with PM_PlaySound's attenuation.
constexpr int ATTN_NONE = 0;
constexpr float VOL_NORM = 1.0f;
constexpr float ATTN_IDLE = 2.0f;
constexpr int PITCH_LOW = 95;
constexpr int PITCH_NORM = 100;
constexpr int PITCH_HIGH = 120;
constexpr float ATTN_NORM = 0.8f;
constexpr float ATTN_STATIC = 1.25f;
// These flags are bits 1 << 0 through 1 << 13, combined with |.
constexpr int FCVAR_ARCHIVE = 1;
constexpr int FCVAR_USERINFO = 2;
constexpr int FCVAR_SERVER = 4;
constexpr int FCVAR_EXTDLL = 8;
constexpr int FCVAR_CLIENTDLL = 16;
constexpr int FCVAR_PROTECTED = 32;
constexpr int FCVAR_SPONLY = 64;
constexpr int FCVAR_PRINTABLEONLY = 128;
constexpr int FCVAR_UNLOGGED = 256;
constexpr int FCVAR_NOEXTRAWHITEPACE = 512;
constexpr int FCVAR_PRIVILEGED = 1024;
constexpr int FCVAR_FILTERSTUFFTEXT = 2048;
constexpr int FCVAR_FILTERCHARS = 4096;
constexpr int FCVAR_NOBADPATHS = 8192;
// Two pairs share values: PM_NORMAL and PM_TRACELINE_PHYSENTSONLY are both 0, and PM_STUDIO_IGNORE
// and PM_TRACELINE_ANYVISIBLE are both 1, so a value alone does not tell which set it belongs to.
// The remaining flags 2, 4 and 8 are single bits.
constexpr int PM_NORMAL = 0;
constexpr int PM_TRACELINE_PHYSENTSONLY = 0;
constexpr int PM_STUDIO_IGNORE = 1;
constexpr int PM_TRACELINE_ANYVISIBLE = 1;
constexpr int PM_STUDIO_BOX = 2;
constexpr int PM_GLASS_IGNORE = 4;
constexpr int PM_WORLD_ONLY = 8;
constexpr int EF_BRIGHTFIELD = 1;
constexpr int EF_MUZZLEFLASH = 2;
constexpr int EF_BRIGHTLIGHT = 4;
constexpr int EF_DIMLIGHT = 8;
constexpr int EF_INVLIGHT = 16;
constexpr int EF_NOINTERP = 32;
constexpr int EF_LIGHT = 64;
constexpr int EF_NODRAW = 128;
constexpr int EF_NIGHTVISION = 256;
constexpr int EF_SNIPERLASER = 512;
constexpr int EF_FIBERCAMERA = 1024;
// FTRACE_SIMPLEBOX and WALKMOVE_WORLDONLY share the value 1, like the PM_ pairs above.
constexpr int WALKMOVE_NORMAL = 0;
constexpr int FTRACE_SIMPLEBOX = 1;
constexpr int WALKMOVE_WORLDONLY = 1;
constexpr int WALKMOVE_CHECKONLY = 2;
// This sizes playermove_s::player_mins and player_maxs, one box per hull number 0..3, the same
// numbers as the TRACE_HULL_ constants.
constexpr int MAX_MAP_HULLS = 4;
constexpr int MAX_CLIP_PLANES = 5;
constexpr int MAX_WEAPON_SLOTS = 5;
constexpr int MAX_ITEM_TYPES = 6;
// 2^11 = 2048, so eleven bits hold any index below MAX_EDICTS (900).
constexpr int MAX_EDICT_BITS = 11;
constexpr int MAX_LEVEL_CONNECTIONS = 16;
constexpr int MAX_AMMO_SLOTS = 32;
constexpr int MAX_AMMO_TYPES = 32;
constexpr int MAX_CLIENTS = 32;
constexpr int MAX_CLIENTS_CONNECTED = 32;
constexpr int MAX_SCOREBOARDNAME = 32;
constexpr int MAX_WEAPONS = 32;
constexpr int MAX_ENT_LEAFS = 48;
constexpr int MAX_MODEL_NAME = 64;
// This sizes playermove_s::moveents.
constexpr int MAX_MOVEENTS = 64;
constexpr int MAX_QPATH = 64;
constexpr int MAX_CLIENTMSG_LEN = 128;
constexpr int MAX_USER_MSG_DATA = 192;
constexpr int MAX_INFO_STRING = 256;
// This sizes the physinfo array in playermove_s.
constexpr int MAX_PHYSINFO_STRING = 256;
constexpr int MAX_REG_MSGS = 256;
constexpr int MAX_PATH = 260;
// This sizes the physents, visents and touchindex arrays of playermove_s.
constexpr int MAX_PHYSENTS = 600;
constexpr int MAX_EDICTS = 900;
constexpr int MAX_LOGMSG_LEN = 1024;
constexpr int MAX_RESOURCE_LIST = 1280;

// One anonymous enum holds two sets, render modes 0..5 and render effects 0..21, and their values
// overlap: kRenderNormal equals kRenderFxNone, and kRenderGlow equals kRenderFxPulseSlowWide. The
// compiler cannot tell a mode from an effect, so keep each value to its own field.
enum {
    kRenderNormal = 0,
    kRenderTransColor = 1,
    kRenderTransTexture = 2,
    kRenderGlow = 3,
    kRenderTransAlpha = 4,
    kRenderTransAdd = 5,
    kRenderFxNone = 0,
    kRenderFxPulseSlow = 1,
    kRenderFxPulseFast = 2,
    kRenderFxPulseSlowWide = 3,
    kRenderFxPulseFastWide = 4,
    kRenderFxFadeSlow = 5,
    kRenderFxFadeFast = 6,
    kRenderFxSolidSlow = 7,
    kRenderFxSolidFast = 8,
    kRenderFxStrobeSlow = 9,
    kRenderFxStrobeFast = 10,
    kRenderFxStrobeFaster = 11,
    kRenderFxFlickerSlow = 12,
    kRenderFxFlickerFast = 13,
    kRenderFxNoDissipation = 14,
    kRenderFxDistort = 15,
    kRenderFxHologram = 16,
    kRenderFxDeadPlayer = 17,
    kRenderFxExplode = 18,
    kRenderFxGlowShell = 19,
    kRenderFxClampMinScale = 20,
    kRenderFxLightMultiplier = 21
};

typedef enum {
    at_notice = 0,
    at_console = 1,
    at_aiconsole = 2,
    at_warning = 3,
    at_error = 4,
    at_logged = 5
} ALERT_TYPE;

// This numbering differs from HUD_PRINT: print_center is 1 while HUD_PRINTCENTER is 4, so the two
// are not interchangeable.
typedef enum { print_console = 0, print_center = 1, print_chat = 2 } PRINT_TYPE;

typedef enum {
    force_exactfile = 0,
    force_model_samebounds = 1,
    force_model_specifybounds = 2,
    force_model_specifybounds_if_avail = 3
} FORCE_TYPE;

// Listed out of order: dont_ignore_monsters is 0, ignore_monsters is 1 and missile is 2.
typedef enum { ignore_monsters = 1, dont_ignore_monsters = 0, missile = 2 } IGNORE_MONSTERS;

// Hull numbers of the engine's hull trace (pfnTraceHull): the map's clip hulls.
constexpr int TRACE_HULL_POINT = 0;
constexpr int TRACE_HULL_HUMAN = 1;  // a standing player: 32 x 32 x 72 around his origin
constexpr int TRACE_HULL_LARGE = 2;
constexpr int TRACE_HULL_HEAD = 3;  // a ducked player: 32 x 32 x 36

// As with IGNORE_MONSTERS, 0 means glass is not ignored.
typedef enum { ignore_glass = 1, dont_ignore_glass = 0 } IGNORE_GLASS;

// These values fill plugin_info_s::loadable and unloadable, and the now argument of the attach,
// detach, load and unload calls in metamod.h.
typedef enum { PT_NEVER = 0, PT_STARTUP = 1, PT_CHANGELEVEL = 2, PT_ANYTIME = 3, PT_ANYPAUSE = 4 } PLUG_LOADTIME;

// This is the reason argument of META_DETACH_FN, pfnUnloadPlugin and pfnUnloadPluginByHandle.
typedef enum {
    PNL_NULL = 0,
    PNL_INI_DELETED = 1,
    PNL_FILE_NEWER = 2,
    PNL_COMMAND = 3,
    PNL_CMD_FORCED = 4,
    PNL_DELAYED = 5,
    PNL_PLUGIN = 6,
    PNL_PLG_FORCED = 7,
    PNL_RELOAD = 8
} PL_UNLOAD_REASON;

// This is the tag argument of pfnGetGameInfo.
typedef enum {
    GINFO_NAME = 0,
    GINFO_DESC = 1,
    GINFO_GAMEDIR = 2,
    GINFO_DLL_FULLPATH = 3,
    GINFO_DLL_FILENAME = 4,
    GINFO_REALDLL_FULLPATH = 5
} ginfo_t;

// Stored in meta_globals_s as mres, prev_mres and status; MRES_UNSET is 0, so a zeroed
// meta_globals_s reads as unset.
typedef enum { MRES_UNSET = 0, MRES_IGNORED = 1, MRES_HANDLED = 2, MRES_OVERRIDE = 3, MRES_SUPERCEDE = 4 } META_RES;
