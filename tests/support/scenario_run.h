// Plays a scenario in process and keeps what it printed, for tests of the
// simulator's own language and tools.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "sim/scenario.h"

namespace corvid_test {

struct ScenarioRun {
    int status;
    std::string out, err;
};

// The plugin of this build tree (CTest passes it in CORVID_PLUGIN).
inline sim::ScenarioOptions PluginOptions() {
    sim::ScenarioOptions options;
    const char *plugin = getenv("CORVID_PLUGIN");
    options.pluginPath = plugin ? plugin : "";
    return options;
}

inline ScenarioRun PlayFile(const std::string &path, sim::ScenarioOptions options) {
    if (options.pluginPath.empty()) options.pluginPath = PluginOptions().pluginPath;
    options.out = tmpfile();
    options.err = tmpfile();
    ScenarioRun run;
    run.status = sim::RunScenarioFile(path, options);
    for (auto [file, target] : {std::pair{options.out, &run.out}, std::pair{options.err, &run.err}}) {
        rewind(file);
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) target->append(buffer, got);
        fclose(file);
    }
    return run;
}

// Writes TEXT as NAME in the test's scratch folder and plays it.
inline ScenarioRun PlayScenario(const std::string &name, const std::string &text,
                                const sim::ScenarioOptions &options = PluginOptions()) {
    std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << text;
    return PlayFile(path, options);
}

}  // namespace corvid_test
