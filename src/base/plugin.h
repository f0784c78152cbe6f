// Process-wide engine and Metamod handles, the meta-result convention and the
// small accessors every subsystem uses. Set once by the entry points.
#pragma once
#include "sdk/hl_engine.h"
#include "sdk/hl_pmove.h"
#include "sdk/metamod.h"

// Functions the engine or Metamod call directly may arrive with 4-byte stack
// alignment on i386; g++ assumes 16 unless told otherwise.
#if defined(__i386__) && defined(__GNUC__)
#define CORVID_ENTRY __attribute__((force_align_arg_pointer))
#else
#define CORVID_ENTRY
#endif

#if defined(__GNUC__)
#define CORVID_PRINTF(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define CORVID_PRINTF(fmtIndex, firstArg)
#endif

extern enginefuncs_t g_engfuncs;         // copy of the engine table (first 155 slots used)
extern globalvars_t *gpGlobals;          // engine globals
extern mutil_funcs_t *gpMetaUtilFuncs;   // Metamod utilities, from Meta_Query
extern meta_globals_t *gpMetaGlobals;    // mres / status, from Meta_Attach
extern gamedll_funcs_t *gpGamedllFuncs;  // stored, not otherwise used
extern plugin_info_t Plugin_info;        // our identity towards Metamod

#define PLID (&Plugin_info)

// Every hook writes exactly one result, at its end.
inline void SetMetaResult(META_RES result) { gpMetaGlobals->mres = result; }

inline const char *STRING(string_t offset) { return gpGlobals->pStringBase + offset; }
inline entvars_t *VARS(edict_t *pent) { return pent ? &pent->v : nullptr; }
inline int ENTINDEX(const edict_t *pent) { return g_engfuncs.pfnIndexOfEdict(pent); }
inline edict_t *INDEXENT(int index) { return g_engfuncs.pfnPEntityOfEntIndex(index); }
// Empty or unset engine string.
inline bool IsNullString(string_t s) { return s == 0 || STRING(s)[0] == '\0'; }
