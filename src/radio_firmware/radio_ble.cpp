/*
 * Checks a ".ble" firmware file by name and magic, copies it into a zero-padded send buffer, and
 * turns each 32-byte slice of that buffer into one 46-byte block whose offset, data and check
 * bytes each carry at most 7 bits. ble_block reads 32 bytes from wherever it is pointed, so the
 * padding added by load_ble_image is what keeps the last slice inside the buffer.
 */
#include "radio_firmware/radio_ble.h"

#include <algorithm>

namespace qv {

bool is_ble_file_name(std::string_view name)
{
    // A name that is exactly ".ble" also passes here; update_radio_firmware turns away names of
    // four characters or fewer before it calls this.
    return name.size() >= 4 && name.substr(name.size() - 4) == ".ble";
}

bool has_ble_magic(std::string_view file)
{
    // substr stops at the file's end, so a file shorter than 8 bytes compares a shorter string and
    // fails.
    return file.substr(0, BLE_HEADER) == BLE_MAGIC;
}

BleImage load_ble_image(std::string_view file)
{
    BleImage image;
    image.length = std::min(file.size(), BLE_BUFFER_SIZE);
    // The loop reads up to header + length + one block.
    image.buffer.assign(BLE_BUFFER_SIZE + BLE_HEADER + BLE_BLOCK_DATA, 0);
    std::copy_n(file.begin(), image.length, image.buffer.begin());
    return image;
}

std::array<uint8_t, BLE_BLOCK_SIZE> ble_block(uint32_t offset, const uint8_t* data)
{
    std::array<uint8_t, BLE_BLOCK_SIZE> b{};
    b[0] = 0x00;
    b[1] = 0xBB;
    b[2] = 0x2A;
    b[3] = 0xFF;
    b[4] = static_cast<uint8_t>(offset >> 14);
    // Example: offset 1000 gives 0, 7 and 104, since 7 * 128 + 104 = 1000.
    b[5] = static_cast<uint8_t>((offset >> 7) & 0x7F);
    b[6] = static_cast<uint8_t>(offset & 0x7F);
    uint32_t v = 0;
    for (size_t i = 0; i < BLE_BLOCK_DATA; ++i) {
        // Bit 7 of data byte i becomes bit 31 - i, so byte 0's high bit is the word's top bit.
        if (data[i] & 0x80)
            v |= 1u << (31 - i);
        b[12 + i] = data[i] & 0x7F;
    }
    // The top 4 bits and then four 7-bit groups: 4 + 28 covers all 32 bits.
    b[7] = static_cast<uint8_t>(v >> 28);
    b[8] = static_cast<uint8_t>((v >> 21) & 0x7F);
    b[9] = static_cast<uint8_t>((v >> 14) & 0x7F);
    b[10] = static_cast<uint8_t>((v >> 7) & 0x7F);
    b[11] = static_cast<uint8_t>(v & 0x7F);
    unsigned sum = BLE_BLOCK_TRAILER;
    for (size_t i = 4; i <= 43; ++i)
        sum += b[i];
    b[44] = static_cast<uint8_t>(sum & 0x7F);
    b[45] = BLE_BLOCK_TRAILER;
    return b;
}

unsigned ble_block_sum(const uint8_t* data)
{
    // Raw bytes, bit 7 included; at most 32 * 255 = 8160, which fits the two 7-bit groups
    // send_ble_block compares.
    unsigned s = 0;
    for (size_t i = 0; i < BLE_BLOCK_DATA; ++i)
        s += data[i];
    return s;
}

}  // namespace qv
