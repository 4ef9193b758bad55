// The simulated unit's text dump (commands 0x57 and 0x56), read through the
// link as remote access reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/commands.h"
#include "link/link.h"
#include "platform/clock.h"
#include "sim/sim_bus.h"
#include "sim/sim_text_dump.h"

namespace qv {
namespace {

class SimTextDumpTest : public ::testing::Test {
protected:
    SimTextDumpTest()
    {
        bus.plug_kind(SimKind::Wide);
        EXPECT_EQ(link.open_programmer(), OpenResult::Programmer);
    }
    // The text of the answer to 0x57 with `byte`; nothing when none came.
    std::optional<std::string> ask(uint8_t byte)
    {
        link.send_frame(cmd::REMOTE_57, &byte, 1);
        if (!link.wait_for(cmd::MEMORY_DATA, 50))
            return std::nullopt;
        const RxFrame& f = link.rx_frame;
        EXPECT_GE(f.payload_len(), 3);
        if (f.payload_len() < 3)
            return std::nullopt;
        EXPECT_EQ(f.payload_len(), 3 + f.payload()[1]);
        return std::string(reinterpret_cast<const char*>(f.payload()) + 3, f.payload()[1]);
    }

    VirtualClock clock;
    SimBus bus{clock};
    Link link{bus, clock};
};

TEST_F(SimTextDumpTest, LinesInOrderThenLengthZeroAndAgainFromTheStart)
{
    SimTextDump dump(bus.unit(), {"first\r\n", std::string(300, 'y'), "last\n"});
    const struct {
        uint8_t byte;
        std::string text;
    } steps[] = {
        {0x01, "first\r\n"}, {0x00, std::string(251, 'y')},  // cut to what one frame holds
        {0x00, "last\n"},    {0x00, ""},                     // past the end
        {0x00, ""},          {0x01, "first\r\n"},            // a new dump starts over
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.text);
        EXPECT_EQ(ask(s.byte), s.text);
    }
    EXPECT_EQ(dump.starts, 2u);
    EXPECT_EQ(dump.lines_sent, 4u);
}

TEST_F(SimTextDumpTest, EndIsCountedAndMalformedRequestsGetNoAnswer)
{
    SimTextDump dump(bus.unit(), {"a\n"});
    const uint8_t end[] = {0x01, 0x00};
    link.send_frame(cmd::REMOTE_56, end, 2);
    EXPECT_TRUE(link.wait_for(cmd::REPLY, 50));
    EXPECT_EQ(dump.ends, 1u);

    const uint8_t two[] = {0x01, 0x01};
    const uint64_t malformed = bus.unit().malformed_requests;
    link.send_frame(cmd::REMOTE_57, two, 2);
    EXPECT_FALSE(link.wait_for(cmd::MEMORY_DATA, 20));
    link.send_frame(cmd::REMOTE_56, two, 1);
    EXPECT_FALSE(link.wait_for(cmd::REPLY, 20));
    EXPECT_EQ(bus.unit().malformed_requests, malformed + 2);
    EXPECT_EQ(dump.starts, 0u);
    EXPECT_EQ(dump.ends, 1u);
}

TEST_F(SimTextDumpTest, RemovedWithTheDump)
{
    {
        SimTextDump dump(bus.unit(), {"a\n"});
    }
    // The unit's own answer again: the acknowledgement of any command.
    const uint8_t start = 0x01;
    link.send_frame(cmd::REMOTE_57, &start, 1);
    EXPECT_FALSE(link.wait_for(cmd::MEMORY_DATA, 20));
}

}  // namespace
}  // namespace qv
