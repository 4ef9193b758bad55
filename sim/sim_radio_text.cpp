/*
 * Converts numbers to and from fixed-width hex and frames the module's lines. An answer gets a
 * one-wire CRC-8 over all of its text. A request is taken only when its trailing CRC digits match
 * the same CRC computed over its body.
 */
#include "sim/sim_radio_text.h"

#include "sim/sim_checksums.h"

namespace qv {

std::string sim_hex(unsigned value, int width)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out(static_cast<size_t>(width), '0');
    // Fills from the right, four bits per digit, and drops the higher bits: sim_hex(0x1A3, 2)
    // gives "A3".
    for (int i = width - 1; i >= 0; --i, value >>= 4)
        out[static_cast<size_t>(i)] = DIGITS[value & 0xF];
    return out;
}

std::optional<unsigned> sim_read_hex(std::string_view text, size_t at, size_t width)
{
    // Compared as width > size - at so that at + width cannot overflow.
    if (at > text.size() || width > text.size() - at)
        return std::nullopt;
    unsigned value = 0;
    for (size_t i = at; i < at + width; ++i) {
        const char c = text[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

std::string radio_answer_text(uint8_t code, char status, std::string_view fields)
{
    std::string line = sim_hex(code, 2);
    line += 'e';
    line += status;
    line.append(fields);
    line += sim_hex(sim_crc8_onewire(line), 2);
    line += '\n';
    return line;
}

std::optional<std::string> sim_radio_request_body(std::string_view text)
{
    // At least the command digits, the CRC digits and the line feed.
    if (text.size() < 5 || text.back() != '\n')
        return std::nullopt;
    // Drops the three bytes after the body, the two CRC digits and the line feed.
    const std::string_view body = text.substr(0, text.size() - 3);
    const std::optional<unsigned> crc = sim_read_hex(text, text.size() - 3, 2);
    // The command digits must be hex as well, or a request with a good CRC is still refused.
    if (!crc || *crc != sim_crc8_onewire(body) || !sim_read_hex(body, 0, 2))
        return std::nullopt;
    return std::string(body);
}

}  // namespace qv
