/*
 * Tests strict UTF-8 checks, byte-limited cutting and the hex helpers. valid_utf8 refuses overlong
 * forms, surrogates, code points above U+10FFFF and truncated sequences. utf8_sequence_length
 * gives 0 for any invalid sequence at the offset. cut_utf8 stops at a NUL and never keeps part of
 * a character. hex_value takes lowercase digits only under HexCase::Any, and every hex output is
 * uppercase.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hex.h"
#include "platform/utf8.h"

namespace qv {
namespace {

TEST(Utf8, ValidationAndSequenceLengths)
{
    const struct {
        std::string text;
        bool valid;
        std::size_t first;  // length of the sequence at 0
    } cases[] = {
        {"", true, 0},
        {"a", true, 1},
        {"Zażółć", true, 1},
        {"\xC5\xBC", true, 2},
        {"\xE2\x82\xAC", true, 3},       // €
        {"\xF0\x9F\x98\x80", true, 4},   // 4 bytes
        {"\xF4\x8F\xBF\xBF", true, 4},   // U+10FFFF
        {"\x80", false, 0},              // stray continuation
        {"\xC0\xAF", false, 0},          // overlong
        {"\xE0\x80\xAF", false, 0},      // overlong
        {"\xED\xA0\x80", false, 0},      // surrogate
        {"\xF4\x90\x80\x80", false, 0},  // beyond U+10FFFF
        {"\xF5\x80\x80\x80", false, 0},
        {"\xE2\x82", false, 0},  // cut short
        {"a\xFF", false, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valid_utf8(c.text), c.valid) << testing::PrintToString(c.text);
        // "a\xFF" fails as a whole, yet the sequence at offset 0 is the valid one-byte 'a', so the
        // two checks can disagree.
        EXPECT_EQ(utf8_sequence_length(c.text, 0), c.first) << testing::PrintToString(c.text);
    }
}

TEST(Utf8, CutNeverSplitsACharacter)
{
    // Z and a take one byte each and ż takes two. A limit of 3 would split ż, so only "Za" is
    // kept; a limit of 4 fits it.
    EXPECT_EQ(cut_utf8("Zażółć", 3), "Za");
    EXPECT_EQ(cut_utf8("Zażółć", 4), "Zaż");
    // The embedded NUL ends the text, although the limit would allow all five bytes.
    EXPECT_EQ(cut_utf8(std::string("ab\0cd", 5), 10), "ab");
    EXPECT_EQ(cut_utf8("abc", 3), "abc");
    // The euro sign is three bytes, so a two-byte limit gives the empty text rather than a partial
    // character.
    EXPECT_EQ(cut_utf8("€", 2), "");
}

TEST(Hex, DigitsBothWays)
{
    const struct {
        char c;
        int upper, any;
    } cases[] = {{'0', 0, 0},   {'9', 9, 9},   {'A', 10, 10}, {'F', 15, 15}, {'a', -1, 10},
                 {'f', -1, 15}, {'G', -1, -1}, {'g', -1, -1}, {' ', -1, -1}, {'\0', -1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(hex_value(c.c, HexCase::Upper), c.upper) << c.c;
        EXPECT_EQ(hex_value(c.c, HexCase::Any), c.any) << c.c;
    }
    const uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
    EXPECT_EQ(hex_text(bytes, 4), "000FA5FF");
    EXPECT_EQ(hex_text(bytes, 0), "");
    std::string t;
    append_hex16(t, 0x12AA);
    // append_hex writes two digits for a byte, append_hex16 four and append_hex32 eight, each
    // appending to t with leading zeros kept.
    append_hex(t, 0x3c);
    append_hex32(t, 0x0102ABCD);
    EXPECT_EQ(t, "12AA3C0102ABCD");
}

TEST(Hex, BytesFromDigits)
{
    const struct {
        std::string text;
        HexCase accepted;
        bool ok;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"", HexCase::Any, true, {}},
        {"00FFa5", HexCase::Any, true, {0x00, 0xFF, 0xA5}},
        {"00FFA5", HexCase::Upper, true, {0x00, 0xFF, 0xA5}},
        {"00FFa5", HexCase::Upper, false, {}},
        {"0", HexCase::Any, false, {}},     // an odd count
        {"0G", HexCase::Any, false, {}},    // not a digit
        {"12 4", HexCase::Any, false, {}},  // a blank is no digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts non-empty, so a success shows that read_hex_bytes replaces out rather than
        // appending; the empty text gives an empty vector.
        std::vector<uint8_t> out{0x55};
        EXPECT_EQ(read_hex_bytes(c.text, out, c.accepted), c.ok);
        if (c.ok)
            EXPECT_EQ(out, c.bytes);
    }
}

}  // namespace
}  // namespace qv
