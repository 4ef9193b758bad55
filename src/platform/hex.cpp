/*
 * Converts between bytes and hex text: writers look up upper-case digits, high nibble first, and
 * the wider writers emit their high half first; the readers map each character through hex_value.
 */
#include "platform/hex.h"

namespace qv {

namespace {
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
}  // namespace

int hex_value(char c, HexCase accepted)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Lower-case letters count only under HexCase::Any; under Upper, 'a' gives -1 like any other
    // non-digit.
    if (accepted == HexCase::Any && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void append_hex(std::string& text, uint8_t byte)
{
    text.push_back(HEX_DIGITS[byte >> 4]);
    text.push_back(HEX_DIGITS[byte & 0x0F]);
}

void append_hex16(std::string& text, uint16_t value)
{
    append_hex(text, static_cast<uint8_t>(value >> 8));
    append_hex(text, static_cast<uint8_t>(value & 0xFF));
}

void append_hex32(std::string& text, uint32_t value)
{
    append_hex16(text, static_cast<uint16_t>(value >> 16));
    append_hex16(text, static_cast<uint16_t>(value & 0xFFFF));
}

std::string hex_text(const uint8_t* data, std::size_t length)
{
    std::string text;
    text.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i)
        append_hex(text, data[i]);
    return text;
}

bool read_hex_bytes(std::string_view text, std::vector<uint8_t>& out, HexCase accepted)
{
    out.clear();
    // An odd length fails before any digit is checked; a bad digit later leaves out holding the
    // bytes decoded before it.
    if (text.size() % 2 != 0)
        return false;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hex_value(text[i], accepted);
        const int low = hex_value(text[i + 1], accepted);
        if (high < 0 || low < 0)
            return false;
        out.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return true;
}

}  // namespace qv
