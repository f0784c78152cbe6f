// A Half-Life client console, as far as a server plugin can see it: the text
// the server stuffs in is split into commands, aliases are kept and expanded,
// client variables and user-info values are kept, and whatever the client does
// not know itself goes back to the server as a client command.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sim {

// What the console did, in order, for the transcript.
struct ConsoleAction {
    enum Kind {
        Forward,      // text: command line sent to the server
        SetCvar,      // text: name, value: new value
        SetInfo,      // text: key, value: new value (user-info changed: the server is told)
        DefineAlias,  // text: name, value: body
        Local,        // text: a client command run locally (record, stop, spk, echo, ...)
        Overflow,     // alias recursion cut off
        Refused,      // text: a command the server sent that the client would not run
    } kind;
    std::string text;
    std::string value;
};

struct ClientConsole {
    std::map<std::string, std::string> aliases;
    std::map<std::string, std::string> cvars;     // client variables the client knows
    std::map<std::string, std::string> userInfo;  // setinfo values (the server keeps its own copy)
    std::vector<std::string> outgoing;            // commands waiting for the next packet to the server
    std::vector<ConsoleAction> actions;           // log of what happened, drained by the owner

    ClientConsole();

    // Runs console text (typed, or from the player's own configuration):
    // split on ";" outside quotes and on every line end, each command run in turn.
    void Execute(const std::string &text);
    // Runs text the server sent (svc_stufftext): as Execute, but each command
    // the client refuses from a server is dropped with its console line.
    void ExecuteFromServer(const std::string &text);
    // Takes the commands queued for the server.
    std::vector<std::string> TakeOutgoing();
    std::vector<ConsoleAction> TakeActions();

private:
    void RunCommand(const std::string &line, int depth);
    void ExecuteText(const std::string &text, int depth);
};

// Splits console text into command lines the way the client's command buffer
// does: ";" ends a command unless inside double quotes, a line end always.
std::vector<std::string> SplitConsoleText(const std::string &text);

// What today's clients print when they drop a command the server sent.
inline constexpr char REFUSED_COMMAND_LINE[] = "Server tried to send invalid command";
// Whether a client refuses the command line LINE when the server sends it;
// filtering is his cl_filterstuffcmd (some commands are refused regardless).
bool RefusedFromServer(const std::string &line, bool filtering);

// Client variables whose change the client sends to the server as user info.
bool IsUserInfoCvar(const std::string &name);

}  // namespace sim
