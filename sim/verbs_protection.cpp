// Scenario verbs for the operator's side of protection and map flow.
#include <sstream>

#include "sim/scenario.h"
#include "sim/server.h"

namespace sim {

// The configuration the server runs while a level loads, as an operator's
// server config (MAP "*": every level) or a map's own config (MAP its name).
// The lines are server console lines; a later block for the same MAP replaces it.
static void VerbMapConfig(ScenarioCall &call) {
    if (!call.step.hasBody) call.Fail("usage: mapconfig MAP|* <<END, server console lines, END");
    std::vector<std::string> lines;
    std::istringstream body(call.step.body);
    std::string line;
    while (std::getline(body, line)) {
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line.compare(first, 2, "//") == 0) continue;
        lines.push_back(line.substr(first));
    }
    SV().mapConfigs[call.Word(0)] = lines;
}

extern const ScenarioVerb PROTECTION_VERBS[] = {
    {"mapconfig", 1, 1, "mapconfig MAP|* <<END (server console lines run while that level, or every level, loads) END",
     VerbMapConfig, true, true},
    {nullptr, 0, 0, nullptr, nullptr, false, false},
};

}  // namespace sim
