/*
 * Handles the corvid_forceconsistency server command by appending the named file to
 * ConsistencyTable. At map activation it precaches each listed file and asks the engine to require
 * an exact copy on clients. Refusals from AddProtectionEntry go to LogProtectionRefusal.
 */
#include "protection/consistency.h"

#include <cstring>

#include "base/plugin.h"
#include "protection/locks.h"

static const char CONSISTENCY_USAGE[] =
    "Usage: corvid_forceconsistency <file>  (clients must have this file exactly as the server;"
    " add it from addons/corvid/corvid.cfg)\n";

CORVID_ENTRY void AddConsistencyCommand() {
    // Returns at once when the handler is invoked under another command name.
    if (strcmp(g_engfuncs.pfnCmd_Argv(0), "corvid_forceconsistency") != 0) return;
    if (g_engfuncs.pfnCmd_Argc() < 2) {
        g_engfuncs.pfnServerPrint(CONSISTENCY_USAGE);
        return;
    }
    const char *name = g_engfuncs.pfnCmd_Argc() > 1 ? g_engfuncs.pfnCmd_Argv(1) : "";
    ProtectionRefusal refusal = AddProtectionEntry(ConsistencyTable, name, "");
    if (refusal != ProtectionRefusal::None) {
        LogProtectionRefusal(refusal, "consistency check for", name);
        return;
    }
    gpMetaUtilFuncs->pfnLogMessage(PLID, "Added consistency check for \"%s\".", name);
}

bool IsModelPrecache(const char *fileName) {
    // The extension may appear anywhere in the name, so "a.mdl.txt" also counts as a model.
    return strstr(fileName, ".mdl") != nullptr || strstr(fileName, ".spr") != nullptr;
}

void ApplyConsistencyChecks() {
    // Each activation precaches every entry again and overwrites its precacheIndex.
    for (int i = 0; i < ConsistencyTable.count; i++) {
        ProtectionEntry &entry = ConsistencyTable.entries[i];
        entry.precacheIndex = IsModelPrecache(entry.name) ? g_engfuncs.pfnPrecacheModel(entry.name)
                                                          : g_engfuncs.pfnPrecacheGeneric(entry.name);
        // A file the engine could not precache cannot be compared either.
        if (entry.precacheIndex > 0) g_engfuncs.pfnForceUnmodified(force_exactfile, nullptr, nullptr, entry.name);
    }
}
