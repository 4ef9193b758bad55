#include "ui/text_utils.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace qv {

std::size_t utf8_char_count(std::string_view text)
{
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

bool all_digits(std::string_view text)
{
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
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

std::string format_with_text(std::string_view format, std::string_view arg)
{
    int strings = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == 's') {
            ++strings;
            ++i;
            continue;
        }
        // Any other conversion (or a lone "%" at the end) would need an
        // argument of another kind.
        return std::string(format);
    }
    if (strings != 1)
        return std::string(format);
    std::string out;
    out.reserve(format.size() + arg.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%') {
            if (format[i + 1] == '%')
                out.push_back('%');
            else
                out.append(arg);
            ++i;
        } else {
            out.push_back(format[i]);
        }
    }
    return out;
}

}  // namespace qv
