// Who we are towards Metamod and in the welcome text: one constant each.
// Neutral: they name no outside site.
#pragma once

inline constexpr char PLUGIN_AUTHOR[] = "the corvid developers";
inline constexpr char PLUGIN_URL[] = "https://corvid.invalid/";

// The alias a connecting player's console runs: his own configuration hook.
// The plugin defines none.
inline constexpr char PLAYER_CONFIG_ALIAS[] = "corvidconfig";
