// Unit memory reads and writes against the simulated unit, through the
// program's own link code, in wide and narrow programmer reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/commands.h"
#include "link/link.h"
#include "link/unit_memory.h"
#include "platform/clock.h"
#include "sim/sim_bus.h"
#include "support/link_rig.h"

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;

// Each test runs once for every value given at the instantiation at the end; the parameter goes
// only to the rig, so the same cases run against both programmer reports.
class UnitMemory : public testing::TestWithParam<uint16_t> {
protected:
    // Declared first because members are initialized in declaration order, and bus and link below
    // bind to members of the rig.
    test::SimLinkRig rig{GetParam()};
    SimBus& bus = rig.bus;
    Link& link = rig.link;

    void SetUp() override
    {
        ASSERT_TRUE(link.is_open());
        // The i >> 8 term makes pages differ where i * 7 alone would not: 0x2DE gives 0x1412 + 2,
        // low byte 0x14, and 0x3DE gives 0x1B12 + 3, low byte 0x15, so a read that lost the high
        // address byte returns visibly wrong data.
        for (size_t i = 0; i < SimUnit::MEMORY_SIZE; ++i)
            unit().memory[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    }

    SimUnit& unit() { return bus.unit(); }

    std::vector<SimFrame> take_received()
    {
        // Copies and then clears, so each call returns only the frames sent since the previous
        // call and every case checks its own traffic.
        std::vector<SimFrame> frames(unit().received.begin(), unit().received.end());
        unit().received.clear();
        return frames;
    }

    Bytes memory_at(uint16_t address, size_t n)
    {
        return Bytes(unit().memory.begin() + address, unit().memory.begin() + address + n);
    }

    Bytes read_data(size_t n) const
    {
        // The tests call this right after a successful read, while rx_frame still holds that
        // read's reply.
        const uint8_t* p = link.rx_frame.payload() + MEMORY_DATA_OFFSET;
        return Bytes(p, p + n);
    }

    // Count of frames with this command among those received.
    static int count(const std::vector<SimFrame>& frames, uint8_t command)
    {
        int n = 0;
        for (const SimFrame& f : frames)
            n += f.command == command;
        return n;
    }
};

// ------------------------------------------------------------------ reads

struct ReadCase {
    const char* name;
    // Given both to the simulated unit and to read_unit_memory, so both pick the same frame form.
    uint32_t firmware;
    uint16_t address;
    unsigned length;
    MemoryResult result;
    std::vector<SimFrame> sent;  // what the unit receives
};

TEST_P(UnitMemory, ReadFramesByFirmware)
{
    // Traced from the rows: firmware up to 0x344 reads with command 0x05 and payload {low address
    // byte, length}, later firmware with 0x13 and {high, low, length}; the one-byte form reaches
    // 0x200 to 0x2FF only, and a refused read sends no frame at all.
    const ReadCase cases[] = {
        {"one-byte form at 0x344", 0x344, 0x200, 9, MemoryResult::Ok, {{0x05, {0x00, 0x09}}}},
        {"full address above 0x344",
         0x345,
         0x200,
         9,
         MemoryResult::Ok,
         {{0x13, {0x02, 0x00, 0x09}}}},
        {"one-byte form at the window's end",
         0x300,
         0x2C6,
         5,
         MemoryResult::Ok,
         {{0x05, {0xC6, 0x05}}}},
        {"full address reaches 0x3DE",
         0x41E,
         0x3DE,
         3,
         MemoryResult::Ok,
         {{0x13, {0x03, 0xDE, 0x03}}}},
        {"56 bytes", 0x41E, 0x2C6, 56, MemoryResult::Ok, {{0x13, {0x02, 0xC6, 56}}}},
        {"largest read a reply holds, full address",
         0x41E,
         0x400,
         MEMORY_READ_MAX_EXTENDED,
         MemoryResult::Ok,
         {{0x13, {0x04, 0x00, 251}}}},
        {"largest read a reply holds, one byte",
         0x300,
         0x200,
         MEMORY_READ_MAX_SHORT,
         MemoryResult::Ok,
         {{0x05, {0x00, 252}}}},
        // The one-byte form carries only the low byte: 0x3DE would be read
        // at 0x2DE. Refused before anything goes out.
        {"one-byte form cannot reach 0x3DE", 0x300, 0x3DE, 3, MemoryResult::Unreachable, {}},
        {"nor 0x217's neighbour 0x300", 0x344, 0x300, 1, MemoryResult::Unreachable, {}},
        {"nor below the window", 0x344, 0x1FF, 1, MemoryResult::Unreachable, {}},
        {"nor 0x4C1", 0x300, 0x4C1, 5, MemoryResult::Unreachable, {}},
        {"too long for a reply",
         0x41E,
         0x200,
         MEMORY_READ_MAX_EXTENDED + 1,
         MemoryResult::Unreachable,
         {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set per case because the unit keeps its state across the loop.
        unit().set_firmware_version(static_cast<uint16_t>(c.firmware));
        EXPECT_EQ(read_unit_memory(link, c.firmware, c.address, c.length), c.result);
        const auto frames = take_received();
        // ASSERT ends the whole test here, since the indexing below needs both lists the same
        // size.
        ASSERT_EQ(frames.size(), c.sent.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].command, c.sent[i].command);
            EXPECT_EQ(frames[i].payload, c.sent[i].payload);
        }
        // Only a read that succeeded leaves data to compare.
        if (c.result == MemoryResult::Ok) {
            EXPECT_EQ(read_data(c.length), memory_at(c.address, c.length));
        }
    }
}

// A handler that answers the first `bad` read requests with a reply made by
// `make`, then lets the unit answer.
struct BadReply {
    const char* name;
    uint32_t firmware;
    // Builds the reply payload from the request and the unit's memory; a plain function pointer,
    // so the lambdas below cannot capture the fixture.
    Bytes (*make)(const SimFrame& request, const SimUnit& unit);
};

// Same as memory_at, for the captureless lambdas that are given only the unit.
Bytes data_for(const SimUnit& unit, uint16_t address, unsigned n)
{
    return Bytes(unit.memory.begin() + address, unit.memory.begin() + address + n);
}

TEST_P(UnitMemory, MismatchedRepliesAreIgnoredAndRetried)
{
    const BadReply cases[] = {
        {"another length, full address", 0x41E,
         [](const SimFrame& r, const SimUnit& u) {
             // Echoes the address but a length one less, with that many bytes: a consistent reply,
             // just not to this request.
             Bytes p = {r.payload[0], r.payload[1], static_cast<uint8_t>(r.payload[2] - 1)};
             const Bytes d = data_for(u, static_cast<uint16_t>(r.payload[0] << 8 | r.payload[1]),
                                      r.payload[2] - 1u);
             p.insert(p.end(), d.begin(), d.end());
             return p;
         }},
        {"another length, one byte", 0x344,
         [](const SimFrame& r, const SimUnit& u) {
             // The one-byte form's address is 0x200 plus the low byte, so the data comes from
             // there, one byte longer than asked.
             Bytes p = {r.payload[0], static_cast<uint8_t>(r.payload[1] + 1)};
             const Bytes d =
                 data_for(u, static_cast<uint16_t>(0x200 + r.payload[0]), r.payload[1] + 1u);
             p.insert(p.end(), d.begin(), d.end());
             return p;
         }},
        {"another address", 0x41E,
         [](const SimFrame& r, const SimUnit& u) {
             // For the 0x200 request this claims address 0x201 and carries 0x201's bytes, valid
             // apart from the address.
             Bytes p = {r.payload[0], static_cast<uint8_t>(r.payload[1] + 1), r.payload[2]};
             const Bytes d = data_for(u, 0x201, r.payload[2]);
             p.insert(p.end(), d.begin(), d.end());
             return p;
         }},
        {"the header without its data", 0x41E,
         [](const SimFrame& r, const SimUnit&) { return r.payload; }},
        {"the data one byte short", 0x344,
         [](const SimFrame& r, const SimUnit& u) {
             // Keeps the requested length in the header but carries one byte fewer than it
             // promises.
             Bytes p = r.payload;
             const Bytes d =
                 data_for(u, static_cast<uint16_t>(0x200 + r.payload[0]), r.payload[1] - 1u);
             p.insert(p.end(), d.begin(), d.end());
             return p;
         }},
    };
    for (const BadReply& c : cases) {
        // The branch below compares each count with MEMORY_READ_ATTEMPTS, so every count is
        // checked against the outcome it implies.
        for (int bad : {1, 9, 10}) {
            SCOPED_TRACE(std::string(c.name) + ", bad replies: " + std::to_string(bad));
            unit().set_firmware_version(static_cast<uint16_t>(c.firmware));
            // Chosen the same way the read chooses its form, as the case table shows.
            const uint8_t read_command = c.firmware > 0x344 ? 0x13 : 0x05;
            int left = bad;
            // left is captured by reference; once it reaches zero, returning false hands the
            // request to the unit's own answer.
            unit().set_handler(read_command, [&left, &c](SimUnit& u, const SimFrame& f) {
                if (left == 0)
                    return false;
                --left;
                u.reply(cmd::MEMORY_DATA, c.make(f, u));
                return true;
            });
            const MemoryResult result = read_unit_memory(link, c.firmware, 0x200, 9);
            const auto frames = take_received();
            // Removed before the next iteration, when this handler's reference to left would point
            // to a variable that no longer exists.
            unit().set_handler(read_command, nullptr);
            if (bad < MEMORY_READ_ATTEMPTS) {
                EXPECT_EQ(result, MemoryResult::Ok);
                EXPECT_EQ(read_data(9), memory_at(0x200, 9));
                // Each bad reply costs one request, and one more gets the good answer: bad = 1
                // gives 2 requests.
                EXPECT_EQ(count(frames, read_command), bad + 1);
            } else {
                EXPECT_EQ(result, MemoryResult::NoReply);
                EXPECT_EQ(count(frames, read_command), MEMORY_READ_ATTEMPTS);
            }
        }
    }
}

TEST_P(UnitMemory, LostRepliesCostAnAttemptEach)
{
    struct FaultCase {
        const char* name;
        void (*set)(SimUnit&);
        MemoryResult result;
        // Frames the unit is expected to receive, counted through frames_received.
        int requests;
    };
    // Each lost reply, dropped, corrupted or the wrong length, costs one more request: 3 dropped
    // gives 4, while 10 dropped and silent both stop at 10 with NoReply.
    const FaultCase cases[] = {
        {"3 dropped", [](SimUnit& u) { u.drop_replies = 3; }, MemoryResult::Ok, 4},
        {"2 bad checksums", [](SimUnit& u) { u.corrupt_checksums = 2; }, MemoryResult::Ok, 3},
        {"1 wrong frame length", [](SimUnit& u) { u.wrong_lengths = 1; }, MemoryResult::Ok, 2},
        {"9 dropped", [](SimUnit& u) { u.drop_replies = 9; }, MemoryResult::Ok, 10},
        {"10 dropped", [](SimUnit& u) { u.drop_replies = 10; }, MemoryResult::NoReply, 10},
        {"silent", [](SimUnit& u) { u.silent = true; }, MemoryResult::NoReply, 10},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        unit().set_firmware_version(0x41E);
        c.set(unit());
        // Differences are taken because the counters keep counting across cases.
        const uint64_t before = unit().frames_received;
        const uint64_t polls_before = bus.programmer()->polls;
        EXPECT_EQ(read_unit_memory(link, 0x41E, 0x20C, 11), c.result);
        EXPECT_EQ(unit().frames_received - before, static_cast<uint64_t>(c.requests));
        // Each attempt spends at most 10 turns (and a drain) waiting.
        EXPECT_LE(bus.programmer()->polls - polls_before,
                  static_cast<uint64_t>(c.requests * (MEMORY_READ_TURNS + 1)));
        if (c.result == MemoryResult::Ok) {
            EXPECT_EQ(read_data(11), memory_at(0x20C, 11));
        }
        // silent and drop_replies are cleared for the next case; take_received empties the unit's
        // log.
        unit().silent = false;
        unit().drop_replies = 0;
        take_received();
    }
}

TEST_P(UnitMemory, ALateReplyToAnEarlierAttemptIsTaken)
{
    unit().set_firmware_version(0x41E);
    // Two polls more than one attempt waits, so the first reply lands during the second attempt;
    // it is accepted, and the unit sees exactly two read requests.
    unit().reply_delay_polls = MEMORY_READ_TURNS + 2;
    EXPECT_EQ(read_unit_memory(link, 0x41E, 0x200, 9), MemoryResult::Ok);
    EXPECT_EQ(read_data(9), memory_at(0x200, 9));
    EXPECT_EQ(count(take_received(), 0x13), 2);
}

// ----------------------------------------------------------------- writes

struct WriteCase {
    const char* name;
    uint32_t firmware;
    uint16_t address;
    Bytes data;
    MemoryResult result;
    // A write frame followed by the read-back request that verifies it.
    std::vector<SimFrame> sent;
};

TEST_P(UnitMemory, WriteFramesByFirmwareAndAddress)
{
    const Bytes d5 = {0x11, 0x22, 0x33, 0x44, 0x55};
    const Bytes d3 = {0x01, 0x02, 0x01};
    auto with = [](Bytes head, const Bytes& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Traced from the rows: a write sends 0x06 or 0x14 with the address, length and data, then
    // reads the same span back with 0x05 or 0x13; 0x264 gets the one-byte form even on 0x400, and
    // a refused write sends nothing.
    const WriteCase cases[] = {
        {"0x264 takes the one-byte form even on 0x400",
         0x400,
         0x264,
         {0xA5, 0x5A},
         MemoryResult::Ok,
         {{0x06, {0x64, 0x02, 0xA5, 0x5A}}, {0x05, {0x64, 0x02}}}},
        {"full address on 0x400",
         0x400,
         0x21C,
         d5,
         MemoryResult::Ok,
         {{0x14, with({0x02, 0x1C, 0x05}, d5)}, {0x13, {0x02, 0x1C, 0x05}}}},
        {"one-byte form on 0x344",
         0x344,
         0x21C,
         d5,
         MemoryResult::Ok,
         {{0x06, with({0x1C, 0x05}, d5)}, {0x05, {0x1C, 0x05}}}},
        {"full address reaches 0x3DE",
         0x345,
         0x3DE,
         d3,
         MemoryResult::Ok,
         {{0x14, with({0x03, 0xDE, 0x03}, d3)}, {0x13, {0x03, 0xDE, 0x03}}}},
        {"full address reaches 0x4C1",
         0x41E,
         0x4C1,
         d5,
         MemoryResult::Ok,
         {{0x14, with({0x04, 0xC1, 0x05}, d5)}, {0x13, {0x04, 0xC1, 0x05}}}},
        {"a single byte at 0x217",
         0x350,
         0x217,
         {0x01},
         MemoryResult::Ok,
         {{0x14, {0x02, 0x17, 0x01, 0x01}}, {0x13, {0x02, 0x17, 0x01}}}},
        // The one-byte form would apply these at 0x2C1 and 0x2DE.
        {"one-byte form refuses 0x4C1", 0x300, 0x4C1, d5, MemoryResult::Unreachable, {}},
        {"one-byte form refuses 0x3DE", 0x344, 0x3DE, d3, MemoryResult::Unreachable, {}},
        {"one-byte form refuses below the window", 0x344, 0x1F0, d3, MemoryResult::Unreachable, {}},
        {"too long for one frame",
         0x41E,
         0x200,
         Bytes(MEMORY_WRITE_MAX_EXTENDED + 1, 7),
         MemoryResult::Unreachable,
         {}},
        {"too long for one frame, one byte",
         0x300,
         0x200,
         Bytes(MEMORY_WRITE_MAX_SHORT + 1, 7),
         MemoryResult::Unreachable,
         {}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        unit().set_firmware_version(static_cast<uint16_t>(c.firmware));
        // 0x300 bytes from 0x200 cover 0x200 to 0x4FF, every address any case writes to.
        const Bytes before = memory_at(0x200, 0x300);
        // write_unit_memory is given the buffer with the data starting two bytes in; the expected
        // payloads hold no 0xEE, so those leading bytes must never reach a frame.
        Bytes buffer(2, 0xEE);
        buffer.insert(buffer.end(), c.data.begin(), c.data.end());
        const MemoryResult result = write_unit_memory(link, c.firmware, buffer.data(), c.address,
                                                      static_cast<unsigned>(c.data.size()));
        EXPECT_EQ(result, c.result);
        const auto frames = take_received();
        ASSERT_EQ(frames.size(), c.sent.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].command, c.sent[i].command);
            EXPECT_EQ(frames[i].payload, c.sent[i].payload);
        }
        if (c.result == MemoryResult::Ok) {
            // A refused write is also checked to leave the whole range untouched.
            EXPECT_EQ(memory_at(c.address, c.data.size()), c.data);
        } else {
            EXPECT_EQ(memory_at(0x200, 0x300), before) << "nothing written anywhere";
        }
    }
}

TEST_P(UnitMemory, WriteVerificationFailures)
{
    struct Case {
        const char* name;
        uint32_t firmware;
        void (*set)(SimUnit&);
        MemoryResult result;
    };
    // Traced from the rows: a unit that acknowledges the write but keeps its bytes, or answers the
    // read-back with its own header and no data, gives Mismatch; losing the read-back gives
    // NoReply.
    const Case cases[] = {
        // The unit acknowledges but keeps its old bytes.
        {"read-back differs, full address", 0x41E,
         [](SimUnit& u) {
             u.set_handler(0x14, [](SimUnit& s, const SimFrame&) {
                 s.reply(0x01, {0x14});
                 return true;
             });
         },
         MemoryResult::Mismatch},
        {"read-back differs, one byte", 0x300,
         [](SimUnit& u) {
             u.set_handler(0x06, [](SimUnit& s, const SimFrame&) {
                 s.reply(0x01, {0x06});
                 return true;
             });
         },
         MemoryResult::Mismatch},
        {"read-back shorter than the block", 0x41E,
         [](SimUnit& u) {
             u.set_handler(0x13, [](SimUnit& s, const SimFrame& f) {
                 s.reply(0x06, f.payload);
                 return true;
             });
         },
         MemoryResult::Mismatch},
        {"no read-back", 0x41E, [](SimUnit& u) { u.silent = true; }, MemoryResult::NoReply},
        {"read-back lost", 0x300, [](SimUnit& u) { u.drop_replies = 2; }, MemoryResult::NoReply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unit().set_firmware_version(static_cast<uint16_t>(c.firmware));
        c.set(unit());
        // As in the test above, the data starts two bytes into the buffer.
        Bytes buffer = {0, 0, 0x10, 0x20, 0x30, 0x40};
        const uint64_t before = unit().frames_received;
        EXPECT_EQ(write_unit_memory(link, c.firmware, buffer.data(), 0x20C, 4), c.result);
        // Exactly the write and one read-back: a failed verification is reported, not retried.
        EXPECT_EQ(unit().frames_received - before, 2u) << "no retry inside the write";
        unit().silent = false;
        unit().drop_replies = 0;
        // Clears each handler the cases may have installed, so none leaks into the next case.
        for (uint8_t command : {0x06, 0x13, 0x14})
            unit().set_handler(command, nullptr);
        take_received();
    }
}

TEST_P(UnitMemory, NothingHappensWithoutAProgrammer)
{
    // With the link closed, both calls give NoReply and nothing reaches the unit.
    link.close_link();
    uint8_t buffer[4] = {0, 0, 1, 2};
    EXPECT_EQ(read_unit_memory(link, 0x41E, 0x200, 9), MemoryResult::NoReply);
    EXPECT_EQ(write_unit_memory(link, 0x41E, buffer, 0x200, 2), MemoryResult::NoReply);
    EXPECT_EQ(unit().frames_received, 0u);
}

TEST_P(UnitMemory, FramesOfTheUnitsOwnDuringAnAccessReachTheirSubscribers)
{
    // A diagnostics frame and a stale read reply for another address come
    // before each answer: the access takes its own reply, the diagnostics
    // reach their subscriber, the stale reply is passed over.
    unit().set_firmware_version(0x41E);
    for (uint8_t command : {cmd::MEMORY_READ_EXT, cmd::MEMORY_WRITE_EXT})
        unit().set_handler(command, [](SimUnit& u, const SimFrame& f) {
            u.emit(cmd::DIAGNOSTIC, {f.command});
            u.emit(cmd::MEMORY_DATA, {0x02, 0x99, 1, 0x77});
            return false;
        });
    std::vector<uint8_t> diagnostics;
    // Records each diagnostic's first payload byte, the command that prompted it.
    Subscription token = link.subscribe(
        cmd::DIAGNOSTIC, [&](const RxFrame& f) { diagnostics.push_back(f.payload()[0]); });
    EXPECT_EQ(read_unit_memory(link, 0x41E, 0x20C, 4), MemoryResult::Ok);
    EXPECT_EQ(read_data(4), memory_at(0x20C, 4));
    Bytes buffer = {0, 0, 0x10, 0x20, 0x30};
    EXPECT_EQ(write_unit_memory(link, 0x41E, buffer.data(), 0x230, 3), MemoryResult::Mismatch)
        << "the first frame with command 6 after a write is its read-back";
    // One read request, then the write and its read-back: three requests in all, so neither access
    // retried because of the extra frames.
    EXPECT_EQ(diagnostics, (std::vector<uint8_t>{cmd::MEMORY_READ_EXT, cmd::MEMORY_WRITE_EXT,
                                                 cmd::MEMORY_READ_EXT}));
    // Removed here because they would stay installed on the unit after this test ends.
    for (uint8_t command : {cmd::MEMORY_READ_EXT, cmd::MEMORY_WRITE_EXT})
        unit().set_handler(command, nullptr);
}

// The generator names each run Wide or Narrow after its parameter.
INSTANTIATE_TEST_SUITE_P(Reports, UnitMemory, testing::Values(uint16_t{0xF1C9}, uint16_t{0xF1F7}),
                         [](const testing::TestParamInfo<uint16_t>& info) {
                             return info.param == 0xF1C9 ? std::string("Wide")
                                                         : std::string("Narrow");
                         });

}  // namespace
}  // namespace qv
