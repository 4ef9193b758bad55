// What identification learnt about the attached unit. Filled by the
// identification step, read by everything whose behaviour depends on the
// unit's firmware (memory protocol, option lists, vehicle filter ...). The
// facts survive a disconnection and are overwritten by the next
// identification.
#pragma once
#include <cstdint>
#include <optional>

namespace qv {

constexpr int DEVICE_TYPE_612 = 612;  // the only unit type the program works with

struct UnitFacts {
    int device_type = 0;
    // major << 8 | minor: firmware 3.80 is 0x0350.
    uint32_t firmware_version = 0;
    // 'A' or 'B' as the unit reports it, 0 when unknown (firmware 0x41D and
    // older are not asked).
    char firmware_variant = 0;
    int hardware_family = 0;
    int hardware_version = 0;
    // The serial number the unit reported; nothing when it did not answer or
    // reported none (0xFFFFFFFF).
    std::optional<uint32_t> serial_number;
};

}  // namespace qv
