/*
 * Reads a C++ file as text, without a compiler, and fills a SourceScan. Include lines are matched
 * line by line on the raw text. Everything else works on one token list built in two passes:
 * code_only blanks comments, literals and directives, then tokens_of splits what remains.
 * scan_declarations and scan_callbacks then walk the same tokens separately, each appending only
 * to its own lists in the shared SourceScan.
 */
#include "layers/source_scan.h"

#include <cctype>
#include <regex>
#include <set>
#include <sstream>

namespace qv::layers {
namespace {

// Digits count as identifier characters, so numbers come out of tokens_of as single tokens, just
// as names do.
bool ident_char(char c)
{
    // The cast keeps bytes above 0x7F from reaching isalnum as negative values, which the C
    // library does not accept.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The text with comments, string and character literals and preprocessor
// lines blanked out, so that only code is left to split into tokens.
std::string code_only(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    // Stays true from a newline until the first character that is not a blank, so a '#' indented
    // by spaces or tabs still starts a directive.
    bool line_start = true;
    const std::size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (line_start && c == '#') {
            // A directive, with its continuation lines.
            while (i < n && text[i] != '\n') {
                // A backslash just before the newline joins the next line to the directive, and
                // skipping both keeps the loop going. The directive's last newline is left for the
                // next pass, which copies it, so line structure survives.
                if (text[i] == '\\' && i + 1 < n && text[i + 1] == '\n')
                    ++i;
                ++i;
            }
            continue;
        }
        if (c == '\n') {
            line_start = true;
            out += '\n';
            ++i;
            continue;
        }
        if (c != ' ' && c != '\t')
            line_start = false;
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const auto end = text.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
            out += ' ';
            continue;
        }
        // A quote right after R starts a raw string when that R stands alone or ends a prefix such
        // as u8R or LR. In fooR" the R is part of a name.
        if (c == '"' && i > 0 && text[i - 1] == 'R' &&
            (i < 2 || !ident_char(text[i - 2]) || text[i - 2] == '8' || text[i - 2] == 'u' ||
             text[i - 2] == 'U' || text[i - 2] == 'L')) {
            // R"delim( ... )delim"
            const auto open = text.find('(', i);
            // The delimiter is whatever lies between the quote and the first '('. For R"x(a)x" it
            // is x, and the literal ends at the first )x".
            const std::string delim =
                open == std::string::npos ? std::string() : text.substr(i + 1, open - i - 1);
            const auto end =
                open == std::string::npos ? std::string::npos : text.find(")" + delim + "\"", open);
            // end + delim.size() + 2 steps over ')', the delimiter and the closing quote. With no
            // '(' or no closing sequence, the rest of the text is dropped.
            i = end == std::string::npos ? n : end + delim.size() + 2;
            out += ' ';
            continue;
        }
        // The quote is dropped and the digits on both sides are copied next to each other, so
        // 0xFF'FF reads as the single token 0xFFFF.
        if (c == '\'' && i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1]))) {
            ++i;  // a digit separator: 200'000
            continue;
        }
        if (c == '"' || c == '\'') {
            ++i;
            // An escape skips the character after the backslash, so an escaped quote does not end
            // the literal. The scan also stops at a newline.
            while (i < n && text[i] != c && text[i] != '\n') {
                if (text[i] == '\\')
                    ++i;
                ++i;
            }
            // Steps over the closing quote. The whole literal has become one space.
            ++i;
            out += ' ';
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Identifiers, "::" and single punctuation characters.
std::vector<std::string> tokens_of(const std::string& code)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < code.size()) {
        const char c = code[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (ident_char(c)) {
            std::size_t j = i;
            while (j < code.size() && ident_char(code[j]))
                ++j;
            out.push_back(code.substr(i, j - i));
            i = j;
        } else if (c == ':' && i + 1 < code.size() && code[i + 1] == ':') {
            out.emplace_back("::");
            i += 2;
        } else {
            out.emplace_back(1, c);
            ++i;
        }
    }
    return out;
}

bool identifier(const std::string& t)
{
    // Rules out tokens that start with a digit, that is numbers. Keywords such as void or const
    // still pass.
    return !t.empty() && (std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_');
}

// Each class key, or a using followed by a name and '=', starts a look ahead. The name is taken,
// and the token after it decides: '{' means defined and ';' means forward-declared. Any other
// token, as in struct X x; or the class T> of a template parameter, records nothing.
void scan_declarations(const std::vector<std::string>& t, SourceScan& out)
{
    static const std::set<std::string> class_keys = {"class", "struct", "union", "enum"};
    for (std::size_t i = 0; i < t.size(); ++i) {
        // using Name = ... is an alias and counts as a defined type. using namespace is excluded
        // by name.
        if (t[i] == "using" && i + 2 < t.size() && identifier(t[i + 1]) && t[i + 2] == "=" &&
            t[i + 1] != "namespace") {
            out.defined_types.push_back(t[i + 1]);
            continue;
        }
        if (!class_keys.count(t[i]))
            continue;
        const bool is_enum = t[i] == "enum";
        // friend class X; is kept out of forward_declared, but a friend class with a body still
        // counts as defined.
        const bool after_friend = i > 0 && t[i - 1] == "friend";
        const bool after_enum = i > 0 && t[i - 1] == "enum";
        if (after_enum)
            continue;  // the "class" of "enum class" was seen with "enum"
        std::size_t j = i + 1;
        // enum class E and enum struct E both step past the second keyword to reach the name.
        if (is_enum && j < t.size() && (t[j] == "class" || t[j] == "struct"))
            ++j;
        // A possibly qualified name: its last part is the type's name.
        std::string name;
        // For a::b::C the loop takes a, b and C in turn and keeps only C. It stops at the first
        // name that is not followed by ::.
        while (j < t.size() && identifier(t[j]) && !class_keys.count(t[j])) {
            name = t[j++];
            if (j < t.size() && t[j] == "::")
                ++j;
            else
                break;
        }
        // Without a name, as in an anonymous struct {, nothing is recorded. A name read as final
        // is dropped as well.
        if (name.empty() || name == "final")
            continue;
        if (j < t.size() && t[j] == "final")
            ++j;
        // Base lists and underlying types are skipped, so class D : public B { counts as defined
        // and enum class E : uint8_t; counts as forward-declared. The search also stops at ( ) and
        // =, which leaves a colon that leads to no body recording nothing.
        if (j < t.size() && t[j] == ":") {
            // Bases, or an enum's underlying type: up to the body or the end.
            while (j < t.size() && t[j] != "{" && t[j] != ";" && t[j] != "(" && t[j] != ")" &&
                   t[j] != "=")
                ++j;
        }
        if (j >= t.size())
            continue;
        if (t[j] == "{")
            out.defined_types.push_back(name);
        else if (t[j] == ";" && !after_friend)
            out.forward_declared.push_back(name);
    }
}

void scan_callbacks(const std::vector<std::string>& t, SourceScan& out)
{
    // Each std::function< starts a walk that counts angle brackets from that '<'. For
    // std::function<void(Frame&, std::size_t)> it collects void and Frame and skips size_t.
    for (std::size_t i = 0; i + 3 < t.size(); ++i) {
        if (!(t[i] == "std" && t[i + 1] == "::" && t[i + 2] == "function" && t[i + 3] == "<"))
            continue;
        int depth = 0;
        for (std::size_t j = i + 3; j < t.size(); ++j) {
            if (t[j] == "<")
                ++depth;
            else if (t[j] == ">" && --depth == 0)
                break;
            else if (t[j] == ";" || t[j] == "{")
                break;  // not a type after all
            else if (identifier(t[j]) && !(j >= 2 && t[j - 1] == "::" && t[j - 2] == "std"))
                out.callback_names.push_back(t[j]);
        }
    }
}

}  // namespace

SourceScan scan_source(const std::string& text)
{
    SourceScan out;
    // Group 1 is the opening bracket, which decides angle. Group 2 is the target, up to the
    // closing quote or bracket. Matching runs on the raw text, because code_only removes every
    // directive.
    static const std::regex include_line(R"re(^\s*#\s*include\s*([<"])([^>"]+)[>"])re");
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_search(line, m, include_line))
            out.includes.push_back({m[2].str(), m[1].str() == "<"});
    }
    // Both scans see the same tokens, with comments and literals already blanked, so names inside
    // strings or comments are not counted.
    const std::vector<std::string> tokens = tokens_of(code_only(text));
    scan_declarations(tokens, out);
    scan_callbacks(tokens, out);
    return out;
}

}  // namespace qv::layers
