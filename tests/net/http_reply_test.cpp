#include <gtest/gtest.h>

#include <string>

#include "net/http_reply.h"

namespace qv {
namespace {

TEST(HttpBody, FindsBodyAndLength)
{
    // The body is given as the text that follows the header block.
    struct Case {
        std::string reply;
        std::string body;
        size_t length;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 17\r\n\r\nVERSION 3.76.0\r\n", "VERSION 3.76.0\r\n",
         17},
        // Bare line feeds end the header block as well.
        {"HTTP/1.0 200 OK\nContent-Length: 5\n\nhello", "hello", 5},
        // Several carriage returns before the empty line.
        {"X\r\r\nContent-Length: 3\r\r\r\n\r\r\nabc", "abc", 3},
        // No length line: length 0.
        {"HTTP/1.0 200 OK\r\n\r\nVERSION 3.76.0", "VERSION 3.76.0", 0},
        // Another letter case or spacing is not the length line.
        {"HTTP/1.0 200 OK\r\ncontent-length: 5\r\n\r\nhello", "hello", 0},
        {"HTTP/1.0 200 OK\r\nContent-Length:5\r\n\r\nhello", "hello", 0},
        {"HTTP/1.0 200 OK\r\nX-Content-Length: 5\r\n\r\nhello", "hello", 0},
        // A negative or missing number gives no length.
        {"A\r\nContent-Length: -4\r\n\r\nbody", "body", 0},
        {"A\r\nContent-Length: many\r\n\r\nbody", "body", 0},
        // The first line may itself be the length line; the status line is
        // not examined.
        {"Content-Length: 2\r\n\r\nok", "ok", 2},
        // The length is taken as it stands, whatever follows.
        {"H\r\nContent-Length: 100\r\n\r\nshort", "short", 100},
    };
    for (const auto& c : cases) {
        HttpBody b = http_body(c.reply);
        ASSERT_LE(b.offset, c.reply.size()) << c.reply;
        EXPECT_EQ(c.reply.substr(b.offset), c.body) << c.reply;
        EXPECT_EQ(b.length, c.length) << c.reply;
    }
}

TEST(HttpBody, OnlyTheFirst2048BytesAreLookedAt)
{
    std::string filler = "X-Filler: " + std::string(2100, 'a') + "\r\n";
    std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n" + filler + "\r\nbody";
    EXPECT_EQ(http_body(reply).length, 0u);

    // The same reply with the header block just inside the limit is found.
    std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n";
    std::string fits =
        head + "X: " + std::string(2048 - head.size() - 3 - 4 - 1, 'b') + "\r\n\r\nbody";
    ASSERT_LT(fits.find("\r\n\r\n") + 4, 2049u);
    HttpBody b = http_body(fits);
    EXPECT_EQ(b.length, 4u);
    EXPECT_EQ(fits.substr(b.offset), "body");
}

TEST(HttpBody, NoHeaderEndGivesNothing)
{
    EXPECT_EQ(http_body("").length, 0u);
    EXPECT_EQ(http_body("Content-Length: 9\r\n").length, 0u);
    EXPECT_EQ(http_body("Content-Length: 9").length, 0u);
}

TEST(VersionText, ParsesThreeNumbers)
{
    struct Case {
        const char* body;
        bool ok;
        int major, minor, third;
    } cases[] = {
        {"VERSION 3.76.0", true, 3, 76, 0},
        {"VERSION 3.76.9\r\n", true, 3, 76, 9},
        {"VERSION 4.0.0", true, 4, 0, 0},
        {"VERSION3.75.1", true, 3, 75, 1},
        {"VERSION  10. 2. 3", true, 10, 2, 3},
        {"VERSION 3.76", false, 0, 0, 0},
        {"VERSION 3.76.", false, 0, 0, 0},
        {"version 3.76.0", false, 0, 0, 0},
        {" VERSION 3.76.0", false, 0, 0, 0},
        {"VERSION a.b.c", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"VERSION 99999999999.1.2", true, 2147483647, 1, 2},
    };
    for (const auto& c : cases) {
        auto v = parse_version(c.body);
        ASSERT_EQ(v.has_value(), c.ok) << c.body;
        if (c.ok) {
            EXPECT_EQ(v->major, c.major) << c.body;
            EXPECT_EQ(v->minor, c.minor) << c.body;
            EXPECT_EQ(v->third, c.third) << c.body;
        }
    }
}

}  // namespace
}  // namespace qv
