#include <gtest/gtest.h>

#include "sim/sim_frame.h"

namespace qv {
namespace {

struct EncodeCase {
    uint8_t command;
    std::vector<uint8_t> payload;
    const char* text;
};

TEST(SimFrame, EncodesTheWireExamplesAndDecodesThemBack)
{
    const EncodeCase cases[] = {
        {0x01, {}, "!0101AC#"},
        {0xF6, {}, "!01F6A1#"},
        {0x05, {0x02, 0x00, 0x09}, "!0405020009BD#"},
        {0x08, {0x64, 0x02, 0x04, 0x1E}, "!05086402041E93#"},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sim_encode_frame(c.command, c.payload), c.text);
        SimFrame frame;
        ASSERT_TRUE(sim_decode_frame(c.text, frame));
        EXPECT_EQ(frame.command, c.command);
        EXPECT_EQ(frame.payload, c.payload);
    }
}

TEST(SimFrame, LongestPayloadFitsAndOneMoreIsRefused)
{
    std::vector<uint8_t> payload(SIM_MAX_PAYLOAD);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 7);
    const std::string text = sim_encode_frame(0x06, payload);
    ASSERT_EQ(text.size(), 2 * SIM_MAX_PAYLOAD + 8);
    SimFrame frame;
    ASSERT_TRUE(sim_decode_frame(text, frame));
    EXPECT_EQ(frame.payload, payload);

    payload.push_back(0);
    EXPECT_EQ(sim_encode_frame(0x06, payload), "");
}

TEST(SimFrame, FaultDeltasBreakExactlyOneTest)
{
    // Length byte one too high, checksum computed over it.
    EXPECT_EQ(sim_encode_frame(0x01, {}, 1, 0), "!0201AD#");
    // Checksum one too high.
    EXPECT_EQ(sim_encode_frame(0x01, {}, 0, 1), "!0101AD#");
    SimFrame frame;
    EXPECT_FALSE(sim_decode_frame("!0201AD#", frame));
    EXPECT_FALSE(sim_decode_frame("!0101AD#", frame));
}

TEST(SimFrame, RejectsMalformedText)
{
    const char* bad[] = {
        "",           // nothing
        "0101AC#",    // no start
        "!0101AC",    // no end
        "!0101ac#",   // lower-case hex
        "!0101A#",    // odd digit count
        "!01AC#",     // too short for length, command and checksum
        "!0101AD#",   // checksum off by one
        "!0201AD#",   // length byte does not match
        "!01G1AC#",   // not hex
        "!01 01AC#",  // space inside
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        SimFrame frame;
        EXPECT_FALSE(sim_decode_frame(text, frame));
    }
    // Text after the end is not part of the frame.
    SimFrame frame;
    EXPECT_TRUE(sim_decode_frame("!0101AC#junk", frame));
    EXPECT_EQ(frame.command, 0x01);
}

}  // namespace
}  // namespace qv
