/*
 * Computes three reflected checksums that shift right and take each byte's low bit first: a
 * bitwise CRC-8, a bitwise CRC-16, and a table-driven running CRC-32 whose table is built at
 * compile time. The string_view overloads only reinterpret the characters as bytes and call the
 * pointer forms.
 */
#include "platform/crc.h"

namespace qv {

uint8_t crc8(const uint8_t* data, std::size_t count)
{
    uint8_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        uint8_t byte = data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // 0x8C is the polynomial 0x31 reflected (x^8 implied).
            const bool mix = ((crc ^ byte) & 1) != 0;
            crc = static_cast<uint8_t>(crc >> 1);
            if (mix)
                crc ^= 0x8C;
            byte = static_cast<uint8_t>(byte >> 1);
        }
    }
    return crc;
}

uint8_t crc8(std::string_view text)
{
    return crc8(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

namespace {

constexpr std::array<uint32_t, 256> make_table()
{
    // The standard reflected table first, then rearranged for the
    // complemented running value.
    std::array<uint32_t, 256> standard{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        standard[i] = c;
    }
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = standard[i ^ 0xFF] ^ 0xFF000000u;
    return table;
}

constexpr std::array<uint32_t, 256> CRC32_TABLE = make_table();
// Checks at compile time that the rearranged table matches the first entry the header states.
static_assert(CRC32_TABLE[0] == 0xD202EF8Du);

}  // namespace

const std::array<uint32_t, 256>& crc32_table()
{
    return CRC32_TABLE;
}

uint32_t crc32_step(uint32_t crc, const uint8_t* data, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        crc = CRC32_TABLE[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t crc32_step(uint32_t crc, std::string_view bytes)
{
    return crc32_step(crc, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

uint16_t crc16_arc_update(uint16_t crc, uint8_t byte)
{
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001)
                        : static_cast<uint16_t>(crc >> 1);
    return crc;
}

uint16_t crc16_arc(const uint8_t* data, std::size_t length, uint16_t crc)
{
    for (std::size_t i = 0; i < length; ++i)
        crc = crc16_arc_update(crc, data[i]);
    return crc;
}

}  // namespace qv
