/*
 * Checks the SLIP helpers of the radio link: slip_encode escapes END and ESC and closes a frame
 * with END after at most the given number of input bytes, and slip_unescape reverses the escapes
 * but refuses input that ends in an ESC. SlipReceiveBuffer collects streamed bytes, drops what
 * comes before the 0x60 mark, and hands out one unescaped response per take_response call. The
 * round trip feeds all 256 byte values through the encoder and the buffer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "radio_firmware/radio_slip.h"

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;

struct EncodeCase {
    Bytes in;
    size_t limit;
    Bytes out;
};

TEST(RadioSlip, EncodeEscapesAndCutsFrames)
{
    // Each case is input, the most input bytes per frame, and the expected output; with limit 2
    // the five bytes become the frames 1 2, 3 4 and 5, each closed by END.
    const EncodeCase cases[] = {
        {{0x01, 0x02}, 255, {0x01, 0x02, 0xC0}},
        {{0xC0}, 255, {0xDB, 0xDC, 0xC0}},
        {{0xDB}, 255, {0xDB, 0xDD, 0xC0}},
        {{0x01, 0xC0, 0xDB, 0x02}, 255, {0x01, 0xDB, 0xDC, 0xDB, 0xDD, 0x02, 0xC0}},
        {{0xDC, 0xDD}, 255, {0xDC, 0xDD, 0xC0}},
        {{1, 2, 3, 4, 5}, 2, {1, 2, 0xC0, 3, 4, 0xC0, 5, 0xC0}},
    };
    for (const EncodeCase& c : cases)
        EXPECT_EQ(slip_encode(c.in.data(), c.in.size(), c.limit), c.out);
}

TEST(RadioSlip, UnescapeAndEscLast)
{
    const Bytes escaped{0x01, 0xDB, 0xDC, 0xDB, 0xDD, 0x02};
    EXPECT_EQ(slip_unescape(escaped.data(), escaped.size()), (Bytes{0x01, 0xC0, 0xDB, 0x02}));
    const Bytes esc_last{0x01, 0xDB};
    EXPECT_FALSE(slip_unescape(esc_last.data(), esc_last.size()));
}

TEST(RadioSlip, ReceiveBufferFindsResponses)
{
    SlipReceiveBuffer rx;
    // Noise before the mark is dropped; END and ESC inside the data.
    const Bytes stream{0x11, 0x22, 0x60, 0x03, 0x01, 0xDB, 0xDC,
                       0xDB, 0xDD, 0xC0, 0x60, 0x04, 0x01, 0xC0};
    rx.append(stream.data(), 5);
    EXPECT_FALSE(rx.take_response());  // incomplete: kept from the mark on
    // The two noise bytes are gone; the mark, 0x03 and 0x01 remain for the next call.
    EXPECT_EQ(rx.size(), 3u);
    rx.append(stream.data() + 5, 1);
    EXPECT_FALSE(rx.take_response());  // an ESC as the last byte
    rx.append(stream.data() + 6, stream.size() - 6);
    // The response leaves out the mark and stops at the first unescaped END, with DB DC turned
    // back into C0 and DB DD into DB.
    EXPECT_EQ(rx.take_response(), (Bytes{0x03, 0x01, 0xC0, 0xDB}));
    EXPECT_EQ(rx.take_response(), (Bytes{0x04, 0x01}));
    EXPECT_FALSE(rx.take_response());
    EXPECT_EQ(rx.size(), 0u);

    const Bytes no_mark{0x01, 0xC0, 0x02};
    rx.append(no_mark.data(), no_mark.size());
    EXPECT_FALSE(rx.take_response());
    // With no mark in the data, everything appended is dropped, so nothing is held afterwards.
    EXPECT_EQ(rx.size(), 0u);
}

TEST(RadioSlip, RoundTripOfEveryByte)
{
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    // The buffer only finds a response after the mark; a limit of 1000 is above 256, so the
    // encoder writes a single frame.
    Bytes stream{0x60};
    const Bytes enc = slip_encode(all.data(), all.size(), 1000);
    stream.insert(stream.end(), enc.begin(), enc.end());
    SlipReceiveBuffer rx;
    rx.append(stream.data(), stream.size());
    EXPECT_EQ(rx.take_response(), all);
}

}  // namespace
}  // namespace qv
