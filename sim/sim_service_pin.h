// The simulated unit's service PIN: four bytes at 0x4C1-0x4C4, one digit
// value (0-9) each, first digit first, and a zero byte at 0x4C5 written with
// them. The program reads and writes them with the ordinary memory
// commands, so the bytes are all the unit needs; these helpers name them.
#pragma once
#include <array>
#include <cstdint>

#include "sim/sim_unit.h"

namespace qv {

constexpr uint16_t SIM_PIN_ADDRESS = 0x4C1;
constexpr int SIM_PIN_DIGITS = 4;

using SimPin = std::array<uint8_t, SIM_PIN_DIGITS>;

inline void sim_set_pin(SimUnit& unit, const SimPin& pin)
{
    for (int i = 0; i < SIM_PIN_DIGITS; ++i)
        unit.memory[SIM_PIN_ADDRESS + i] = pin[i];
}

inline SimPin sim_pin(const SimUnit& unit)
{
    SimPin pin{};
    for (int i = 0; i < SIM_PIN_DIGITS; ++i)
        pin[i] = unit.memory[SIM_PIN_ADDRESS + i];
    return pin;
}

// The byte after the PIN.
inline uint8_t sim_pin_terminator(const SimUnit& unit)
{
    return unit.memory[SIM_PIN_ADDRESS + SIM_PIN_DIGITS];
}

}  // namespace qv
