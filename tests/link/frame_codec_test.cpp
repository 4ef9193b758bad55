/*
 * Tests the text frame codec. encode_frame writes '!', then hex pairs for LEN, CMD, the payload
 * and the checksum, then '#'. decode_frame turns such text back into the byte list LEN, CMD,
 * payload, CHK. Fixed texts pin the format and a computed sum pins the checksum. A round trip over
 * every sendable length ties the two functions together, and a table of bad inputs shows what
 * decode_frame refuses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frame_codec.h"

namespace qv {
namespace {

struct EncodeCase {
    uint8_t command;
    std::vector<uint8_t> payload;
    const char* text;
};

TEST(FrameCodec, EncodesTheKnownFrames)
{
    // Worked check of the third case: 0x04 + 0x05 + 0xAA = 0xB3, the payload adds 0x57 + 0x55 +
    // 0x5E = 0x10A, and 0x1BD keeps BD. LEN is the payload size plus one, for the command byte.
    const EncodeCase cases[] = {
        {0x01, {}, "!0101AC#"},
        {0xF6, {}, "!01F6A1#"},
        {0x05, {0x02, 0x00, 0x09}, "!0405020009BD#"},
        // 0xFF bytes: (0xFF + 0x55) wraps; LEN 3, CMD 0xFF, payload FF FF.
        {0xFF, {0xFF, 0xFF}, "!03FFFFFF54#"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(encode_frame(c.command, c.payload.data(), c.payload.size()), c.text);
    }
}

TEST(FrameCodec, ChecksumIsTheBiasedByteSum)
{
    // CHK = (LEN + CMD + 0xAA + sum(b + 0x55)) mod 256, computed the long way.
    for (unsigned len = 0; len <= MAX_SEND_PAYLOAD; len += 7) {
        std::vector<uint8_t> payload(len);
        for (unsigned i = 0; i < len; ++i)
            payload[i] = static_cast<uint8_t>(i * 37 + len);
        const uint8_t cmd = static_cast<uint8_t>(len * 11);
        // The expected sum stays unwrapped in an unsigned and is reduced once at the end, so the
        // test does not depend on the function's own wrapping.
        unsigned expected = (len + 1) + cmd + 0xAA;
        for (uint8_t b : payload)
            expected += b + 0x55u;
        EXPECT_EQ(frame_checksum(static_cast<uint8_t>(len + 1), cmd, payload.data(), len),
                  static_cast<uint8_t>(expected % 256))
            << "payload length " << len;
    }
}

TEST(FrameCodec, PayloadLimitOfTheSendBuffer)
{
    std::vector<uint8_t> payload(MAX_SEND_PAYLOAD + 1, 0x5A);
    const std::string longest = encode_frame(0x06, payload.data(), MAX_SEND_PAYLOAD);
    // '!', '#' and two hex digits each for LEN, CMD and CHK make 8 characters besides the
    // payload's two per byte. With the NUL this must fit in 260, which allows at most 125 payload
    // bytes.
    EXPECT_EQ(longest.size(), 2 * MAX_SEND_PAYLOAD + 8);
    EXPECT_LE(longest.size() + 1, 260u);  // text and NUL fit the send buffer
    // One byte over the limit, or far over it, gives an empty string instead of a frame.
    EXPECT_EQ(encode_frame(0x06, payload.data(), MAX_SEND_PAYLOAD + 1), "");
    EXPECT_EQ(encode_frame(0x06, payload.data(), 1000), "");
}

TEST(FrameCodec, EveryEncodedFrameDecodesBack)
{
    for (unsigned len = 0; len <= MAX_SEND_PAYLOAD; ++len) {
        std::vector<uint8_t> payload(len);
        for (unsigned i = 0; i < len; ++i)
            payload[i] = static_cast<uint8_t>(0xFF - i * 3);
        // Each length gets its own command 0x80 + len, so a mix-up of LEN and CMD would show.
        const uint8_t cmd = static_cast<uint8_t>(0x80 + len);
        const std::string text = encode_frame(cmd, payload.data(), len);
        DecodedFrame out;
        ASSERT_EQ(decode_frame(text, out), DecodeStatus::Frame) << text;
        ASSERT_EQ(out.bytes.size(), len + 3);
        EXPECT_EQ(out.bytes[0], len + 1);
        EXPECT_EQ(out.bytes[1], cmd);
        EXPECT_EQ(std::vector<uint8_t>(out.bytes.begin() + 2, out.bytes.end() - 1), payload);
        // consumed covers the whole text, including the closing '#'.
        EXPECT_EQ(out.consumed, text.size());
    }
}

TEST(FrameCodec, LargestReceivablePayloadDecodes)
{
    // 254 payload bytes: LEN 0xFF, more than the sender may put in one frame.
    std::string text = "!FF01";
    // LEN and CMD are each biased by 0x55 like the payload bytes, which is the same as LEN + CMD +
    // 0xAA.
    unsigned sum = 0xFF + 0x55 + 0x01 + 0x55;
    for (int i = 0; i < 254; ++i) {
        text += "7E";
        sum += 0x7E + 0x55;
    }
    char chk[3];
    snprintf(chk, sizeof chk, "%02X", sum & 0xFF);
    text += chk;
    text += "#";
    DecodedFrame out;
    ASSERT_EQ(decode_frame(text, out), DecodeStatus::Frame);
    // 257 bytes: LEN, CMD, 254 payload bytes and the checksum.
    EXPECT_EQ(out.bytes.size(), 257u);
}

struct DecodeCase {
    const char* name;
    std::string text;
    bool good;
    size_t consumed;             // when good
    std::vector<uint8_t> bytes;  // when good
};

TEST(FrameCodec, DecodeAcceptsAndRejects)
{
    // In "length byte too small", LEN 03 passes the checksum (0x03 + 0x05 + 0xAA + 0x10A leaves
    // BC), but three payload bytes need LEN 04. "length byte too large" also carries a correct
    // checksum, AD for LEN 2 with no payload. Only upper-case hex is accepted, and the text must
    // start with '!'.
    const DecodeCase cases[] = {
        {"plain", "!0101AC#", true, 8, {0x01, 0x01, 0xAC}},
        {"with payload", "!0405020009BD#", true, 14, {0x04, 0x05, 0x02, 0x00, 0x09, 0xBD}},
        {"text after the end stays", "!0101AC#!01F6A1#", true, 8, {0x01, 0x01, 0xAC}},
        {"no end mark, whole text used", "!0101AC", true, 7, {0x01, 0x01, 0xAC}},
        {"checksum one high", "!0101AD#", false, 0, {}},
        {"checksum one low", "!0101AB#", false, 0, {}},
        {"lower-case hex", "!0101ac#", false, 0, {}},
        {"lower-case payload", "!0405020009bd#", false, 0, {}},
        {"missing start", "0101AC#", false, 0, {}},
        {"leading noise", "x!0101AC#", false, 0, {}},
        {"length byte too large", "!0201AD#", false, 0, {}},
        {"length byte too small", "!0305020009BC#", false, 0, {}},
        {"odd digit count", "!0101AC0#", false, 0, {}},
        {"odd digit count at the end", "!0101A", false, 0, {}},
        {"non-hex character", "!01G1AC#", false, 0, {}},
        {"end mark inside a pair", "!0101A#", false, 0, {}},
        {"empty frame", "!#", false, 0, {}},
        {"empty text", "", false, 0, {}},
        {"start only", "!", false, 0, {}},
        // LEN 0 passes checksum and length tests with two bytes but has no
        // command byte of its own; it must not yield a payload length of -1.
        {"length byte zero", "!0055#", false, 0, {}},
        {"one byte", "!00#", false, 0, {}},
        {"embedded NUL",
         std::string("!01\0"
                     "1AC#",
                     8),
         false,
         0,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedFrame out;
        const DecodeStatus status = decode_frame(c.text, out);
        EXPECT_EQ(status, c.good ? DecodeStatus::Frame : DecodeStatus::Bad);
        if (c.good) {
            // Without a closing '#' the whole text is consumed. With one, decoding stops just past
            // it and leaves any following frame for a later call.
            EXPECT_EQ(out.consumed, c.consumed);
            EXPECT_EQ(out.bytes, c.bytes);
        }
    }
}

}  // namespace
}  // namespace qv
