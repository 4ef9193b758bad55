#include "link/frame_codec.h"

#include "platform/hex.h"

namespace qv {

namespace {

constexpr uint8_t BYTE_BIAS = 0x55;  // every byte counts b + 0x55 in the checksum

}  // namespace

uint8_t frame_checksum(uint8_t length, uint8_t command, const uint8_t* payload, size_t count)
{
    unsigned sum =
        static_cast<unsigned>(length + BYTE_BIAS) + static_cast<unsigned>(command + BYTE_BIAS);
    for (size_t i = 0; i < count; ++i)
        sum += static_cast<unsigned>(payload[i] + BYTE_BIAS);
    return static_cast<uint8_t>(sum & 0xFF);
}

std::string encode_frame(uint8_t command, const uint8_t* payload, size_t length)
{
    // The text and its NUL must fit the 260-byte send buffer of the
    // programmer protocol; a longer payload is refused rather than cut.
    if (length > MAX_SEND_PAYLOAD)
        return {};
    if (length > 0 && payload == nullptr)
        return {};
    const uint8_t len_byte = static_cast<uint8_t>(length + 1);
    std::string text;
    text.reserve(2 * length + 8);
    text.push_back('!');
    append_hex(text, len_byte);
    append_hex(text, command);
    for (size_t i = 0; i < length; ++i)
        append_hex(text, payload[i]);
    append_hex(text, frame_checksum(len_byte, command, payload, length));
    text.push_back('#');
    return text;
}

DecodeStatus decode_frame(std::string_view text, DecodedFrame& out)
{
    out.bytes.clear();
    out.consumed = 0;
    if (text.empty() || text[0] != '!')
        return DecodeStatus::Bad;

    size_t pos = 1;
    bool ended_by_hash = false;
    unsigned sum = 0;
    unsigned last_share = 0;
    while (pos < text.size()) {
        if (text[pos] == '#') {
            ended_by_hash = true;
            break;
        }
        if (pos + 1 >= text.size())
            return DecodeStatus::Bad;  // odd number of digits
        // Upper-case hex only: text with lower case is line noise.
        const int hi = hex_value(text[pos], HexCase::Upper);
        const int lo = hex_value(text[pos + 1], HexCase::Upper);
        if (hi < 0 || lo < 0)
            return DecodeStatus::Bad;
        const uint8_t b = static_cast<uint8_t>((hi << 4) | lo);
        out.bytes.push_back(b);
        last_share = static_cast<unsigned>(b + BYTE_BIAS);
        sum += last_share;
        pos += 2;
    }

    const size_t n = out.bytes.size();
    // Length byte, command and checksum at least. Without this bound "!0055#"
    // would pass both tests below and leave a frame with a payload length of -1.
    if (n < 3)
        return DecodeStatus::Bad;
    if (static_cast<uint8_t>((sum - last_share) & 0xFF) != out.bytes.back())
        return DecodeStatus::Bad;
    if (out.bytes[0] != n - 2)
        return DecodeStatus::Bad;

    out.consumed = ended_by_hash ? pos + 1 : text.size();
    return DecodeStatus::Frame;
}

}  // namespace qv
