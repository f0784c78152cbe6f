// corvid-sim: plays a scenario file against the simulated server with the
// plugin loaded and prints what players and the operator see.
#include <cstdio>
#include <cstring>
#include <string>

#include "sim/scenario.h"

#ifndef CORVID_DEFAULT_PLUGIN
#define CORVID_DEFAULT_PLUGIN ""
#endif

static void Usage(FILE *to) {
    fprintf(to,
            "usage: corvid-sim [--plugin PATH] [--json] [--verbose] [--strict] [--verbs] SCENARIO\n"
            "  --plugin PATH  the plugin library to load (default: %s)\n"
            "  --json         one JSON object per line instead of the readable transcript\n"
            "  --verbose      also hook results and the commands the game library saw\n"
            "  --strict       fail when the plugin calls an engine function the server does not serve,\n"
            "                 or when one of its hooks writes no meta result\n"
            "  --verbs        list the scenario actions\n"
            "exit status: 0 passed, 1 an expectation failed, 2 the scenario or the plugin could not be run\n",
            CORVID_DEFAULT_PLUGIN);
}

int main(int argc, char **argv) {
    sim::ScenarioOptions options;
    options.pluginPath = CORVID_DEFAULT_PLUGIN;
    std::string scenario;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--plugin" && i + 1 < argc) {
            options.pluginPath = argv[++i];
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--strict") {
            options.strict = true;
        } else if (arg == "--verbs") {
            for (const sim::ScenarioVerb *const *table = sim::ScenarioVerbTables(); *table; table++)
                for (const sim::ScenarioVerb *verb = *table; verb->name; verb++)
                    printf("%s\n", verb->usage);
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
    if (scenario.empty()) {
        Usage(stderr);
        return 2;
    }
    return sim::RunScenarioFile(scenario, options);
}
