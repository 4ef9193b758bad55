/*
 * Validates, counts and cuts UTF-8 text. valid_utf8 walks the text by the lengths
 * utf8_sequence_length reports, while counting and cutting only look at the continuation-byte
 * bits.
 */
#include "platform/utf8.h"

#include <cstdint>

namespace qv {

std::size_t utf8_sequence_length(std::string_view text, std::size_t at)
{
    if (at >= text.size())
        return 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length;
    uint32_t code;
    // C0 and C1 could only start overlong two-byte forms, and leads above F4 would pass U+10FFFF,
    // so they are refused.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(at + k) & 0x3F);
    }
    // Example: E2 82 AC builds 0x20AC with length 3, while E0 80 80 builds 0 and is refused as
    // overlong.
    if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)))
        return 0;
    if (length == 4 && (code < 0x10000 || code > 0x10FFFF))
        return 0;
    return length;
}

bool valid_utf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8_sequence_length(text, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::size_t utf8_char_count(std::string_view text)
{
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string cut_utf8(std::string_view text, std::size_t max_bytes)
{
    text = text.substr(0, text.find('\0'));
    if (text.size() <= max_bytes)
        return std::string(text);
    // Example: "aé" is 61 C3 A9; with max_bytes 2, text[2] is a continuation byte, so n falls to 1
    // and "a" is kept.
    std::size_t n = max_bytes;
    // Back off over continuation bytes so the cut falls before a lead byte.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return std::string(text.substr(0, n));
}

}  // namespace qv
