// Pure text helpers of the status report, called in process.
#include <gtest/gtest.h>

#include <string>

#include "sim/engine.h"
#include "sim/game.h"
#include "tests/support/in_process.h"
#include "webstatus/report.h"

namespace {

TEST(UrlEncode, CopiesLettersDigitsAndDotsAndEncodesEveryOtherByte) {
    struct Row {
        std::string text, encoded;
    } rows[] = {
        {"", ""},         {"Az09.", "Az09."},
        {"a b", "a%20b"}, {"#-_", "%23%2D%5F"},
        {"1.5", "1.5"},   {"\x01\x7f\x80\xff", "%01%7F%80%FF"},
        {"%", "%25"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        char out[WEB_ENCODED_SIZE];
        EXPECT_TRUE(UrlEncode(row.text.c_str(), out));
        EXPECT_EQ(out, row.encoded);
    }
}

TEST(UrlEncode, RefusesRatherThanCutsAtTheBufferEnd) {
    struct Row {
        std::string text;
        bool fits;
    } rows[] = {
        {std::string(1023, 'a'), true},        {std::string(1024, 'a'), false},
        {std::string(341, ' '), true},          // 1023 characters
        {std::string(342, ' '), false},         // 1026
        {std::string(1021, 'a') + " ", false},  // the escape would straddle the end
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.size());
        char out[WEB_ENCODED_SIZE];
        EXPECT_EQ(UrlEncode(row.text.c_str(), out), row.fits);
        if (!row.fits) EXPECT_STREQ(out, "");
    }
}

TEST(ParseWebHost, HostAndOptionalPort) {
    struct Row {
        std::string text;
        WebHostParse result;
        const char *host;
        int port;
    } rows[] = {
        {"", WEBHOST_EMPTY, "", 80},
        {"status.example", WEBHOST_OK, "status.example", 80},
        {"127.0.0.1:8080", WEBHOST_OK, "127.0.0.1", 8080},
        {"h:65535", WEBHOST_OK, "h", 65535},
        {"h:", WEBHOST_MALFORMED, "", 0},
        {":80", WEBHOST_MALFORMED, "", 0},
        {"h:0", WEBHOST_MALFORMED, "", 0},
        {"h:65536", WEBHOST_MALFORMED, "", 0},
        {"h:8o", WEBHOST_MALFORMED, "", 0},
        {"h:-1", WEBHOST_MALFORMED, "", 0},
        {std::string(255, 'h'), WEBHOST_OK, nullptr, 80},
        {std::string(256, 'h') + ":80", WEBHOST_TOO_LONG, "", 0},
        // The host goes into the Host header as well.
        {"status.example\r\nX: 1", WEBHOST_MALFORMED, "", 0},
        {"status example:80", WEBHOST_MALFORMED, "", 0},
        {"h\x7f", WEBHOST_MALFORMED, "", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        WebHost parsed;
        EXPECT_EQ(ParseWebHost(row.text.c_str(), &parsed), row.result);
        if (row.result != WEBHOST_OK) continue;
        EXPECT_EQ(std::string(parsed.host), row.host ? std::string(row.host) : row.text);
        EXPECT_EQ(parsed.port, row.port);
    }
}

// Every text value of the request line is encoded, the operator's
// corvid_options and the port too: no value can end the request line or add
// a header. "-1" goes out as "%2D1", which the receiving page decodes as before.
TEST(StatusRequest, EveryTextValueIsEncoded) {
    struct Row {
        const char *cvar, *value, *sent;
    } rows[] = {
        {"corvid_options", "1536", "&options=1536&"},
        {"corvid_options", "-1", "&options=%2D1&"},
        {"corvid_options", "1\r\nX-Injected: 1", "&options=1%0D%0AX%2DInjected%3A%201&"},
        {"port", "27015", "&port=27015&"},
        {"port", "27015 HTTP/1.0\r\n\r\n", "&port=27015%20HTTP%2F1.0%0D%0A%0D%0A&"},
        {"hostname", "a\nb", "?server=a%0Ab&"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.value);
        std::string error;
        ASSERT_TRUE(corvid_test::AttachInProcess(8, &error)) << error;
        sim::StartMap("2fort", 30);
        sim::SetCvar(row.cvar, row.value);
        char request[WEB_REQUEST_SIZE];
        ASSERT_EQ(BuildStatusRequest("status.example", request, sizeof(request)), REPORT_BUILT);
        std::string text = request;
        EXPECT_NE(text.find(row.sent), std::string::npos) << text;
        // One request line, one Host header, the blank line: nothing else.
        size_t lineEnd = text.find("\r\n");
        ASSERT_NE(lineEnd, std::string::npos);
        EXPECT_EQ(text.substr(lineEnd), "\r\nHost: status.example\r\n\r\n");
        EXPECT_EQ(text.find('\r'), lineEnd);
        EXPECT_EQ(text.find('\n'), lineEnd + 1);
        EXPECT_EQ(text.rfind(" HTTP/1.1"), lineEnd - 9);
        EXPECT_EQ(text.find(' ', 4), lineEnd - 9);  // "GET " and the one blank before the version
        sim::UnloadPlugin();
    }
}

}  // namespace
