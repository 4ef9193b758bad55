/*
 * Checks that one line of command-line output is a single JSON object and splits out its top-level
 * members. A recursive-descent Reader walks the text with one forward-only cursor `i`; each parse
 * method either moves it past what it accepted or returns false. Only the outermost object records
 * members, keyed by the decoded key and holding each value's raw encoded text. json_unquote turns
 * such an encoded string back into its value.
 */
#include "support/cli_json.h"

#include <cctype>

namespace qv::test {

namespace {

// `s` is a reference, so a Reader must not outlive the text it reads.
struct Reader {
    const std::string& s;
    size_t i = 0;

    // Only spaces and tabs are skipped; a newline is content, which is how json_members finds the
    // single trailing newline.
    void space()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
    }
    // Moves past one quoted string, checking its escapes without decoding them; false on a raw
    // control character, an unknown escape, or text that ends before the closing quote.
    bool string()
    {
        if (i >= s.size() || s[i] != '"')
            return false;
        for (++i; i < s.size(); ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c == '"') {
                ++i;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (++i >= s.size())
                    return false;
                if (s[i] == 'u') {
                    for (int k = 0; k < 4; ++k)
                        if (++i >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i])))
                            return false;
                } else if (std::string("\"\\/bfnrt").find(s[i]) == std::string::npos) {
                    return false;
                }
            }
        }
        return false;
    }
    bool word(const char* w)
    {
        const std::string t(w);
        // compare clips the length at the end of `s`, so a cut-off "tru" compares unequal instead
        // of reading past the end.
        if (s.compare(i, t.size(), t) != 0)
            return false;
        i += t.size();
        return true;
    }
    // Accepts an optional minus and decimal digits only: "-12" passes, a lone "-" fails, and in
    // "1.5" the '.' is left for the enclosing array or object to reject.
    bool number()
    {
        const size_t start = i;
        if (i < s.size() && s[i] == '-')
            ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i;
        return i > start && std::isdigit(static_cast<unsigned char>(s[i - 1]));
    }
    bool value()
    {
        space();
        if (i >= s.size())
            return false;
        switch (s[i]) {
        case '"': return string();
        case '{': return object(nullptr);
        case '[': return array();
        case 't': return word("true");
        case 'f': return word("false");
        case 'n': return word("null");
        // Any other character reaches number(), which fails because it consumes nothing.
        default: return number();
        }
    }
    bool array()
    {
        // The caller has already seen the '['.
        ++i;
        space();
        if (i < s.size() && s[i] == ']') {
            ++i;
            return true;
        }
        for (;;) {
            if (!value())
                return false;
            space();
            if (i < s.size() && s[i] == ',') {
                ++i;
                continue;
            }
            if (i < s.size() && s[i] == ']') {
                ++i;
                return true;
            }
            return false;
        }
    }
    // `members` is null for nested objects, which are checked but not collected.
    bool object(std::map<std::string, std::string>* members)
    {
        if (i >= s.size() || s[i] != '{')
            return false;
        ++i;
        space();
        if (i < s.size() && s[i] == '}') {
            ++i;
            return true;
        }
        for (;;) {
            space();
            const size_t key_start = i;
            if (!string())
                return false;
            const std::string key = json_unquote(s.substr(key_start, i - key_start));
            space();
            if (i >= s.size() || s[i] != ':')
                return false;
            ++i;
            space();
            const size_t value_start = i;
            if (!value())
                return false;
            if (members) {
                // A repeated key rejects the whole line.
                if (members->count(key))
                    return false;  // a key twice
                (*members)[key] = s.substr(value_start, i - value_start);
            }
            space();
            if (i < s.size() && s[i] == ',') {
                ++i;
                continue;
            }
            if (i < s.size() && s[i] == '}') {
                ++i;
                return true;
            }
            return false;
        }
    }
};

}  // namespace

std::optional<std::map<std::string, std::string>> json_members(const std::string& line)
{
    std::map<std::string, std::string> members;
    Reader r{line};
    // object() skips no leading space, so the line must begin with '{'.
    if (!r.object(&members))
        return std::nullopt;
    // Exactly one character may follow the object, and it must be '\n': "{\"a\":1}\n" yields a →
    // "1", while a trailing space or a missing newline fails. When nothing follows, the size test
    // short-circuits before line[r.i] is read.
    if (r.i + 1 != line.size() || line[r.i] != '\n')
        return std::nullopt;
    return members;
}

std::string json_unquote(const std::string& encoded)
{
    std::string out;
    // Text not starting with a quote (numbers, true, null) is returned unchanged.
    if (encoded.size() < 2 || encoded.front() != '"')
        return encoded;
    // The loop stops before the last character, which is taken to be the closing quote.
    for (size_t i = 1; i + 1 < encoded.size(); ++i) {
        char c = encoded[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        c = encoded[++i];
        switch (c) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
            out += static_cast<char>(std::stoi(encoded.substr(i + 1, 4), nullptr, 16));
            i += 4;
            break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace qv::test
