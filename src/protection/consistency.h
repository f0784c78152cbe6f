// File consistency: the operator's corvid_forceconsistency list, precached and
// enforced as exact copies at each map's activation. The engine reports a
// mismatch through the InconsistentFile hook.
#pragma once

// Handler of corvid_forceconsistency <file>.
void AddConsistencyCommand();

// ServerActivate: precache every listed file and have the engine enforce it.
void ApplyConsistencyChecks();

// Models and sprites go through model precaching, everything else generic.
bool IsModelPrecache(const char *fileName);
