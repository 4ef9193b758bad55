/*
 * Reads decimal text three ways: read_decimal accumulates digits with saturation, parse_decimal
 * gathers the longest number-shaped prefix into a locale-free string for std::from_chars, and
 * parse_uint32_digits takes only a bare run of digits. The first two stop at the first character
 * that cannot continue the number.
 */
#include "platform/decimal_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace qv {

int64_t read_decimal(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    constexpr int64_t limit = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Checks before multiplying: with value 922337203685477580 and digit 8, (limit - 8) / 10
        // is 922337203685477579, which is smaller, so the value becomes the limit instead of
        // wrapping. Once it is at the limit, every later digit keeps it there.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    // A saturated negative text gives -limit, one above the int64 minimum.
    return negative ? -value : value;
}

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

bool parse_decimal(std::string_view text, double& value)
{
    std::size_t i = 0;
    while (i < text.size() && is_space(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The longest prefix that is a number, rewritten with "." so that the
    // conversion below does not depend on the locale.
    std::string number;
    std::size_t mantissa_digits = 0;
    while (i < text.size() && is_digit(text[i])) {
        number.push_back(text[i++]);
        ++mantissa_digits;
    }
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        std::size_t j = i + 1;
        std::string fraction;
        while (j < text.size() && is_digit(text[j]))
            fraction.push_back(text[j++]);
        // A separator with no digit on either side is not taken, so "," leaves the digit count at
        // 0; "5." and ".5" are both kept, and "12,5" becomes "12.5".
        if (mantissa_digits > 0 || !fraction.empty()) {
            number.push_back('.');
            number += fraction;
            mantissa_digits += fraction.size();
            i = j;
        }
    }
    if (mantissa_digits == 0)
        return false;
    // An exponent counts only when digits follow it, as with "%f".
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            exponent.push_back(text[j++]);
        std::size_t exp_digits = 0;
        while (j < text.size() && is_digit(text[j])) {
            exponent.push_back(text[j++]);
            ++exp_digits;
        }
        // "1e" or "1e+" has no exponent digits, so it reads as 1 and the trailing letters are
        // ignored.
        if (exp_digits > 0)
            number += exponent;
    }
    double v = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v,
                                     std::chars_format::general);
    // Out of range (too large, or too small to be told from zero) is no
    // usable number; the rest of the text was already cut off above.
    if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(v))
        return false;
    value = negative ? -v : v;
    return true;
}

std::optional<uint32_t> parse_uint32_digits(std::string_view text)
{
    // Ten digits are at most 9999999999, which fits in uint64, so the loop cannot overflow;
    // "4294967296" passes this length test but is refused by the 32-bit check below.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

}  // namespace qv
