/*
 * Turns scenario text into checked steps, then plays them one by one against the simulated server
 * and plugin. ParseScenarioText splits the lines, lexes each into words with their offsets,
 * gathers "<<TAG" text blocks and checks every step against the verb tables (expectations in full)
 * before anything runs. StartRun resets the shared engine, server and game directory state;
 * PlayStep starts the server when a verb needs it, keeps the expectation window over E().events,
 * calls the verb's handler and then AfterFrame. AfterFrame prints new events, stops on fatal
 * engine errors in strict mode, follows the screens page and compacts spent events while keeping
 * every position into them valid. Expectations read either the events in the window or the current
 * state, and FinishRun turns failures and problems into the exit code 0, 1 or 2.
 */
#include "sim/scenario.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "sim/engine.h"
#include "sim/gamedir.h"
#include "sim/host.h"
#include "sim/secrets.h"
#include "sim/map_objects.h"
#include "sim/server.h"
#include "sim/world.h"

namespace sim {

// ---- lexing

static std::string Where(const ScenarioStep &step) { return step.file + ":" + std::to_string(step.line); }

// Value of one hex digit in either case, or -1 for any other character: 'B' gives 11, 'g' gives
// -1.
static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Words separated by blanks; "..." groups and knows \n \t \\ \" \xNN.
static void LexWords(ScenarioStep &step) {
    // Fills words and offsets side by side; each offset is where its word starts in raw (for a
    // quoted word, the opening quote), which Rest and the "<<TAG" check rely on.
    const std::string &raw = step.raw;
    size_t pos = 0, n = raw.size();
    while (pos < n) {
        while (pos < n && (raw[pos] == ' ' || raw[pos] == '\t' || raw[pos] == '\r')) pos++;
        if (pos >= n) break;
        // Recorded before the quote is skipped, so Rest(i) hands back the word exactly as written,
        // quotes and escapes included.
        step.offsets.push_back(pos);
        std::string word;
        // A quoted word may hold blanks; "" gives an empty word, which is still pushed as a word.
        if (raw[pos] == '"') {
            pos++;
            bool closed = false;
            while (pos < n) {
                char c = raw[pos++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // Ordinary characters are copied as they are, and so is a backslash that is the
                // last character of the line.
                if (c != '\\' || pos >= n) {
                    word += c;
                    continue;
                }
                // The character after a backslash picks the escape; the backslash and its
                // character both count as consumed.
                char e = raw[pos++];
                switch (e) {
                    case 'n': word += '\n'; break;
                    case 't': word += '\t'; break;
                    case '\\': word += '\\'; break;
                    case '"': word += '"'; break;
                    case 'x':
                        // Two hex digits must follow the x: "\x7e" gives the byte 7*16+14 = 126
                        // and advances past both digits.
                        if (pos + 1 < n && HexDigit(raw[pos]) >= 0 && HexDigit(raw[pos + 1]) >= 0) {
                            word += static_cast<char>(HexDigit(raw[pos]) * 16 + HexDigit(raw[pos + 1]));
                            pos += 2;
                            break;
                        }
                        throw ScenarioError(Where(step) + ": \\x needs two hex digits");
                    // An unknown escape is kept literally, so "\q" stays the two characters
                    // backslash and q.
                    default: word += '\\'; word += e;
                }
            }
            // A quote that runs to the end of the line is an error; a word is never allowed to
            // span lines.
            if (!closed) throw ScenarioError(Where(step) + ": missing closing quote");
        } else {
            while (pos < n && raw[pos] != ' ' && raw[pos] != '\t' && raw[pos] != '\r') word += raw[pos++];
        }
        // Words and offsets stay the same length: one offset was pushed before each word.
        step.words.push_back(word);
    }
}

// Declared ahead because the parser validates expectation lines while reading, before the
// expectation code below is defined.
static void CheckExpectation(const ScenarioStep &step);

// firstLine is the file line number of the first line of text; each step keeps file and line for
// the messages Where builds.
std::vector<ScenarioStep> ParseScenarioText(const std::string &text, const std::string &file, int firstLine) {
    std::vector<ScenarioStep> steps;
    std::vector<std::string> lines;
    {
        // All lines are read first so that a text block can consume the lines after it by
        // advancing the same index the outer loop uses.
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
    }
    for (size_t i = 0; i < lines.size(); i++) {
        std::string line = lines[i];
        // One trailing carriage return is stripped so files with CRLF endings read like LF files.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        // Blank lines and lines whose first non-blank character is '#' are skipped; a '#' later on
        // a line is an ordinary word.
        if (first == std::string::npos || line[first] == '#') continue;
        ScenarioStep step;
        step.file = file;
        step.line = static_cast<int>(i) + firstLine;
        // raw starts at the first non-blank character, so every offset is relative to the trimmed
        // line.
        step.raw = line.substr(first);
        LexWords(step);
        // "<<TAG" at the end of a line takes the following lines up to TAG as its text.
        const std::string &last = step.words.back();
        // The marker must start with "<<", have a non-empty tag and be written bare: a quoted
        // "<<END" starts with a quote at its offset and so stays an ordinary word.
        if (last.size() > 2 && last.compare(0, 2, "<<") == 0 && step.raw.compare(step.offsets.back(), 2, "<<") == 0) {
            std::string tag = last.substr(2);
            // A line holding only "<<TAG" has no action for the block to belong to.
            if (step.words.size() < 2) throw ScenarioError(Where(step) + ": a text block needs an action before it");
            // The marker and the blanks before it are cut from raw, so Rest and the transcript
            // echo show the line without it.
            step.raw.erase(step.offsets.back());
            while (!step.raw.empty() && (step.raw.back() == ' ' || step.raw.back() == '\t')) step.raw.pop_back();
            step.words.pop_back();
            step.offsets.pop_back();
            step.hasBody = true;
            bool ended = false;
            // The closing line may be indented, but the rest of it must equal the tag exactly;
            // trailing blanks make it an ordinary body line.
            for (i++; i < lines.size(); i++) {
                std::string bodyLine = lines[i];
                if (!bodyLine.empty() && bodyLine.back() == '\r') bodyLine.pop_back();
                size_t start = bodyLine.find_first_not_of(" \t");
                if (start != std::string::npos && bodyLine.substr(start) == tag) {
                    ended = true;
                    break;
                }
                // Each body line gets a newline, so a non-empty body always ends with one and an
                // empty block gives an empty body.
                step.body += bodyLine + "\n";
            }
            if (!ended) throw ScenarioError(Where(step) + ": block ends without its closing line \"" + tag + "\"");
        }
        // Looked up across every verb table, so verbs defined in other files parse like the ones
        // here.
        const ScenarioVerb *verb = FindVerb(step.words[0]);
        if (!verb) throw ScenarioError(Where(step) + ": unknown action \"" + step.words[0] + "\"");
        // The count excludes the verb itself; maxArgs -1 means no upper limit. "kill a b" gives 2
        // words against a minimum of 3 and fails with the usage text.
        int count = static_cast<int>(step.words.size()) - 1;
        if (count < verb->minArgs || (verb->maxArgs >= 0 && count > verb->maxArgs))
            throw ScenarioError(Where(step) + ": wrong number of words; usage: " + verb->usage);
        // Expectations are fully checked at parse time, so a malformed one stops the file before
        // any step has run.
        if (step.words[0] == "expect") CheckExpectation(step);
        steps.push_back(std::move(step));
    }
    return steps;
}

// Binary mode keeps carriage returns for the parser to strip; the whole file is read into one
// string with lines numbered from the default first line.
std::vector<ScenarioStep> ParseScenarioFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ScenarioError(path + ": cannot read the scenario file");
    std::stringstream text;
    text << in.rdbuf();
    return ParseScenarioText(text.str(), path);
}

// ---- calls

const std::string &ScenarioCall::Word(size_t i) const {
    // Index 0 is the first word after the verb; a missing word throws through Fail, naming it
    // counted from 1.
    if (i + 1 >= step.words.size()) Fail("missing word " + std::to_string(i + 1));
    return step.words[i + 1];
}

// FindClientByLabel gives 0 for an unknown label, and slot 0 is never a player here, so 0 means
// not found.
int ScenarioCall::Player(size_t i) const {
    const std::string &name = Word(i);
    int index = FindClientByLabel(name);
    if (index) return index;
    std::string known;
    // Player slots run from 1 to maxClients; only connected ones are listed in the error.
    for (int p = 1; p <= E().globals.maxClients; p++)
        if (E().clients[p].connected) known += (known.empty() ? "" : ", ") + ClientLabel(p);
    // Fail throws, so control never falls off the end of this function.
    Fail("unknown player \"" + name + "\" (connected: " + (known.empty() ? "nobody" : known) + ")");
}

// The word "all" gives 0, which the callers of PlayerOrAll pass on as every player.
int ScenarioCall::PlayerOrAll(size_t i) const { return Word(i) == "all" ? 0 : Player(i); }

// Base 0 accepts "0x10" as 16 and "010" as 8; the whole word must be consumed, so "12a" fails.
int ScenarioCall::Int(size_t i) const {
    const std::string &word = Word(i);
    char *end = nullptr;
    long value = strtol(word.c_str(), &end, 0);
    if (word.empty() || *end) Fail("\"" + word + "\" is not a whole number");
    return static_cast<int>(value);
}

// The whole word must be a number: "1.5" passes, "1.5s" fails.
float ScenarioCall::Float(size_t i) const {
    const std::string &word = Word(i);
    char *end = nullptr;
    float value = strtof(word.c_str(), &end);
    if (word.empty() || *end) Fail("\"" + word + "\" is not a number");
    return value;
}

// Raw text from word i on, with its original spacing and quotes: for "cmd bob say  hi" Rest(1) is
// "say  hi"; with no such word it is empty.
std::string ScenarioCall::Rest(size_t i) const {
    if (i + 1 >= step.offsets.size()) return std::string();
    return step.raw.substr(step.offsets[i + 1]);
}

// Words from i on joined by single spaces after lexing, so quotes are gone and escapes already
// applied; empty when there are none.
std::string ScenarioCall::Joined(size_t i) const {
    std::string text;
    for (size_t w = i + 1; w < step.words.size(); w++) text += (w > i + 1 ? " " : "") + step.words[w];
    return text;
}

// Throws rather than returns: the step stops and the error carries the step's file and line.
void ScenarioCall::Fail(const std::string &why) const { throw ScenarioError(Where(step) + ": " + why); }

// ---- the runner

void ScenarioRunner::Boot() {
    // Runs once; maxPlayers must be settled before the first verb that needs the server, which is
    // why maxplayers refuses once booted.
    if (booted) return;
    std::string error;
    if (!ServerBoot(maxPlayers, options.pluginPath, &error))
        throw ScenarioError("cannot load the plugin " + options.pluginPath + ": " + error);
    booted = true;
}

// Recorded for the transcript only: no expectation reads them (hooks without a
// meta result are counted as they are recorded).
static bool NeverExpected(const Event &e) {
    // Matches what Candidates reads: the "game" kind takes only GameSaw events starting with
    // "ClientCommand " (14 characters), and no kind takes hook results.
    return e.kind == EventKind::HookResult ||
           (e.kind == EventKind::GameSaw && e.text.compare(0, 14, "ClientCommand ") != 0);
}

// Drops what is printed, delivered to the consoles and outside the stretch the
// next expectation batch looks at; inside it, what no expectation reads, and
// beyond the limit the oldest. Every position kept into the events moves with them.
static void DropSpentEvents(ScenarioRunner &run) {
    // Works on the shared event list and only when it has grown to compactAt, so the cost of a
    // pass is spread over many events.
    std::vector<Event> &events = E().events;
    if (events.size() < run.compactAt) return;
    // done is the smallest position every reader has reached: the transcript printer, stuff
    // delivery and, when a screens page is written, its follower; events from done on are always
    // kept.
    size_t done = std::min(run.transcript.printed, SV().stuffDelivered);
    if (!run.options.screensPath.empty()) done = std::min(done, run.screens.followed);
    // With an expectation still ahead, events from windowStart on may be read by its batch; with
    // none ahead, everything already consumed can go.
    size_t stretchFrom = run.expectAhead ? std::min(run.windowStart, done) : done;
    std::vector<char> drop(events.size(), 0);
    size_t keptInStretch = 0;
    for (size_t i = 0; i < done; i++) {
        // Before the stretch everything consumed goes; inside it only events no expectation reads.
        drop[i] = i < stretchFrom || NeverExpected(events[i]);
        if (!drop[i]) keptInStretch++;
    }
    // Beyond the limit the oldest go, down to half of it, so the next cut is far away.
    if (keptInStretch > run.options.stretchLimit) {
        // Cutting down to half the limit: with a limit of 1000 and 1200 kept, 700 of the oldest
        // go, leaving 500. Each one is counted in windowLost so expectations can say they cannot
        // tell.
        size_t excess = keptInStretch - run.options.stretchLimit / 2;
        for (size_t i = stretchFrom; i < done && excess > 0; i++) {
            if (drop[i]) continue;
            drop[i] = 1;
            excess--;
            run.windowLost++;
        }
    }
    // The screens page reads the events as they come: it is brought up to date first (AfterFrame).
    size_t *positions[] = {&run.transcript.printed, &SV().stuffDelivered, &run.windowStart, &run.windowEnd,
                           &run.screens.followed};
    constexpr int POSITION_COUNT = static_cast<int>(sizeof(positions) / sizeof(positions[0]));
    size_t moved[POSITION_COUNT] = {};
    size_t kept = 0;
    // Runs one past the end so a position equal to the old size maps to the new size; a position
    // at a dropped event moves to the next kept one.
    for (size_t i = 0; i <= events.size(); i++) {
        for (int p = 0; p < POSITION_COUNT; p++)
            if (*positions[p] == i) moved[p] = kept;
        if (i < events.size() && !drop[i]) {
            // Compacts in place while keeping the order of the events.
            if (kept != i) events[kept] = std::move(events[i]);
            kept++;
        }
    }
    // Positions past the end of the list are left as they were.
    for (int p = 0; p < POSITION_COUNT; p++)
        if (*positions[p] <= events.size()) *positions[p] = moved[p];
    events.resize(kept);
    // The next pass waits until compactEvery more events have arrived.
    run.compactAt = events.size() + run.options.compactEvery;
}

// Runs after every step and after every frame of frame and wait; new events are printed first so
// the transcript is up to date before any are dropped.
void ScenarioRunner::AfterFrame(const ScenarioStep &step) {
    PrintNewEvents(transcript);
    // In strict mode the first fatal engine error ends the run; stoppedByEngine makes
    // RunScenarioFile return 1 rather than 2.
    if (booted && options.strict && E().fatalErrorCount > 0) {
        // The real server process has ended: nothing after this would run.
        stoppedByEngine = true;
        throw ScenarioError(Where(step) + ": the real engine shuts the server down here: " + E().fatalErrors.front());
    }
    if (booted && !options.screensPath.empty()) ScreensFollow(screens);
    // While a batch of expectations runs, its window is left alone; compaction resumes after the
    // next step that is not an expectation.
    if (!lastWasExpect) DropSpentEvents(*this);
}

// Counts the failure and lets the run go on; the text passes through MaskSecrets before it is
// written anywhere.
void ScenarioRunner::Fail(const ScenarioStep &step, const std::string &what) {
    failures++;
    std::string text = MaskSecrets(Where(step) + ": " + what);
    fprintf(options.err, "%s\n", text.c_str());
    // A second copy goes to the transcript stream when it differs from the error stream and is not
    // JSON, so the failure shows in place.
    if (options.out != options.err && !options.json) fprintf(options.out, "!! FAILED %s\n", text.c_str());
}

// Writes the masked text only; the exit code is decided by the caller.
void ReportProblem(const ScenarioRunner &run, const std::string &text) {
    fprintf(run.options.err, "%s\n", MaskSecrets(text).c_str());
}

// Narration is recorded as an event, so it appears in the transcript in order with what the engine
// and plugin did.
void ScenarioRunner::Narrate(const std::string &text) {
    Event event;
    event.kind = EventKind::Narration;
    event.text = text;
    Record(std::move(event));
}

// Unmounting here means a run never leaves its game directory mounted after the runner is gone.
ScenarioRunner::~ScenarioRunner() { GameDirUnmount(); }

// Relative paths are taken from the scenario's own folder; empty and absolute paths pass
// unchanged.
static std::string PathFrom(const ScenarioRunner &run, const std::string &path) {
    if (path.empty() || path[0] == '/') return path;
    return run.baseDir + "/" + path;
}

// A file written without a game directory goes into a scratch one.
static void NeedGameDir(const ScenarioCall &call) {
    // Mounts an empty path when nothing is mounted, which the comment above calls the scratch
    // directory.
    std::string error;
    if (!GameDirMounted() && !GameDirMount("", &error)) call.Fail(error);
}

// ---- verbs: server, level, world

static void VerbMaxPlayers(ScenarioCall &call) {
    // The number of slots is given to ServerBoot, so it cannot change once the server exists.
    if (call.run.booted) call.Fail("maxplayers must come before the server starts (before map, connect, cvar ...)");
    int count = call.Int(0);
    // The upper bound comes from MAX_SIM_CLIENTS.
    if (count < 1 || count > MAX_SIM_CLIENTS) call.Fail("maxplayers is 1 to 32");
    call.run.maxPlayers = count;
}

static void VerbFrameRate(ScenarioCall &call) {
    float rate = call.Float(0);
    // Written as a negated range so that a "nan" word, which strtof accepts, is refused too.
    if (!(rate >= 1.0f && rate <= 1000.0f)) call.Fail("frame rate is 1 to 1000 frames per second");
    // wait turns seconds into frames with this rate.
    SV().frameRate = rate;
}

// The folder is read through a private view: what the scenario writes never reaches it.
static void VerbGameDir(ScenarioCall &call) {
    // With --server the game directory is fixed by StartRun and cannot be replaced.
    if (!call.run.options.serverDir.empty()) call.Fail("the game directory is the one given with --server");
    std::string path = PathFrom(call.run, call.Word(0));
    if (!std::filesystem::is_directory(path)) call.Fail("no directory " + path);
    std::string error;
    if (!GameDirMount(path, &error)) call.Fail(error);
}

static void VerbFile(ScenarioCall &call) {
    const std::string &name = call.Word(0);
    // Any ".." in the name (even "a..b") and a leading '/' are refused.
    if (name.find("..") != std::string::npos || name[0] == '/') call.Fail("file names stay inside the game directory");
    // The block text when one is given, otherwise the remaining words joined by single spaces.
    std::string content = call.step.hasBody ? call.step.body : call.Joined(1);
    // Without a block at least one word of text must follow the name.
    if (!call.step.hasBody && call.Count() < 2) call.Fail("usage: file NAME TEXT, or file NAME <<END ... END");
    NeedGameDir(call);
    std::string error;
    if (!GameDirWrite(name, content, &error)) call.Fail(error);
}

// A FoXBot area file for a map, from lines "x1 y1 x2 y2 z BLUE_NAME RED_NAME
// [YELLOW_NAME GREEN_NAME]" (one rectangle each), written into the game
// directory; corvid_foxbotareas is pointed at it, as an operator would.
static void VerbAreaFile(ScenarioCall &call) {
    // Each non-blank body line is lexed like a step line, so team names with blanks can be quoted.
    if (!call.step.hasBody) call.Fail("usage: areafile MAP <<END, one area a line, END");
    std::string records;
    int count = 0;
    std::istringstream lines(call.step.body);
    std::string text;
    while (std::getline(lines, text)) {
        if (text.find_first_not_of(" \t") == std::string::npos) continue;
        ScenarioStep area;
        area.file = call.step.file;
        area.line = call.step.line;
        area.raw = text;
        LexWords(area);
        // Five numbers and two to four names make 7 to 9 words.
        if (area.words.size() < 7 || area.words.size() > 9)
            call.Fail("an area is x1 y1 x2 y2 z BLUE_NAME RED_NAME [YELLOW_NAME GREEN_NAME], not \"" + text + "\"");
        float v[5];
        // Read with strtof and no end check, so a word that is not a number gives 0.
        for (int i = 0; i < 5; i++) v[i] = strtof(area.words[i].c_str(), nullptr);
        // Four corners at height z, in the order (x1,y1), (x2,y1), (x2,y2), (x1,y2).
        const float corners[4][3] = {{v[0], v[1], v[4]}, {v[2], v[1], v[4]}, {v[2], v[3], v[4]}, {v[0], v[3], v[4]}};
        // 308 bytes: 48 bytes of corners (4 corners of 3 four-byte floats), four 64-byte name
        // fields at 48 + 64*team ending at 304, then 4 bytes of flags; names left out stay zero.
        char record[308] = {};
        memcpy(record, corners, sizeof(corners));
        for (size_t team = 0; team < 4 && team + 5 < area.words.size(); team++)
            snprintf(record + 48 + 64 * team, 64, "%s", area.words[team + 5].c_str());
        const int32_t flags = 0xF;  // all four bits an area needs to take part in lookups
        memcpy(record + 304, &flags, 4);
        // Records follow one another with no separator, in body order.
        records.append(record, sizeof(record));
        count++;
    }
    // A 48-byte header: a tag at offset 0, the version at 8, the record count at 12, and the map
    // name in 32 bytes from 16 (at most 31 characters); integers go in native byte order.
    char header[48] = "FoXBot";
    const int32_t version = 1;
    memcpy(header + 8, &version, 4);
    memcpy(header + 12, &count, 4);
    snprintf(header + 16, 32, "%s", call.Word(0).c_str());
    NeedGameDir(call);
    std::string error;
    // The file lands under foxbot/tfc/areas in the game directory, named after the map with
    // ".far".
    if (!GameDirWrite("foxbot/tfc/areas/" + call.Word(0) + ".far", std::string(header, sizeof(header)) + records,
                      &error))
        call.Fail(error);
    // The cvar is set to that folder's full path under the mounted game directory, with a trailing
    // slash.
    SetCvar("corvid_foxbotareas", (E().gameDir + "/foxbot/tfc/areas/").c_str());
}

static void VerbMaps(ScenarioCall &call) {
    // Appends to the list; StartRun is what clears it.
    for (size_t i = 0; i < call.Count(); i++) E().validMaps.push_back(call.Word(i));
}

static void VerbWorld(ScenarioCall &call) {
    std::string error;
    // Each line is added and then the whole world is installed again.
    if (!AddWorldLine(call.Joined(0), &error)) call.Fail(error);
    InstallWorld();
}

static void VerbWorldFile(ScenarioCall &call) {
    std::string error;
    if (!LoadWorldFile(PathFrom(call.run, call.Word(0)), &error)) call.Fail(error);
    InstallWorld();
}

// classname comes first, then the keys in the order written; an empty key is refused, an empty
// value is allowed. StartRun clears the list.
static void VerbEntity(ScenarioCall &call) {
    MapEntity entity;
    entity.keys.push_back({"classname", call.Word(0)});
    for (size_t i = 1; i < call.Count(); i++) {
        const std::string &word = call.Word(i);
        size_t eq = word.find('=');
        // eq == 0 means the word starts with '=', so the key would be empty.
        if (eq == std::string::npos || eq == 0) call.Fail("entity keys are written key=value, not \"" + word + "\"");
        entity.keys.push_back({word.substr(0, eq), word.substr(eq + 1)});
    }
    SV().mapEntities.push_back(entity);
}

static void VerbMap(ScenarioCall &call) {
    // -1 is passed when no time limit is given.
    float minutes = call.Count() > 1 ? call.Float(1) : -1.0f;
    ServerStartMap(call.Word(0), minutes);
}

// The value is the remaining words joined by single spaces; with none it is empty.
static void VerbCvar(ScenarioCall &call) { SetCvar(call.Word(0).c_str(), call.Joined(1).c_str()); }

// Rest keeps the console line as written, quotes included.
static void VerbServer(ScenarioCall &call) { ServerConsoleLine(call.Rest(0)); }

// ---- verbs: players

static void VerbConnect(ScenarioCall &call) {
    // Clients join a running level, so a map must have been started first.
    if (!SV().mapRunning) call.Fail("no level is running yet: start one with \"map NAME\" first");
    ConnectOptions options;
    options.name = call.Word(0);
    // Stays 0 unless slot= is given.
    int slot = 0;
    for (size_t i = 1; i < call.Count(); i++) {
        const std::string &word = call.Word(i);
        if (word == "bot") {
            options.kind = ClientKind::Bot;
        } else if (word == "hltv") {
            options.kind = ClientKind::Proxy;
        } else if (word.compare(0, 5, "slot=") == 0) {
            // atoi gives 0 for a non-number, which the range check then refuses.
            slot = atoi(word.c_str() + 5);
            if (slot < 1 || slot > E().globals.maxClients) call.Fail("slot is 1 to maxplayers");
        } else if (word.compare(0, 3, "id=") == 0) {
            options.userId = atoi(word.c_str() + 3);
        } else if (word.compare(0, 5, "auth=") == 0) {
            options.authId = word.substr(5);
        } else if (word.compare(0, 5, "name=") == 0) {
            options.name = word.substr(5);
        } else if (size_t equals = word.find('=');
                   equals != std::string::npos && ClientConsole().cvars.count(word.substr(0, equals))) {
            // One of his own client variables, set before he connects.
            options.clientVars.emplace_back(word.substr(0, equals), word.substr(equals + 1));
        } else {
            // A name=value word whose name is not among the client console's variables ends here
            // too.
            call.Fail("unknown connect option \"" + word +
                      "\" (slot=N id=N auth=ID name=NETNAME bot hltv, or VARIABLE=VALUE of his client)");
        }
    }
    // The label is the first word even when name= gives another net name; it must not belong to a
    // connected player.
    if (FindClientByLabel(call.Word(0))) call.Fail("a player \"" + call.Word(0) + "\" is already connected");
    // ServerConnect returning false covers both a full server and a requested slot that is taken.
    if (!ServerConnect(slot, options, call.Word(0))) call.Fail("no free client slot (or the slot is taken)");
}

static void VerbDisconnect(ScenarioCall &call) { ServerDisconnect(call.Player(0), "left the game"); }

// Names map to their position, spectator 0 to green 4; otherwise any whole number is accepted, "7"
// giving 7.
static int TeamNumber(const ScenarioCall &call, const std::string &word) {
    static const char *const names[] = {"spectator", "blue", "red", "yellow", "green"};
    for (int t = 0; t < 5; t++)
        if (word == names[t]) return t;
    char *end = nullptr;
    long value = strtol(word.c_str(), &end, 0);
    if (word.empty() || *end)
        call.Fail("unknown team \"" + word + "\" (blue, red, yellow, green, spectator or a number)");
    return static_cast<int>(value);
}

// Names map to their position: "none" is 0, "engineer" 9, "civilian" 11; otherwise any whole
// number.
static int ClassNumber(const ScenarioCall &call, const std::string &word) {
    static const char *const names[] = {"none",  "scout", "sniper", "soldier",  "demoman", "medic",
                                        "hwguy", "pyro",  "spy",    "engineer", "random",  "civilian"};
    for (int c = 0; c < 12; c++)
        if (word == names[c]) return c;
    char *end = nullptr;
    long value = strtol(word.c_str(), &end, 0);
    if (word.empty() || *end) call.Fail("unknown class \"" + word + "\"");
    return static_cast<int>(value);
}

// "1,2,3" passes and blanks after the commas are skipped by %f; text after the third number is not
// checked.
static void ReadVector(const ScenarioCall &call, const std::string &text, float *out) {
    if (sscanf(text.c_str(), "%f,%f,%f", &out[0], &out[1], &out[2]) != 3)
        call.Fail("a vector is written x,y,z, not \"" + text + "\"");
}

// Entity fields a scenario may set and check, by name.
struct FieldRef {
    // FieldOf sets exactly one of these for a known name; the pointers point into the entity's
    // fields.
    float *real = nullptr;
    int *whole = nullptr;
    float *vector = nullptr;
};

// The pointers stay valid as long as the edict does; callers use them at once.
static FieldRef FieldOf(const ScenarioCall &call, edict_t *ed, const std::string &name) {
    entvars_t &v = ed->v;
    FieldRef ref;
    if (name == "team")
        ref.whole = &v.team;
    else if (name == "class")
        ref.whole = &v.playerclass;
    else if (name == "health")
        ref.real = &v.health;
    else if (name == "armour" || name == "armor")
        ref.real = &v.armorvalue;
    else if (name == "maxspeed")
        ref.real = &v.maxspeed;
    else if (name == "flags")
        ref.whole = &v.flags;
    else if (name == "deadflag")
        ref.whole = &v.deadflag;
    else if (name == "solid")
        ref.whole = &v.solid;
    else if (name == "movetype")
        ref.whole = &v.movetype;
    else if (name == "iuser1")
        ref.whole = &v.iuser1;
    else if (name == "iuser3")
        ref.whole = &v.iuser3;
    else if (name == "waterlevel")
        ref.whole = &v.waterlevel;
    else if (name == "frags")
        ref.real = &v.frags;
    else if (name == "dmg")
        ref.real = &v.dmg;
    else if (name == "origin")
        ref.vector = v.origin;
    else if (name == "velocity")
        ref.vector = v.velocity;
    else if (name == "angles")
        ref.vector = v.v_angle;
    else if (name == "view_ofs")
        ref.vector = v.view_ofs;
    else
        call.Fail("unknown field \"" + name +
                  "\" (team class health armour maxspeed flags deadflag solid movetype iuser1 iuser3 waterlevel frags "
                  "dmg origin velocity angles view_ofs)");
    // Reached only for known names, since Fail throws for the rest.
    return ref;
}

// A connected player, or an entity the game made during play (see object).
static edict_t *PlayerOrObject(const ScenarioCall &call, size_t i) {
    // Map object labels are tried first, so an object shadows a player with the same label.
    if (edict_t *object = MapObjectByLabel(call.Word(i))) return object;
    return EdictOf(call.Player(i));
}

// Fields are applied left to right; if one fails, the earlier ones stay set.
static void VerbSet(ScenarioCall &call) {
    edict_t *ed = PlayerOrObject(call, 0);
    for (size_t i = 1; i < call.Count(); i++) {
        const std::string &word = call.Word(i);
        size_t eq = word.find('=');
        // Each field word must contain '='; the value may be empty.
        if (eq == std::string::npos) call.Fail("fields are written name=value, not \"" + word + "\"");
        std::string name = word.substr(0, eq), value = word.substr(eq + 1);
        FieldRef ref = FieldOf(call, ed, name);
        // team and class take names or numbers; other whole fields use strtol base 0 with no end
        // check, so a value that is not a number stores 0.
        if (name == "team") {
            *ref.whole = TeamNumber(call, value);
        } else if (name == "class") {
            *ref.whole = ClassNumber(call, value);
        } else if (ref.whole) {
            *ref.whole = static_cast<int>(strtol(value.c_str(), nullptr, 0));
        } else if (ref.real) {
            *ref.real = strtof(value.c_str(), nullptr);
        } else {
            // Vectors are read strictly through ReadVector.
            ReadVector(call, value, ref.vector);
            // Setting angles copies v_angle into angles too, so both fields hold the same angles.
            if (name == "angles")
                for (int a = 0; a < 3; a++) ed->v.angles[a] = ed->v.v_angle[a];
            // After a new origin the absolute bounds are rebuilt from mins and maxs so they agree
            // with it.
            if (name == "origin")
                for (int a = 0; a < 3; a++) {
                    ed->v.absmin[a] = ed->v.origin[a] + ed->v.mins[a];
                    ed->v.absmax[a] = ed->v.origin[a] + ed->v.maxs[a];
                }
        }
    }
}

// A missing class or team is passed as -1.
static void VerbSpawn(ScenarioCall &call) {
    int index = call.Player(0);
    int playerClass = call.Count() > 1 ? ClassNumber(call, call.Word(1)) : -1;
    int team = call.Count() > 2 ? TeamNumber(call, call.Word(2)) : -1;
    GameSpawn(index, playerClass, team);
}

// The console text goes through as written, quotes included.
static void VerbCmd(ScenarioCall &call) { PlayerTypes(call.Player(0), call.Rest(1)); }

// The chat box sends the line in quotes, as "messagemode" does.
static void VerbSay(ScenarioCall &call) {
    // words[0] is "say" or "say_team", both rows use this handler: "say bob hi there" makes bob
    // type: say "hi there".
    PlayerTypes(call.Player(0), call.step.words[0] + " \"" + call.Rest(1) + "\"");
}

// The game library stuffs text into a client's console (it uses the same engine call as the plugin).
static void VerbStuff(ScenarioCall &call) {
    // The "%s" format keeps a '%' in the text from being read as a directive.
    EngineTable().pfnClientCommand(EdictOf(call.Player(0)), "%s", call.Joined(1).c_str());
    // Marks the event the call just recorded as the game's, which Noticeable skips; this needs the
    // call to record one event at the end of the list.
    E().events.back().msgName = "game";
}

// Replaces any alias of that name; the body is the remaining words joined by single spaces.
static void VerbAlias(ScenarioCall &call) {
    int index = call.Player(0);
    SV().clients[index].console.aliases[call.Word(1)] = call.Joined(2);
}

// The player's own config files, run by his client before it joined: aliases,
// variables and binds stay; what would go to a server is dropped (not connected yet).
static void VerbConfig(ScenarioCall &call) {
    // The body runs through the player's console as his own lines.
    if (!call.step.hasBody) call.Fail("usage: config PLAYER <<END, console lines, END");
    ClientConsole &console = SV().clients[call.Player(0)].console;
    // Executed before the queues are emptied, so what the config would send or act on is dropped
    // while what it defines stays.
    console.Execute(call.step.body);
    // Emptied in this order right after Execute, so nothing from the config reaches the server or
    // later steps.
    console.TakeOutgoing();
    console.TakeActions();
    ServerUserInfoFromConsole(call.Player(0));
}

// The value replaces any earlier one; user info is rebuilt from the console variables afterwards.
static void VerbClientVar(ScenarioCall &call) {
    int index = call.Player(0);
    SV().clients[index].console.cvars[call.Word(1)] = call.Joined(2);
    ServerUserInfoFromConsole(index);
}

// Narrates a player's state: what the plugin and the game see of him, and his console.
static void VerbShow(ScenarioCall &call) {
    // A snapshot of the entity fields and the console's aliases, narrated as one event.
    int index = call.Player(0);
    const entvars_t &v = EdictOf(index)->v;
    char text[512];
    snprintf(text, sizeof(text),
             "  %s: \"%s\" user id %d, team %d, class %d, health %g, armour %g, deadflag %d, flags 0x%x, "
             "origin %g,%g,%g, velocity %g,%g,%g, angles %g,%g,%g",
             ClientLabel(index).c_str(), StringOf(v.netname), E().clients[index].userId, v.team, v.playerclass,
             v.health, v.armorvalue, v.deadflag, v.flags, v.origin[0], v.origin[1], v.origin[2], v.velocity[0],
             v.velocity[1], v.velocity[2], v.v_angle[0], v.v_angle[1], v.v_angle[2]);
    // The 512-byte buffer caps the field line; aliases are appended to the string without a cap.
    std::string line = text;
    const ClientConsole &console = SV().clients[index].console;
    // One indented line per alias.
    for (const auto &[name, body] : console.aliases) line += "\n    alias " + name + " \"" + body + "\"";
    call.run.Narrate(line);
}

// ---- verbs: time

static void VerbFrame(ScenarioCall &call) {
    // One frame when no count is given; each frame is followed by AfterFrame so events are printed
    // and compacted as they come.
    int count = call.Count() ? call.Int(0) : 1;
    if (count < 1 || count > 1000000) call.Fail("frame count is 1 to 1000000");
    // AfterFrame may throw in strict mode, which stops the loop at that frame.
    for (int i = 0; i < count; i++) {
        ServerFrame();
        call.run.AfterFrame(call.step);
    }
}

static void VerbWait(ScenarioCall &call) {
    // Only the word "quiet" may follow the seconds.
    float seconds = call.Float(0);
    bool quiet = call.Count() > 1;
    if (quiet && call.Word(1) != "quiet") call.Fail("usage: wait SECONDS [quiet]");
    if (!(seconds > 0.0f && seconds <= 36000.0f)) call.Fail("wait is more than 0 and at most 36000 seconds");
    // Rounded to the nearest frame: 0.25 s at 100 frames per second is 25 frames.
    int count = static_cast<int>(std::lround(seconds * SV().frameRate));
    // A very short wait still runs one frame: 0.001 s rounds to 0 and becomes 1.
    if (count < 1) count = 1;
    Transcript &transcript = call.run.transcript;
    // The transcript counts the HUD texts it hides in hiddenHud, reported once after the loop.
    transcript.hideHud = quiet;
    transcript.hiddenHud = 0;
    for (int i = 0; i < count; i++) {
        ServerFrame();
        call.run.AfterFrame(call.step);
    }
    // Restored after the loop so later steps show HUD texts again.
    transcript.hideHud = false;
    if (transcript.hiddenHud)
        call.run.Narrate("  (" + std::to_string(transcript.hiddenHud) + " HUD text updates in these " + call.Word(0) +
                         " s not shown)");
}

// ---- verbs: game events

static void VerbKill(ScenarioCall &call) {
    // The word "world" stands for entity 0 as the killer.
    int killer = call.Word(0) == "world" ? 0 : call.Player(0);
    GameKill(killer, call.Player(1), call.Word(2));
}

static void VerbSuicide(ScenarioCall &call) {
    int index = call.Player(0);
    // A suicide names the same player twice; the weapon is "world" when none is given.
    GameKill(index, index, call.Count() > 1 ? call.Word(1) : "world");
}

static void VerbSentryKill(ScenarioCall &call) { GameSentryKill(call.Player(0), call.Player(1)); }

// Team by name or number, then the score as a whole number.
static void VerbTeamScore(ScenarioCall &call) { GameTeamScore(TeamNumber(call, call.Word(0)), call.Int(1)); }

static void VerbHudText(ScenarioCall &call) {
    // The verb name picks the mode: "hudtextpro" passes true.
    GameHudText(call.PlayerOrAll(0), call.Joined(1), call.step.words[0] == "hudtextpro");
}

static void VerbTextMsg(ScenarioCall &call) {
    // Slot 0 is empty so positions match the destination numbers 1 to 5; a digit works as well as
    // a name.
    static const char *const names[] = {"", "notify", "console", "chat", "centre", "radio"};
    int dest = -1;
    for (int d = 1; d <= 5; d++)
        if (call.Word(1) == names[d] || call.Word(1) == std::to_string(d)) dest = d;
    // "center" is accepted alongside "centre".
    if (call.Word(1) == "center") dest = HUD_PRINTCENTER;
    // dest stays -1 when the word matched nothing.
    if (dest < 0) call.Fail("text destination is notify, console, chat, centre or radio");
    std::vector<std::string> texts;
    for (size_t i = 2; i < call.Count(); i++) texts.push_back(call.Word(i));
    GameTextMsg(call.PlayerOrAll(0), dest, texts);
}

// A user message from the game, item by item: byte:N char:N short:N long:N string:TEXT.
static void VerbMessage(ScenarioCall &call) {
    int to = call.PlayerOrAll(0);
    const std::string &name = call.Word(1);
    int type = 0;
    // The id is taken by name from the game's registered messages; an id of 0 reads as not found,
    // and with duplicate names the last one wins.
    for (const UserMessage &message : E().userMessages)
        if (message.name == name) type = message.id;
    // Only messages the game registered can be sent this way.
    if (!type) call.Fail("the game has no user message \"" + name + "\"");
    std::vector<MessageItem> items;
    for (size_t i = 2; i < call.Count(); i++) {
        const std::string &word = call.Word(i);
        size_t colon = word.find(':');
        std::string kind = colon == std::string::npos ? "" : word.substr(0, colon);
        std::string value = colon == std::string::npos ? "" : word.substr(colon + 1);
        // Each word is kind:value; a word without a colon has an empty kind and fails. Numbers are
        // read base 0 with no range check.
        if (kind == "string")
            items.push_back(StringItem(value));
        else if (kind == "byte")
            items.push_back(ByteItem(static_cast<int>(strtol(value.c_str(), nullptr, 0))));
        else if (kind == "short")
            items.push_back(ShortItem(static_cast<int>(strtol(value.c_str(), nullptr, 0))));
        else if (kind == "char")
            items.push_back({MessageItem::Char, static_cast<int>(strtol(value.c_str(), nullptr, 0)), 0, ""});
        else if (kind == "long")
            items.push_back({MessageItem::Long, static_cast<int>(strtol(value.c_str(), nullptr, 0)), 0, ""});
        else
            call.Fail("message items are byte:N char:N short:N long:N string:TEXT, not \"" + word + "\"");
    }
    // Items go in the order written.
    SendUserMessage(name, to, items);
}

static void VerbUserInfo(ScenarioCall &call) { GameUserInfo(call.Player(0), call.Word(1), call.Joined(2)); }

static void VerbInconsistent(ScenarioCall &call) { GameInconsistentFile(call.Player(0), call.Word(1)); }

// Rest keeps the note's spacing; the "# " prefix marks it in the transcript.
static void VerbNote(ScenarioCall &call) { call.run.Narrate("# " + call.Rest(0)); }

// ---- expectations

struct ExpectKind {
    // One row per expectation kind; the counts decide how ShapeOf checks the words.
    const char *name;
    bool player;  // first word after the kind is a player
    int texts;    // further words (the expected text and its qualifiers)
    bool window;  // looks at the events since the last expectation batch (else at the current state)
};

// Kinds, the words they take after the kind (a player when marked, then the
// rest), and whether they read the recent events or the state now.
static const ExpectKind EXPECT_KINDS[] = {
    {"stuffed", true, 1, true},      {"hud", true, 2, true},        {"hudstyle", true, 2, true},
    {"chat", true, 1, true},         {"print", true, 1, true},      {"menu", true, 1, true},
    {"message", true, 2, true},      {"forward", true, 1, true},    {"local", true, 1, true},
    {"game", true, 1, true},         {"log", false, 1, true},       {"refused", true, 1, true},
    {"metalog", false, 1, true},     {"developer", false, 1, true}, {"error", false, 1, true},
    {"servercmd", false, 1, true},   {"precache", false, 1, true},  {"consistency", false, 1, true},
    {"serverprint", false, 1, true}, {"cvar", false, 2, false},     {"field", true, 2, false},
    {"clientvar", true, 2, false},   {"alias", true, 2, false},     {"connected", true, 0, false},
    {"map", false, 1, false},        {"nothing", false, 0, true},   {"sound", true, 1, true},
    {"movement", true, 1, true},     {"exists", false, 1, false},   {"report", false, 1, true},
};

// A linear scan of the table by name; nullptr for an unknown kind.
static const ExpectKind *FindExpectKind(const std::string &name) {
    for (const ExpectKind &kind : EXPECT_KINDS)
        if (name == kind.name) return &kind;
    return nullptr;
}

// Shown whole in every shape error and as the usage of the expect verb.
static const char *const EXPECT_USAGE =
    "expect [not | N times] KIND ...: stuffed P TEXT | hud P CHANNEL|any TEXT | hudstyle P CHANNEL|any \"X Y R G B\" | "
    "chat P TEXT | print P TEXT | menu P TEXT | "
    "message P NAME TEXT | forward P TEXT | local P TEXT | refused P TEXT | game P TEXT | log TEXT | metalog TEXT | "
    "developer TEXT | error TEXT | "
    "servercmd TEXT | precache FILE | consistency FILE | serverprint TEXT | cvar NAME VALUE | field P NAME VALUE | "
    "clientvar P NAME VALUE | alias P NAME TEXT | [not] connected P | [not] exists NAME | map NAME | nothing [P] (the "
    "plugin sent nothing) | "
    "sound P SAMPLE | movement P TEXT (a line of his movement) | report TEXT (a status report); a TEXT may be preceded "
    "by \"contains\"; the TEXT any "
    "matches every text; a field VALUE~T matches within T; \"expect order <<END\" takes one KIND line a line, seen in "
    "that order";

// Word layout after "expect": [not | N times] kind [player] texts... with
// "contains" allowed before the last text.
struct ExpectShape {
    // Built by ShapeOf, both when parsing and when the expectation runs.
    bool negated = false;
    int times = -1;  // "N times": exactly N matches (-1: at least one)
    const ExpectKind *kind = nullptr;
    size_t first = 0;  // index in words of the kind's first argument
    bool contains = false;
    bool anyText = false;           // the text is the wildcard "any"
    std::vector<std::string> args;  // the kind's arguments, "contains" taken out
};

// Compares by name since shape.kind points into EXPECT_KINDS.
static bool IsKind(const ExpectShape &shape, const char *name) { return strcmp(shape.kind->name, name) == 0; }

// Throws ScenarioError directly because it also runs at parse time, before there is a call to fail
// through.
static ExpectShape ShapeOf(const ScenarioStep &step) {
    ExpectShape shape;
    size_t i = 1;
    // "not" and "N times" exclude each other; "not" is checked first.
    if (i < step.words.size() && step.words[i] == "not") {
        shape.negated = true;
        i++;
    } else if (i + 1 < step.words.size() && step.words[i + 1] == "times") {
        char *end = nullptr;
        // Base 10 here: "3 times" gives 3, "0x3 times" is refused.
        long times = strtol(step.words[i].c_str(), &end, 10);
        if (step.words[i].empty() || *end || times < 0 || times > 1000000)
            throw ScenarioError(Where(step) + ": \"N times\" wants a whole number 0 to 1000000, not \"" +
                                step.words[i] + "\"");
        shape.times = static_cast<int>(times);
        i += 2;
    }
    // Nothing left after the qualifiers means no kind was given.
    if (i >= step.words.size()) throw ScenarioError(Where(step) + ": usage: " + EXPECT_USAGE);
    shape.kind = FindExpectKind(step.words[i]);
    if (!shape.kind)
        throw ScenarioError(Where(step) + ": unknown expectation \"" + step.words[i] + "\"; usage: " + EXPECT_USAGE);
    // Index in words: for "expect not hud bob 1 hi", words[2] is hud and first is 3.
    shape.first = ++i;
    for (; i < step.words.size(); i++) {
        // "contains" is a marker only as the second-to-last word, just before the text, and only
        // once: "expect print bob contains hello" gives args bob, hello.
        if (step.words[i] == "contains" && i + 2 == step.words.size() && !shape.contains) {
            shape.contains = true;
            continue;
        }
        shape.args.push_back(step.words[i]);
    }
    // A player counts as one argument: hud wants 3, a player, a channel and a text.
    size_t want = (shape.kind->player ? 1 : 0) + shape.kind->texts;
    bool ok = shape.args.size() == want;
    // "nothing" takes an optional player and no text.
    if (IsKind(shape, "nothing")) ok = shape.args.size() <= 1;
    if (!ok)
        throw ScenarioError(Where(step) + ": wrong words for \"expect " + shape.kind->name +
                            "\"; usage: " + EXPECT_USAGE);
    // "not" is for window kinds, plus connected and exists, which check presence.
    if (shape.negated && !shape.kind->window && !IsKind(shape, "connected") && !IsKind(shape, "exists"))
        throw ScenarioError(Where(step) + ": \"expect not\" is for things sent, not for \"" + shape.kind->name + "\"");
    // A count needs things sent to count; "nothing" is excluded since it has no text to match.
    if (shape.times >= 0 && (!shape.kind->window || IsKind(shape, "nothing")))
        throw ScenarioError(Where(step) + ": \"N times\" counts things sent, not \"" + shape.kind->name + "\"");
    // exists takes a name rather than a text, so "any" is no wildcard for it.
    bool hasText = shape.kind->texts > 0 && !IsKind(shape, "exists");
    // With "contains", "any" is an ordinary substring to look for.
    if (hasText && !shape.contains && shape.args.back() == "any") {
        // A word that would silently be taken as the text "any": a wildcard
        // where things sent are compared, refused where a value is.
        if (!shape.kind->window)
            throw ScenarioError(Where(step) + ": \"any\" matches what was sent; \"expect " + shape.kind->name +
                                "\" compares a value (use contains for a part of it)");
        shape.anyText = true;
    }
    return shape;
}

// The lines of "expect order <<END": each one what follows "expect" on an
// expectation line, a kind that looks at what was sent, no "not" and no count.
static std::vector<ScenarioStep> OrderLines(const ScenarioStep &step) {
    // Each body line becomes its own expectation step, checked as a whole expectation line.
    if (!step.hasBody) throw ScenarioError(Where(step) + ": usage: expect order <<END, one KIND line a line, END");
    std::vector<ScenarioStep> lines;
    std::istringstream body(step.body);
    std::string text;
    int number = 0;
    while (std::getline(body, text)) {
        number++;
        if (text.find_first_not_of(" \t") == std::string::npos) continue;
        ScenarioStep line;
        line.file = step.file;
        // number counts blank lines too, so each step's line is its line in the file.
        line.line = step.line + number;
        // The prefix lets ShapeOf read the line like any expectation; ExpectOrder strips it again
        // for messages.
        line.raw = "expect " + text.substr(text.find_first_not_of(" \t"));
        LexWords(line);
        ExpectShape shape = ShapeOf(line);
        // Order lines must each match one thing sent, so negation, counts, state kinds and nothing
        // are refused.
        if (shape.negated || shape.times >= 0 || !shape.kind->window || IsKind(shape, "nothing"))
            throw ScenarioError(Where(line) + ": an order line names one thing sent: no not, no count, no \"" +
                                shape.kind->name + "\"");
        lines.push_back(std::move(line));
    }
    // One line has no order to check.
    if (lines.size() < 2) throw ScenarioError(Where(step) + ": an order needs at least two lines");
    return lines;
}

// Results are discarded; only the errors thrown matter. "expect order" is recognised only with
// exactly two words.
static void CheckExpectation(const ScenarioStep &step) {
    if (step.words.size() == 2 && step.words[1] == "order")
        OrderLines(step);
    else
        ShapeOf(step);
}

// contains searches the raw text only; an exact match also accepts the text as DisplayText renders
// it.
static bool TextMatches(const std::string &seen, const std::string &wanted, bool contains) {
    if (contains) return seen.find(wanted) != std::string::npos;
    // Compared both ways, the raw text first and then its DisplayText rendering.
    return seen == wanted || DisplayText(seen) == wanted;
}

// Messages to all or broadcast reach every player; otherwise the event's player must match.
static bool ToPlayer(const Event &e, int player) {
    if (e.msgDest == MSG_ALL || e.msgDest == MSG_BROADCAST) return true;
    return e.player == player;
}

// One thing the window holds for a kind: where it was recorded and its text.
struct Seen {
    // index lets "expect order" resume after the first match.
    size_t index;
    std::string text;
};

// What the window holds for a kind: the texts to compare.
static std::vector<Seen> Candidates(const ExpectShape &shape, int player, size_t from, size_t to, int channel) {
    // Events in [from, to) clipped to the list's size; each event feeds at most one branch, picked
    // by the kind.
    std::vector<Seen> seen;
    const std::vector<Event> &events = E().events;
    std::string kind = shape.kind->name;
    std::map<int, std::string> menuPieces;
    // The bound on events.size() keeps a window end beyond the list from reading past it.
    for (size_t i = from; i < to && i < events.size(); i++) {
        const Event &e = events[i];
        // Captures i so each text keeps the index of the event it came from.
        auto add = [&](const std::string &text) { seen.push_back(Seen{i, text}); };
        if (kind == "stuffed" && e.kind == EventKind::StuffText && e.player == player)
            add(e.text);
        else if (kind == "print" && e.kind == EventKind::ClientPrint && e.player == player)
            add(e.text);
        else if (kind == "log" && e.kind == EventKind::ServerLog)
            add(e.text);
        else if (kind == "metalog" && e.kind == EventKind::MetaLog)
            add(e.text);
        else if (kind == "developer" && e.kind == EventKind::MetaDeveloper)
            add(e.text);
        else if (kind == "error" && e.kind == EventKind::MetaError)
            add(e.text);
        else if (kind == "servercmd" && e.kind == EventKind::ServerCommand)
            add(e.text);
        else if (kind == "serverprint" && e.kind == EventKind::ServerPrint)
            add(e.text);
        else if (kind == "precache" && e.kind == EventKind::Precache)
            add(e.text);
        else if (kind == "consistency" && e.kind == EventKind::ForceUnmodified)
            add(e.text);
        else if (kind == "report" && e.kind == EventKind::ServerNote && e.msgName == "report")
            add(e.text);
        else if (kind == "sound" && e.kind == EventKind::ServerNote && e.msgName == "movement" && e.player == player)
            for (const MessageItem &item : e.items) add(item.text);
        else if (kind == "movement" && e.kind == EventKind::ServerNote && e.msgName == "movement" && e.player == player)
            add(e.text);
        else if (kind == "forward" && e.kind == EventKind::ClientAction && e.player == player &&
                 e.value == ConsoleAction::Forward)
            add(e.text);
        else if (kind == "local" && e.kind == EventKind::ClientAction && e.player == player &&
                 e.value == ConsoleAction::Local)
            add(e.text);
        else if (kind == "refused" && e.kind == EventKind::ClientAction && e.player == player &&
                 e.value == ConsoleAction::Refused)
            add(e.text);
        else if (kind == "game" && e.kind == EventKind::GameSaw && e.player == player &&
                 e.text.compare(0, 14, "ClientCommand ") == 0)
            add(e.text.substr(14));
        else if (e.kind == EventKind::Message && ToPlayer(e, player)) {
            // Reached only for Message events addressed to the player; a channel of -1 means any
            // channel.
            HudTextMessage hud;
            if (kind == "hud" && DecodeHudText(e, &hud) && (channel < 0 || hud.channel == channel))
                add(hud.text);
            else if (kind == "hudstyle" && DecodeHudText(e, &hud) && (channel < 0 || hud.channel == channel)) {
                char style[96];
                // The style text is x and y with three decimals, then red, green and blue, e.g.
                // "0.500 -1.000 255 0 0".
                snprintf(style, sizeof(style), "%.3f %.3f %d %d %d", hud.x, hud.y, hud.r1, hud.g1, hud.b1);
                add(style);
            } else if (kind == "chat" && MessageNamed(e, "SayText"))
                add(FirstString(e));
            else if (kind == "message" && e.msgName == shape.args[1])
                add(FirstString(e));
            else if (kind == "menu" && MessageNamed(e, "ShowMenu")) {
                // Menu pieces are joined per player across ShowMenu messages; a menu still
                // unfinished at the window's end adds nothing.
                menuPieces[e.player] += FirstString(e);
                // A third item whose number is 0 completes the menu, and the joined text becomes
                // one candidate.
                if (e.items.size() > 2 && e.items[2].number == 0) {
                    add(menuPieces[e.player]);
                    menuPieces.erase(e.player);
                }
            }
        }
    }
    return seen;
}
// Feeds "expect nothing": what the plugin sent in [from, to), as display lines.
static std::vector<std::string> Noticeable(int player, size_t from, size_t to) {
    std::vector<std::string> seen;
    const std::vector<Event> &events = E().events;
    for (size_t i = from; i < to && i < events.size(); i++) {
        const Event &e = events[i];
        // The game's own traffic is skipped: events marked "game" and messages not from the
        // plugin.
        if (e.msgName == "game" || (e.kind == EventKind::Message && !e.fromPlugin)) continue;
        // With player <= 0 everything counts; with a player, his own events and messages to all or
        // broadcast.
        bool forPlayer = player <= 0 || e.player == player ||
                         (e.kind == EventKind::Message && (e.msgDest == MSG_ALL || e.msgDest == MSG_BROADCAST));
        switch (e.kind) {
            case EventKind::StuffText:
            case EventKind::ClientPrint:
                if (forPlayer)
                    seen.push_back((e.kind == EventKind::StuffText ? "stuffed " : "print ") + Escape(e.text));
                break;
            case EventKind::Message:
                if (forPlayer)
                    seen.push_back("message " + (e.msgName.empty() ? std::to_string(e.msgType) : e.msgName) + " " +
                                   Escape(FirstString(e)));
                break;
            case EventKind::ServerCommand:
            case EventKind::ServerLog:
            case EventKind::MetaLog:
            case EventKind::MetaError:
            case EventKind::CvarChanged:
                // Server lines count only when no player was named.
                if (player <= 0) seen.push_back("server " + Escape(e.text));
                break;
            default: break;
        }
    }
    return seen;
}

// Empty gives "nothing"; otherwise each text quoted and escaped.
static std::string SeenList(const std::vector<std::string> &seen) {
    if (seen.empty()) return "nothing";
    std::string text;
    size_t shown = 0;
    for (const std::string &s : seen) {
        // At most 12 are listed: 15 texts show 12 and then "... (3 more)".
        if (shown++ == 12) {
            text += ", ... (" + std::to_string(seen.size() - 12) + " more)";
            break;
        }
        text += (text.empty() ? "" : ", ") + std::string("\"") + Escape(s) + "\"";
    }
    return text;
}

// Just the texts, for SeenList.
static std::vector<std::string> TextsOf(const std::vector<Seen> &seen) {
    std::vector<std::string> texts;
    for (const Seen &s : seen) texts.push_back(s.text);
    return texts;
}

// What a stretch that lost its oldest events cannot tell.
static std::string LostNote(const ScenarioRunner &run) {
    // windowLost counts the events dropped from the current stretch since the last batch.
    return "the " + std::to_string(run.windowLost) +
           " oldest events since the last expectation were dropped (a stretch keeps " +
           std::to_string(run.options.stretchLimit) + "); expect nearer to what is looked for";
}

// The things sent in the window from `from` on that a window kind looks at
// (all of them in *seen), and those that match.
static std::vector<Seen> Matches(const ScenarioCall &call, const ExpectShape &shape, size_t from,
                                 std::vector<Seen> *seen) {
    // shape.first - 1 turns a words index into a ScenarioCall index; kinds without a player use 0.
    int player = shape.kind->player ? call.Player(shape.first - 1) : 0;
    int channel = -1;
    // For hud and hudstyle the first argument after the player is the channel: "expect hud bob 2
    // hi" reads channel 2.
    if ((IsKind(shape, "hud") || IsKind(shape, "hudstyle")) && shape.args[1] != "any") {
        char *end = nullptr;
        channel = static_cast<int>(strtol(shape.args[1].c_str(), &end, 0));
        if (*end) call.Fail("HUD channel is a number or \"any\"");
    }
    *seen = Candidates(shape, player, from, call.run.windowEnd, channel);
    std::vector<Seen> matched;
    // "any" matches every candidate; otherwise the last argument is the wanted text.
    for (const Seen &s : *seen)
        if (shape.anyText || TextMatches(s.text, shape.args.back(), shape.contains)) matched.push_back(s);
    return matched;
}

// "expect order": each line's first match after the previous line's.
static void ExpectOrder(ScenarioCall &call) {
    // The whole order counts as one expectation and fails at most once, at its first missing line.
    ScenarioRunner &run = call.run;
    run.expectations++;
    size_t from = run.windowStart;
    std::string previous;
    for (const ScenarioStep &line : OrderLines(call.step)) {
        // A call per body line, so player lookups and failures carry that line's location.
        ScenarioCall lineCall{run, line};
        ExpectShape shape = ShapeOf(line);
        std::vector<Seen> seen;
        std::vector<Seen> matched = Matches(lineCall, shape, from, &seen);
        // Strips the prefix that OrderLines added.
        std::string what = line.raw.substr(strlen("expect "));
        if (matched.empty()) {
            run.Fail(line, "expect order: \"" + what + "\" not seen" +
                               (previous.empty() ? "" : " after \"" + previous + "\"") + "; saw " +
                               SeenList(TextsOf(seen)) + (run.windowLost ? "; " + LostNote(run) : ""));
            return;
        }
        // The next line's search starts right after this first match: a match at index 5 makes the
        // next start at 6.
        from = matched.front().index + 1;
        previous = what;
    }
}

// "expect order" with exactly two words is handled apart; everything else is one expectation.
static void VerbExpect(ScenarioCall &call) {
    if (call.step.words.size() == 2 && call.step.words[1] == "order") {
        ExpectOrder(call);
        return;
    }
    ScenarioRunner &run = call.run;
    ExpectShape shape = ShapeOf(call.step);
    run.expectations++;
    std::string kind = shape.kind->name;
    // For "expect hud bob 1 hi", first is 2, so argBase is 1 and Word(1) is "bob".
    size_t argBase = shape.first - 1;  // ScenarioCall index of the kind's first argument
    int player = 0;
    if (shape.kind->player || (kind == "nothing" && !shape.args.empty())) {
        // "connected" checks a player who may have gone: look him up without failing.
        if (kind == "connected") {
            // Looked up without Player so that a missing player is a result rather than an error;
            // with "not" it fails while he is still connected.
            bool connected = FindClientByLabel(shape.args[0]) != 0;
            if (connected == shape.negated)
                run.Fail(call.step,
                         "\"" + shape.args[0] + "\" is " + (connected ? "still connected" : "not connected"));
            return;
        }
        // field's target may be a map object, resolved below through PlayerOrObject.
        if (kind != "field") player = call.Player(argBase);
    }
    const std::string description = call.step.raw;
    // The label is looked up among map objects; with "not" it fails while the object still exists.
    if (kind == "exists") {
        bool exists = MapObjectByLabel(shape.args[0]) != nullptr;
        if (exists == shape.negated)
            run.Fail(call.step, "\"" + shape.args[0] + "\" " + (exists ? "still exists" : "does not exist (any more)"));
        return;
    }

    // State kinds compare what holds now; the window is not read and windowLost does not matter.
    if (!shape.kind->window) {
        std::string actual;
        const std::string &wanted = shape.args.back();
        if (kind == "cvar") {
            // A cvar that does not exist fails by name rather than comparing an empty text.
            if (E().cvars.find(shape.args[0]) == E().cvars.end()) {
                run.Fail(call.step, description + ": no cvar \"" + shape.args[0] + "\"");
                return;
            }
            actual = CvarText(shape.args[0].c_str());
        } else if (kind == "field") {
            FieldRef ref = FieldOf(call, PlayerOrObject(call, argBase), shape.args[1]);
            char text[96];
            if (ref.whole)
                snprintf(text, sizeof(text), "%d", *ref.whole);
            else if (ref.real)
                snprintf(text, sizeof(text), "%g", *ref.real);
            else
                snprintf(text, sizeof(text), "%g,%g,%g", ref.vector[0], ref.vector[1], ref.vector[2]);
            actual = text;
            // "VALUE~T": each number within T of the value (positions and speeds after movement).
            size_t tilde = wanted.find('~');
            // The tolerance form compares numbers directly and ends the expectation here.
            if (tilde != std::string::npos) {
                float want[3] = {0, 0, 0}, have[3] = {0, 0, 0}, tolerance = 0.0f;
                // One part for a number, three for a vector: origin "10,0,36~0.5" passes when each
                // axis is within 0.5.
                int parts = ref.vector ? 3 : 1;
                char *end = nullptr;
                tolerance = strtof(wanted.c_str() + tilde + 1, &end);
                std::string value = wanted.substr(0, tilde);
                // T must be a non-negative number with nothing after it, and the value must parse
                // with as many parts.
                bool parsed = *end == '\0' && tolerance >= 0.0f &&
                              (ref.vector ? sscanf(value.c_str(), "%f,%f,%f", &want[0], &want[1], &want[2]) == 3
                                          : sscanf(value.c_str(), "%f", &want[0]) == 1);
                if (!parsed) call.Fail("a value within a tolerance is written VALUE~T or x,y,z~T");
                // Whole fields are widened to float for the comparison.
                for (int a = 0; a < parts; a++)
                    have[a] = ref.vector ? ref.vector[a] : ref.whole ? static_cast<float>(*ref.whole) : *ref.real;
                bool within = true;
                for (int a = 0; a < parts; a++)
                    if (!(std::fabs(have[a] - want[a]) <= tolerance)) within = false;
                if (!within) run.Fail(call.step, description + ": " + shape.args[1] + " is " + actual);
                return;
            }
            // Numbers compare by value: "1" matches 1.0.
            char *end = nullptr;
            // A scalar compares by value, so "1" matches 1.0; the float comparison is exact.
            // Vectors and words that are not numbers fall through to the text comparison.
            float want = strtof(wanted.c_str(), &end);
            // wanted.empty() is checked because strtof on "" also leaves end at the terminator.
            if (!ref.vector && !*end && !wanted.empty()) {
                float have = ref.whole ? static_cast<float>(*ref.whole) : *ref.real;
                if (have == want) return;
                run.Fail(call.step, description + ": " + shape.args[1] + " is " + actual);
                return;
            }
        } else if (kind == "clientvar" || kind == "alias") {
            // player was resolved above from the first argument.
            ClientConsole &console = SV().clients[player].console;
            auto &table = kind == "alias" ? console.aliases : console.cvars;
            auto found = table.find(shape.args[1]);
            if (found == table.end()) {
                run.Fail(call.step,
                         description + ": " + ClientLabel(player) + " has no " + kind + " \"" + shape.args[1] + "\"");
                return;
            }
            actual = found->second;
        } else if (kind == "map") {
            // The running map's name, compared as text.
            actual = SV().mapName;
        }
        // "any" never reaches here, since ShapeOf refuses it for state kinds.
        if (!TextMatches(actual, wanted, shape.contains))
            run.Fail(call.step, description + ": it is \"" + Escape(actual) + "\"");
        return;
    }

    // Passes only when the window holds nothing noticeable and no event was dropped from it.
    if (kind == "nothing") {
        std::vector<std::string> seen = Noticeable(player, run.windowStart, run.windowEnd);
        if (!seen.empty())
            run.Fail(call.step, description + ": but saw " + SeenList(seen));
        else if (run.windowLost)
            run.Fail(call.step, description + ": cannot be told: " + LostNote(run));
        return;
    }
    std::vector<Seen> seen;
    // Candidates and matches both come from the current window.
    std::vector<Seen> matched = Matches(call, shape, run.windowStart, &seen);
    std::string saw = "; saw " + SeenList(TextsOf(seen));
    // An exact count; once events were dropped the count cannot be trusted, so it fails with that
    // reason.
    if (shape.times >= 0) {
        if (run.windowLost)
            run.Fail(call.step, description + ": cannot be counted: " + LostNote(run));
        else if (matched.size() != static_cast<size_t>(shape.times))
            run.Fail(call.step, description + ": seen " + std::to_string(matched.size()) + " time(s)" + saw);
    } else if (shape.negated) {
        // A negated expectation fails on any match, and when events were dropped it fails because
        // absence cannot be shown.
        if (!matched.empty())
            run.Fail(call.step, description + ": but it was sent");
        else if (run.windowLost)
            run.Fail(call.step, description + ": cannot be told: " + LostNote(run));
    } else if (matched.empty()) {
        // A dropped-events note is added as a hint to look nearer.
        run.Fail(call.step, description + ": not seen" + saw + (run.windowLost ? "; " + LostNote(run) : ""));
    }
}

// ---- the verb table: one row per action; add new game events here.

// ---- the verb table: one row per action; add new game events here.

static const ScenarioVerb VERBS[] = {
    // name, min words, max words, usage, handler, echoed in the transcript, needs the server
    {"maxplayers", 1, 1, "maxplayers N (before anything starts the server)", VerbMaxPlayers, false, false},
    {"framerate", 1, 1, "framerate FRAMES_PER_SECOND", VerbFrameRate, false, false},
    {"gamedir", 1, 1, "gamedir PATH (relative to the scenario file)", VerbGameDir, false, false},
    {"file", 1, -1, "file NAME TEXT, or file NAME <<END ... END", VerbFile, false, false},
    {"areafile", 1, 1, "areafile MAP <<END (lines: x1 y1 x2 y2 z BLUE_NAME RED_NAME [YELLOW GREEN]) END", VerbAreaFile,
     false, true},
    {"maps", 1, -1, "maps NAME... (maps the server has)", VerbMaps, false, false},
    {"world", 7, 10, "world solid|water|slime|lava|ladder|ramp|current N x1 y1 z1 x2 y2 z2 [texture NAME]", VerbWorld,
     false, false},
    {"worldfile", 1, 1, "worldfile PATH", VerbWorldFile, false, false},
    {"entity", 1, -1, "entity CLASSNAME key=value ... (spawned at every level start)", VerbEntity, false, false},
    {"map", 1, 2, "map NAME [TIMELIMIT_MINUTES]", VerbMap, true, true},
    {"cvar", 1, -1, "cvar NAME VALUE", VerbCvar, true, true},
    {"server", 1, -1, "server CONSOLE LINE", VerbServer, true, true},
    {"connect", 1, -1, "connect NAME [slot=N] [id=N] [auth=ID] [name=NETNAME] [bot|hltv] [VARIABLE=VALUE...]",
     VerbConnect, true, true},
    {"disconnect", 1, 1, "disconnect PLAYER", VerbDisconnect, true, true},
    {"set", 2, -1, "set PLAYER field=value ...", VerbSet, true, true},
    {"spawn", 1, 3, "spawn PLAYER [CLASS] [TEAM]", VerbSpawn, true, true},
    {"cmd", 2, -1, "cmd PLAYER CONSOLE TEXT", VerbCmd, true, true},
    {"say", 2, -1, "say PLAYER TEXT", VerbSay, true, true},
    {"say_team", 2, -1, "say_team PLAYER TEXT", VerbSay, true, true},
    {"stuff", 2, -1, "stuff PLAYER TEXT (the game puts TEXT into the player's console)", VerbStuff, true, true},
    {"alias", 2, -1, "alias PLAYER NAME TEXT (in the player's own config)", VerbAlias, true, true},
    {"config", 1, 1, "config PLAYER <<END (his own config: aliases, variables) END", VerbConfig, true, true},
    {"clientvar", 2, -1, "clientvar PLAYER NAME VALUE (in the player's own config)", VerbClientVar, true, true},
    {"show", 1, 1, "show PLAYER (his entity fields and aliases, in the transcript)", VerbShow, false, true},
    {"frame", 0, 1, "frame [COUNT]", VerbFrame, false, true},
    {"wait", 1, 2, "wait SECONDS [quiet] (quiet: HUD texts are counted, not shown)", VerbWait, false, true},
    {"kill", 3, 3, "kill KILLER|world VICTIM WEAPON", VerbKill, true, true},
    {"suicide", 1, 2, "suicide PLAYER [WEAPON]", VerbSuicide, true, true},
    {"sentrykill", 2, 2, "sentrykill KILLER OWNER", VerbSentryKill, true, true},
    {"teamscore", 2, 2, "teamscore TEAM SCORE", VerbTeamScore, true, true},
    {"hudtext", 2, -1, "hudtext PLAYER|all TEXT", VerbHudText, true, true},
    {"hudtextpro", 2, -1, "hudtextpro PLAYER|all TEXT", VerbHudText, true, true},
    {"textmsg", 3, -1, "textmsg PLAYER|all notify|console|chat|centre|radio TEXT [PARAM...]", VerbTextMsg, true, true},
    {"message", 2, -1, "message PLAYER|all NAME byte:N|char:N|short:N|long:N|string:TEXT ...", VerbMessage, true, true},
    {"userinfo", 3, -1, "userinfo PLAYER KEY VALUE", VerbUserInfo, true, true},
    {"inconsistent", 2, 2, "inconsistent PLAYER FILE", VerbInconsistent, true, true},
    {"note", 1, -1, "note TEXT", VerbNote, false, false},
    {"expect", 1, -1, EXPECT_USAGE, VerbExpect, false, true},
    {nullptr, 0, 0, nullptr, nullptr, false, false},
};

// Tables of verbs defined in other files (one extern and one row each).
extern const ScenarioVerb OBJECTIVE_VERBS[];
// FindVerb stops at a row whose name is null, so each table must end with one.
extern const ScenarioVerb MOVEMENT_VERBS[];
extern const ScenarioVerb SCREEN_VERBS[];
extern const ScenarioVerb OBJECT_VERBS[];
extern const ScenarioVerb STATUS_VERBS[];
// The null entry ends the list; with a duplicate name, the table listed first wins.
static const ScenarioVerb *const VERB_TABLES[] = {
    VERBS, OBJECTIVE_VERBS, MOVEMENT_VERBS, SCREEN_VERBS, OBJECT_VERBS, STATUS_VERBS, nullptr,
};

// The whole list, null-terminated.
const ScenarioVerb *const *ScenarioVerbTables() { return VERB_TABLES; }

// A linear scan of every table in order; nullptr when no verb has the name.
const ScenarioVerb *FindVerb(const std::string &name) {
    for (const ScenarioVerb *const *table = VERB_TABLES; *table; table++)
        for (const ScenarioVerb *verb = *table; verb->name; verb++)
            if (name == verb->name) return verb;
    return nullptr;
}

// ---- playing a file

static std::string Absolute(const std::string &path) {
    // An empty path stays empty; if absolute() fails the original path is returned, otherwise it
    // is normalised lexically.
    if (path.empty()) return path;
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    // Lexical normalising removes "." and ".." parts without touching the disk.
    return absolute.empty() ? path : absolute.lexically_normal().string();
}

// Options are copied, then the paths in them are made absolute since the server later changes the
// working directory.
void StartRun(ScenarioRunner &run, const ScenarioOptions &options, const std::string &baseDir) {
    run.options = options;
    // The server works in its own folder from now on: every path the caller gave is fixed first.
    run.options.pluginPath = Absolute(options.pluginPath);
    run.options.screensPath = Absolute(options.screensPath);
    run.options.serverDir = Absolute(options.serverDir);
    run.baseDir = Absolute(baseDir.empty() ? std::string(".") : baseDir);
    run.transcript.out = options.out;
    run.transcript.json = options.json;
    run.transcript.verbose = options.verbose;
    // A fresh loop: no world, no game directory, no entities from an earlier run.
    ClearWorld();
    // The game directory, maps, entities, frame rate and remembered secrets are reset so a run
    // starts from the same state as the one before.
    GameDirUnmount();
    E().gameDir.clear();
    E().validMaps.clear();
    SV().mapEntities.clear();
    // 100 frames per second until a framerate step changes it.
    SV().frameRate = 100.0f;
    ForgetSecrets();
    std::string error;
    // With --server that folder is mounted at once and no gamedir step may replace it.
    if (!run.options.serverDir.empty() && !GameDirMount(run.options.serverDir, &error))
        throw ScenarioError("--server " + options.serverDir + ": " + error);
}

// expectAhead tells compaction whether a later expectation may still read events.
void PlayStep(ScenarioRunner &run, const ScenarioStep &step, bool expectAhead) {
    const ScenarioVerb *verb = FindVerb(step.words[0]);
    bool isExpect = step.words[0] == "expect";
    if (verb->needsServer) run.Boot();
    // The first expectation of a batch fixes the window's end at the current event count; the
    // whole batch then reads the same events.
    if (isExpect && !run.lastWasExpect) {
        // Events narrated or recorded while the batch runs fall outside this window.
        run.windowEnd = E().events.size();
    } else if (!isExpect && run.lastWasExpect) {
        // The first non-expectation step after a batch starts the next window where the last one
        // ended and resets the lost count.
        run.windowStart = run.windowEnd;
        run.windowLost = 0;
    }
    run.lastWasExpect = isExpect;
    run.expectAhead = expectAhead;
    // Echoed steps are narrated with "> " and each body line with ">     ", before the handler
    // runs.
    if (verb->echo) {
        std::string text = "> " + step.raw;
        if (step.hasBody) {
            std::istringstream body(step.body);
            std::string bodyLine;
            while (std::getline(body, bodyLine)) text += "\n>     " + bodyLine;
        }
        run.Narrate(text);
    }
    ScenarioCall call{run, step};
    try {
        // On an error the events so far are printed before rethrowing, so the transcript shows
        // what led up to it; AfterFrame does not run.
        verb->handler(call);
    } catch (const ScenarioError &) {
        PrintNewEvents(run.transcript);
        throw;
    }
    // Even a step without frames goes through AfterFrame, so its events are printed and compacted.
    run.AfterFrame(step);
}

// 0 when all went well, 1 for failed expectations or strict complaints, 2 for other problems or a
// screens page that could not be written.
int FinishRun(ScenarioRunner &run, const std::string &name) {
    if (!run.options.screensPath.empty()) {
        if (run.booted) ScreensCapture(run.screens, "end of the run");
        std::string error;
        if (!ScreensWrite(run.screens, run.options.screensPath, &error)) {
            ReportProblem(run, name + ": " + error);
            return 2;
        }
    }
    FILE *err = run.options.err;
    // Without a server there is no engine state to report, only failures and problems.
    if (!run.booted) return run.failures ? 1 : (run.problems ? 2 : 0);
    const Engine &e = E();
    // Reported in any mode; only strict mode turns it into exit code 1 below.
    if (e.unexpectedCallCount)
        fprintf(err, "%s: the plugin made %d engine or Metamod call(s) the simulated server does not serve\n",
                name.c_str(), e.unexpectedCallCount);
    for (const std::string &fatal : e.fatalErrors)
        ReportProblem(run, name + ": the real engine would have shut the server down: " + fatal);
    if (run.failures) {
        fprintf(err, "%s: %d of %d expectation(s) failed\n", name.c_str(), run.failures, run.expectations);
        return 1;
    }
    // Every hook of the plugin writes a meta result; one it forgot is a fault Metamod would log.
    for (const auto &[hook, count] : e.unsetHookResults)
        fprintf(err, "%s: the plugin's %s hook wrote no meta result (%d time(s))\n", name.c_str(), hook.c_str(), count);
    // Strict mode makes unserved calls and missing meta results fail the run.
    if (run.options.strict && (e.unexpectedCallCount || !e.unsetHookResults.empty())) return 1;
    if (run.problems) return 2;
    if (run.expectations) fprintf(err, "%s: all %d expectation(s) met\n", name.c_str(), run.expectations);
    return 0;
}

// Errors before StartRun still report through run.options, which is why it is set here first.
int RunScenarioFile(const std::string &path, const ScenarioOptions &options) {
    ScenarioRunner run;
    // Set before parsing so ReportProblem writes to the caller's error stream even if the file
    // cannot be read.
    run.options = options;
    std::filesystem::path file(path);
    std::vector<ScenarioStep> steps;
    try {
        // Parsed before the server's folder becomes the working directory.
        steps = ParseScenarioFile(path);
        // The scenario's folder becomes the base for the relative paths in its steps.
        StartRun(run, options, file.has_parent_path() ? file.parent_path().string() : ".");
        // Spent events are dropped once no expectation lies ahead to read them.
        size_t lastExpect = 0;
        // lastExpect is one past the last expectation: with expectations at 3 and 7 it is 8, and
        // steps 0 to 7 play with expectAhead true.
        for (size_t i = 0; i < steps.size(); i++)
            if (steps[i].words[0] == "expect") lastExpect = i + 1;
        // Steps play in file order; the first thrown error ends the loop.
        for (size_t i = 0; i < steps.size(); i++) PlayStep(run, steps[i], i < lastExpect);
    } catch (const ScenarioError &error) {
        ReportProblem(run, error.what());
        // 1 when the engine shut the server down, otherwise 2 for a parse or scenario problem.
        return run.stoppedByEngine ? 1 : 2;
    }
    return FinishRun(run, path);
}

}  // namespace sim
