#include "i18n/text_table.h"

#include <cstring>

namespace qv {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Decodes the quoted part of a line (without its quotes). Returns false on an
// unknown escape or a quote that is not escaped.
bool unescape(std::string_view in, std::string& out, std::string& why)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '"') {
            why = "unescaped double quote inside the text";
            return false;
        }
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (i + 1 >= in.size()) {
            why = "backslash at the end of the text";
            return false;
        }
        char e = in[++i];
        switch (e) {
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        default: why = std::string("unknown escape \\") + e; return false;
        }
    }
    return true;
}

}  // namespace

ParsedTextTable parse_text_table(std::string_view data, int count)
{
    ParsedTextTable t;
    // A negative count gives empty tables, so every numbered line is then reported out of range.
    if (count < 0)
        count = 0;
    t.texts.assign(static_cast<size_t>(count), std::string());
    t.present.assign(static_cast<size_t>(count), false);

    int line_no = 0;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\n', pos);
        if (end == std::string_view::npos)
            end = data.size();
        std::string_view line = data.substr(pos, end - pos);
        pos = end + 1;
        ++line_no;

        size_t i = 0;
        while (i < line.size() && is_blank(line[i]))
            ++i;
        if (i == line.size() || line[i] == '#')
            continue;

        auto fail = [&](std::string why) { t.errors.push_back({line_no, std::move(why)}); };

        // Number: at most three digits keeps the value far from overflow.
        long number = 0;
        size_t digits = 0;
        // Up to four digits are read. A fifth digit fails the line just below, so number stays at
        // most 9999.
        while (i < line.size() && line[i] >= '0' && line[i] <= '9' && digits < 4) {
            number = number * 10 + (line[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || (i < line.size() && line[i] >= '0' && line[i] <= '9')) {
            fail("line does not start with a text number");
            continue;
        }
        if (i < line.size() && !is_blank(line[i])) {
            fail("no blank after the text number");
            continue;
        }
        while (i < line.size() && is_blank(line[i]))
            ++i;
        if (i == line.size() || line[i] != '"') {
            fail("text does not start with a double quote");
            continue;
        }
        size_t open = i;
        size_t close = line.size();
        // Trailing blanks, '\r' included, are stepped over, so the closing quote must be the last
        // non-blank character. An empty text "" passes.
        while (close > open + 1 && is_blank(line[close - 1]))
            --close;
        if (close <= open + 1 || line[close - 1] != '"') {
            fail("text does not end with a double quote");
            continue;
        }
        // The closing quote must not itself be escaped: count the
        // backslashes in front of it.
        size_t backslashes = 0;
        // One backslash before the final quote (an odd count) escapes it, so the line fails. Two
        // backslashes (even) are an escaped backslash, and the quote closes the text. The count
        // stops at the opening quote.
        for (size_t k = close - 1; k > open + 1 && line[k - 1] == '\\'; --k)
            ++backslashes;
        if (backslashes % 2 == 1) {
            fail("text does not end with a double quote");
            continue;
        }
        // The range is checked before decoding, so an out-of-range line gets that error even when
        // its text is also malformed.
        if (number >= count) {
            fail("text number " + std::to_string(number) + " is out of range");
            continue;
        }
        std::string text, why;
        if (!unescape(line.substr(open + 1, close - 1 - (open + 1)), text, why)) {
            fail(why);
            continue;
        }
        size_t n = static_cast<size_t>(number);
        // The first line for a number keeps it. A later duplicate is reported and does not
        // overwrite it.
        if (t.present[n]) {
            fail("text number " + std::to_string(number) + " is listed twice");
            continue;
        }
        t.texts[n] = std::move(text);
        t.present[n] = true;
    }
    return t;
}

namespace {

// The next conversion at or after `pos` (empty when there is none); `pos`
// moves past it.
std::string_view next_conversion(std::string_view text, size_t& pos)
{
    size_t i = pos;
    while (i < text.size()) {
        if (text[i] != '%') {
            ++i;
            continue;
        }
        // "%%" is a literal percent, not a conversion.
        if (i + 1 < text.size() && text[i + 1] == '%') {
            i += 2;
            continue;
        }
        size_t start = i++;
        auto in = [&](const char* set) {
            // strchr also matches the set's terminating NUL, so a '\0' in the text is excluded by
            // hand; otherwise it would count as a flag.
            return i < text.size() && text[i] != '\0' && std::strchr(set, text[i]);
        };
        auto digit = [&] {
            return i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '*');
        };
        while (in("-+ #0'"))
            ++i;
        while (digit())
            ++i;
        if (i < text.size() && text[i] == '.') {
            ++i;
            while (digit())
                ++i;
        }
        while (in("hlLqjzt"))
            ++i;
        // A valid conversion character ends it; an invalid one is kept so
        // that it stands out.
        if (i < text.size())
            ++i;
        // If the text ends after the flags, width or length, the partial conversion is returned,
        // at least "%". It is never empty, so the callers' stop on empty still holds.
        pos = i;
        return text.substr(start, i - start);
    }
    pos = text.size();
    return {};
}

}  // namespace

std::vector<std::string> printf_conversions(std::string_view text)
{
    std::vector<std::string> out;
    size_t pos = 0;
    for (std::string_view c = next_conversion(text, pos); !c.empty();
         c = next_conversion(text, pos))
        out.emplace_back(c);
    return out;
}

bool same_printf_conversions(std::string_view a, std::string_view b)
{
    size_t pa = 0, pb = 0;
    for (;;) {
        std::string_view ca = next_conversion(a, pa);
        std::string_view cb = next_conversion(b, pb);
        // Conversions are compared as exact strings in order, so "%02d %s" and "%s %02d" differ,
        // as do "%d" and "%02d".
        if (ca != cb)
            return false;
        // Both texts ran out together, so every pair matched.
        if (ca.empty())
            return true;
    }
}

}  // namespace qv
