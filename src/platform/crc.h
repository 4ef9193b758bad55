// The checksums the program computes itself.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

// Dallas/Maxim 1-Wire CRC-8: polynomial x^8 + x^5 + x^4 + 1, bitwise, least
// significant bit first, initial value 0, no final inversion. One-wire IDs
// carry it in their last byte and the radio module checks it on every
// request. The CRC of "123456789" is 0xA1; a block followed by its own CRC
// gives 0.
uint8_t crc8(const uint8_t* data, std::size_t count);
uint8_t crc8(std::string_view text);

// CRC-16/ARC: reflected polynomial 0xA001, initial 0, no final XOR. Unit
// firmware files carry it. The CRC of "123456789" is 0xBB3D.
uint16_t crc16_arc_update(uint16_t crc, uint8_t byte);
uint16_t crc16_arc(const uint8_t* data, std::size_t length, uint16_t crc = 0);

// The CRC-32 table arranged for a complemented running value: entry i is
// the zip / IEEE 802.3 table entry (i XOR 0xFF) XOR 0xFF000000 (entry 0 is
// 0xD202EF8D). With it the running value is at every step the finished
// standard CRC-32 of the bytes so far, which is what the radio module
// reports, so a transfer can go on from the module's CRC.
const std::array<uint32_t, 256>& crc32_table();

// One step of the running CRC-32: feeds `count` bytes into `crc` and
// returns the new value. Start at 0; no final inversion is needed. From 0
// over "123456789" it ends at 0xCBF43926.
uint32_t crc32_step(uint32_t crc, const uint8_t* data, std::size_t count);
uint32_t crc32_step(uint32_t crc, std::string_view bytes);

}  // namespace qv
