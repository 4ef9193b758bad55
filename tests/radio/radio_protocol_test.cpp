// The radio module's text protocol and the records it carries, as tables of
// text in and values out.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "radio/radio_protocol.h"

namespace qv {
namespace {

// The CRC-8 of the radio lines worked out the long way, independent of
// platform/crc.cpp: the polynomial x^8 + x^5 + x^4 + 1 is the bit string
// 1 0011 0001. The message is laid out as bits, each byte least significant
// bit first (the CRC is reflected), eight zero bits are appended, and the
// polynomial is subtracted (XOR) under every 1 from the left; the last eight
// bits are the remainder, least significant bit first again.
uint8_t crc8_by_long_division(std::string_view text)
{
    // Bits are stored one per int so the division below can XOR them in place; each byte goes in
    // least significant bit first, so 'A' (0x41) becomes 1,0,0,0,0,0,1,0.
    std::vector<int> bits;
    for (unsigned char c : text)
        for (int i = 0; i < 8; ++i)
            bits.push_back((c >> i) & 1);
    // The eight zero bits multiply the message by x^8, leaving room for the remainder. For the
    // empty string they are all the vector holds, no step of the loop runs (0 + 8 < 8 is false)
    // and the result is 0x00.
    bits.insert(bits.end(), 8, 0);
    // Entry 0 is the x^8 coefficient, so each subtraction clears the bit it starts on.
    static constexpr int POLYNOMIAL[9] = {1, 0, 0, 1, 1, 0, 0, 0, 1};
    // i stops eight places before the end, so i + k, with k up to 8, stays inside the vector and
    // only the last eight bits can still hold ones after the loop.
    for (size_t i = 0; i + 8 < bits.size(); ++i)
        if (bits[i])
            for (size_t k = 0; k < 9; ++k)
                bits[i + k] ^= POLYNOMIAL[k];
    unsigned remainder = 0;
    // The leftmost remainder bit goes to bit 0, reversing the remainder the same way the input
    // bytes were reversed.
    for (int i = 0; i < 8; ++i)
        remainder |= static_cast<unsigned>(bits[bits.size() - 8 + static_cast<size_t>(i)]) << i;
    return static_cast<uint8_t>(remainder);
}

// Every line the tests below write out, without its CRC digits and line
// feed, and the CRC written behind it.
struct WrittenCrc {
    const char* body;
    uint8_t crc;
};
// Each entry is a CRC baked into a literal further down, such as the CD of "01CD\n" or the DD of
// "01e01.5.6DD\n"; checking them here makes a wrong literal fail as a CRC mismatch instead of as a
// puzzling parse result.
constexpr WrittenCrc WRITTEN_CRCS[] = {
    {"01", 0xCD},        {"070B", 0x3B},      {"1EA1B2C3", 0x5E}, {"FF", 0xAA},
    {"01e01.5.6", 0xDD}, {"01e61.5.6", 0x6F}, {"01e1X", 0x23},    {"03e0OLD", 0xB4},
    {"02e0", 0xC2},      {"02e01.5.6", 0x18}, {"01x0", 0x43},     {"10e0", 0x02},
};

TEST(RadioCrcReference, LongDivisionGivesThePublishedCheckValue)
{
    // The nine-digit check string tests the long division itself, so the table it checks rests on
    // something independent.
    EXPECT_EQ(crc8_by_long_division("123456789"), 0xA1);
    EXPECT_EQ(crc8_by_long_division(""), 0x00);
}

TEST(RadioCrcReference, EveryWrittenOutCrcMatchesTheLongDivision)
{
    for (const WrittenCrc& w : WRITTEN_CRCS)
        EXPECT_EQ(crc8_by_long_division(w.body), w.crc) << w.body;
}

// The text is the code as two uppercase hex digits, the argument unchanged, the CRC of those two
// parts as two more digits, and a line feed; 0x07 with "0B" gives body "070B", whose CRC from the
// table is 0x3B.
TEST(RadioRequestText, CommandDigitsCrcAndLineFeed)
{
    struct Case {
        uint8_t code;
        const char* argument;
        const char* expected;
    };
    const Case cases[] = {
        {0x01, "", "01CD\n"},
        {0x07, "0B", "070B3B\n"},
        {0x1E, "A1B2C3", "1EA1B2C35E\n"},
        {0xFF, "", "FFAA\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(radio_request_text(c.code, c.argument), c.expected) << int(c.code);
}

TEST(RadioRequestText, WritePayloadCarriesTagChannelLengthAndText)
{
    const std::string text = radio_request_text(0x01, "");
    // Four header bytes come ahead of the text: the tag passed in, 0xBB, the text length n and
    // 0xFF; "01CD\n" is 5 bytes, so n is 5 and the payload 9.
    const std::vector<uint8_t> p = radio_write_payload(0x00, text);
    // n = argument length + 5; payload length = argument length + 9.
    ASSERT_EQ(p.size(), 9u);
    EXPECT_EQ(p, (std::vector<uint8_t>{0x00, 0xBB, 5, 0xFF, '0', '1', 'C', 'D', '\n'}));
    // Code 0x09 with "03ABC" makes a 10-byte text ("0903ABC", two CRC digits, line feed), so 14
    // bytes with the header.
    EXPECT_EQ(radio_write_payload(0x30, radio_request_text(0x09, "03ABC")).size(), 14u);
    // The tag argument lands in byte 0 unchanged.
    EXPECT_EQ(radio_write_payload(0x30, text)[0], 0x30);
}

TEST(RadioAnswerLine, ChecksCrcEchoAndStatus)
{
    const std::string good = "01e01.5.6DD\n";
    struct Case {
        const char* what;
        std::string received;
        uint8_t code;
        std::optional<std::string> expected;
    };
    // An answer is accepted only when its last complete line echoes the request code as two hex
    // digits, has 'e' next, then a status digit other than 6, then any fields and two CRC digits
    // matching everything before them; the result is that line without CRC and line feed. Earlier
    // lines and a partial line after the last line feed are ignored.
    const Case cases[] = {
        {"good", good, 0x01, "01e01.5.6"},
        {"status 6", "01e61.5.66F\n", 0x01, std::nullopt},
        {"other status", "01e1X23\n", 0x01, "01e1X"},
        {"two lines, the last counts", "03e0OLDB4\n" + good, 0x01, "01e01.5.6"},
        {"last line wrong", good + "02e0C2\n", 0x01, std::nullopt},
        {"a partial line after the last complete one", good + "01e0", 0x01, "01e01.5.6"},
        {"wrong echo", "02e01.5.618\n", 0x01, std::nullopt},
        {"no e", "01x043\n", 0x01, std::nullopt},
        {"no line feed", "01e01.5.6DD", 0x01, std::nullopt},
        {"too short", "01\n", 0x01, std::nullopt},
        {"empty", "", 0x01, std::nullopt},
        {"only a line feed", "\n", 0x01, std::nullopt},
        {"no fields", "10e002\n", 0x10, "10e0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(radio_answer_line(c.received, c.code), c.expected) << c.what;
}

TEST(RadioAnswerLine, TakesTheCrcDigitsInEitherCase)
{
    // The module's CRC of "01e01.5.6" is 0xDD; hex digits of either case
    // name it.
    EXPECT_EQ(radio_answer_line("01e01.5.6DD\n", 0x01), "01e01.5.6");
    EXPECT_EQ(radio_answer_line("01e01.5.6dd\n", 0x01), "01e01.5.6");
    EXPECT_EQ(radio_answer_line("01e01.5.6dD\n", 0x01), "01e01.5.6");
}

TEST(RadioAnswerLine, RefusesAWrongCrc)
{
    // 0xDD is right; every other value, in either case, is refused.
    const char* wrong[] = {"DE", "de", "DC", "5D", "00"};
    // DE and DC differ from DD in the low digit only, 5D in the high digit only, so comparing just
    // one of the two digits would let one of them through.
    for (const char* crc : wrong)
        EXPECT_EQ(radio_answer_line(std::string("01e01.5.6") + crc + "\n", 0x01), std::nullopt)
            << crc;
}

TEST(RadioBusyReply, PayloadStartingFeFf)
{
    RxFrame f;
    f.buf[0] = 3;
    f.buf[1] = 0x01;
    f.buf[2] = 0xFE;
    f.buf[3] = 0xFF;
    f.count = 5;
    // With count 5 the frame holds two payload bytes, buf[2] and buf[3], and they read 0xFE, 0xFF;
    // buf[1] plays no part.
    EXPECT_TRUE(is_radio_busy_reply(f));
    f.buf[1] = 0x85;
    EXPECT_TRUE(is_radio_busy_reply(f)) << "any command";
    f.buf[3] = 0xFE;
    EXPECT_FALSE(is_radio_busy_reply(f));
    // buf[3] is set back to 0xFF so the next refusal comes from count alone: with count 4 the 0xFF
    // still in buf[3] lies outside the frame.
    f.buf[3] = 0xFF;
    f.count = 4;  // one payload byte
    EXPECT_FALSE(is_radio_busy_reply(f));
}

TEST(RadioInformation, VersionIdsAndNames)
{
    // Read as a scan of "%d.%d.%d" reads it: it stops at the first thing
    // that does not fit, and the numbers it did not reach count as 0.
    struct VersionCase {
        const char* text;
        int32_t value;
    };
    // Each value packs major, minor and patch into bits 16 and up, 8 to 15 and 0 to 7, so "1.5.6"
    // is 0x010506. "1..7" stops at the second dot and keeps 1.0.0, leading spaces and a plus sign
    // are read as the scan reads them, and "-1.6.0" gives major -1, making the whole value
    // negative.
    const VersionCase versions[] = {
        {"1.5.5", 0x010505},
        {"1.5.6", 0x010506},
        {"2.0.0 beta", 0x020000},
        {"1.6", 0x010600},
        {"1.5", 0x010500},
        {"2", 0x020000},
        {"1.6.", 0x010600},
        {"1..7", 0x010000},
        {" 1. 6. 2", 0x010602},
        {"+1.6.1", 0x010601},
        {"x.1.2", 0},
        {"", 0},
        {"1.5.6\n", 0x010506},
        {"-1.6.0", -0x010000 | 0x0600},
    };
    for (const VersionCase& v : versions)
        EXPECT_EQ(radio_version_value(v.text), v.value) << v.text;
    // These four checks place RADIO_PASSWORD_AFTER at 0x010505 or above but below 0x010506, and
    // the negative value of "-1.6.0" does not pass it.
    EXPECT_GT(radio_version_value("1.5.6"), RADIO_PASSWORD_AFTER);
    EXPECT_GT(radio_version_value("1.6"), RADIO_PASSWORD_AFTER);
    EXPECT_FALSE(radio_version_value("1.5.5") > RADIO_PASSWORD_AFTER);
    EXPECT_FALSE(radio_version_value("-1.6.0") > RADIO_PASSWORD_AFTER);

    struct IdCase {
        const char* answer;
        const char* display;
        const char* full;
    };
    // After "04e0" comes a first word of eight hex digits and an optional second one. The display
    // form is "22" plus the first word in decimal padded to ten digits (0x075BCD15 is 123456789,
    // so "220123456789"); the full form is the second word, or 00000000, followed by the first.
    const IdCase ids[] = {
        {"04e0075BCD15", "220123456789", "00000000075BCD15"},
        {"04e0075BCD1500A1B2C3", "220123456789", "00A1B2C3075BCD15"},
        {"04e0FFFFFFFF", "224294967295", "00000000FFFFFFFF"},
        {"04e000000001", "220000000001", "0000000000000001"},
    };
    for (const IdCase& c : ids) {
        const std::optional<RadioIdWords> id = parse_id_words(c.answer);
        ASSERT_TRUE(id) << c.answer;
        EXPECT_EQ(radio_display_id(*id), c.display) << c.answer;
        EXPECT_EQ(radio_full_id(*id), c.full) << c.answer;
    }
    // Six digits are too few for the first word, and a second word that is not hex refuses the
    // whole answer.
    EXPECT_FALSE(parse_id_words("04e0075BCD"));
    EXPECT_FALSE(parse_id_words("04e0075BCD15XXXXXXXX"));

    struct NameCase {
        const char* entry;
        const char* trimmed;
    };
    // Leading spaces go before the cut to 49 characters and trailing spaces after it: the digit
    // run behind two spaces keeps 49 digits, the last entry's spaces at characters 47 to 49 remain
    // after the cut and are then trimmed, and a two-byte UTF-8 letter counts as one character,
    // leaving 50 bytes.
    const NameCase names[] = {
        {"   ", ""},
        {"", ""},
        {"  GARAGE  ", "GARAGE"},
        {"A B", "A B"},
        {"  0123456789012345678901234567890123456789012345678901234",
         "0123456789012345678901234567890123456789012345678"},
        {"\xC3\xA9"
         "123456789012345678901234567890123456789012345678XYZ",
         "\xC3\xA9"
         "123456789012345678901234567890123456789012345678"},
        {"0123456789012345678901234567890123456789012345   XYZ",
         "0123456789012345678901234567890123456789012345"},
    };
    for (const NameCase& c : names)
        EXPECT_EQ(trim_radio_name(c.entry), c.trimmed) << c.entry;
}

TEST(RadioInformation, OnewireVersionBlock)
{
    std::array<uint8_t, 16> block{};
    const std::string text = "OW-2.1";
    std::copy(text.begin(), text.end(), block.begin());
    // Byte 15 holds the hardware digit as a character, so '3' reads as 3; the text comes from
    // bytes 0 to 14 and ends before the zero bytes, giving "OW-2.1".
    block[15] = '3';
    OnewireVersion v = parse_onewire_version(block);
    EXPECT_EQ(v.text, "OW-2.1");
    EXPECT_EQ(v.hardware_digit, 3);
    // A zero byte reads as 0 rather than as 0 minus '0'.
    block[15] = 0;
    v = parse_onewire_version(block);
    EXPECT_EQ(v.hardware_digit, 0);
    block.fill('A');
    v = parse_onewire_version(block);
    EXPECT_EQ(v.text, std::string(15, 'A')) << "byte 15 never belongs to the text";
    // No range check applies: 'A' gives 'A' - '0', which is 17.
    EXPECT_EQ(v.hardware_digit, 'A' - '0');
}

TEST(PairedDevices, PairingStatusAndEnd)
{
    // After "08e0" the first two hex digits are the state and the next two the count, so E7 and 6;
    // "08e0E7" lacks the count and is refused.
    EXPECT_EQ(parse_pairing_status("08e0E70600")->state, 0xE7u);
    EXPECT_EQ(parse_pairing_status("08e0E70600")->count, 6);
    EXPECT_FALSE(parse_pairing_status("08e0E7"));
    struct Case {
        const char* answer;
        PairingEnd end;
    };
    // States E8 and E9 give Ended and EA gives Full; every other state tested, and an answer with
    // no state, gives None.
    const Case cases[] = {
        {"08e0E70300", PairingEnd::None},  {"08e0E80300", PairingEnd::Ended},
        {"08e0E90300", PairingEnd::Ended}, {"08e0EA0C00", PairingEnd::Full},
        {"08e0EB0300", PairingEnd::None},  {"08e0D90300", PairingEnd::None},
        {"08e0", PairingEnd::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pairing_end(c.answer), c.end) << c.answer;
}

TEST(PairedDevices, ActiveDeviceGroups)
{
    // After "02e0" each group of four hex digits names a row: 0000, 000B and 0003 light rows 0, 11
    // and 3, while 000C and FFFF light nothing.
    auto active = parse_active_devices("02e00000000B000CFFFF0003");
    std::array<bool, RADIO_ROWS> expected{};
    expected[0] = expected[11] = expected[3] = true;
    EXPECT_EQ(active, expected);
    EXPECT_EQ(parse_active_devices("02e0"), (std::array<bool, RADIO_ROWS>{}));
    // More than eight groups: the ninth is not read.
    active = parse_active_devices("02e0000100010001000100010001000100010002");
    EXPECT_TRUE(active[1]);
    EXPECT_FALSE(active[2]);
}

TEST(PairedDevices, DeviceRecordAndKind)
{
    // After "07e0" come four hex digits of subtype, two of type, eight more characters and then
    // the name; "0X" in the type place refuses the record.
    EXPECT_FALSE(parse_device_record("07e000030X00000000KEY")) << "type digits must be hex";
    const std::optional<DeviceRecord> ok = parse_device_record(
        "07e0000301"
        "00000000"
        "KEY ONE");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->subtype, 3);
    EXPECT_EQ(ok->type, 1);
    EXPECT_EQ(ok->name, "KEY ONE");
    // Seven of the eight characters after the type are still accepted, with an empty name, while
    // stopping right after the subtype is refused.
    EXPECT_EQ(parse_device_record("07e00004020000000")->name, "");
    EXPECT_FALSE(parse_device_record("07e00004"));

    struct Case {
        int type, subtype, icons;
        TypeIcon icon;
    };
    // Type 1 has two icons, with its own images for subtypes 2 and 3; type 2 has one, or none with
    // subtype 4; type 3 has two; types 4 to 6 have three; any other type has five with the default
    // image.
    const Case kinds[] = {
        {1, 2, 2, TypeIcon::Type1Variant2}, {1, 3, 2, TypeIcon::Type1Variant3},
        {1, 9, 2, TypeIcon::Default},       {2, 4, 0, TypeIcon::Type2Variant4},
        {2, 1, 1, TypeIcon::Type2},         {3, 7, 2, TypeIcon::Type3},
        {4, 0, 3, TypeIcon::Type4},         {5, 0, 3, TypeIcon::Type5},
        {6, 1, 3, TypeIcon::Type6},         {7, 0, 5, TypeIcon::Default},
        {0, 0, 5, TypeIcon::Default},       {255, 255, 5, TypeIcon::Default},
    };
    for (const Case& c : kinds) {
        const DeviceKind k = device_kind(c.type, c.subtype);
        EXPECT_EQ(k.icon_count, c.icons) << c.type << "/" << c.subtype;
        EXPECT_EQ(k.icon, c.icon) << c.type << "/" << c.subtype;
    }
}

TEST(PairedDevices, EventRecordForms)
{
    // buttons, alternate, index, unused, level_a, level_b, rssi [, fw x3]
    struct Case {
        const char* what;
        const char* text;
        bool long_form;
        unsigned buttons, alternate, index, level_a, level_b, rssi;
        unsigned fw_major, fw_minor, fw_patch;
    };
    // The fields after "15e0" are hex: two digits each for buttons, alternate, index and the
    // unused byte, four each for level_a and level_b, two for rssi and two per firmware part.
    // Exactly 18 digits make the short form, and "05DC" in the long case is level_b 1500.
    const Case cases[] = {
        {"short form", "15e0010002008064000045", false, 0x01, 0, 2, 0x8064, 0, 0x45, 0, 0, 0},
        {"long form", "15e08101030000FF05DC3C010203", true, 0x81, 1, 3, 0x00FF, 1500, 0x3C, 1, 2,
         3},
        // Any other length is the long form; missing firmware fields read 0.
        {"odd length", "15e001000200806400004501", true, 0x01, 0, 2, 0x8064, 0, 0x45, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<EventRecord> r = parse_event_record(c.text);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->long_form, c.long_form);
        EXPECT_EQ(r->buttons, c.buttons);
        EXPECT_EQ(r->alternate, c.alternate);
        EXPECT_EQ(r->index, c.index);
        EXPECT_EQ(r->level_a, c.level_a);
        EXPECT_EQ(r->level_b, c.level_b);
        EXPECT_EQ(r->rssi, c.rssi);
        EXPECT_EQ(r->fw_major, c.fw_major);
        EXPECT_EQ(r->fw_minor, c.fw_minor);
        EXPECT_EQ(r->fw_patch, c.fw_patch);
    }

    // Sixteen digits stop before rssi and are refused, as are rssi digits that are not hex.
    EXPECT_FALSE(parse_event_record("15e00100020080640000"));
    EXPECT_FALSE(parse_event_record("15e00100020080640000XY"));

    // Buttons 0x3F with index 0xFF make a configuration request; changing buttons to 0x3E or index
    // to 0x0B makes it not one.
    EXPECT_TRUE(is_configuration_request(*parse_event_record("15e03F00FF00000000000000")));
    EXPECT_FALSE(is_configuration_request(*parse_event_record("15e03E00FF00000000000000")));
    EXPECT_FALSE(is_configuration_request(*parse_event_record("15e03F000B00000000000000")));

    // The slot is two hex digits and the kind the next four, so "0408" reads as 0x0408; the slot
    // digits alone are refused.
    const std::optional<ConfigRequest> c = parse_config_request("1Fe0050408");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->slot, 5u);
    EXPECT_EQ(c->kind, 0x0408u);
    EXPECT_FALSE(parse_config_request("1Fe005"));
    // The argument is the slot as two hex digits followed by 36 F's, 38 characters in all.
    const std::string arg = config_slot_argument(5);
    EXPECT_EQ(arg.size(), 38u);
    EXPECT_EQ(arg, "05" + std::string(36, 'F'));
}

TEST(PairedDevices, LevelSteps)
{
    struct Case {
        unsigned a, b;
        int step;
    };
    // With bit 15 of a set, the low 15 bits give the step in bands of 100 starting at 50, capped
    // at 5, so 0x80FE (254) gives 3. Without that bit, an a of 0xFE or 0xFF gives the two markers
    // whatever b is; otherwise b decides: 1424 gives 0, 1425 gives 1, 1486 and 1487 split 1 and 2,
    // 1500 gives 2, and 1590 and up give 5.
    const Case cases[] = {
        {0x8000 | 0, 0, 0},
        {0x8000 | 49, 0, 0},
        {0x8000 | 50, 0, 1},
        {0x8000 | 100, 0, 1},
        {0x8000 | 149, 0, 1},
        {0x8000 | 150, 0, 2},
        {0x8000 | 250, 0, 3},
        {0x8000 | 350, 0, 4},
        {0x8000 | 449, 0, 4},
        {0x8000 | 450, 0, 5},
        {0xFFFF, 0, 5},
        {0x80FE, 0, 3},
        {0x00FE, 1500, LEVEL_SPECIAL},
        {0x00FF, 1500, LEVEL_NONE},
        {0x0010, 1500, 2},
        {0x0010, 0, 0},
        {0x0010, 1424, 0},
        {0x0010, 1425, 1},
        {0x0010, 1486, 1},
        {0x0010, 1487, 2},
        {0x0010, 1533, 3},
        {0x0010, 1567, 4},
        {0x0010, 1589, 4},
        {0x0010, 1590, 5},
        {0x0000, 0xFFFF, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(level_step(c.a, c.b), c.step) << std::hex << c.a << " " << std::dec << c.b;
}

TEST(PairedDevices, SignalSteps)
{
    struct Case {
        unsigned rssi;
        int step;
    };
    // Bands are 14 wide above 50: 51 to 64 gives 1, 65 to 78 gives 2, 79 to 92 gives 3, and 93 and
    // up stay at 4.
    const Case cases[] = {{0, 0},  {50, 0}, {51, 1}, {64, 1}, {65, 2},
                          {78, 2}, {79, 3}, {92, 3}, {93, 4}, {255, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(signal_step(c.rssi), c.step) << c.rssi;
}

TEST(PairedDevices, RowIcons)
{
    using I = IconImage;
    using S = StatusEffect;
    struct Case {
        const char* what;
        int type;
        unsigned buttons, alternate;
        std::vector<IconImage> images;
        StatusEffect status;
    };
    // For type 1, bit 0 lights position 0 and sets opening, bit 1 lights position 1 and sets
    // closing, which wins when both are set. Bit 7 lights position 0 with no status change, a set
    // alternate shows the Alternate image and clears the status, and a bit past the icon count
    // lights nothing. Types 5 and 6 show State images in the first two positions.
    const Case cases[] = {
        {"idle remote", 1, 0x00, 0, {I::Idle, I::Idle}, S::Keep},
        {"unlock", 1, 0x01, 0, {I::Active, I::Idle}, S::CentralLockOpening},
        {"lock", 1, 0x02, 0, {I::Idle, I::Active}, S::CentralLockClosing},
        {"both: the later position wins",
         1,
         0x03,
         0,
         {I::Active, I::Active},
         S::CentralLockClosing},
        {"bit 7 shows position 0 without text", 1, 0x81, 0, {I::Active, I::Idle}, S::Keep},
        {"bit 7 alone also lights position 0", 1, 0x80, 0, {I::Active, I::Idle}, S::Keep},
        {"alternate", 1, 0x01, 1, {I::Alternate, I::Idle}, S::Clear},
        {"third button of a five-button device",
         9,
         0x04,
         0,
         {I::Idle, I::Idle, I::Active, I::Idle, I::Idle},
         S::Clear},
        {"bit beyond the icons", 1, 0x04, 0, {I::Idle, I::Idle}, S::Keep},
        {"single button", 2, 0x01, 0, {I::Active}, S::CentralLockOpening},
        {"state device idle", 5, 0x00, 0, {I::State0, I::State0, I::Idle}, S::Keep},
        {"state 3 and bit 2", 5, 0x07, 1, {I::State3, I::State2, I::Idle}, S::Keep},
        {"state device input", 6, 0x08, 1, {I::State0, I::State0, I::Active}, S::Keep},
        {"type 4 leaves position 1 empty", 4, 0x06, 0, {I::State2, I::Empty, I::Idle}, S::Keep},
    };
    for (const Case& c : cases) {
        // The icon count comes from device_kind with subtype 0, so type 9 gets five positions and
        // type 2 one.
        const RowIcons r =
            row_icons(c.type, device_kind(c.type, 0).icon_count, c.buttons, c.alternate);
        EXPECT_EQ(r.images, c.images) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
    }
    // An icon count of 0, as device_kind gives for type 2 subtype 4, yields no images even with
    // every button bit set.
    EXPECT_TRUE(row_icons(2, 0, 0xFF, 0).images.empty()) << "type 2 variant 4 has no icons";
}

TEST(RadioHex, Fields)
{
    // hex_field(text, offset, length) reads length hex digits from offset in either case; a digit
    // that is not hex, or a range that runs past the end even partly, gives nullopt, and eight
    // digits reach the full 32 bits.
    EXPECT_EQ(hex_field("0A", 0, 2), 10u);
    EXPECT_EQ(hex_field("0a", 0, 2), 10u);
    EXPECT_EQ(hex_field("0G", 0, 2), std::nullopt);
    EXPECT_EQ(hex_field("0A", 1, 2), std::nullopt);
    EXPECT_EQ(hex_field("0A", 3, 1), std::nullopt);
    EXPECT_EQ(hex_field("FFFFFFFF", 0, 8), 0xFFFFFFFFu);
    // hex2 writes the low byte only, as two uppercase digits with a leading zero.
    EXPECT_EQ(hex2(0x0F), "0F");
    EXPECT_EQ(hex2(0x1AB), "AB");
}

}  // namespace
}  // namespace qv
