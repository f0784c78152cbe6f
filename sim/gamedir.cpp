#include "sim/gamedir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "sim/engine.h"

namespace sim {

namespace fs = std::filesystem;

struct GameDirView {
    std::string root;         // the view: the server's root, made under /tmp
    std::string source;       // the folder mounted ("" for a scratch one)
    std::string previousCwd;  // where the process worked before the mount
};
static GameDirView view;

static bool Fail(std::string *error, const std::string &why) {
    if (error) *error = why;
    return false;
}

// Every entry of FROM becomes a link of the same name in INTO (INTO exists).
static bool LinkEntries(const fs::path &from, const fs::path &into, const std::string &skip, std::string *error) {
    std::error_code code;
    for (const fs::directory_entry &entry : fs::directory_iterator(from, code)) {
        std::string name = entry.path().filename().string();
        if (name == skip) continue;
        fs::create_symlink(entry.path(), into / name, code);
        if (code) return Fail(error, "cannot link " + entry.path().string() + ": " + code.message());
    }
    if (code) return Fail(error, "cannot read " + from.string() + ": " + code.message());
    return true;
}

bool GameDirMounted() { return !view.root.empty(); }

const std::string &GameDirSource() { return view.source; }

void GameDirUnmount() {
    if (view.root.empty()) return;
    if (!view.previousCwd.empty() && chdir(view.previousCwd.c_str()) != 0) {
        // The old folder may be gone; the view is removed all the same.
    }
    std::error_code ignored;
    fs::remove_all(view.root, ignored);  // removes the links, never what they point at
    if (E().gameDir.compare(0, view.root.size(), view.root) == 0) E().gameDir.clear();
    view = GameDirView{};
}

bool GameDirMount(const std::string &dir, std::string *error) {
    GameDirUnmount();
    fs::path source;
    std::string gameName = "tfc";
    std::error_code code;
    if (!dir.empty()) {
        source = fs::canonical(dir, code);
        if (code || !fs::is_directory(source)) return Fail(error, "no directory " + dir);
        gameName = source.filename().string();
        if (gameName.empty()) return Fail(error, dir + " cannot be a game directory");
    }
    char pattern[] = "/tmp/corvid-sim-XXXXXX";
    if (!mkdtemp(pattern)) return Fail(error, "cannot make a folder under /tmp");
    view.root = pattern;
    view.source = source.string();
    fs::path game = fs::path(view.root) / gameName;
    fs::create_directory(game, code);
    bool linked = !code;
    if (!linked) Fail(error, "cannot make " + game.string());
    if (linked && !source.empty()) {
        linked = LinkEntries(source, game, "", error);
        // What lies beside the game directory is a courtesy (area files): a
        // folder we may not read there does not stop the run.
        std::string ignored;
        if (linked && source.parent_path() != source) LinkEntries(source.parent_path(), view.root, gameName, &ignored);
    }
    char cwd[4096];
    if (linked && getcwd(cwd, sizeof(cwd))) view.previousCwd = cwd;
    if (!linked || chdir(view.root.c_str()) != 0) {
        if (linked) Fail(error, "cannot work in " + view.root);
        view.previousCwd.clear();
        GameDirUnmount();
        return false;
    }
    E().gameDir = game.string();
    return true;
}

// A link standing where a folder is needed becomes a real folder holding
// links to what the linked folder holds.
static bool UnfoldLink(const fs::path &at, std::string *error) {
    std::error_code code;
    fs::path target = fs::read_symlink(at, code);
    if (code) return Fail(error, "cannot read the link " + at.string());
    if (target.is_relative()) target = at.parent_path() / target;
    bool folder = fs::is_directory(target, code);
    fs::remove(at, code);
    if (code) return Fail(error, "cannot replace the link " + at.string());
    fs::create_directory(at, code);
    if (code) return Fail(error, "cannot make " + at.string());
    return !folder || LinkEntries(target, at, "", error);
}

std::string GameDirWritable(const std::string &name, std::string *error) {
    if (view.root.empty()) {
        Fail(error, "no game directory is mounted");
        return std::string();
    }
    fs::path relative(name);
    if (name.empty() || relative.is_absolute()) {
        Fail(error, "file names stay inside the game directory");
        return std::string();
    }
    for (const fs::path &part : relative)
        if (part == "..") {
            Fail(error, "file names stay inside the game directory");
            return std::string();
        }
    fs::path at(E().gameDir);
    std::error_code code;
    for (const fs::path &part : relative.parent_path()) {
        if (part.empty() || part == ".") continue;
        at /= part;
        fs::file_status status = fs::symlink_status(at, code);
        if (fs::is_symlink(status)) {
            if (!UnfoldLink(at, error)) return std::string();
        } else if (!fs::exists(status)) {
            fs::create_directory(at, code);
            if (code) {
                Fail(error, "cannot make " + at.string());
                return std::string();
            }
        } else if (!fs::is_directory(status)) {
            Fail(error, "a file stands where the folder " + at.string() + " is needed");
            return std::string();
        }
    }
    at /= relative.filename();
    // A link to the original file is dropped: the new file shadows it.
    if (fs::is_symlink(fs::symlink_status(at, code))) fs::remove(at, code);
    return at.string();
}

bool GameDirWrite(const std::string &name, const std::string &content, std::string *error) {
    std::string path = GameDirWritable(name, error);
    if (path.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return Fail(error, "cannot write " + path);
    out << content;
    return static_cast<bool>(out);
}

}  // namespace sim
