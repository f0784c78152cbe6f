// The top floor: the two hook tables Metamod copies out and the registration.
// Nothing under src/ outside this folder includes this header.
#pragma once
#include "base/plugin.h"

extern "C" {
int GetEntityAPI2(DLL_FUNCTIONS *pFunctionTable, int *interfaceVersion);
int GetEngineFunctions(enginefuncs_t *pengfuncsFromEngine, int *interfaceVersion);
}

extern const DLL_FUNCTIONS GameHookTable;    // game-library pre-hooks
extern const enginefuncs_t EngineHookTable;  // engine pre-hooks (user messages)

// GameInit: every console variable and server command, in the order the
// engine lists them.
void RegisterConsoleVariablesAndCommands();

// Every feature's tables back to what a freshly loaded library holds. Tests
// call it between runs; a server process never does (it loads once). The web
// reporter is left out: its worker lives as long as the process.
void FreshLoadAll();
