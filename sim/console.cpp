#include "sim/console.h"

#include <cstdlib>
#include <cstring>

#include "sim/engine.h"

namespace sim {

// Client commands the client runs itself. In the client's command lookup the
// built-in commands come first, then aliases, then variables; only what none
// of them knows is forwarded to the server.
static const char *const LOCAL_COMMANDS[] = {
    "echo", "wait",  "record",     "stop",     "spk",           "speak",   "play",       "bind",           "unbind",
    "exec", "clear", "screenshot", "snapshot", "toggleconsole", "connect", "disconnect", "retry",          "reconnect",
    "quit", "exit",  "unbindall",  "+attack",  "-attack",       "+jump",   "-jump",      "cl_messagemode",
};

// Variables every client has (a few of many); what the plugin locks is among them.
static const char *const DEFAULT_CVARS[][2] = {
    {"name", "player"},
    {"rate", "20000"},
    {"cl_updaterate", "60"},
    {"cl_cmdrate", "60"},
    {"cl_lw", "1"},
    {"cl_lc", "1"},
    {"cl_dlmax", "512"},
    {"ex_interp", "0.1"},
    {"fps_max", "100"},
    {"hud_fastswitch", "0"},
    {"sensitivity", "3"},
    {"volume", "0.8"},
    {"model", "gordon"},
    {"topcolor", "30"},
    {"bottomcolor", "6"},
    {"developer", "0"},
    {"cl_forwardspeed", "400"},
    {"cl_backspeed", "400"},
    {"cl_sidespeed", "400"},
    {"cl_upspeed", "320"},
    {"gl_vsync", "0"},
    {"brightness", "1"},
    {"gamma", "2.5"},
    {"hud_centerid", "0"},
    {"cl_lb", "0"},
    {"cl_filterstuffcmd", "0"},
};

// What a client refuses from the server's text (svc_stufftext): the command
// word in full, or its beginning; "always" rows whatever cl_filterstuffcmd
// says, the others only while it is on. Matched without regard to case.
struct RefusedRow {
    const char *word;
    bool prefix;  // every command whose name begins with the word
    bool always;  // refused even with filtering off
};
static const RefusedRow REFUSED_FROM_SERVER[] = {
    {"connect", false, true}, {"retry", false, true},      {"alias", false, false},   {"bind", false, false},
    {"unbind", false, false}, {"unbindall", false, false}, {"say", false, false},     {"say_team", false, false},
    {"exec", false, false},   {"kill", false, false},      {"quit", false, false},    {"developer", false, false},
    {"rate", false, false},   {"setinfo", false, false},   {"fps_max", false, false}, {"sensitivity", false, false},
    {"cl_", true, false},     {"gl_", true, false},        {"r_", true, false},       {"m_", true, false},
    {"hud_", true, false},
};

bool RefusedFromServer(const std::string &line, bool filtering) {
    CommandArgs args = Tokenize(line);
    if (args.argv.empty()) return false;
    std::string name = args.argv[0];
    for (char &c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    for (const RefusedRow &row : REFUSED_FROM_SERVER) {
        if (!row.always && !filtering) continue;
        if (row.prefix ? name.compare(0, strlen(row.word), row.word) == 0 : name == row.word) return true;
    }
    return false;
}

static const char *const USERINFO_CVARS[] = {"name",  "rate",     "cl_updaterate", "cl_lw",    "cl_lc",
                                             "cl_lb", "cl_dlmax", "model",         "topcolor", "bottomcolor"};

bool IsUserInfoCvar(const std::string &name) {
    for (const char *cvar : USERINFO_CVARS)
        if (name == cvar) return true;
    return false;
}

static bool IsLocalCommand(const std::string &name) {
    for (const char *command : LOCAL_COMMANDS)
        if (name == command) return true;
    return false;
}

ClientConsole::ClientConsole() {
    for (const auto &cvar : DEFAULT_CVARS) cvars[cvar[0]] = cvar[1];
}

std::vector<std::string> SplitConsoleText(const std::string &text) {
    std::vector<std::string> lines;
    std::string current;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        // Quotes protect a ";" only: the client's command buffer ends a line at
        // a line break even inside quotes, and the next line starts unquoted.
        if (c == '\n' || c == '\r' || (!quoted && c == ';')) {
            lines.push_back(current);
            current.clear();
            quoted = false;
            continue;
        }
        current += c;
    }
    lines.push_back(current);
    return lines;
}

void ClientConsole::Execute(const std::string &text) { ExecuteText(text, 0); }

// The filter looks at the commands the server's text names; an alias of the
// player's own that such a command runs is his, and runs in full.
void ClientConsole::ExecuteFromServer(const std::string &text) {
    auto setting = cvars.find("cl_filterstuffcmd");
    bool filtering = setting != cvars.end() && atof(setting->second.c_str()) != 0.0;
    for (const std::string &line : SplitConsoleText(text)) {
        if (RefusedFromServer(line, filtering)) {
            size_t first = line.find_first_not_of(" \t");
            actions.push_back({ConsoleAction::Refused, first == std::string::npos ? line : line.substr(first), ""});
            continue;
        }
        RunCommand(line, 0);
    }
}

void ClientConsole::ExecuteText(const std::string &text, int depth) {
    for (const std::string &line : SplitConsoleText(text)) RunCommand(line, depth);
}

// Aliases that call themselves would hang a real client; stop at a depth no
// sane configuration reaches.
static const int MAX_ALIAS_DEPTH = 32;

void ClientConsole::RunCommand(const std::string &line, int depth) {
    CommandArgs args = Tokenize(line);
    if (args.argv.empty()) return;
    const std::string &name = args.argv[0];

    if (name == "alias") {
        if (args.argv.size() < 2) return;
        // The body is the rest of the line with its quotes taken off, as the client stores it.
        std::string body;
        for (size_t i = 2; i < args.argv.size(); i++) {
            if (i > 2) body += ' ';
            body += args.argv[i];
        }
        aliases[args.argv[1]] = body;
        actions.push_back({ConsoleAction::DefineAlias, args.argv[1], body});
        return;
    }
    if (name == "setinfo") {
        if (args.argv.size() < 3) {
            actions.push_back({ConsoleAction::Local, line, ""});
            return;
        }
        userInfo[args.argv[1]] = args.argv[2];
        if (IsUserInfoCvar(args.argv[1])) cvars[args.argv[1]] = args.argv[2];
        actions.push_back({ConsoleAction::SetInfo, args.argv[1], args.argv[2]});
        outgoing.push_back("setinfo \"" + args.argv[1] + "\" \"" + args.argv[2] + "\"");
        return;
    }
    if (name == "cmd") {
        // "cmd" hands its arguments to the server as they stand.
        if (!args.args.empty()) {
            outgoing.push_back(args.args);
            actions.push_back({ConsoleAction::Forward, args.args, ""});
        }
        return;
    }
    if (IsLocalCommand(name)) {
        actions.push_back({ConsoleAction::Local, line.substr(line.find_first_not_of(" \t")), ""});
        return;
    }
    auto alias = aliases.find(name);
    if (alias != aliases.end()) {
        if (depth >= MAX_ALIAS_DEPTH) {
            actions.push_back({ConsoleAction::Overflow, name, ""});
            return;
        }
        // The body runs in place of the command; an alias takes no arguments.
        ExecuteText(alias->second, depth + 1);
        return;
    }
    auto cvar = cvars.find(name);
    if (cvar != cvars.end()) {
        if (args.argv.size() < 2) {
            actions.push_back({ConsoleAction::Local, name, ""});  // prints the value locally
            return;
        }
        cvar->second = args.argv[1];
        actions.push_back({ConsoleAction::SetCvar, name, args.argv[1]});
        if (IsUserInfoCvar(name)) {
            userInfo[name] = args.argv[1];
            outgoing.push_back("setinfo \"" + name + "\" \"" + args.argv[1] + "\"");
        }
        return;
    }
    // Unknown to the client: forwarded as typed, command word and argument string.
    std::string forwarded = name;
    if (!args.args.empty()) forwarded += " " + args.args;
    outgoing.push_back(forwarded);
    actions.push_back({ConsoleAction::Forward, forwarded, ""});
}

std::vector<std::string> ClientConsole::TakeOutgoing() {
    std::vector<std::string> taken;
    taken.swap(outgoing);
    return taken;
}

std::vector<ConsoleAction> ClientConsole::TakeActions() {
    std::vector<ConsoleAction> taken;
    taken.swap(actions);
    return taken;
}

}  // namespace sim
