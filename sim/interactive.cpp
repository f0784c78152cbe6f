// The operator's prompt: scenario lines typed (or piped) one at a time, each
// played at once, its part of the transcript printed before the next is read.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/scenario.h"

namespace sim {

static const char INTERACTIVE_FILE[] = "<stdin>";

// Ctrl-C at the prompt ends the session like "quit": the read is interrupted
// (no restart), so the run finishes and removes its copy of the game directory.
static volatile sig_atomic_t interrupted = 0;
static void OnInterrupt(int) { interrupted = 1; }

static bool ReadLine(FILE *in, std::string *line) {
    line->clear();
    int c;
    while (!interrupted && (c = fgetc(in)) != EOF) {
        if (c == '\n') return true;
        *line += static_cast<char>(c);
    }
    return !interrupted && !line->empty();
}

static std::string Trim(const std::string &text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The closing tag when the line opens a text block ("... <<END"), else "".
static std::string BlockTag(const std::string &line) {
    std::string trimmed = Trim(line);
    size_t blank = trimmed.find_last_of(" \t");
    if (blank == std::string::npos) return std::string();
    std::string last = trimmed.substr(blank + 1);
    if (last.size() < 3 || last.compare(0, 2, "<<") != 0) return std::string();
    for (size_t i = 2; i < last.size(); i++)
        if (last[i] == '"' || last[i] == '\\') return std::string();
    return last.substr(2);
}

static void Prompt(bool tty, const char *text) {
    if (!tty) return;
    fputs(text, stderr);
    fflush(stderr);
}

static void ListVerbs(FILE *out) {
    for (const ScenarioVerb *const *table = ScenarioVerbTables(); *table; table++)
        for (const ScenarioVerb *verb = *table; verb->name; verb++) fprintf(out, "%s\n", verb->usage);
    fprintf(out, "quit (or end of input) ends the session\n");
    fflush(out);
}

int RunInteractive(FILE *in, const std::string &path, const ScenarioOptions &options) {
    ScenarioRunner run;
    run.options = options;
    std::vector<ScenarioStep> fileSteps;
    try {
        if (!path.empty()) fileSteps = ParseScenarioFile(path);
        std::filesystem::path file(path);
        StartRun(run, options, file.has_parent_path() ? file.parent_path().string() : ".");
    } catch (const ScenarioError &error) {
        ReportProblem(run, error.what());
        return 2;
    }
    // A wrong line is reported and the session goes on: the operator types the next.
    auto play = [&run](const std::vector<ScenarioStep> &steps) {
        for (const ScenarioStep &step : steps) {
            try {
                PlayStep(run, step);
            } catch (const ScenarioError &error) {
                run.problems++;
                ReportProblem(run, error.what());
            }
        }
    };
    play(fileSteps);

    bool tty = isatty(fileno(in));
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    if (tty) fprintf(stderr, "corvid-sim: type scenario lines; \"help\" lists them, \"quit\" ends\n");
    int lineNumber = 0;
    std::string line;
    while (Prompt(tty, "corvid-sim> "), ReadLine(in, &line)) {
        lineNumber++;
        std::string word = Trim(line);
        if (word == "quit" || word == "exit") break;
        if (word == "help") {
            ListVerbs(run.options.out);
            continue;
        }
        int firstLine = lineNumber;
        std::string chunk = line + "\n";
        std::string tag = BlockTag(line);
        if (!tag.empty()) {
            std::string bodyLine;
            while (Prompt(tty, "...> "), ReadLine(in, &bodyLine)) {
                lineNumber++;
                chunk += bodyLine + "\n";
                if (Trim(bodyLine) == tag) break;
            }
        }
        std::vector<ScenarioStep> steps;
        try {
            steps = ParseScenarioText(chunk, INTERACTIVE_FILE, firstLine);
        } catch (const ScenarioError &error) {
            run.problems++;
            ReportProblem(run, error.what());
            continue;
        }
        play(steps);
    }
    return FinishRun(run, path.empty() ? INTERACTIVE_FILE : path);
}

}  // namespace sim
