#include "tests/webstatus/loopback.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "sim/engine.h"
#include "sim/game.h"

// Passed to posix_spawnp so the child inherits this process's environment.
extern char **environ;

namespace webtest {

// Monotonic milliseconds, so deadlines do not move if the wall clock is changed.
static long NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// Turns each pair of hex digits into one byte, so "4142" gives "AB"; a trailing odd digit is
// dropped.
static std::string FromHex(const std::string &hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(strtol(hex.substr(i, 2).c_str(), nullptr, 16));
    return out;
}

// Returns the first value for a repeated key; an absent key yields a "<missing key>" marker, so a
// comparison fails visibly instead of matching an empty value.
std::string ParsedRequest::Value(const std::string &key) const {
    for (const auto &field : query)
        if (field.first == key) return field.second;
    return "<missing " + key + ">";
}

// Keys come back in arrival order, with duplicates kept.
std::vector<std::string> ParsedRequest::Keys() const {
    std::vector<std::string> keys;
    for (const auto &field : query) keys.push_back(field.first);
    return keys;
}

// ---- status server

bool StatusServer::Start(std::string *error) {
    // CORVID_SOURCE_DIR, when set, overrides the compile-time source directory.
    const char *source = getenv("CORVID_SOURCE_DIR");
    std::string script = std::string(source ? source : CORVID_TEST_SOURCE_DIR) + "/tests/webstatus/status_server.py";
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
        *error = "pipe failed";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads its stdin from in[0] and writes its stdout to out[1]; the parent keeps in[1]
    // and out[0].
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char python[] = "python3";
    char *argv[] = {python, const_cast<char *>(script.c_str()), nullptr};
    int failed = posix_spawnp(&pid, python, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends so end of file reaches each side when the other closes;
    // the kept ends are stored even on spawn failure so the destructor closes them.
    close(in[0]);
    close(out[1]);
    toChild = in[1];
    fromChild = out[0];
    // Keeps children spawned later from inheriting these ends, which would hold the server's input
    // open.
    fcntl(toChild, F_SETFD, FD_CLOEXEC);
    fcntl(fromChild, F_SETFD, FD_CLOEXEC);
    if (failed) {
        pid = -1;
        *error = "cannot start python3";
        return false;
    }
    std::string line;
    // Allows up to 15 s for the first line; Start succeeds only if the number after "PORT " is
    // positive.
    if (!ReadLine(&line, 15000) || line.rfind("PORT ", 0) != 0) {
        *error = "status server did not report its port: " + line;
        return false;
    }
    port = atoi(line.c_str() + 5);
    return port > 0;
}

// Closing toChild asks the server to exit; it is given 200 × 10 ms = 2 s before SIGKILL, and is
// reaped either way.
StatusServer::~StatusServer() {
    if (toChild >= 0) close(toChild);  // the server exits when its input closes
    if (fromChild >= 0) close(fromChild);
    if (pid > 0) {
        for (int i = 0; i < 200; i++) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) return;
            usleep(10000);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// Serves complete lines already buffered before reading more; partial data stays in pending for
// the next call; returns false on timeout, end of file or a read error.
bool StatusServer::ReadLine(std::string *line, int timeoutMs) {
    long deadline = NowMs() + timeoutMs;
    for (;;) {
        size_t end = pending.find('\n');
        if (end != std::string::npos) {
            *line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        long left = deadline - NowMs();
        // poll treats a negative timeout as infinite, so an expired deadline becomes a
        // non-blocking check.
        if (left < 0) left = 0;
        pollfd entry = {fromChild, POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(left)) <= 0) return false;
        char chunk[4096];
        ssize_t n = read(fromChild, chunk, sizeof(chunk));
        if (n <= 0) return false;
        pending.append(chunk, static_cast<size_t>(n));
    }
}

// Lines gather in block until "END"; block persists across calls, so a request split between two
// polls is still completed.
void StatusServer::Poll() {
    std::string line;
    while (ReadLine(&line, 0)) {
        if (line != "END") {
            block.push_back(line);
            continue;
        }
        ParsedRequest request;
        for (const std::string &entry : block) {
            if (entry.rfind("PATH ", 0) == 0) request.path = entry.substr(5);
            if (entry.rfind("HOST ", 0) == 0) request.host = FromHex(entry.substr(5));
            if (entry.rfind("Q ", 0) == 0) {
                // The key runs from position 2 to the next space; the rest is the hex-encoded
                // value.
                size_t space = entry.find(' ', 2);
                request.query.emplace_back(entry.substr(2, space - 2), FromHex(entry.substr(space + 1)));
            }
        }
        requests.push_back(request);
        block.clear();
    }
}

// ---- raw listener

static int LoopbackSocket(sockaddr_in *address) {
    // Port 0 lets the kernel pick a free port at bind time.
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    memset(address, 0, sizeof(*address));
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address->sin_port = 0;
    return s;
}

// Reads back the port the kernel assigned.
static int BoundPort(int s) {
    sockaddr_in bound;
    socklen_t size = sizeof(bound);
    getsockname(s, reinterpret_cast<sockaddr *>(&bound), &size);
    return ntohs(bound.sin_port);
}

bool RawListener::Start(Mode how, std::string *error) {
    mode = how;
    sockaddr_in address;
    listener = LoopbackSocket(&address);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
        listen(listener, mode == NeverAccept ? 0 : 8) != 0) {
        *error = "cannot listen on loopback";
        return false;
    }
    port = BoundPort(listener);
    // Non-blocking, so accept in Poll returns at once when no connection waits.
    fcntl(listener, F_SETFL, O_NONBLOCK);
    if (mode == NeverAccept) {
        // Takes the only place in the backlog; later handshakes are never answered.
        filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        address.sin_port = htons(static_cast<unsigned short>(port));
        if (connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
            *error = "filler connection failed";
            return false;
        }
    }
    return true;
}

// Closes every accepted connection, the filler and the listener, whichever of them exist.
RawListener::~RawListener() {
    for (int s : open) close(s);
    if (filler >= 0) close(filler);
    if (listener >= 0) close(listener);
}

// NeverAccept accepts nothing; NeverRead accepts and holds connections; Capture also reads each
// one until it would block.
void RawListener::Poll() {
    if (mode == NeverAccept) return;
    for (;;) {
        int s = accept(listener, nullptr, nullptr);
        if (s < 0) break;
        accepted++;
        fcntl(s, F_SETFL, O_NONBLOCK);
        open.push_back(s);
        buffers.emplace_back();
    }
    if (mode != Capture) return;
    for (size_t i = 0; i < open.size();) {
        char chunk[4096];
        ssize_t n = read(open[i], chunk, sizeof(chunk));
        if (n > 0) {
            buffers[i].append(chunk, static_cast<size_t>(n));
            // Leaves i unchanged so the same socket is read again until drained.
            continue;
        }
        // End of file or a real error means the peer is gone: its bytes move to closed; EAGAIN
        // keeps the socket open for the next Poll.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            closed.push_back(buffers[i]);
            close(open[i]);
            // Erasing from both vectors keeps open and buffers index-aligned.
            open.erase(open.begin() + static_cast<long>(i));
            buffers.erase(buffers.begin() + static_cast<long>(i));
            continue;
        }
        i++;
    }
}

// Binds only to learn a free port and never listens, so connects to the returned port are refused.
int UnusedLoopbackPort() {
    sockaddr_in address;
    int s = LoopbackSocket(&address);
    bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    int port = BoundPort(s);
    close(s);
    return port;
}

// ---- driving the server

bool RunFramesUntil(const std::function<bool()> &done, int limitMs, const std::function<void()> &poll) {
    // Each pass runs one frame with zero time step, then poll, then done; done is checked at least
    // once even with a zero limit, and there is a 2 ms sleep between passes.
    long deadline = NowMs() + limitMs;
    for (;;) {
        sim::RunFrame(0.0f);
        if (poll) poll();
        if (done()) return true;
        if (NowMs() > deadline) return false;
        usleep(2000);
    }
}

void RunFramesFor(int ms, const std::function<void()> &poll) {
    // done never succeeds, so frames run until the deadline passes.
    RunFramesUntil([] { return false; }, ms, poll);
}

int DeveloperLines(const std::string &text) {
    int count = 0;
    for (const sim::Event *event : sim::EventsOf(sim::EventKind::MetaDeveloper))
        if (event->text == text) count++;
    return count;
}

// Returns -1 if /proc/self/task cannot be opened.
int LowestPriorityThreads() {
    int count = 0;
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    while (dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream stat(std::string("/proc/self/task/") + entry->d_name + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // Fields after the parenthesised name: state is field 3, nice field 19.
        size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        // Skipping ") " puts p at field 3; each space passed then advances one field, up to field
        // 19.
        const char *p = text.c_str() + close + 2;
        int field = 3;
        while (field < 19 && *p) {
            if (*p++ == ' ') field++;
        }
        if (atoi(p) == 19) count++;
    }
    closedir(tasks);
    return count;
}

}  // namespace webtest
