// The checksums the simulated devices compute. They are written here a
// second time, apart from the program's own, so that a mistake in one
// cannot hide behind the same mistake in the other: each reflected CRC is
// computed in its plain, most-significant-bit-first form over bit-reversed
// bytes, and the register is reversed at the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

// One-wire CRC-8 (x^8 + x^5 + x^4 + 1, reflected, initial 0, no final
// XOR), as the radio module checks and writes its text lines.
// "123456789" gives 0xA1.
uint8_t sim_crc8_onewire(const uint8_t* data, size_t size);
uint8_t sim_crc8_onewire(std::string_view text);

// CRC-16/ARC (x^16 + x^15 + x^2 + 1, reflected, initial 0, no final XOR),
// carried by the unit's firmware files. "123456789" gives 0xBB3D.
uint16_t sim_crc16_arc(const uint8_t* data, size_t size);

// The standard CRC-32 of zip files (reflected 0x04C11DB7, initial and final
// XOR 0xFFFFFFFF), which the radio module reports for an object.
// "123456789" gives 0xCBF43926.
uint32_t sim_crc32(const uint8_t* data, size_t size);

}  // namespace qv
