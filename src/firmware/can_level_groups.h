// The CAN level group table: which firmware variant a CAN level needs.
// One letter per level 1..1023: 'A', 'B', ' ' (blank: no group, any variant
// will do) or '-' (no firmware for the level). Level 0, and levels outside
// the table, are blank. The firmware catalogue picks a variant file by it;
// the configuration save reads it to see whether a level change needs
// other firmware.
#pragma once
#include <array>
#include <cstdint>

namespace qv {

constexpr int CAN_LEVEL_TABLE_SIZE = 1024;  // levels 0..1023

// The whole table, index = level.
const std::array<char, CAN_LEVEL_TABLE_SIZE>& can_level_group_table();

// The letter of one level; blank outside 0..1023.
char can_level_group_letter(int64_t level);

}  // namespace qv
