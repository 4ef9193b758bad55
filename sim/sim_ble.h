// The first radio module generation taking a ".ble" image: how it reads
// one 46-byte block from a radio_write on channel 0xBB.
//   0..3   0x00 0xBB 0x2A 0xFF
//   4..6   data offset in three 7-bit groups (offset >> 14, >> 7, low 7)
//   7..11  bit 7 of the 32 data bytes, MSB first, as 4 + 7 + 7 + 7 + 7 bits
//   12..43 the data bytes with bit 7 cleared
//   44     (sum of bytes 4..43 + 0xA0) & 0x7F
//   45     0xA0
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

constexpr size_t SIM_BLE_BLOCK_SIZE = 46;
constexpr size_t SIM_BLE_BLOCK_DATA = 32;

// The block decoded: false when the header, offset groups, top bits,
// checksum or trailer are malformed.
bool decode_ble_block(const uint8_t* block, size_t size, uint32_t& offset,
                      std::array<uint8_t, SIM_BLE_BLOCK_DATA>& data);

// The plain sum of the 32 data bytes, which the module's block check
// reports.
unsigned sim_ble_data_sum(const std::array<uint8_t, SIM_BLE_BLOCK_DATA>& data);

}  // namespace qv
