/*
 * Builds the report every command returns and the small JSON encoder it prints with. Values are
 * encoded when made, so json_array and json_object only join already encoded text, and
 * json_member_text reads a string member back from text in exactly that compact form. A CliReport
 * collects fields in order, warnings and one outcome. json() puts the fixed members first and
 * warnings and message last, while human_out and human_err split the same contents between stdout
 * and stderr.
 */
#include "cli/cli_report.h"

#include <cstdio>

#include "platform/hex.h"

namespace qv {

const char* cli_exit_name(CliExit exit)
{
    switch (exit) {
    case CliExit::Ok: return "ok";
    case CliExit::Usage: return "usage";
    case CliExit::NoProgrammer: return "no_programmer";
    case CliExit::RefusedUnit: return "refused_unit";
    case CliExit::InvalidFile: return "invalid_file";
    case CliExit::RefusedValue: return "refused_value";
    case CliExit::WriteError: return "write_error";
    case CliExit::FlashError: return "flash_error";
    case CliExit::ReadError: return "read_error";
    case CliExit::SeveralProgrammers: return "several_programmers";
    case CliExit::NotAllFlashed: return "not_all_flashed";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an int.
    return "unknown";
}

JsonValue json_string(std::string_view text)
{
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                // UTF-8 passes through; the texts are valid UTF-8.
                out += ch;
            }
        }
    }
    out += '"';
    return {out};
}

JsonValue json_number(int64_t n)
{
    // Written in decimal; any int64_t fits.
    return {std::to_string(n)};
}
JsonValue json_bool(bool b)
{
    return {b ? "true" : "false"};
}
JsonValue json_null()
{
    return {"null"};
}

JsonValue json_array(const std::vector<JsonValue>& items)
{
    std::string out = "[";
    // A comma precedes every item but the first, so an empty vector gives "[]".
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i].encoded;
    return {out + "]"};
}

JsonValue json_object(const std::vector<std::pair<std::string, JsonValue>>& members)
{
    std::string out = "{";
    // Keys go through json_string, so quotes in a key are escaped; members keep the given order
    // and repeated keys are written as given.
    for (size_t i = 0; i < members.size(); ++i)
        out += (i ? "," : "") + json_string(members[i].first).encoded + ":" +
               members[i].second.encoded;
    return {out + "}"};
}

std::optional<std::string> json_member_text(std::string_view object, std::string_view key)
{
    // Only string members match: the pattern is the encoded key followed directly by a colon and a
    // quote, with no blanks, as json_object writes.
    const std::string name = json_string(key).encoded + ":\"";
    size_t at = 0;
    for (;;) {
        at = object.find(name, at);
        if (at == std::string_view::npos)
            return std::nullopt;
        // A member begins after "{" or ","; anywhere else the text is inside a value.
        if (at > 0 && (object[at - 1] == '{' || object[at - 1] == ','))
            break;
        // Searching resumes one past a match that sits inside a value.
        ++at;
    }
    std::string text;
    // Reads up to the first unescaped quote; running off the end without one gives nothing.
    for (size_t i = at + name.size(); i < object.size(); ++i) {
        const char c = object[i];
        if (c == '"')
            return text;
        if (c != '\\') {
            text += c;
            continue;
        }
        // A backslash as the last character is malformed.
        if (++i >= object.size())
            return std::nullopt;
        switch (object[i]) {
        case '"': text += '"'; break;
        case '\\': text += '\\'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'u': {
            // Only control characters are written this way.
            if (i + 4 >= object.size())
                return std::nullopt;
            unsigned value = 0;
            for (size_t k = 1; k <= 4; ++k) {
                const int d = hex_value(object[i + k], HexCase::Any);
                if (d < 0)
                    return std::nullopt;
                value = value * 16 + static_cast<unsigned>(d);
            }
            // Escapes above 0x7F are refused, so each decoded escape fits one char.
            if (value > 0x7F)
                return std::nullopt;
            text += static_cast<char>(value);
            // Skips the four digits; the loop's own increment then moves past the last one.
            i += 4;
            break;
        }
        // Escapes json_string never writes, such as \/ or \b, make the text malformed.
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

void CliReport::add(const std::string& key, JsonValue value, const std::string& label,
                    const std::string& text)
{
    // Fields keep insertion order in both outputs; an empty key keeps a field out of JSON, and an
    // empty label keeps it out of human_out.
    fields_.push_back({key, std::move(value), label, text});
}

void CliReport::finish(CliExit exit, std::string message)
{
    // A later call overwrites an earlier outcome and message.
    exit_ = exit;
    message_ = std::move(message);
}

std::string CliReport::json() const
{
    std::vector<std::pair<std::string, JsonValue>> m;
    m.emplace_back("command", json_string(command_));
    // "ok" is derived from the exit status, not stored separately.
    m.emplace_back("ok", json_bool(exit_ == CliExit::Ok));
    m.emplace_back("exit_code", json_number(static_cast<int>(exit_)));
    m.emplace_back("result", json_string(cli_exit_name(exit_)));
    for (const Field& f : fields_)
        if (!f.key.empty())
            m.emplace_back(f.key, f.value);
    std::vector<JsonValue> warnings;
    for (const std::string& w : warnings_)
        warnings.push_back(json_string(w));
    m.emplace_back("warnings", json_array(warnings));
    m.emplace_back("message", json_string(message_));
    return json_object(m).encoded + "\n";
}

std::string CliReport::human_out() const
{
    std::string out;
    for (const Field& f : fields_)
        if (!f.label.empty())
            out += f.label + ": " + f.text + "\n";
    // On success a message goes to stdout; on failure human_err prints it instead.
    if (exit_ == CliExit::Ok && !message_.empty())
        out += message_ + "\n";
    return out;
}

std::string CliReport::human_err() const
{
    std::string err;
    for (const std::string& w : warnings_)
        err += "quorvelix-cli: " + w + "\n";
    if (exit_ != CliExit::Ok)
        err +=
            "quorvelix-cli: " + (message_.empty() ? std::string(cli_exit_name(exit_)) : message_) +
            "\n";
    return err;
}

}  // namespace qv
