// What a command tells its caller: an exit status from a fixed list, a
// message, and named values. Printed either for a person (lines on stdout,
// the failure on stderr) or as one JSON object on stdout.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// The exit statuses of quorvelix-cli; documented in --help and docs/cli.md.
enum class CliExit : int {
    Ok = 0,
    Usage = 2,                // the command line makes no sense
    NoProgrammer = 3,         // no programmer, or no unit answers behind it
    RefusedUnit = 4,          // unsupported firmware or hardware, or only a bootloader
    InvalidFile = 5,          // cannot be read, corrupted, nothing usable in it
    RefusedValue = 6,         // CAN level, ignore code, firmware variant
    WriteError = 7,           // writing to the unit or to the output file failed
    FlashError = 8,           // the bootloader run failed
    ReadError = 9,            // the unit did not answer a read
    SeveralProgrammers = 10,  // more than one attached and none named
    NotAllFlashed = 11,       // flash-all: some unit was not flashed
};

// The stable name of an exit status in JSON ("no_programmer").
const char* cli_exit_name(CliExit exit);

// A JSON value, already encoded.
struct JsonValue {
    std::string encoded;
};
JsonValue json_string(std::string_view text);
JsonValue json_number(int64_t n);
JsonValue json_bool(bool b);
JsonValue json_null();
// An array of already encoded values.
JsonValue json_array(const std::vector<JsonValue>& items);
// An object of already encoded values, in the given order.
JsonValue json_object(const std::vector<std::pair<std::string, JsonValue>>& members);

// The text of the string member `key` of a JSON object as json_object wrote
// it (one line, no blanks between tokens); nothing when the object has no
// such string member or the string is malformed.
std::optional<std::string> json_member_text(std::string_view object, std::string_view key);

class CliReport {
public:
    explicit CliReport(std::string command) : command_(std::move(command)) {}

    // A value for JSON; `label` non-empty also prints "label: text" for a person.
    void add(const std::string& key, JsonValue value, const std::string& label = {},
             const std::string& text = {});
    // A line for a person only.
    void add_line(const std::string& label, const std::string& text) { add({}, {}, label, text); }
    // The outcome. A message of the system comes as the window shows it.
    void finish(CliExit exit, std::string message = {});
    // A remark that does not change the outcome (shown on stderr for a person).
    void warn(std::string text) { warnings_.push_back(std::move(text)); }

    CliExit exit() const { return exit_; }
    const std::string& message() const { return message_; }
    const std::vector<std::string>& warnings() const { return warnings_; }

    // {"command": ..., "ok": ..., "exit_code": ..., "result": ..., values...,
    //  "warnings": [...], "message": ...} on one line.
    std::string json() const;
    // The labelled lines for stdout, and the lines for stderr.
    std::string human_out() const;
    std::string human_err() const;

private:
    struct Field {
        std::string key;
        JsonValue value;
        std::string label;
        std::string text;
    };
    std::string command_;
    std::vector<Field> fields_;
    std::vector<std::string> warnings_;
    CliExit exit_ = CliExit::Ok;
    std::string message_;
};

}  // namespace qv
