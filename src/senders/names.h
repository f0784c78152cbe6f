// The team and class names players see, in chat, the HUD and log lines.
#pragma once

// "Blue", "Red", ...; "Unknown" outside 0..4.
const char *TeamName(int team);
// "scout", "medic", ...; "unknown" outside 0..11.
const char *ClassName(int playerClass);
