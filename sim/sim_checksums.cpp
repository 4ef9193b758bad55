#include "sim/sim_checksums.h"

namespace qv {

namespace {

// The lowest `bits` bits of `value` in reverse order.
uint32_t reversed(uint32_t value, int bits)
{
    uint32_t out = 0;
    for (int i = 0; i < bits; ++i)
        if (value & (1u << i))
            out |= 1u << (bits - 1 - i);
    return out;
}

// A CRC of `width` bits in its unreflected form: each byte bit-reversed
// enters at the top of the register, which shifts left through the
// polynomial; the register comes out reversed.
uint32_t reflected_crc(const uint8_t* data, size_t size, int width, uint32_t polynomial,
                       uint32_t initial)
{
    const uint32_t top = 1u << (width - 1);
    const uint32_t mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    uint32_t reg = initial & mask;
    for (size_t i = 0; i < size; ++i) {
        reg ^= reversed(data[i], 8) << (width - 8);
        for (int bit = 0; bit < 8; ++bit)
            reg = ((reg & top) ? (reg << 1) ^ polynomial : reg << 1) & mask;
    }
    return reversed(reg, width);
}

}  // namespace

uint8_t sim_crc8_onewire(const uint8_t* data, size_t size)
{
    return static_cast<uint8_t>(reflected_crc(data, size, 8, 0x31, 0));
}

uint8_t sim_crc8_onewire(std::string_view text)
{
    return sim_crc8_onewire(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

uint16_t sim_crc16_arc(const uint8_t* data, size_t size)
{
    return static_cast<uint16_t>(reflected_crc(data, size, 16, 0x8005, 0));
}

uint32_t sim_crc32(const uint8_t* data, size_t size)
{
    return reflected_crc(data, size, 32, 0x04C11DB7, 0xFFFFFFFF) ^ 0xFFFFFFFFu;
}

}  // namespace qv
