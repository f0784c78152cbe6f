// The server console's answers an operator expects from a real server with
// Metamod: "meta version|list|cvars|cmds" for the one plugin loaded.
#pragma once

namespace sim {

// Installs "meta" beside the engine's commands and registers the engine's
// password variables; run after every engine reset.
void InstallEngineConsole();

}  // namespace sim
