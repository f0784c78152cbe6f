// Movement verbs: a player's client sends movement commands, the server runs
// them through PM_Move as the engine does, and the transcript says where he went.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/engine.h"
#include "sim/player_move.h"
#include "sim/scenario.h"
#include "sim/server.h"

namespace sim {

namespace {

// The batch a "move" line is running: per command lines, or one line at the end when quiet.
struct MoveBatch {
    // The player whose "move" line is running; Observe treats commands from any other player, or
    // commands not queued by the line, as idle commands.
    int index = 0;
    bool quiet = false;
    int count = 0;
    // Counts commands observed so far, against count as the total, so the per-command line reads
    // "command 3/10".
    int done = 0;
    // Outcomes where gameRan was false, which the text reports as the plugin moving him; gameRan
    // counts the others, and the two always add up to done.
    int superseded = 0;
    int gameRan = 0;
    // Filled only in quiet mode, with the sounds of every command in order, for the single summary
    // line.
    std::vector<std::string> sounds;
    // The latest outcome; the quiet summary prints only this final state, not the states in
    // between.
    MoveOutcome last;
};

// Points at VerbMove's local batch only while its frames run, and is null otherwise; Observe uses
// it to tell move-line commands from idle ones.
MoveBatch *batch;

// Two decimals per component, e.g. {1, 2.5, -3} gives "1.00,2.50,-3.00".
std::string Vector(const float *v) {
    char text[96];
    snprintf(text, sizeof(text), "%.2f,%.2f,%.2f", v[0], v[1], v[2]);
    return text;
}

std::string StateText(const MoveOutcome &o) {
    char speed[48];
    // Horizontal speed only, with z left out: velocity (3,4,100) gives " (speed 5.00)".
    snprintf(speed, sizeof(speed), " (speed %.2f)",
             std::sqrt(o.velocity[0] * o.velocity[0] + o.velocity[1] * o.velocity[1]));
    std::string text = "origin " + Vector(o.origin) + " velocity " + Vector(o.velocity) + speed + ", " +
                       MoveFlagsText(o.flags, o.waterlevel) + ", hull " + std::to_string(o.usehull);
    // A MOVETYPE_FLY outcome is reported as being on a ladder.
    if (o.movetype == MOVETYPE_FLY) text += ", on a ladder";
    if (o.waterlevel > 0) text += ", in water (level " + std::to_string(o.waterlevel) + ")";
    return text;
}

std::string WhoMoved(const MoveOutcome &o) {
    // gameRan false means the plugin's PM_Move result took the place of the game's movement.
    if (!o.gameRan) return "the plugin moved him";
    return "the plugin's PM_Move result " + std::to_string(o.result) +
           ", the game's own movement ran (the stand-in game has none) and left him where he was";
}

// Sounds in the order first heard, a repeated one counted ("player/pl_step1.wav x4").
std::string SoundsText(const std::vector<std::string> &sounds) {
    // Keeps first-heard order by searching linearly, so {a,b,a,a} becomes "a x3, b".
    std::vector<std::pair<std::string, int>> counted;
    for (const std::string &s : sounds) {
        bool seen = false;
        for (auto &c : counted)
            if (c.first == s) c.second++, seen = true;
        if (!seen) counted.emplace_back(s, 1);
    }
    std::string text;
    for (const auto &c : counted)
        text += (text.empty() ? "" : ", ") + c.first + (c.second > 1 ? " x" + std::to_string(c.second) : "");
    return text;
}

// Sounds travel with the line as items, so "expect sound" finds them in the window.
void Note(int index, const std::string &text, const std::vector<std::string> &sounds) {
    // Each sound goes in as a string item with zero numeric fields, after the text, under msgName
    // "movement".
    Event event;
    event.kind = EventKind::ServerNote;
    event.player = index;
    event.text = text;
    event.msgName = "movement";
    for (const std::string &s : sounds) {
        MessageItem item{MessageItem::String, 0, 0.0f, s};
        event.items.push_back(item);
    }
    Record(std::move(event));
}

// Called once per command through SetMoveObserver. The command itself is ignored; only the outcome
// is reported.
void Observe(int index, const MoveCommand &, const MoveOutcome &outcome, bool queued) {
    if (!queued || !batch || index != batch->index) {
        // Idle commands between move lines: only what can be heard is told.
        if (!outcome.sounds.empty()) Note(index, "idle command: sounds " + SoundsText(outcome.sounds), outcome.sounds);
        return;
    }
    MoveBatch &b = *batch;
    // Incremented before the text is built, so the first command reads "1/N".
    b.done++;
    b.last = outcome;
    if (outcome.gameRan)
        b.gameRan++;
    else
        b.superseded++;
    // Quiet batches only gather here; VerbMove writes one line after the loop.
    if (b.quiet) {
        b.sounds.insert(b.sounds.end(), outcome.sounds.begin(), outcome.sounds.end());
        return;
    }
    std::string text = "command " + std::to_string(b.done) + "/" + std::to_string(b.count) + ": " + StateText(outcome) +
                       "; " + WhoMoved(outcome);
    if (!outcome.sounds.empty()) text += "; sounds " + SoundsText(outcome.sounds);
    Note(index, text, outcome.sounds);
}

// Splits the list on '+'. Each piece is a name from the table, "none" (adds nothing), or a number
// 0 to 0xFFFF read by strtol base 0, so hex works. For example, "jump+0x400" ORs IN_JUMP with
// 0x400.
int ButtonBits(const ScenarioCall &call, const std::string &list) {
    static const struct {
        const char *name;
        int bit;
    } names[] = {{"attack", IN_ATTACK},       {"jump", IN_JUMP},       {"duck", IN_DUCK},
                 {"forward", IN_FORWARD},     {"back", IN_BACK},       {"use", IN_USE},
                 {"left", IN_LEFT},           {"right", IN_RIGHT},     {"moveleft", IN_MOVELEFT},
                 {"moveright", IN_MOVERIGHT}, {"attack2", IN_ATTACK2}, {"run", IN_RUN},
                 {"reload", IN_RELOAD},       {"score", IN_SCORE}};
    int bits = 0;
    size_t start = 0;
    // Using <= lets an empty piece after a trailing '+' be examined, so "jump+" reaches the check
    // with "" and fails.
    while (start <= list.size()) {
        size_t plus = list.find('+', start);
        std::string name = list.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        bool known = false;
        for (const auto &n : names)
            if (name == n.name) bits |= n.bit, known = true;
        if (!known && name != "none") {
            char *end = nullptr;
            long value = strtol(name.c_str(), &end, 0);
            // *end nonzero means text followed the digits, as in "12x".
            if (name.empty() || *end || value < 0 || value > 0xFFFF)
                call.Fail("unknown button \"" + name +
                          "\" (attack jump duck forward back use left right moveleft "
                          "moveright attack2 run reload score, a number, or none)");
            bits |= static_cast<int>(value);
        }
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    return bits;
}

// The whole value must parse: empty text, trailing characters, inf and nan all fail with the
// setting's name.
float Number(const ScenarioCall &call, const std::string &name, const std::string &value) {
    char *end = nullptr;
    float number = strtof(value.c_str(), &end);
    if (value.empty() || *end || !std::isfinite(number)) call.Fail(name + " needs a number, not \"" + value + "\"");
    return number;
}

void VerbMove(ScenarioCall &call) {
    int index = call.Player(0);
    if (E().clients[index].proxy) call.Fail("an HLTV proxy sends no movement");
    MoveCommand command;
    ClientViewAngles(index, command.viewangles);
    // The default msec is one frame at the server's rate, rounded and clamped to 1..255. At 72
    // fps, 13.89 becomes 14; at 2 fps, 500 becomes 255.
    long msec = std::lround(1000.0 / SV().frameRate);
    command.msec = static_cast<int>(msec < 1 ? 1 : (msec > 255 ? 255 : msec));
    int count = 1;
    bool quiet = false;
    // Word 0 is the player, so settings start at 1. A setting given twice keeps its last value.
    for (size_t i = 1; i < call.Count(); i++) {
        const std::string &word = call.Word(i);
        if (word == "quiet") {
            quiet = true;
            continue;
        }
        size_t eq = word.find('=');
        if (eq == std::string::npos) call.Fail("move takes name=value words and quiet, not \"" + word + "\"");
        std::string name = word.substr(0, eq), value = word.substr(eq + 1);
        if (name == "forward")
            command.forwardmove = Number(call, name, value);
        else if (name == "side")
            command.sidemove = Number(call, name, value);
        else if (name == "up")
            command.upmove = Number(call, name, value);
        else if (name == "buttons")
            command.buttons = ButtonBits(call, value);
        else if (name == "pitch")
            command.viewangles[0] = Number(call, name, value);
        else if (name == "yaw")
            command.viewangles[1] = Number(call, name, value);
        else if (name == "msec") {
            float m = Number(call, name, value);
            // An explicit msec may be 0, unlike the default, which never goes below 1.
            if (m < 0.0f || m > 255.0f || m != std::floor(m)) call.Fail("msec is a whole number 0 to 255");
            command.msec = static_cast<int>(m);
        } else if (name == "count") {
            float c = Number(call, name, value);
            if (c < 1.0f || c > 100000.0f || c != std::floor(c)) call.Fail("count is 1 to 100000");
            count = static_cast<int>(c);
        } else
            call.Fail("unknown move setting \"" + name + "\" (forward side up buttons yaw pitch msec count)");
    }

    // The client's movement keys send the button with the speed (a ladder reads only the buttons).
    if (command.forwardmove > 0.0f) command.buttons |= IN_FORWARD;
    // Added after parsing, so speed-derived bits are ORed onto any buttons= value rather than
    // replaced by it.
    if (command.forwardmove < 0.0f) command.buttons |= IN_BACK;
    if (command.sidemove > 0.0f) command.buttons |= IN_MOVERIGHT;
    if (command.sidemove < 0.0f) command.buttons |= IN_MOVELEFT;

    MoveBatch current;
    current.index = index;
    current.quiet = quiet;
    current.count = count;
    // Set before queuing and cleared at the end of the function, before the local batch goes out
    // of scope.
    batch = &current;
    SetMoveObserver(Observe);
    QueueMoveCommands(index, command, count);
    // One command a frame, in the client's packet, until his queue is empty.
    while (QueuedMoveCommands(index) > 0 && E().clients[index].connected) {
        ServerFrame();
        call.run.AfterFrame(call.step);
    }
    batch = nullptr;
    // No summary is written when no command was observed.
    if (quiet && current.done > 0) {
        std::string text = std::to_string(current.done) + " commands: " + StateText(current.last) + "; ";
        if (current.gameRan == 0)
            text += "the plugin moved him every time";
        else
            text += "the plugin moved him " + std::to_string(current.superseded) + " time(s); " +
                    std::to_string(current.gameRan) +
                    " time(s) the game's own movement ran (the stand-in game has none) and left him where he was";
        if (!current.sounds.empty()) text += "; sounds " + SoundsText(current.sounds);
        Note(index, text, current.sounds);
    }
}

}  // namespace

// The table is closed by an all-null entry.
extern const ScenarioVerb MOVEMENT_VERBS[] = {
    {"move", 1, 10,
     "move PLAYER [forward=N] [side=N] [up=N] [buttons=jump+duck+...] [yaw=N] [pitch=N] [msec=N] [count=N] [quiet]",
     VerbMove, true, true},
    {nullptr, 0, 0, nullptr, nullptr, false, false},
};

}  // namespace sim
