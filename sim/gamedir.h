// The game directory the simulated server reads from: a folder on disk seen
// through a private view, so that nothing a scenario writes ever lands in the
// operator's folder.
//
// The view is a fresh folder under /tmp standing for the server's root: one
// link for every entry beside the game directory, and the game directory
// itself as a real folder whose entries are links into the original. Reading
// follows the links; writing replaces the links on the way by real folders
// (their entries linked again) and never writes through a link. The process
// works in the view's root, where a server runs, so paths the plugin opens on
// its own (the FoXBot area files under foxbot/tfc/areas/) resolve as on a
// real server.
#pragma once
#include <string>

namespace sim {

// Mounts DIR (empty: a scratch game directory "tfc" with nothing in it) as the
// game directory: E().gameDir names the view's game directory and the working
// directory becomes the view's root. A mounted view is unmounted first.
bool GameDirMount(const std::string &dir, std::string *error);
// Removes the view and goes back to the working directory of before.
void GameDirUnmount();
bool GameDirMounted();
// The folder mounted; empty for a scratch game directory or none.
const std::string &GameDirSource();

// The path in the view where the file NAME (relative to the game directory,
// no ".." in it) can be written without touching the original folder; empty
// with the reason when it cannot.
std::string GameDirWritable(const std::string &name, std::string *error);
// Writes the whole file NAME into the view.
bool GameDirWrite(const std::string &name, const std::string &content, std::string *error);

}  // namespace sim
