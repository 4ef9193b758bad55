/*
 * Builds a table at compile time that gives each level number the letter 'A', 'B' or a blank, and
 * answers lookups from that table. The letters come from the range lists below, applied in a fixed
 * order.
 */
#include "firmware/can_level_groups.h"

#include <cstddef>

namespace qv {

namespace {

struct LevelRange {
    int first;
    int last;
};

// Levels 1..307 need variant A, except these, which need B ...
constexpr LevelRange B_LEVELS[] = {
    {136, 136}, {138, 139}, {142, 143}, {148, 148}, {151, 155}, {161, 162}, {164, 164}, {166, 169},
    {172, 173}, {175, 175}, {177, 182}, {184, 186}, {188, 189}, {191, 191}, {193, 194}, {198, 199},
    {202, 203}, {209, 210}, {214, 214}, {221, 223}, {225, 225}, {228, 231}, {235, 235}, {237, 237},
    {239, 242}, {245, 247}, {249, 251}, {257, 258}, {260, 262}, {266, 266}, {269, 269}, {274, 277},
    {281, 286}, {288, 288}, {290, 291}, {294, 294}, {296, 301}, {305, 305}, {307, 307},
};

// ... and these, which run on either variant; so does every level above 307.
constexpr LevelRange BLANK_LEVELS[] = {
    {3, 3},     {12, 12},   {84, 87},
    {149, 149}, {215, 215}, {252, 252},
    {287, 287}, {304, 304}, {308, CAN_LEVEL_TABLE_SIZE - 1},
};

constexpr int LAST_GROUPED_LEVEL = 307;

constexpr std::array<char, CAN_LEVEL_TABLE_SIZE> build_table()
{
    // Order matters: everything starts blank, levels 1..307 become 'A', then the B ranges are
    // applied, and the blank ranges come last so they win. Level 0 stays blank.
    std::array<char, CAN_LEVEL_TABLE_SIZE> t{};
    for (char& c : t)
        c = ' ';
    for (int level = 1; level <= LAST_GROUPED_LEVEL; ++level)
        t[level] = 'A';
    for (const LevelRange& r : B_LEVELS)
        for (int level = r.first; level <= r.last; ++level)
            t[level] = 'B';
    for (const LevelRange& r : BLANK_LEVELS)
        for (int level = r.first; level <= r.last; ++level)
            t[level] = ' ';
    return t;
}

constexpr std::array<char, CAN_LEVEL_TABLE_SIZE> TABLE = build_table();

}  // namespace

const std::array<char, CAN_LEVEL_TABLE_SIZE>& can_level_group_table()
{
    return TABLE;
}

char can_level_group_letter(int64_t level)
{
    // Anything outside the table is blank, such as -1 or CAN_LEVEL_TABLE_SIZE. Inside it, level
    // 137 gives 'A', 138 gives 'B', and 84 gives a blank.
    if (level < 0 || level >= CAN_LEVEL_TABLE_SIZE)
        return ' ';
    return TABLE[static_cast<std::size_t>(level)];
}

}  // namespace qv
