// corvid-sim: plays a scenario file against the simulated server with the
// plugin loaded and prints what players and the operator see.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/scenario.h"

#ifndef CORVID_DEFAULT_PLUGIN
// When the build defines no default plugin, the default is an empty path, so a run without
// --plugin hands an empty plugin path to the options.
#define CORVID_DEFAULT_PLUGIN ""
#endif

// Writes the help to `to`: stdout for --help, which exits 0, or stderr for a bad argument or a
// missing scenario, which exits 2. The two defaults it shows come from a default-built
// ScenarioOptions, so they always match what that struct starts with.
static void Usage(FILE *to) {
    fprintf(to,
            "usage: corvid-sim [--plugin PATH] [--server DIR] [--screens FILE.html] [--json] [--verbose] [--strict]\n"
            "                  [--stretch-limit N] [--compact-every N] SCENARIO | --interactive [SCENARIO] | --verbs\n"
            "  --plugin PATH  the plugin library to load (default: %s)\n"
            "  --server DIR   a server's game directory: its files are read, never written (what the\n"
            "                 scenario writes goes to a private copy for the run)\n"
            "  --screens FILE.html  a page drawing every player's screen at each \"screenshot\" and at the end\n"
            "  --interactive  play SCENARIO (if given), then read lines from standard input and play each at once\n"
            "  --json         one JSON object per line instead of the readable transcript\n"
            "  --verbose      also hook results and the commands the game library saw\n"
            "  --strict       fail when the plugin calls an engine function the server does not serve,\n"
            "                 when one of its hooks writes no meta result, or (at once) on a call the\n"
            "                 real engine would stop the server on\n"
            "  --verbs        list the scenario actions\n"
            "  --stretch-limit N  events kept between two expectation batches (default %zu; the oldest go)\n"
            "  --compact-every N  new events between two looks for spent ones (default %zu)\n"
            "exit status: 0 passed, 1 an expectation failed or a strict run failed, 2 the scenario or the plugin\n"
            "could not be run\n",
            CORVID_DEFAULT_PLUGIN, sim::ScenarioOptions{}.stretchLimit, sim::ScenarioOptions{}.compactEvery);
}

// A count for an option: a whole number from 1 on.
static bool ReadCount(const char *text, size_t *count) {
    char *end = nullptr;
    unsigned long long value = strtoull(text, &end, 10);
    // Rejects empty text, trailing characters ("5x" leaves end on the 'x') and zero; only then is
    // the count stored.
    if (!*text || *end || value < 1) return false;
    *count = static_cast<size_t>(value);
    return true;
}

int main(int argc, char **argv) {
    sim::ScenarioOptions options;
    options.pluginPath = CORVID_DEFAULT_PLUGIN;
    std::string scenario;
    bool interactive = false;
    // Arguments are read left to right, and a repeated option overrides the earlier one.
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        // An option that takes a value needs one after it; "--plugin" as the last argument falls
        // to the final else and exits 2.
        if (arg == "--plugin" && i + 1 < argc) {
            options.pluginPath = argv[++i];
        } else if (arg == "--server" && i + 1 < argc) {
            options.serverDir = argv[++i];
        } else if (arg == "--screens" && i + 1 < argc) {
            options.screensPath = argv[++i];
        } else if (arg == "--interactive") {
            interactive = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--strict") {
            options.strict = true;
        } else if (arg == "--stretch-limit" && i + 1 < argc && ReadCount(argv[i + 1], &options.stretchLimit)) {
            i++;
        } else if (arg == "--compact-every" && i + 1 < argc && ReadCount(argv[i + 1], &options.compactEvery)) {
            i++;
        } else if (arg == "--verbs") {
            // Prints every verb's usage line from each table, stopping at the null table pointer
            // and at each table's null-named entry; it returns at once, so later arguments go
            // unchecked.
            for (const sim::ScenarioVerb *const *table = sim::ScenarioVerbTables(); *table; table++)
                for (const sim::ScenarioVerb *verb = *table; verb->name; verb++) printf("%s\n", verb->usage);
            return 0;
        } else if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (!arg.empty() && arg[0] != '-' && scenario.empty()) {
            scenario = arg;
        } else {
            Usage(stderr);
            return 2;
        }
    }
    // Interactive mode allows an empty scenario, and then only standard input is played.
    if (interactive) return sim::RunInteractive(stdin, scenario, options);
    if (scenario.empty()) {
        Usage(stderr);
        return 2;
    }
    // Whatever RunScenarioFile returns becomes the process's exit status.
    return sim::RunScenarioFile(scenario, options);
}
