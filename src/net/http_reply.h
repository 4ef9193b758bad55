// The update server's replies: where the body of an HTTP reply begins and
// how long it is, and the version file's "VERSION major.minor.third" line.
// Pure functions over received bytes, so they are tested and fuzzed without
// a network.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Only this much of a reply is looked at for the header block.
constexpr size_t HTTP_HEADER_LIMIT = 2048;

struct HttpBody {
    size_t offset = 0;  // first byte of the body within the reply
    size_t length = 0;  // from "Content-Length: "; 0 when none was found
};

// Walks the reply line by line within its first 2,048 bytes. A line that
// begins with "Content-Length: " (this case, one blank) gives the body
// length as the decimal number after it. After each line feed, carriage
// returns are skipped; a line feed after them ends the header block and
// the body begins behind it. When the 2,048 bytes run out first, or no
// positive length was given, the length is 0. The status line is not
// examined.
HttpBody http_body(std::string_view reply);

struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int third = 0;
};

// "VERSION %d.%d.%d" at the very start of the body (blanks and a sign
// before each number are allowed); nothing when fewer than three numbers are there.
std::optional<ProgramVersion> parse_version(std::string_view body);

}  // namespace qv
