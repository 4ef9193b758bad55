/*
 * Turns the console's two entries into a request: the command entry gives a command byte and a
 * radio flag, the data entry's escapes give the bytes, and send logs the request, then either
 * calls the radio request function or sends a frame on the link and, when asked, polls for a reply
 * frame and logs it. The history and the log are written before anything is sent, so a request
 * that gets no answer can still be recalled and is still shown.
 */
#include "console/console_send.h"

#include "link/commands.h"
#include "platform/hex.h"

namespace qv {

std::optional<ConsoleCommand> parse_command_entry(std::string_view text)
{
    if (text.size() < 2)
        return std::nullopt;
    const int high = hex_value(text[0], HexCase::Any);
    const int low = hex_value(text[1], HexCase::Any);
    if (high < 0 || low < 0)
        return std::nullopt;
    ConsoleCommand c;
    // "A5" gives high 10 and low 5, so 0xA5; a third character other than "B" or "b" and anything
    // after it are ignored.
    c.command = static_cast<uint8_t>(high << 4 | low);
    c.radio = text.size() > 2 && (text[2] == 'B' || text[2] == 'b');
    return c;
}

std::vector<uint8_t> parse_data_entry(std::string_view text)
{
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes.push_back(static_cast<uint8_t>(text[i]));
            continue;
        }
        if (i + 1 >= text.size())
            break;  // a backslash at the end
        const char next = text[i + 1];
        // "\x4" at the end stops the data; "\xZ1" with a bad digit falls through and yields "x"
        // alone, leaving "Z" and "1" as plain characters.
        if (next == 'x') {
            if (i + 3 >= text.size())
                break;  // "\x" without two characters after it ends the data
            const int high = hex_value(text[i + 2], HexCase::Any);
            const int low = hex_value(text[i + 3], HexCase::Any);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<uint8_t>(high << 4 | low));
                i += 3;
                continue;
            }
        }
        // A backslash and any other character: that character.
        bytes.push_back(static_cast<uint8_t>(next));
        ++i;
    }
    return bytes;
}

std::string request_log_text(std::string_view command_entry, bool radio, std::string_view data)
{
    std::string line = "\\x";
    // Only the entry's first two characters are logged, plus "B" in radio mode, so an entry
    // "a5xyz" logs as "\xa5 " followed by the data.
    line.append(command_entry.substr(0, 2));
    if (radio)
        line += 'B';
    line += ' ';
    line.append(data);
    line += '\n';
    return line;
}

std::string response_log_text(const uint8_t* payload, std::size_t length)
{
    std::string line = "01 - " + hex_text(payload, length);
    line += " - \"";
    for (std::size_t i = 0; i < length; ++i) {
        // Bytes are folded to 7 bits, so 0xC1 shows as "A" and the log keeps 7-bit text.
        const char c = static_cast<char>(payload[i] & 0x7F);
        line += c < 0x20 ? '?' : c;
    }
    line += "\"\n";
    return line;
}

ConsoleSendResult ConsoleSender::send(std::string_view command_entry, std::string_view data_entry,
                                      bool response)
{
    const std::optional<ConsoleCommand> command = parse_command_entry(command_entry);
    if (!command)
        return ConsoleSendResult::InvalidCommand;

    history_.remember(command_entry, data_entry);
    log_.append_log(LogSent, request_log_text(command_entry, command->radio, data_entry));
    const std::vector<uint8_t> data = parse_data_entry(data_entry);

    // A radio request returns Sent whether or not it was answered; the answer is logged only when
    // Response is on and an answer came.
    if (command->radio) {
        if (!radio_request)
            return ConsoleSendResult::RadioUnavailable;
        std::string answer;
        const bool answered = radio_request(command->command, data, answer);
        if (response && answered)
            log_.append_log(LogReceived, answer + "\n");
        return ConsoleSendResult::Sent;
    }

    link_.send_command(command->command, data.data(), static_cast<unsigned>(data.size()));
    if (!response)
        return ConsoleSendResult::Sent;
    // With 40 rounds of 50 ms the console pauses about two seconds in all before giving up, and
    // then returns Sent with no reply logged.
    for (int round = 0; round < RESPONSE_ROUNDS; ++round) {
        clock_.sleep_ms(RESPONSE_PAUSE_MS);
        // The frames that have arrived are read, at most DRAIN_FRAME_LIMIT a
        // round, so a unit that keeps sending other frames cannot hold the
        // console beyond its rounds.
        for (int frames = 0; frames < DRAIN_FRAME_LIMIT && link_.wait_turn() == FrameResult::Frame;
             ++frames) {
            if (link_.rx_frame.command() == cmd::REPLY) {
                log_.append_log(
                    LogReceived,
                    response_log_text(link_.rx_frame.payload(),
                                      static_cast<std::size_t>(link_.rx_frame.payload_len())));
                return ConsoleSendResult::Sent;
            }
            // Any other frame goes to whoever takes frames of its command.
            link_.route_frame();
        }
    }
    return ConsoleSendResult::Sent;
}

}  // namespace qv
