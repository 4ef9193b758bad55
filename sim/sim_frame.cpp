/*
 * Encodes and decodes the unit's text frames, turning bytes into upper-case hex between '!' and
 * '#', with a leading length byte and a trailing additive checksum. The encoder can skew the
 * length and checksum for fault tests; the decoder rejects any frame whose shape, digits, checksum
 * or length is wrong.
 */
#include "sim/sim_frame.h"

namespace qv {

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

int upper_hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void append_hex(std::string& text, uint8_t b)
{
    text.push_back(HEX_DIGITS[b >> 4]);
    text.push_back(HEX_DIGITS[b & 0x0F]);
}

}  // namespace

uint8_t sim_checksum(const uint8_t* bytes, size_t count)
{
    unsigned sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += bytes[i] + 0x55u;
    return static_cast<uint8_t>(sum & 0xFF);
}

std::string sim_encode_frame(uint8_t command, const std::vector<uint8_t>& payload, int length_delta,
                             int checksum_delta)
{
    if (payload.size() > SIM_MAX_PAYLOAD)
        return {};
    std::vector<uint8_t> bytes;
    bytes.reserve(payload.size() + 3);
    // The length byte counts the command as well; after length_delta is added it wraps modulo 256.
    bytes.push_back(static_cast<uint8_t>(static_cast<int>(payload.size()) + 1 + length_delta));
    bytes.push_back(command);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    bytes.push_back(
        static_cast<uint8_t>(sim_checksum(bytes.data(), bytes.size()) + checksum_delta));

    std::string text;
    text.reserve(bytes.size() * 2 + 2);
    text.push_back('!');
    for (uint8_t b : bytes)
        append_hex(text, b);
    text.push_back('#');
    return text;
}

bool sim_decode_frame(std::string_view text, SimFrame& out)
{
    if (text.empty() || text[0] != '!')
        return false;
    const size_t end = text.find('#');
    if (end == std::string_view::npos)
        return false;
    const std::string_view digits = text.substr(1, end - 1);
    // At least three bytes are needed: length, command and checksum; an empty payload is still
    // valid.
    if (digits.size() % 2 != 0 || digits.size() < 6)
        return false;

    std::vector<uint8_t> bytes;
    bytes.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2) {
        // Lower-case hex digits return -1 here, so they reject the frame.
        const int hi = upper_hex_value(digits[i]);
        const int lo = upper_hex_value(digits[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    const size_t n = bytes.size();
    // The checksum covers every byte except the last one.
    if (sim_checksum(bytes.data(), n - 1) != bytes[n - 1])
        return false;
    // The length byte must equal the byte count minus two; for example, 5 bytes (length, command,
    // two payload bytes, checksum) need a length of 3.
    if (bytes[0] != n - 2)
        return false;

    out.command = bytes[1];
    out.payload.assign(bytes.begin() + 2, bytes.end() - 1);
    return true;
}

}  // namespace qv
