// The simulator's own checksums, SLIP framing and radio text lines, against
// published check values and lines written out by hand, and against the
// program's readers of the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/firmware_file.h"
#include "radio/radio_protocol.h"
#include "radio_firmware/radio_slip.h"
#include "sim/sim_checksums.h"
#include "sim/sim_firmware_image.h"
#include "sim/sim_radio_text.h"
#include "sim/sim_slip.h"

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;

// The characters of the view are reinterpreted in place for the pointer-and-length CRC functions,
// so the pointer is valid only while the viewed string lives.
const uint8_t* bytes_of(std::string_view s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

TEST(SimChecksums, PublishedCheckValues)
{
    // The catalogue check values over "123456789" of each CRC.
    const std::string_view check = "123456789";
    EXPECT_EQ(sim_crc8_onewire(check), 0xA1);
    EXPECT_EQ(sim_crc16_arc(bytes_of(check), check.size()), 0xBB3D);
    EXPECT_EQ(sim_crc32(bytes_of(check), check.size()), 0xCBF43926u);
    // Empty input gives zero from all three, whether called with an empty string or with a null
    // pointer and a length of zero.
    EXPECT_EQ(sim_crc8_onewire(""), 0x00);
    EXPECT_EQ(sim_crc16_arc(nullptr, 0), 0x0000);
    EXPECT_EQ(sim_crc32(nullptr, 0), 0x00000000u);
}

TEST(SimChecksums, OnewireCrcOfABlockFollowedByItsCrcIsZero)
{
    for (std::string block : {"01", "01e01.5.6", "\xFF\x00\x80 x", "1EA1B2C3"}) {
        // Appending a block's 1-Wire CRC byte makes the CRC of the longer block zero. This holds
        // for this reflected CRC with a zero start value and no final xor.
        block += static_cast<char>(sim_crc8_onewire(block));
        EXPECT_EQ(sim_crc8_onewire(block), 0) << block;
    }
}

TEST(SimRadioText, AnswerLinesAsWrittenOutByHand)
{
    // CRCs worked out by long division in tests/radio/radio_protocol_test.cpp.
    struct Case {
        uint8_t code;
        char status;
        const char* fields;
        const char* line;
    };
    // Each line is built from the two hex digits of the code, 'e', the status character, the
    // fields, two CRC hex digits and a line feed. For example, "02e0C2\n" has code 02, status 0,
    // no fields and CRC C2.
    const Case cases[] = {
        {0x01, '0', "1.5.6", "01e01.5.6DD\n"}, {0x01, '6', "1.5.6", "01e61.5.66F\n"},
        {0x02, '0', "", "02e0C2\n"},           {0x10, '0', "", "10e002\n"},
        {0x03, '0', "OLD", "03e0OLDB4\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(radio_answer_text(c.code, c.status, c.fields), c.line) << c.line;
}

TEST(SimRadioText, ProgramAcceptsTheModulesAnswerLines)
{
    for (const char* fields : {"", "1.5.6", "075BCD1500A1B2C3", "E80300", "RADIO     "}) {
        // radio_answer_line takes the line and the code it expects and returns the line without
        // its CRC and line feed. For the fields "1.5.6", that is "07e01.5.6".
        const std::string line = radio_answer_text(0x07, '0', fields);
        EXPECT_EQ(radio_answer_line(line, 0x07), "07e0" + std::string(fields)) << fields;
    }
}

TEST(SimRadioText, RequestBodyChecksCrcAndLineFeed)
{
    struct Case {
        const char* what;
        const char* text;
        std::optional<std::string> body;
    };
    // A request is a hex command, an optional argument, two CRC digits in either case, and a line
    // feed. The body is everything before the CRC, and any fault gives nullopt. "CD\n" fails
    // because it has a CRC but no command.
    const Case cases[] = {
        {"no argument", "01CD\n", "01"},
        {"with argument", "070B3B\n", "070B"},
        {"lower-case crc digits", "070B3b\n", "070B"},
        {"wrong crc", "070B3C\n", std::nullopt},
        {"no line feed", "070B3B", std::nullopt},
        {"too short", "CD\n", std::nullopt},
        {"command not hex", "0GCD\n", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim_radio_request_body(c.text), c.body) << c.what;
    // What the program sends, the module takes.
    for (const auto& [code, argument] : {std::pair<uint8_t, const char*>{0x09, "05GARAGE"},
                                         {0x1E, "A1B2C3"},
                                         {0x18, "05FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"}}) {
        const std::optional<std::string> body =
            sim_radio_request_body(radio_request_text(code, argument));
        ASSERT_TRUE(body) << argument;
        EXPECT_EQ(body->substr(2), argument);
        // The first two characters of the body parse back to the command code that the program
        // encoded.
        EXPECT_EQ(sim_read_hex(*body, 0, 2), code);
    }
}

TEST(SimRadioText, HexIsWrittenInCapitalsAndReadInEitherCase)
{
    EXPECT_EQ(sim_hex(0x0F, 2), "0F");
    // Only the lowest digits are kept, so 0x1AB at width 2 becomes "AB".
    EXPECT_EQ(sim_hex(0x1AB, 2), "AB");
    EXPECT_EQ(sim_hex(0xBEEF, 4), "BEEF");
    EXPECT_EQ(sim_hex(123456789, 8), "075BCD15");
    // The arguments are the text, the start position and the digit count, so "x0aF" from position
    // 1 for 3 digits gives 0x0AF. A count that runs past the end gives nullopt, as with "0A" from
    // position 1 for 2 digits.
    EXPECT_EQ(sim_read_hex("x0aF", 1, 3), 0x0AFu);
    EXPECT_EQ(sim_read_hex("0G", 0, 2), std::nullopt);
    EXPECT_EQ(sim_read_hex("0A", 1, 2), std::nullopt);
    EXPECT_EQ(sim_read_hex("0A", 3, 1), std::nullopt);
}

TEST(SimSlip, FramesAndDecodesAsWrittenOut)
{
    struct Case {
        Bytes message;
        Bytes frame;
    };
    // Each frame ends with 0xC0 and has no leading delimiter. A 0xC0 in the data becomes DB DC and
    // a 0xDB becomes DB DD, so an empty message is the delimiter alone.
    const Case cases[] = {
        {{0x01, 0x02}, {0x01, 0x02, 0xC0}},
        {{0xC0}, {0xDB, 0xDC, 0xC0}},
        {{0xDB}, {0xDB, 0xDD, 0xC0}},
        {{0x60, 0xC0, 0xDB, 0xDC}, {0x60, 0xDB, 0xDC, 0xDB, 0xDD, 0xDC, 0xC0}},
        {{}, {0xC0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sim_slip_frame(c.message), c.frame);
        // The decoder is given the frame without its closing 0xC0.
        EXPECT_EQ(sim_slip_decode(c.frame.data(), c.frame.size() - 1), c.message);
    }
    const Bytes esc_last{0x01, 0xDB};
    // An escape byte at the very end fails. An escape followed by a byte other than DC or DD
    // yields that byte as it is.
    EXPECT_EQ(sim_slip_decode(esc_last.data(), esc_last.size()), std::nullopt);
    const Bytes esc_other{0xDB, 0x41};
    EXPECT_EQ(sim_slip_decode(esc_other.data(), esc_other.size()), Bytes{0x41});
}

TEST(SimSlip, ReadsWhatTheProgramFrames)
{
    Bytes message;
    // All 256 byte values, both special bytes included, pass through the program's encoder and
    // then the simulator's decoder.
    for (int i = 0; i < 256; ++i)
        message.push_back(static_cast<uint8_t>(i));
    const Bytes framed = slip_encode(message.data(), message.size(), message.size());
    ASSERT_EQ(framed.back(), SIM_SLIP_END);
    EXPECT_EQ(sim_slip_decode(framed.data(), framed.size() - 1), message);
}

TEST(SimFirmwareImage, LayoutWrittenOut)
{
    const Bytes image{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    const Bytes file = make_firmware_file(image);
    // The file is an 8-character tag, six zero bytes, and then 0xBB3D stored low byte first. That
    // is the CRC-16/ARC check value of "123456789" from the checksum test, followed by the image
    // itself.
    const Bytes expected{'Z', 'A',  '5',  '1', '0', 'R', '3', ' ', 0,   0,   0,   0,  0,
                         0,   0x3D, 0xBB, '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(file, expected);
}

TEST(SimFirmwareImage, ProgramAcceptsTheFileAndNoticesDamage)
{
    Bytes image(20000);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7 + 3);
    Bytes file = make_firmware_file(image);
    EXPECT_EQ(check_firmware(file), FirmwareCheck::Good);
    // Offset 1000 lies inside the image, past the 16-byte header, so flipping one bit there must
    // turn a Good file into Corrupted.
    file[1000] ^= 0x01;
    EXPECT_EQ(check_firmware(file), FirmwareCheck::Corrupted);
}

}  // namespace
}  // namespace qv
