// The unit firmware versions (major << 8 | minor: 3.80 is 0x0350) at which
// what the program shows or writes changes. Every such version is named
// here once, with what changes at it; code compares with
// `firmware_version >= FW_...`.
#pragma once
#include <cstdint>

namespace qv {

// Above this version the voltage threshold byte counts 0.1 V steps from
// 4.0 V; up to it, 0.12 V steps.
constexpr uint32_t FW_THRESHOLD_TENTHS = 0x0300;  // 3.00
// The "Settings 2" page, the CAN level extension bytes 0x210-0x217 and the
// longer option lists (hazard lights, CAN control, power windows).
constexpr uint32_t FW_3_80 = 0x0350;
// The row "doors unlock with trunk".
constexpr uint32_t FW_TRUNK_ROW = 0x0355;  // 3.85
// The six-item hazard lights list.
constexpr uint32_t FW_4_10 = 0x040A;
// The digital siren option.
constexpr uint32_t FW_4_11 = 0x040B;
// The "alarming from external immobiliser" option.
constexpr uint32_t FW_4_16 = 0x0410;
// The service PIN and its menu item.
constexpr uint32_t FW_PIN = 0x0412;  // 4.18
// The row of the white-red wire (wej_dod).
constexpr uint32_t FW_WHITE_RED_ROW = 0x0415;  // 4.21
// The row "authorise panic" (autorizepa).
constexpr uint32_t FW_PANIC_ROW = 0x0417;  // 4.23
// Anti-hijack "without signalling".
constexpr uint32_t FW_4_24 = 0x0418;

// The firmware whose rules the program knows, oldest and newest. A unit
// reports whatever it runs; a configuration prepared without a unit is
// built only for a version in this range.
constexpr uint32_t FW_OLDEST_KNOWN = 0x0100;  // 1.00
// The first firmware that reports its variant (A or B).
constexpr uint32_t FW_VARIANT = 0x041E;       // 4.30
constexpr uint32_t FW_NEWEST_KNOWN = 0x041E;  // 4.30

struct FirmwareVersionMark {
    uint32_t version;
    const char* name;
};

// Every version above, in ascending order.
inline constexpr FirmwareVersionMark FIRMWARE_VERSION_MARKS[] = {
    {FW_THRESHOLD_TENTHS, "FW_THRESHOLD_TENTHS"},
    {FW_3_80, "FW_3_80"},
    {FW_TRUNK_ROW, "FW_TRUNK_ROW"},
    {FW_4_10, "FW_4_10"},
    {FW_4_11, "FW_4_11"},
    {FW_4_16, "FW_4_16"},
    {FW_PIN, "FW_PIN"},
    {FW_WHITE_RED_ROW, "FW_WHITE_RED_ROW"},
    {FW_PANIC_ROW, "FW_PANIC_ROW"},
    {FW_4_24, "FW_4_24"},
};

}  // namespace qv
