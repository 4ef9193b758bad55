// The ".ble" image of the first radio module generation and the blocks
// that carry it through the tunnel.
//
// File: "BLERADIo" (8 bytes), then the image. The image goes to the module
// in 32-byte blocks, each a 46-byte radio_write on channel 0xBB:
//   0..3   0x00 0xBB 0x2A 0xFF
//   4..6   data offset in three 7-bit groups (offset >> 14, >> 7, low 7)
//   7..11  bit 7 of the 32 data bytes, packed MSB first into a 32-bit word
//          sent as 4 + 7 + 7 + 7 + 7 bits
//   12..43 the data bytes with bit 7 cleared
//   44     (sum of bytes 4..43 + 0xA0) & 0x7F
//   45     0xA0
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qv {

constexpr std::string_view BLE_MAGIC = "BLERADIo";
constexpr size_t BLE_HEADER = 8;
// The file is read into this many bytes; a longer file is cut there.
constexpr size_t BLE_BUFFER_SIZE = 262144;
constexpr size_t BLE_BLOCK_DATA = 32;
constexpr size_t BLE_BLOCK_SIZE = 46;
constexpr uint8_t BLE_BLOCK_TRAILER = 0xA0;

// A name ending in exactly ".ble" is an image; any other name a package.
bool is_ble_file_name(std::string_view name);
// The file starts with the magic.
bool has_ble_magic(std::string_view file);

// What flash_ble sends from: the file cut at BLE_BUFFER_SIZE, followed by
// zeros far enough that the last block, which reaches past the file's end
// (the loop counts the header too), reads zeros rather than past the
// buffer. `length` is the file's length as used by the loop.
struct BleImage {
    std::vector<uint8_t> buffer;
    size_t length = 0;
};
BleImage load_ble_image(std::string_view file);

// The block for data offset `offset` carrying data[0..31].
std::array<uint8_t, BLE_BLOCK_SIZE> ble_block(uint32_t offset, const uint8_t* data);
// The plain sum of the 32 data bytes, which the module's block check reports.
unsigned ble_block_sum(const uint8_t* data);

}  // namespace qv
