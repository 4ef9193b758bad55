/*
 * Finds the body of an HTTP reply and reads the update server's version line, both by scanning the
 * received bytes in place. read_number is the shared decimal reader: http_body uses it for the
 * Content-Length value and parse_version for each of the three numbers, and both pass a position
 * that it advances past what it read.
 */
#include "net/http_reply.h"

#include <algorithm>
#include <climits>

namespace qv {

namespace {

constexpr std::string_view LENGTH_FIELD = "Content-Length: ";

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A decimal number as the C library reads one: blanks, a sign, digits.
// Values beyond the int range are held at its ends. Nothing without digits.
std::optional<long long> read_number(std::string_view text, size_t& at)
{
    while (at < text.size() && is_space(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const size_t first = at;
    long long value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // The magnitude is capped at INT_MAX + 1 while digits come in, so long long never
        // overflows; the clamp then keeps -2147483648 exact and turns 99999999999 into INT_MAX.
        value =
            std::min<long long>(value * 10 + (text[at] - '0'), static_cast<long long>(INT_MAX) + 1);
        ++at;
    }
    // Blanks or a sign alone, as in "-x", give nothing; at is then left behind them.
    if (at == first)
        return std::nullopt;
    value = negative ? -value : value;
    return std::clamp<long long>(value, INT_MIN, INT_MAX);
}

}  // namespace

HttpBody http_body(std::string_view reply)
{
    const size_t limit = std::min(reply.size(), HTTP_HEADER_LIMIT);
    long long length = 0;
    size_t at = 0;
    while (at < limit) {
        if (reply.substr(at, LENGTH_FIELD.size()) == LENGTH_FIELD) {
            size_t number_at = at + LENGTH_FIELD.size();
            // The number is read within the first limit bytes only; a later Content-Length line
            // overrides an earlier one, and one without digits resets the length to 0.
            if (auto n = read_number(reply.substr(0, limit), number_at))
                length = *n;
            else
                length = 0;
        }
        while (at < limit && reply[at] != '\n')
            ++at;
        // A line with no line feed inside the limit means the header end was not seen: the result
        // is offset 0 and length 0.
        if (at >= limit)
            break;
        ++at;
        while (at < limit && reply[at] == '\r')
            ++at;
        // Example: for "Content-Length: 5\r\n\r\nhi", the carriage return after the first line
        // feed is skipped, the second line feed ends the headers, and offset points at "hi".
        if (at < limit && reply[at] == '\n') {
            HttpBody body;
            body.offset = at + 1;
            body.length = length > 0 ? static_cast<size_t>(length) : 0;
            return body;
        }
    }
    return HttpBody{};
}

std::optional<ProgramVersion> parse_version(std::string_view body)
{
    // The word must open the body. Blanks may come only before each number, so "VERSION 1.2.3"
    // reads while "1 .2" fails because the dot must follow a number directly; text after the third
    // number is ignored.
    constexpr std::string_view WORD = "VERSION";
    size_t at = 0;
    if (body.substr(at, WORD.size()) != WORD)
        return std::nullopt;
    at += WORD.size();
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at >= body.size() || body[at] != '.')
                return std::nullopt;
            ++at;
        }
        auto n = read_number(body, at);
        if (!n)
            return std::nullopt;
        numbers[i] = static_cast<int>(*n);
    }
    return ProgramVersion{numbers[0], numbers[1], numbers[2]};
}

}  // namespace qv
