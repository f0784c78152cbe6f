// The speedometer and the status block each player may see, sent only on
// change and formatted only when one of their inputs changed.
#pragma once
#include <cstddef>

#include "base/plugin.h"

struct PlayerRecord;

constexpr int HUD_BUILD_SIZE = 512;  // working buffers of both texts
constexpr int SPEEDO_BAR_CELLS = 14;
constexpr float SPEEDO_DEFAULT_SCALE = 1.7f;  // graph full scale without a speed limit

// Called from PlayerPreThink after its checks, in this order, with the
// player's record as the hook found it (null: nothing to do).
void UpdateSpeedometer(edict_t *pEntity, PlayerRecord *record);
void UpdateStatusHud(edict_t *pEntity, PlayerRecord *record);

// The texts alone. Colour bytes are written for the graph mode (text mode
// leaves them as given).
void BuildSpeedometerText(char *out, size_t size, int speedoMode, int speed, float maxSpeed, float limitFactor,
                          byte *red, byte *green, byte *blue);
void BuildStatusText(char *out, size_t size, edict_t *viewer);

// Nothing built yet for any player, as in a freshly loaded library. For tests.
void FreshLoadStatusHud();
