// Scenario files: one action per line, played against the simulated server
// with the plugin loaded. Every verb is a row of the verb table in
// scenario.cpp (name, argument counts, usage, handler); a handler gets the
// parsed line through a ScenarioCall.
#pragma once
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/screens.h"
#include "sim/transcript.h"

namespace sim {

// One scenario line after lexing: words with quotes and escapes resolved, and
// where each word starts in the raw line (for "rest of the line" arguments).
struct ScenarioStep {
    std::string file;
    int line = 0;
    std::string raw;
    std::vector<std::string> words;  // words[0] is the verb
    std::vector<size_t> offsets;     // start of each word in raw
    std::string body;                // text of a "<<END" block
    bool hasBody = false;
};

// A problem that stops the scenario: syntax, unknown player, bad value.
struct ScenarioError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ScenarioRunner;

// What a verb handler gets: its arguments (0 = first word after the verb).
struct ScenarioCall {
    ScenarioRunner &run;
    const ScenarioStep &step;

    size_t Count() const { return step.words.size() - 1; }
    const std::string &Word(size_t i) const;
    // A connected player by the name he was connected with; fails otherwise.
    int Player(size_t i) const;
    // A player, or 0 for "all".
    int PlayerOrAll(size_t i) const;
    int Int(size_t i) const;
    float Float(size_t i) const;
    // The raw text of the line from argument i on, as written (quotes kept).
    std::string Rest(size_t i) const;
    // The words from argument i on, joined with blanks (quotes resolved).
    std::string Joined(size_t i) const;
    [[noreturn]] void Fail(const std::string &why) const;
};

typedef void (*ScenarioHandler)(ScenarioCall &call);

struct ScenarioVerb {
    const char *name;
    int minArgs;
    int maxArgs;  // -1: any number
    const char *usage;
    ScenarioHandler handler;
    bool echo;         // shown in the transcript as the scenario's own line
    bool needsServer;  // boots the server (and loads the plugin) first
};

// Verb tables: the core table in scenario.cpp and one per game-event or
// movement file, each ending with a row whose name is null. Null-terminated list.
const ScenarioVerb *const *ScenarioVerbTables();
const ScenarioVerb *FindVerb(const std::string &name);

struct ScenarioOptions {
    std::string pluginPath;
    std::string serverDir;    // a server's game directory to read (never written); empty: none
    std::string screensPath;  // where the page of the players' screens goes; empty: no page
    bool json = false;
    bool verbose = false;
    bool strict = false;  // unexpected engine calls fail the run
    // Long runs: a stretch between expectation batches keeps at most this many
    // events (the oldest go first), and spent events are looked for once this
    // many new ones have piled up.
    size_t stretchLimit = 100000;
    size_t compactEvery = 1 << 15;
    FILE *out = stdout;
    FILE *err = stderr;
};

struct ScenarioRunner {
    ScenarioOptions options;
    Transcript transcript;
    std::string baseDir;  // directory of the scenario file, absolute
    bool booted = false;
    int maxPlayers = 16;
    size_t windowStart = 0;  // events an expectation batch looks at start here
    size_t windowEnd = 0;
    bool lastWasExpect = false;
    bool expectAhead = true;       // an expectation batch is still to come (else no window is kept)
    size_t windowLost = 0;         // events of the current stretch dropped to bound a long run
    size_t compactAt = 0;          // event count at which spent events are dropped next
    bool stoppedByEngine = false;  // a strict run ended at a fatal engine error
    int expectations = 0;
    int failures = 0;
    int problems = 0;  // lines that could not be played (the prompt goes on after them)
    ScreenBook screens;

    void Boot();
    // After every server frame a verb runs, and after every line: prints what
    // happened, ends a strict run at a fatal engine error, and drops the events
    // that nothing will read again, so long runs keep a bounded transcript.
    void AfterFrame(const ScenarioStep &step);
    void Fail(const ScenarioStep &step, const std::string &what);
    void Narrate(const std::string &text);
    ~ScenarioRunner();
};

// Reads and lexes a scenario file; syntax errors name the file and line.
std::vector<ScenarioStep> ParseScenarioFile(const std::string &path);
// firstLine: the number of the text's first line in FILE.
std::vector<ScenarioStep> ParseScenarioText(const std::string &text, const std::string &file, int firstLine = 1);

// Plays a whole scenario. Returns the process exit status: 0 passed, 1 an
// expectation failed (or, strict, an unexpected engine call), 2 the scenario
// itself is wrong (syntax, unknown player, plugin not loadable).
int RunScenarioFile(const std::string &path, const ScenarioOptions &options);

// The steps of a run, shared by the file and the prompt. StartRun gets a
// fresh server loop ready (and mounts --server's folder); PlayStep plays one
// line and prints what it caused; FinishRun takes the last picture, writes
// the screens page and returns the exit status. The two first throw
// ScenarioError when a line cannot be played.
void StartRun(ScenarioRunner &run, const ScenarioOptions &options, const std::string &baseDir);
// expectAhead: an expectation may still read what this step causes (an
// interactive session never knows, so keeps it).
void PlayStep(ScenarioRunner &run, const ScenarioStep &step, bool expectAhead = true);
int FinishRun(ScenarioRunner &run, const std::string &name);
// Prints a problem on the error stream, secrets masked.
void ReportProblem(const ScenarioRunner &run, const std::string &text);

// Reads scenario lines from IN and plays each at once (after the file PATH,
// when given): the operator's prompt. Wrong lines are reported and skipped;
// the exit status is FinishRun's, or 2 when a line could not be played.
int RunInteractive(FILE *in, const std::string &path, const ScenarioOptions &options);

}  // namespace sim
