// The console's send action, free of widgets: the command entry read as a
// command byte (and radio mode), the data entry's escapes, the request
// logged as sent text, the frame or radio request sent, and the reply
// logged when "Response" is on.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/command_history.h"
#include "link/link.h"
#include "platform/clock.h"
#include "platform/console_log.h"

namespace qv {

struct ConsoleCommand {
    uint8_t command = 0;
    bool radio = false;  // a third character "B" or "b"
};

// The first two characters as hexadecimal digits (either case); none when
// they are not (a single digit included).
std::optional<ConsoleCommand> parse_command_entry(std::string_view text);

// The data bytes: each character stands for itself, "\x" and two hex digits
// give that byte, a backslash and any other character give that character;
// a backslash or "\x" (with fewer than two digits after it) at the end of
// the text ends the data.
std::vector<uint8_t> parse_data_entry(std::string_view text);

// "\x05 data\n", "\x86B data\n" in radio mode.
std::string request_log_text(std::string_view command_entry, bool radio, std::string_view data);

// A reply with command 1: "01 - 4142 - \"AB\"\n" (characters below 0x20
// shown as "?").
std::string response_log_text(const uint8_t* payload, std::size_t length);

// Sends a radio request: the command byte as code, the data as argument.
// True with the answer line, or false.
using RadioRequestFn =
    std::function<bool(uint8_t code, const std::vector<uint8_t>& argument, std::string& answer)>;

enum class ConsoleSendResult {
    Sent,
    InvalidCommand,    // nothing sent, nothing logged
    RadioUnavailable,  // logged, but no radio request function is installed
};

// Reply wait after a normal send with "Response" on: up to this many
// rounds of a pause and a read of every frame that has arrived.
constexpr int RESPONSE_ROUNDS = 40;
constexpr uint32_t RESPONSE_PAUSE_MS = 50;

class ConsoleSender {
public:
    ConsoleSender(Link& link, Clock& clock, ConsoleLog& log, CommandHistory& history)
        : link_(link), clock_(clock), log_(log), history_(history)
    {
    }

    ConsoleSendResult send(std::string_view command_entry, std::string_view data_entry,
                           bool response);

    // Empty until the radio module's request is available.
    RadioRequestFn radio_request;

private:
    Link& link_;
    Clock& clock_;
    ConsoleLog& log_;
    CommandHistory& history_;
};

}  // namespace qv
