/*
 * Validates one 46-byte radio block and rebuilds its offset and 32 data bytes, whose high bits
 * travel apart in bytes 7 to 11; sim_ble_data_sum then totals the rebuilt bytes.
 */
#include "sim/sim_ble.h"

namespace qv {

namespace {

constexpr uint8_t TRAILER = 0xA0;

}  // namespace

bool decode_ble_block(const uint8_t* b, size_t size, uint32_t& offset,
                      std::array<uint8_t, SIM_BLE_BLOCK_DATA>& data)
{
    // Byte 7 carries only the top 4 of the 32 high bits, so any value above 0x0F is malformed.
    if (size != SIM_BLE_BLOCK_SIZE || b[0] != 0x00 || b[1] != 0xBB || b[2] != 0x2A ||
        b[3] != 0xFF || b[45] != TRAILER || b[7] > 0x0F)
        return false;
    unsigned sum = TRAILER;
    for (size_t i = 4; i <= 43; ++i) {
        if (b[i] & 0x80)
            return false;
        sum += b[i];
    }
    if (b[44] != (sum & 0x7F))
        return false;
    // For example bytes 4..6 of 01 00 03 give 16384 + 3 = 16387.
    offset = (uint32_t{b[4]} << 14) | (uint32_t{b[5]} << 7) | b[6];
    const uint32_t top_bits = (uint32_t{b[7]} << 28) | (uint32_t{b[8]} << 21) |
                              (uint32_t{b[9]} << 14) | (uint32_t{b[10]} << 7) | b[11];
    for (size_t i = 0; i < SIM_BLE_BLOCK_DATA; ++i)
        data[i] = static_cast<uint8_t>(b[12 + i] | (((top_bits >> (31 - i)) & 1u) << 7));
    return true;
}

unsigned sim_ble_data_sum(const std::array<uint8_t, SIM_BLE_BLOCK_DATA>& data)
{
    unsigned sum = 0;
    for (uint8_t byte : data)
        sum += byte;
    return sum;
}

}  // namespace qv
