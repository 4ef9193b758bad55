/*
 * Reads source text without a compiler to find the enumerators of every enum that has a body, and
 * judges a name against the PascalCase rule. code_only first overwrites comments and string and
 * character literals with blanks of the same length. As a result nothing inside them can match,
 * and positions and line breaks stay as they were. enumerators_in then finds each enum head in the
 * blanked text and splits its body on commas outside brackets, taking the first identifier of each
 * item. is_pascal_case is independent of both and checks one name.
 */
#include "layers/enumerator_names.h"

#include <cctype>
#include <regex>

namespace qv::layers {
namespace {

// The text with comments, string and character literals blanked, so that
// neither can look like an enum.
std::string code_only(const std::string& text)
{
    std::string out = text;
    size_t i = 0;
    const size_t n = text.size();
    // Blanked text becomes spaces but newlines are kept, so the length and line structure stay the
    // same. The bound also stops at n when an end runs past the text.
    auto blank = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < n; ++k)
            if (out[k] != '\n')
                out[k] = ' ';
    };
    while (i < n) {
        if (text.compare(i, 2, "//") == 0) {
            size_t end = text.find('\n', i);
            end = end == std::string::npos ? n : end;
            blank(i, end);
            i = end;
        } else if (text.compare(i, 2, "/*") == 0) {
            size_t end = text.find("*/", i + 2);
            end = end == std::string::npos ? n : end + 2;
            blank(i, end);
            i = end;
        } else if (text[i] == '"' ||
                   (text[i] == '\'' &&
                    (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]))))) {
            const char quote = text[i];
            size_t k = i + 1;
            while (k < n && text[k] != quote && text[k] != '\n')
                k += text[k] == '\\' ? 2 : 1;
            blank(i, k + 1);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

}  // namespace

std::vector<EnumeratorName> enumerators_in(const std::string& text)
{
    const std::string code = code_only(text);
    // Matches "enum", then an optional class or struct and a possibly empty name. After that comes
    // an optional underlying type such as ": std::uint8_t", then the opening brace. A declaration
    // with no body does not match.
    static const std::regex head(R"(\benum\s+(?:class\s+|struct\s+)?(\w*)\s*(?::\s*[\w:]+\s*)?\{)");
    std::vector<EnumeratorName> out;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), head);
         it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1].str();
        size_t k = static_cast<size_t>(it->position() + it->length());
        // Items are separated by commas outside brackets: "A = (1 << 2), B".
        int depth = 0;
        // Only the first identifier after the opening brace or a top-level comma is a name. In "A
        // = (1 << 2), B" this gives A and B.
        bool want_name = true;
        for (; k < code.size(); ++k) {
            const char c = code[k];
            // A closing brace at depth 0 ends the body.
            if (c == '}' && depth == 0)
                break;
            if (c == '(' || c == '{' || c == '[')
                ++depth;
            else if (c == ')' || c == '}' || c == ']')
                --depth;
            else if (c == ',' && depth == 0)
                want_name = true;
            else if (want_name && (std::isalpha(static_cast<unsigned char>(c)) || c == '_')) {
                size_t end = k;
                while (end < code.size() &&
                       (std::isalnum(static_cast<unsigned char>(code[end])) || code[end] == '_'))
                    ++end;
                out.push_back({name, code.substr(k, end - k)});
                want_name = false;
                // The loop's ++k resumes just past the name, so the rest of the name is not read
                // again.
                k = end - 1;
            }
        }
    }
    return out;
}

bool is_pascal_case(const std::string& name)
{
    // The first character must be an upper-case letter.
    if (name.empty() || !std::isupper(static_cast<unsigned char>(name[0])))
        return false;
    bool lower = false;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (std::islower(c))
            lower = true;
        else if (c == '_') {
            // An underscore is allowed only between two digits, so "SlotKQ001_1" passes and
            // "Slot_One" fails.
            const bool between_digits = i > 0 && i + 1 < name.size() &&
                                        std::isdigit(static_cast<unsigned char>(name[i - 1])) &&
                                        std::isdigit(static_cast<unsigned char>(name[i + 1]));
            if (!between_digits)
                return false;
        } else if (!std::isalnum(c))
            return false;
    }
    // At least one lower-case letter is needed, so an all-caps name such as "RED" fails.
    return lower;
}

}  // namespace qv::layers
