// The operator's and the player's guides, and the packaged corvid.cfg, checked
// against what the code registers and dispatches: nothing missing, nothing
// that does not exist, defaults as registered. The names come from the
// plugin's tables (registration at GameInit, the client command table, the
// trigger step), never from a list kept here.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/identity.h"
#include "commands/commands.h"
#include "players/playertable.h"
#include "protection/locks.h"
#include "sim/console.h"
#include "tests/support/events.h"
#include "tests/support/in_process.h"

namespace {

// Reads the file relative to CORVID_TEST_SOURCE_DIR in binary mode, so "\r" line endings stay in
// the text. A file that cannot be opened fails an expectation and yields empty text.
std::string ReadSource(const std::string &relative) {
    std::ifstream in(std::string(CORVID_TEST_SOURCE_DIR) + "/" + relative, std::ios::binary);
    EXPECT_TRUE(in.good()) << relative;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// getline splits on "\n" only, so a trailing "\r" stays on each line; Trim strips it.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Leading blanks and tabs are removed, and trailing ones plus "\r". A line of only blanks becomes
// empty.
std::string Trim(const std::string &text) {
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The cells of a table row "| a | b |".
std::vector<std::string> Cells(const std::string &row) {
    // The scan starts at index 1, skipping the row's leading "|". An escaped "\|" stays inside the
    // cell with its backslash, and text after the last unescaped "|" is dropped. For example, "| a
    // | b |" gives {"a", "b"}.
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < row.size(); i++) {
        if (row[i] == '|' && row[i - 1] != '\\') {
            cells.push_back(Trim(cell));
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    return cells;
}

// The rows of every table whose header's first cell is the heading: the cells of each row.
std::vector<std::vector<std::string>> TableRows(const std::string &guide, const std::string &heading) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> lines = Lines(guide);
    // A table is a line starting "| " directly followed by a "|---" line. Its rows run while lines
    // start with "|". Every table with this heading adds its rows.
    for (size_t i = 0; i + 1 < lines.size(); i++) {
        if (lines[i].rfind("| ", 0) != 0 || lines[i + 1].rfind("|---", 0) != 0) continue;
        if (Cells(lines[i]).front() != heading) continue;
        for (size_t j = i + 2; j < lines.size() && lines[j].rfind("|", 0) == 0; j++) rows.push_back(Cells(lines[j]));
    }
    return rows;
}

// The names a first cell lists: the first word of each `code` span.
std::set<std::string> NamesInCell(const std::string &cell) {
    // Only the first word of each code span counts, so "`corvid_x <value>`" lists "corvid_x"; text
    // outside backticks is ignored.
    std::set<std::string> names;
    static const std::regex code("`([^`]+)`");
    for (auto it = std::sregex_iterator(cell.begin(), cell.end(), code); it != std::sregex_iterator(); ++it) {
        std::string span = (*it)[1];
        names.insert(span.substr(0, span.find(' ')));
    }
    return names;
}

std::set<std::string> ListedNames(const std::string &guide, const std::string &heading) {
    std::set<std::string> names;
    // The union over the first cells of all matching rows; duplicates merge in the set.
    for (const auto &row : TableRows(guide, heading))
        for (const std::string &name : NamesInCell(row.front())) names.insert(name);
    return names;
}

// Collects capture group 1 of each match, so every pattern passed here needs one group.
std::set<std::string> Matches(const std::string &text, const std::string &pattern) {
    std::set<std::string> found;
    std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        found.insert((*it)[1]);
    return found;
}

// What the plugin registers at GameInit and answers as client commands.
struct CodeNames {
    std::vector<std::string> variables;
    std::vector<std::string> serverCommands;
    std::set<std::string> clientCommands;
    std::set<std::string> aliases;  // the names it runs in players' consoles
};

// Takes the names from the plugin attached in process, then unloads it, so that each test suite
// starts without the plugin loaded.
CodeNames NamesFromTheCode() {
    CodeNames names;
    std::string error;
    EXPECT_TRUE(corvid_test::AttachInProcess(4, &error)) << error;
    names.variables = sim::E().registeredCvars;
    for (const sim::ServerCommandEntry &command : sim::E().serverCommands) names.serverCommands.push_back(command.name);
    for (int i = 0; i < ClientCommandCount(); i++) names.clientCommands.insert(ClientCommandName(i));
    // SHOWLOCKS_COMMAND is added in addition to the command table's entries.
    names.clientCommands.insert(SHOWLOCKS_COMMAND);

    // Every alias the plugin sends: the connect, then every event with every trigger bit.
    sim::StartMap("2fort", 30);
    edict_t *player = sim::ConnectPlayer(1, sim::ConnectOptions{"Alice"});
    player->v.team = 1;
    player->v.playerclass = 3;
    player->v.health = 100;
    PlayerRecord &record = PlayerTable[1];
    // Only the eight trigger events plus awaitingSpawn are raised; the announcer's output is spk
    // commands, not aliases.
    for (bool PlayerRecord::*flag :
         {&PlayerRecord::pendingKill, &PlayerRecord::pendingDeath, &PlayerRecord::pendingSuicide,
          &PlayerRecord::pendingSentryLost, &PlayerRecord::pendingSentryKill, &PlayerRecord::pendingTeamCapture,
          &PlayerRecord::pendingEnemyCapture, &PlayerRecord::pendingRoundEnd, &PlayerRecord::awaitingSpawn})
        record.*flag = true;
    // All eight trigger bits, so every trigger alias is sent in this one frame.
    sim::SetCvar("corvid_triggers", "255");
    sim::RunFrame(0.01f);
    for (const std::string &text : corvid_test::Texts(sim::EventKind::StuffText, 1))
        for (const std::string &command : sim::SplitConsoleText(text))
            if (command.rfind("strigger_", 0) == 0 || command == PLAYER_CONFIG_ALIAS) names.aliases.insert(command);
    sim::UnloadPlugin();
    return names;
}

class Guides : public ::testing::Test {
protected:
    // Runs once for the suite; every test reads the same static names and guide texts.
    static void SetUpTestSuite() {
        code = NamesFromTheCode();
        operatorGuide = ReadSource("docs/operator.md");
        playerGuide = ReadSource("docs/player.md");
    }
    static CodeNames code;
    static std::string operatorGuide, playerGuide;
};
CodeNames Guides::code;
std::string Guides::operatorGuide, Guides::playerGuide;

TEST_F(Guides, EveryClientCommandAndNoOther) {
    // A lower bound, so an empty command table cannot make both directions pass trivially.
    ASSERT_GT(code.clientCommands.size(), 20u);
    std::set<std::string> listed = ListedNames(playerGuide, "Command");
    for (const std::string &name : code.clientCommands)
        EXPECT_TRUE(listed.count(name)) << name << " is not in player.md";
    // The reverse direction: a listed name that the code does not answer fails.
    for (const std::string &name : listed) EXPECT_TRUE(code.clientCommands.count(name)) << name << " is no command";
}

TEST_F(Guides, EveryAliasThePluginRunsAndNoOther) {
    ASSERT_EQ(code.aliases.size(), 11u);  // corvidconfig and ten triggers
    std::set<std::string> listed = ListedNames(playerGuide, "Alias");
    // Exact set equality: the Alias table must list all eleven and nothing else.
    EXPECT_EQ(listed, code.aliases);
    // Trigger names in any text of either guide are real ones.
    for (const std::string *guide : {&operatorGuide, &playerGuide})
        for (const std::string &name : Matches(*guide, "\\b(strigger_[a-z]+)"))
            EXPECT_TRUE(code.aliases.count(name)) << name;
}

TEST_F(Guides, EveryVariableWithItsDefaultAndEveryServerCommand) {
    ASSERT_EQ(code.variables.size(), 12u);
    std::set<std::string> listed;
    for (const auto &row : TableRows(operatorGuide, "Variable")) {
        ASSERT_GE(row.size(), 2u);
        for (const std::string &name : NamesInCell(row[0])) {
            listed.insert(name);
            const cvar_t *registered = nullptr;
            for (int i = 0; i < ConsoleVariableCount(); i++)
                if (name == ConsoleVariableAt(i)->name) registered = ConsoleVariableAt(i);
            // A listed name that is not registered is caught by the set comparison at the end.
            if (!registered) continue;  // reported below
            // The default column must read as the registered string in backticks, e.g. "`0`", or
            // "(empty)" when the default is the empty string.
            std::string shown = registered->string[0] ? "`" + std::string(registered->string) + "`" : "(empty)";
            EXPECT_EQ(row[1], shown) << name;
        }
    }
    std::set<std::string> variables(code.variables.begin(), code.variables.end());
    EXPECT_EQ(listed, variables);

    std::set<std::string> commands(code.serverCommands.begin(), code.serverCommands.end());
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(ListedNames(operatorGuide, "Server command"), commands);

    // Any corvid_ name in the text of either guide exists (the library's file names aside).
    for (const std::string *guide : {&operatorGuide, &playerGuide})
        for (const std::string &name : Matches(*guide, "\\b(corvid_[a-z_0-9]+)\\b(?![.])"))
            if (name != "corvid_mm_i386") EXPECT_TRUE(variables.count(name) || commands.count(name)) << name;
}

TEST_F(Guides, EveryFeatureAndTriggerBit) {
    for (int bit : {OPT_FLAG_TIMER, OPT_FLAG_DETAIL, OPT_SPEEDOMETER, OPT_STATUS_HUD, OPT_SPECTATE,
                    OPT_RESTING_GRENADES, OPT_DEAD_GRENADES, OPT_HEALTH_FLOOR, OPT_UNSTUCK, OPT_CHAT, OPT_PIPEBOMBS}) {
        char row[32];
        // Option rows use three hex digits and trigger rows two; for example, 128 is written "|
        // 128 (0x080) |" here and "| 128 (0x80) |" below.
        snprintf(row, sizeof(row), "| %d (0x%03x) |", bit, bit);
        EXPECT_NE(operatorGuide.find(row), std::string::npos) << row;
    }
    for (int bit : {TRIGGER_KILLED_SENTRY, TRIGGER_SENTRY_LOST, TRIGGER_TEAM_CAPTURE, TRIGGER_ENEMY_CAPTURE,
                    TRIGGER_ROUND_END, TRIGGER_SUICIDE, TRIGGER_DEATH, TRIGGER_KILL}) {
        char row[32];
        snprintf(row, sizeof(row), "| %d (0x%02x) |", bit, bit);
        EXPECT_NE(operatorGuide.find(row), std::string::npos) << row;
    }
}

// The shipped corvid.cfg: every variable an operator sets, with its default and a
// comment, every line commented out, the two example commands.
TEST_F(Guides, PackagedConfigurationListsEveryOperatorVariableCommentedOut) {
    std::vector<std::string> lines = Lines(ReadSource("scripts/package/addons/corvid/corvid.cfg"));
    for (const std::string &line : lines)
        EXPECT_TRUE(line.empty() || line.rfind("//", 0) == 0) << "not commented out: " << line;
    for (int i = 0; i < ConsoleVariableCount(); i++) {
        const cvar_t *variable = ConsoleVariableAt(i);
        std::string name = variable->name;
        // The expected line is "//name \"default\"", using the registered default.
        std::string setting = "//" + name + " \"" + variable->string + "\"";
        int found = 0;
        for (size_t j = 0; j < lines.size(); j++) {
            // A line counts only if it starts with "//name ", so one variable name that is a
            // prefix of another cannot match it.
            if (lines[j].find(name) == std::string::npos || lines[j].rfind("//" + name + " ", 0) != 0) continue;
            found++;
            EXPECT_EQ(lines[j], setting);
            // The line above must be a "// " comment with some text after it.
            EXPECT_TRUE(j > 0 && lines[j - 1].rfind("// ", 0) == 0 && lines[j - 1].size() > 3)
                << name << ": no comment";
        }
        bool written = name == "corvid_version" || name == "corvid_scores";  // set by the plugin, not the operator
        // corvid_version and corvid_scores must be absent; every other variable must appear
        // exactly once.
        EXPECT_EQ(found, written ? 0 : 1) << name;
    }
    // Each example command must start some line, commented out like everything else.
    for (const char *example : {"//corvid_addcvarlock ", "//corvid_forceconsistency "}) {
        bool present = false;
        for (const std::string &line : lines) present = present || line.rfind(example, 0) == 0;
        EXPECT_TRUE(present) << example;
    }
}

}  // namespace
