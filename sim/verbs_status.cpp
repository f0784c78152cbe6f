// The project's status web server, as far as a scenario needs it: a listener
// on 127.0.0.1 that takes the plugin's status reports, and a verb that lets
// the server idle until the next report has gone out, so the transcript shows
// it at a fixed place.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "sim/engine.h"
#include "sim/host.h"
#include "sim/scenario.h"

namespace sim {

namespace {

// The plugin's worker sleeps this long between looks (its test override, read when it starts).
const char WAKE_VARIABLE[] = "CORVID_TEST_WEB_WAKE_MS";
const char WAKE_MILLISECONDS[] = "10";
const int REPORT_WAIT_SECONDS = 10;
const char SENT_LINE[] = "Succesfully updated web info.";

struct Connection {
    int fd;
    std::string bytes;
};

struct StatusListener {
    int fd = -1;
    int port = 0;
    std::vector<Connection> open;
    std::vector<std::string> received;  // whole requests, in the order their senders closed
} listener;

bool StartListener(std::string *error) {
    if (listener.fd >= 0) return true;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (fd >= 0) close(fd);
        *error = "cannot listen on 127.0.0.1";
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    listener.fd = fd;
    listener.port = ntohs(address.sin_port);
    return true;
}

// Takes what arrived without waiting; a request is whole when its sender closes.
void Poll() {
    for (int fd; (fd = accept(listener.fd, nullptr, nullptr)) >= 0;) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        listener.open.push_back(Connection{fd, std::string()});
    }
    for (size_t i = 0; i < listener.open.size();) {
        Connection &connection = listener.open[i];
        char buffer[2048];
        ssize_t got;
        while ((got = read(connection.fd, buffer, sizeof(buffer))) > 0) connection.bytes.append(buffer, got);
        if (got == 0) {
            close(connection.fd);
            listener.received.push_back(connection.bytes);
            listener.open.erase(listener.open.begin() + static_cast<long>(i));
            continue;
        }
        i++;
    }
}

// The request line without its method and protocol: what the report says.
std::string ReportPath(const std::string &request) {
    std::string line = request.substr(0, request.find("\r\n"));
    size_t space = line.find(' ');
    size_t protocol = line.rfind(" HTTP/");
    if (space == std::string::npos || protocol == std::string::npos || protocol <= space) return line;
    return line.substr(space + 1, protocol - space - 1);
}

bool LoggedSince(size_t from, const char *text) {
    const std::vector<Event> &events = E().events;
    for (size_t i = from; i < events.size(); i++)
        if (events[i].kind == EventKind::MetaDeveloper && events[i].text == text) return true;
    return false;
}

}  // namespace

static void VerbStatusServer(ScenarioCall &call) {
    std::string error;
    if (!StartListener(&error)) call.Fail(error);
    setenv(WAKE_VARIABLE, WAKE_MILLISECONDS, 1);
    SetCvar("corvid_webhost", ("127.0.0.1:" + std::to_string(listener.port)).c_str());
}

// The server idles, StartFrame only and the clock standing still, until the
// next report has arrived and the plugin has logged that it went out.
static void VerbReport(ScenarioCall &call) {
    if (listener.fd < 0) call.Fail("no status server: put \"statusserver\" before the map starts");
    size_t before = listener.received.size();
    size_t logFrom = E().events.size();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(REPORT_WAIT_SECONDS);
    while (std::chrono::steady_clock::now() < deadline) {
        StartFrame();
        Poll();
        if (listener.received.size() > before && LoggedSince(logFrom, SENT_LINE)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (listener.received.size() <= before)
        call.Fail("no status report within " + std::to_string(REPORT_WAIT_SECONDS) +
                  " s (none due, or the worker started before \"statusserver\")");
    for (size_t i = before; i < listener.received.size(); i++) {
        Event event;
        event.kind = EventKind::ServerNote;
        event.msgName = "report";
        event.text = "status report: " + ReportPath(listener.received[i]);
        Record(std::move(event));
    }
}

extern const ScenarioVerb STATUS_VERBS[] = {
    {"statusserver", 0, 0,
     "statusserver (the status web server on 127.0.0.1; before the map starts, so the worker wakes often)",
     VerbStatusServer, true, true},
    {"report", 0, 0, "report (the server idles until the plugin's next status report has gone out)", VerbReport, true,
     true},
    {nullptr, 0, 0, nullptr, nullptr, false, false},
};

}  // namespace sim
