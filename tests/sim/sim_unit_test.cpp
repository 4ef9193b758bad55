/*
 * Tests SimUnit on its own, with no bus or programmer. UnitBench attaches a collector in place of
 * a programmer, so every reply the unit emits lands in sent as text. ask feeds one request through
 * receive and decodes what came back. The tests cover the built-in answers, the two memory command
 * forms and the firmware that gates them, and refusal of malformed requests. They also cover the
 * counted reply faults, outgoing text frames, per-command handlers, and what happens when nothing
 * is attached.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_unit.h"

namespace qv {
namespace {

// A unit whose frames are collected instead of going to a programmer.
struct UnitBench {
    SimUnit unit;
    std::vector<SimReply> sent;

    // The bench's own address is the owner key, and the destructor detaches with the same key.
    UnitBench()
    {
        unit.attach(this, [this](SimReply r) { sent.push_back(std::move(r)); });
    }
    ~UnitBench() { unit.detach(this); }

    // Send one request; the decoded frames sent in answer.
    std::vector<SimFrame> ask(uint8_t command, std::vector<uint8_t> payload = {})
    {
        // Whatever receive has emitted by the time it returns is decoded. Text that fails to
        // decode is reported together with the text and is still pushed as a default frame.
        sent.clear();
        unit.receive({command, std::move(payload)});
        std::vector<SimFrame> frames;
        for (const SimReply& r : sent) {
            SimFrame f;
            EXPECT_TRUE(sim_decode_frame(r.text, f)) << r.text;
            frames.push_back(f);
        }
        return frames;
    }
};

struct AnswerCase {
    const char* name;
    uint8_t command;
    std::vector<uint8_t> payload;
    uint8_t reply_command;
    std::vector<uint8_t> reply_payload;
};

TEST(SimUnit, AnswersIdentificationAndFacts)
{
    UnitBench b;
    b.unit.device_type = 612;
    b.unit.firmware_major = 3;
    b.unit.firmware_minor = 15;
    b.unit.variant = 2;
    b.unit.serial = 0x01020304;
    b.unit.hardware_family = 6;
    b.unit.hardware_version = 14;
    // device_type 612 is 0x0264, and the serial 0x01020304 comes back low byte first as 04 03 02
    // 01. Commands the unit only acknowledges, including the unknown 0x80, are answered with 0x01
    // and their own command byte.
    const AnswerCase cases[] = {
        {"identity", 0x01, {}, 0x08, {0x64, 0x02, 3, 15}},
        {"alternative identity", 0x04, {}, 0x08, {0x64, 0x02, 3, 15}},
        {"variant", 0x07, {}, 0x01, {2}},
        {"compatibility", 0xF4, {}, 0x01, {6, 14}},
        {"serial", 0xF6, {}, 0x01, {0x04, 0x03, 0x02, 0x01}},
        {"configuration taken", 0x09, {}, 0x01, {0x09}},
        {"reset", 0xFA, {}, 0x01, {0xFA}},
        {"bootloader", 0x10, {}, 0x01, {0x10}},
        {"a command the unit does not model", 0x80, {}, 0x01, {0x80}},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SimFrame> frames = b.ask(c.command, c.payload);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].command, c.reply_command);
        EXPECT_EQ(frames[0].payload, c.reply_payload);
    }
    // Each counted command was sent once, and every request, known or not, counts in
    // frames_received.
    EXPECT_EQ(b.unit.config_applies, 1u);
    EXPECT_EQ(b.unit.resets, 1u);
    EXPECT_EQ(b.unit.bootloader_requests, 1u);
    EXPECT_EQ(b.unit.frames_received, std::size(cases));
    EXPECT_EQ(b.unit.received.back().command, 0x80);
}

TEST(SimUnit, NoSerialNumberReadsAllOnes)
{
    UnitBench b;
    // All ones is passed through unchanged as FF FF FF FF.
    b.unit.serial = 0xFFFFFFFF;
    const auto frames = b.ask(0xF6);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(SimUnit, IdentifyHintSendsFrameSevenAndKeepsIdentityForCommandFour)
{
    UnitBench b;
    // The hint changes only the answer to 0x01; 0x04 still gets the identity.
    b.unit.identify_hint = true;
    auto frames = b.ask(0x01);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, 0x07);
    EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{0x02, 0x01}));
    frames = b.ask(0x04);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, 0x08);
}

TEST(SimUnit, MemoryInBothForms)
{
    UnitBench b;
    // Old form: address - 0x200 in one byte.
    auto frames = b.ask(0x06, {0x10, 3, 0xA1, 0xA2, 0xA3});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, 0x01);
    EXPECT_EQ(b.unit.memory[0x210], 0xA1);
    EXPECT_EQ(b.unit.memory[0x212], 0xA3);
    EXPECT_EQ(b.unit.memory[0x213], 0xFF);  // erased memory

    // Reads 5 bytes at offset 0x0F, address 0x20F. The 0x06 reply echoes offset and count, then FF
    // A1 A2 A3 FF, with erased bytes on both sides.
    frames = b.ask(0x05, {0x0F, 5});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, 0x06);
    EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{0x0F, 5, 0xFF, 0xA1, 0xA2, 0xA3, 0xFF}));

    // Extended form: the full address; the same memory.
    frames = b.ask(0x14, {0x02, 0x11, 2, 0x5A, 0x5B});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, 0x01);
    frames = b.ask(0x13, {0x02, 0x10, 4});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, 0x06);
    EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{0x02, 0x10, 4, 0xA1, 0x5A, 0x5B, 0xFF}));

    // Beyond the old window, and wrapping at the top of the address space.
    b.ask(0x14, {0x04, 0xC1, 1, 0x77});
    EXPECT_EQ(b.unit.memory[0x4C1], 0x77);
    // Two bytes from 0xFFFF wrap: the first lands at 0xFFFF and the second at 0x0000. A read wraps
    // the same way.
    b.ask(0x14, {0xFF, 0xFF, 2, 0x11, 0x22});
    EXPECT_EQ(b.unit.memory[0xFFFF], 0x11);
    EXPECT_EQ(b.unit.memory[0x0000], 0x22);
    frames = b.ask(0x13, {0xFF, 0xFF, 2});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{0xFF, 0xFF, 2, 0x11, 0x22}));

    // Largest reads whose reply still fits a frame.
    frames = b.ask(0x05, {0x00, 252});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].payload.size(), 254u);
    frames = b.ask(0x13, {0x02, 0x00, 251});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].payload.size(), 254u);
    EXPECT_EQ(b.unit.malformed_requests, 0u);
}

TEST(SimUnit, OldFirmwareKnowsOnlyTheOldMemoryForm)
{
    UnitBench b;
    // Below 0x345 the extended commands are only acknowledged with their command byte and change
    // nothing, while the old form works. After the version is raised, the extended read sees the
    // byte the old write stored.
    b.unit.set_firmware_version(0x344);
    auto frames = b.ask(0x14, {0x02, 0x10, 1, 0x42});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, 0x01);
    EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{0x14}));
    EXPECT_EQ(b.unit.memory[0x210], 0xFF);
    frames = b.ask(0x13, {0x02, 0x10, 1});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, 0x01);
    EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{0x13}));
    frames = b.ask(0x06, {0x10, 1, 0x42});
    EXPECT_EQ(b.unit.memory[0x210], 0x42);
    b.unit.set_firmware_version(0x345);
    frames = b.ask(0x13, {0x02, 0x10, 1});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{0x02, 0x10, 1, 0x42}));
}

TEST(SimUnit, MalformedMemoryRequestsGetNoAnswerAndChangeNothing)
{
    // Each row breaks one rule: an incomplete header, a data count that differs from the stated
    // length, or a reply over 254 payload bytes.
    const std::pair<uint8_t, std::vector<uint8_t>> bad[] = {
        {0x05, {0x00}},              // read without length
        {0x05, {0x00, 1, 0}},        // read with a stray byte
        {0x13, {0x02, 0x00}},        // extended read without length
        {0x06, {0x00, 3, 1, 2}},     // write with fewer data than its length
        {0x06, {0x00, 1, 1, 2}},     // write with more data than its length
        {0x14, {0x02, 0x00, 2, 1}},  // extended write short of data
        {0x14, {0x02}},              // no header
        {0x05, {0x00, 253}},         // reply would not fit a frame
        {0x13, {0x02, 0x00, 252}},
    };
    UnitBench b;
    // A copy of all memory, compared after the loop, proves that no malformed request wrote
    // anything.
    const auto before = b.unit.memory;
    for (const auto& [command, payload] : bad) {
        SCOPED_TRACE(testing::Message()
                     << "command " << int(command) << " payload size " << payload.size());
        EXPECT_TRUE(b.ask(command, payload).empty());
    }
    // Every malformed request counts once in malformed_requests.
    EXPECT_EQ(b.unit.malformed_requests, std::size(bad));
    EXPECT_TRUE(b.unit.memory == before);
}

TEST(SimUnit, EachReplyFaultSpoilsAsManyRepliesAsItIsSetFor)
{
    UnitBench b;
    // Dropped: two replies vanish, the writes behind them still happen.
    b.unit.drop_replies = 2;
    b.ask(0x14, {0x03, 0x00, 1, 0x42});
    EXPECT_TRUE(b.sent.empty());
    b.ask(0x01);
    EXPECT_TRUE(b.sent.empty());
    EXPECT_EQ(b.unit.memory[0x300], 0x42);
    EXPECT_EQ(b.ask(0x01).size(), 1u);

    // Corrupt checksum and wrong length: one reply each, then sound again.
    b.unit.corrupt_checksums = 1;
    b.sent.clear();
    b.unit.receive({0x01, {}});
    ASSERT_EQ(b.sent.size(), 1u);
    // The sound identity reply ends in checksum 93; the corrupted one carries 94 over the same
    // bytes.
    EXPECT_EQ(b.sent[0].text, "!05086402041E94#");
    b.unit.wrong_lengths = 1;
    b.sent.clear();
    b.unit.receive({0xF4, {}});
    ASSERT_EQ(b.sent.size(), 1u);
    EXPECT_EQ(b.sent[0].text, "!0401061473#");  // 03 -> 04, checksum over the 04
    EXPECT_EQ(b.ask(0xF4).size(), 1u);

    // Delay: the reply carries the poll count the programmer holds it back.
    b.unit.reply_delay_polls = 3;
    b.sent.clear();
    b.unit.receive({0x07, {}});
    ASSERT_EQ(b.sent.size(), 1u);
    // The unit emits the reply at once; delay_polls tells the programmer how many polls to hold it
    // back.
    EXPECT_EQ(b.sent[0].delay_polls, 3u);
    b.unit.reply_delay_polls = 0;

    // Busy: the request is not carried out and gets FE FF.
    b.unit.busy_replies = 1;
    // busy_replies = 1 turns away one request, so the write to 0x301 is skipped. The same request
    // sent again is carried out.
    auto frames = b.ask(0x14, {0x03, 0x01, 1, 0x99});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, 0x01);
    EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{0xFE, 0xFF}));
    EXPECT_EQ(b.unit.memory[0x301], 0xFF);
    b.ask(0x14, {0x03, 0x01, 1, 0x99});
    EXPECT_EQ(b.unit.memory[0x301], 0x99);

    // Silent: nothing is carried out or answered, but the frame is seen.
    b.unit.silent = true;
    const uint64_t seen = b.unit.frames_received;
    // silent swallows the request: no reply and no write, but frames_received still counts it.
    EXPECT_TRUE(b.ask(0x14, {0x03, 0x02, 1, 0x55}).empty());
    EXPECT_EQ(b.unit.memory[0x302], 0xFF);
    EXPECT_EQ(b.unit.frames_received, seen + 1);
}

TEST(SimUnit, TextLinesBecomeTextFramesCutAtTheFrameLimit)
{
    UnitBench b;
    b.unit.drop_replies = 5;  // faults do not touch the unit's own frames
    const std::string line(300, 'x');
    b.unit.send_text("ALARM ON\r\n");
    b.unit.send_text(line);
    // The short line gives one frame. The 300-character line is cut into a full SIM_MAX_PAYLOAD
    // frame and one with the rest, so three frames in all, each with command 0xFF.
    ASSERT_EQ(b.sent.size(), 3u);
    SimFrame f;
    ASSERT_TRUE(sim_decode_frame(b.sent[0].text, f));
    EXPECT_EQ(f.command, 0xFF);
    EXPECT_EQ(std::string(f.payload.begin(), f.payload.end()), "ALARM ON\r\n");
    ASSERT_TRUE(sim_decode_frame(b.sent[1].text, f));
    EXPECT_EQ(f.payload.size(), SIM_MAX_PAYLOAD);
    ASSERT_TRUE(sim_decode_frame(b.sent[2].text, f));
    EXPECT_EQ(f.payload.size(), 300 - SIM_MAX_PAYLOAD);
}

TEST(SimUnit, HandlersTakePrecedenceAndMayDecline)
{
    UnitBench b;
    // A handler runs before the built-in answer, and returning true ends handling, so 0x08 gets
    // the handler's twelve-byte 0x09 reply. Returning false, as the 0xF4 handler does, lets the
    // unit answer as usual.
    b.unit.set_handler(0x08, [](SimUnit& unit, const SimFrame& frame) {
        unit.reply(0x09, std::vector<uint8_t>(12, frame.payload.empty() ? 0 : frame.payload[0]));
        return true;
    });
    b.unit.set_handler(0xF4, [](SimUnit&, const SimFrame&) { return false; });
    auto frames = b.ask(0x08, {0x00});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, 0x09);
    EXPECT_EQ(frames[0].payload.size(), 12u);
    frames = b.ask(0xF4);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{6, 20}));
}

TEST(SimUnit, FramesSentWithoutProgrammerAreLost)
{
    SimUnit unit;
    unit.receive({0x01, {}});  // nothing attached: no crash, nothing kept
    std::vector<SimReply> sent;
    // The address of owner is the key; only a detach with that same key removes the sink.
    int owner = 0;
    unit.attach(&owner, [&](SimReply r) { sent.push_back(r); });
    unit.detach(nullptr);  // someone else's detach leaves the link alone
    unit.receive({0x01, {}});
    EXPECT_EQ(sent.size(), 1u);
    unit.detach(&owner);
    // After the matching detach, replies are lost again.
    unit.receive({0x01, {}});
    EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
}  // namespace qv
