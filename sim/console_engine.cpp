// The server console as an operator knows it: Metamod's "meta" command for
// the one plugin loaded, and the engine's own variables an operator sets.
// (A variable's name alone prints its value: see ExecuteServerCommand.)
#include "sim/console_engine.h"

#include <cstdio>
#include <string>

#include "sim/engine.h"
#include "sim/host.h"

namespace sim {

// The Metamod the simulator stands in for (the one the plugin was run under).
static const char METAMOD_NAME[] = "Metamod";
static const char METAMOD_VERSION[] = "1.21p38";
// Compared as a whole string with the plugin's ifvers in MetaVersion; any other text is printed as
// older but still accepted.
static const char METAMOD_INTERFACE[] = "5:13";
static const int PLUGIN_FILE_COLUMN = 16;  // Metamod cuts longer file names to this width

// Every line goes into the transcript as a server print for player 0, ending in a line end.
static void Print(const std::string &line) { RecordText(EventKind::ServerPrint, 0, line + "\n"); }

// Pads with spaces up to width but never cuts, so a text already as wide or wider comes back whole
// and pushes later columns right. For example, Padded("RUN", 4) gives "RUN ".
static std::string Padded(const std::string &text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Gives the short column labels for a plugin's load and unload times; a value outside the enum
// gives "?".
static const char *LoadTimeName(PLUG_LOADTIME time) {
    switch (time) {
        case PT_NEVER: return "Never";
        case PT_STARTUP: return "Start";
        case PT_CHANGELEVEL: return "Chlvl";
        case PT_ANYTIME: return "ANY";
        case PT_ANYPAUSE: return "Pause";
    }
    return "?";
}

// Keeps only the part after the last '/'. For example, a path ending "/dlls/x.so" gives "x.so". An
// empty host path prints as "(linked in)".
static std::string PluginFile() {
    const std::string &path = H().sourcePath;
    if (path.empty()) return "(linked in)";
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// " [ 1] corvid utils v2  RUN   -    corvid_mm_i386.s  v2.02.1   ini   Start Never"
static std::string ListRow(const std::string &lead, const std::string &name, size_t nameWidth,
                           const std::string &status, const std::string &pending, const std::string &file,
                           const std::string &version, const std::string &source, const std::string &load,
                           const std::string &unload) {
    // The file cell is first cut to PLUGIN_FILE_COLUMN and then padded back to it, so it is the
    // one column of fixed width; the other cells only pad.
    return lead + Padded(name, nameWidth) + "  " + Padded(status, 4) + "  " + Padded(pending, 4) + " " +
           Padded(file.substr(0, PLUGIN_FILE_COLUMN), PLUGIN_FILE_COLUMN) + "  " + Padded(version, 9) + " " +
           Padded(source, 5) + " " + Padded(load, 5) + " " + unload;
}

static void MetaList() {
    const plugin_info_t *info = H().info;
    Print("Currently loaded plugins:");
    std::string name = info ? info->name : "";
    // The description column is at least 11 wide, the width of the header word "description", and
    // widens to the plugin's name so that header and row line up.
    size_t width = name.size() > 11 ? name.size() : 11;
    Print(ListRow("      ", "description", width, "stat", "pend", "file", "vers", "src", "load", "unlod"));
    // The header prints even with nothing loaded. Plugin info that is present but not attached
    // counts as no plugin.
    if (!info || !H().attached) {
        Print("0 plugins, 0 running");
        return;
    }
    Print(ListRow(" [ 1] ", name, width, "RUN", "-", PluginFile(), std::string("v") + info->version, "ini",
                  LoadTimeName(info->loadable), LoadTimeName(info->unloadable)));
    Print("1 plugins, 1 running");
}

static void MetaCvars() {
    const plugin_info_t *info = H().info;
    std::string plugin = info ? info->name : "";
    Print("Registered plugin cvars:");
    // A row's "[nn] " prefix plus the plugin name is plugin.size()+5 characters wide, so padding
    // "plugin" to that width lines the cvar column up under its header.
    Print(" " + Padded("plugin", plugin.size() + 5) + "  " + Padded("cvar", 22) + "value");
    int count = 0;
    for (const std::string &name : E().registeredCvars) {
        char index[16];
        // %2d right-aligns one-digit counts, so the first row reads "[ 1]".
        snprintf(index, sizeof(index), "[%2d]", ++count);
        // The value is read live from the engine's cvar table and quoted, so an empty or unknown
        // value prints as "".
        Print(" " + std::string(index) + " " + plugin + "  " + Padded(name, 22) + "\"" + CvarText(name.c_str()) + "\"");
    }
    Print(std::to_string(count) + " cvars");
}

static void MetaCmds() {
    const plugin_info_t *info = H().info;
    std::string plugin = info ? info->name : "";
    Print("Registered plugin commands:");
    Print(" " + Padded("plugin", plugin.size() + 5) + "  command");
    int count = 0;
    for (const ServerCommandEntry &command : E().serverCommands) {
        char index[16];
        snprintf(index, sizeof(index), "[%2d]", ++count);
        Print(" " + std::string(index) + " " + plugin + "  " + command.name);
    }
    Print(std::to_string(count) + " commands");
}

static void MetaVersion() {
    Print(std::string(METAMOD_NAME) + " v" + METAMOD_VERSION + " (stood in for by corvid-sim), plugin interface " +
          METAMOD_INTERFACE);
    const plugin_info_t *info = H().info;
    if (!info) {
        Print("no plugin loaded");
        return;
    }
    Print(std::string("plugin [ 1] ") + info->name + " v" + info->version + ", " + info->date + ", by " + info->author +
          ", " + info->url);
    Print(std::string("  log tag ") + info->logtag + ", file " + PluginFile() + ", loads " +
          LoadTimeName(info->loadable) + ", unloads " + LoadTimeName(info->unloadable));
    std::string note = std::string(info->ifvers) == METAMOD_INTERFACE ? "" : " (older than Metamod's; accepted)";
    Print(std::string("  plugin interface ") + info->ifvers + note);
}

struct MetaSubcommand {
    const char *name;
    void (*run)();
    const char *help;
};

static const MetaSubcommand META_SUBCOMMANDS[] = {
    {"version", MetaVersion, "display Metamod's version and the plugin's"},
    {"list", MetaList, "list the plugins loaded"},
    {"cvars", MetaCvars, "list the variables the plugin registered, with their values"},
    {"cmds", MetaCmds, "list the server commands the plugin registered"},
};

// argv[0] is "meta" itself. A second word naming a subcommand runs it. With no second word, or an
// unknown one, the usage text prints, preceded by an "Unrecognized" line only when a word was
// given.
static void MetaCommand(const CommandArgs &args) {
    if (args.argv.size() >= 2)
        for (const MetaSubcommand &sub : META_SUBCOMMANDS)
            if (args.argv[1] == sub.name) {
                sub.run();
                return;
            }
    if (args.argv.size() >= 2) Print("Unrecognized meta command: " + args.argv[1]);
    Print("usage: meta <command> [<arguments>]");
    for (const MetaSubcommand &sub : META_SUBCOMMANDS) Print("   " + Padded(sub.name, 10) + sub.help);
}

// SetEngineCommand stores by name and RegisterEngineCvar overwrites, so running this again
// replaces the handler and sets both passwords back to empty.
void InstallEngineConsole() {
    SetEngineCommand("meta", MetaCommand);
    // The engine's own secrets, empty until the configuration sets them.
    RegisterEngineCvar("rcon_password", "");
    RegisterEngineCvar("sv_password", "");
}

}  // namespace sim
