// Pure text helpers of the status report, called in process.
#include <gtest/gtest.h>

#include <string>

#include "webstatus/report.h"

namespace {

TEST(UrlEncode, CopiesLettersDigitsAndDotsAndEncodesEveryOtherByte) {
    struct Row {
        std::string text, encoded;
    } rows[] = {
        {"", ""},
        {"Az09.", "Az09."},
        {"a b", "a%20b"},
        {"#-_", "%23%2D%5F"},
        {"1.5", "1.5"},
        {"\x01\x7f\x80\xff", "%01%7F%80%FF"},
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
        {std::string(1023, 'a'), true},
        {std::string(1024, 'a'), false},
        {std::string(341, ' '), true},                     // 1023 characters
        {std::string(342, ' '), false},                    // 1026
        {std::string(1021, 'a') + " ", false},             // the escape would straddle the end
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

}  // namespace
