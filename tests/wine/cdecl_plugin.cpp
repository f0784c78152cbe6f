// A plugin whose GiveFnptrsToDll is built cdecl, as a missing __stdcall would
// build it. The Wine handshake must reject it: it shows the stack check works.
#include "sdk/metamod.h"

#define EXPORT extern "C" __declspec(dllexport)

EXPORT void GiveFnptrsToDll(enginefuncs_t *, globalvars_t *) {}
EXPORT int Meta_Query(char *, plugin_info_t **, mutil_funcs_t *) { return 0; }
EXPORT int Meta_Attach(PLUG_LOADTIME, META_FUNCTIONS *, meta_globals_t *, gamedll_funcs_t *) { return 0; }
EXPORT int Meta_Detach(PLUG_LOADTIME, PL_UNLOAD_REASON) { return 0; }
EXPORT int GetEntityAPI2(DLL_FUNCTIONS *, int *) { return 0; }
EXPORT int GetEngineFunctions(enginefuncs_t *, int *) { return 0; }
