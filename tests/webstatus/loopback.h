// Loopback peers for the web status tests: the stand-in HTTP status server
// (Python's http.server, recording what it parsed) and raw TCP listeners that
// capture bytes, never read, or never accept. 127.0.0.1 only; every wait is
// bounded by wall-clock time.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace webtest {

// One request as the status server parsed it.
struct ParsedRequest {
    std::string path;                                        // raw request target
    std::string host;                                        // Host header
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
    std::string Value(const std::string &key) const;
    std::vector<std::string> Keys() const;
};

class StatusServer {
public:
    // Starts tests/webstatus/status_server.py (found through CORVID_SOURCE_DIR).
    bool Start(std::string *error);
    ~StatusServer();
    int Port() const { return port; }
    // Reads what arrived so far without waiting.
    void Poll();
    const std::vector<ParsedRequest> &Requests() const { return requests; }

private:
    bool ReadLine(std::string *line, int timeoutMs);
    int pid = -1, toChild = -1, fromChild = -1, port = 0;
    std::string pending;
    std::vector<std::string> block;
    std::vector<ParsedRequest> requests;
};

// A TCP listener on 127.0.0.1 that the test drives without threads.
class RawListener {
public:
    enum Mode {
        Capture,      // accept, read everything until the peer closes
        NeverRead,    // accept and keep the connection, read nothing
        NeverAccept,  // backlog of one, already taken: new connects get no answer
    };
    bool Start(Mode mode, std::string *error);
    ~RawListener();
    int Port() const { return port; }
    void Poll();
    int Accepted() const { return accepted; }
    // Byte streams of connections whose peer closed (Capture).
    const std::vector<std::string> &Closed() const { return closed; }

private:
    Mode mode = Capture;
    int listener = -1, filler = -1, port = 0, accepted = 0;
    std::vector<int> open;
    std::vector<std::string> buffers;
    std::vector<std::string> closed;
};

// A loopback port on which nothing listens (bound, then closed).
int UnusedLoopbackPort();

// Runs server frames (game time unchanged) until done() or the limit passes;
// poll runs before each look. Returns done().
bool RunFramesUntil(const std::function<bool()> &done, int limitMs, const std::function<void()> &poll = nullptr);

// Runs server frames (game time unchanged) for the given wall-clock time.
void RunFramesFor(int ms, const std::function<void()> &poll = nullptr);

// Metamod developer-log lines equal to text.
int DeveloperLines(const std::string &text);

// Threads of this process whose nice value is 19.
int LowestPriorityThreads();

}  // namespace webtest
