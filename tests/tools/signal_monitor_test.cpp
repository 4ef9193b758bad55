// The signal state: the table of names and colours, reply decoding into bit
// changes, and the poll routine against the simulated unit.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "link/commands.h"
#include "link/link.h"
#include "sim/sim_bus.h"
#include "sim/sim_signals.h"
#include "tool_test_support.h"
#include "tools/signal_monitor.h"

namespace qv {
namespace {

using test::rx_frame_of;

// Keeps, in order, the bit numbers of the changes whose on flag equals `on`, so a test can compare
// the bits switched on and those switched off separately against plain lists.
std::vector<int> bits_of(const std::vector<SignalChange>& changes, bool on)
{
    std::vector<int> out;
    for (const SignalChange& c : changes)
        if (c.on == on)
            out.push_back(c.bit);
    return out;
}

// Every bit index from 0 up to SIGNAL_BITS must have a name unless it is listed here, and each
// listed one must have none. The gaps are 14 single bits plus the runs 80–87 and 89–95, so bit 88
// between the two runs keeps its name.
TEST(SignalTableTest, UnnamedBitsAreExactlyTheGaps)
{
    std::set<int> unnamed{25, 28, 30, 31, 44, 45, 46, 47, 49, 52, 54, 69, 70, 72};
    for (int b = 80; b <= 87; ++b)
        unnamed.insert(b);
    for (int b = 89; b <= 95; ++b)
        unnamed.insert(b);
    for (int n = 0; n < SIGNAL_BITS; ++n)
        EXPECT_EQ(signal_table[n].name == nullptr, unnamed.count(n) == 1) << "bit " << n;
}

// Spot checks across the table: each case gives a bit, its expected label and its colour as a
// 0xRRGGBB value, from bit 0 to bit 88 and at points beside the gaps.
TEST(SignalTableTest, NamesAndColoursAtTheirBits)
{
    struct Case {
        int bit;
        const char* name;
        uint32_t rgb;
    };
    const Case cases[] = {
        {0, "LOCK", 0xCD0000},
        {3, "ALARM", 0xFF0000},
        {7, "LOCKwoTRUNK_STATE", 0xEE9A49},
        {8, "DOOR_FRONT_LEFT", 0xCAE1FF},
        {15, "DOOR/TRUNK/BONNET", 0x7FFFD4},
        {23, "STATUS3+", 0xEE9A00},
        {24, "SEND_LOCK", 0xFF7256},
        {26, "SEND_UNLOCK_ALL", 0xEE6A50},
        {29, "SEND_CLOSE_WIN", 0xCD8162},
        {33, "PA_button/ultrasonic", 0xCDB5CD},
        {43, "OUT_LED_(pin10)", 0xEEE8CD},
        {48, "AI0_(pin9)", 0xBBFFFF},
        {50, "DI0_(pin6)", 0x96CDCD},
        {53, "DI1_(pin3)", 0x8EE5EE},
        {55, "DI5_(pin5)", 0x53868B},
        {59, "RMT_ZELTO_AUTH", 0x00CD00},
        {63, "OUT_UNLOCK", 0xEE6A50},
        {68, "AUX_INPUT-", 0x98F5FF},
        {71, "AUX-AUTOSTART_mode", 0x53868B},
        {73, "HIJACK_WARNING", 0xBBFFFF},
        {79, "STATUS2-", 0x1E90FF},
        {88, "FORTIN_LED", 0xEE0000},
    };
    for (const Case& c : cases) {
        // ASSERT rather than EXPECT, so a missing name ends the test before EXPECT_STREQ would
        // read a null pointer.
        ASSERT_NE(signal_table[c.bit].name, nullptr) << c.bit;
        EXPECT_STREQ(signal_table[c.bit].name, c.name) << c.bit;
        EXPECT_EQ(signal_table[c.bit].rgb, c.rgb) << c.bit;
    }
}

// 0x09 is binary 00001001, so bits 0 and 3 of byte 0 are set; from an all-clear state both switch
// on, in ascending order, and nothing switches off.
TEST(SignalReplyTest, ByteNineInByteZeroLightsLockAndAlarm)
{
    std::bitset<SIGNAL_BITS> bits;
    // Twelve payload bytes carry the state, eight bits each.
    std::vector<uint8_t> payload(12, 0);
    payload[0] = 0x09;
    const std::vector<SignalChange> changes =
        apply_signal_reply(rx_frame_of(cmd::SIGNALS, payload), bits);
    EXPECT_EQ(bits_of(changes, true), (std::vector<int>{0, 3}));
    EXPECT_TRUE(bits_of(changes, false).empty());
    // The bitset passed in is updated in place, not only the returned list.
    EXPECT_EQ(bits.count(), 2u);
}

// Bit n of the state is bit n%8 of payload byte n/8, least significant first: byte 0 value 0x80 is
// bit 7, byte 1 value 0x01 is bit 8, byte 5 value 0x0F is bits 40–43, and byte 11 covers bits
// 88–95.
TEST(SignalReplyTest, BitOrderAcrossTheBytes)
{
    struct Case {
        int byte;
        uint8_t value;
        std::vector<int> lit;
    };
    const Case cases[] = {
        {0, 0x80, {7}},   {1, 0x01, {8}},   {5, 0x0F, {40, 41, 42, 43}},
        {11, 0x01, {88}}, {11, 0x80, {95}},
    };
    for (const Case& c : cases) {
        // A fresh state for each case, so only that case's byte can light bits.
        std::bitset<SIGNAL_BITS> bits;
        std::vector<uint8_t> payload(12, 0);
        payload[c.byte] = c.value;
        EXPECT_EQ(bits_of(apply_signal_reply(rx_frame_of(cmd::SIGNALS, payload), bits), true),
                  c.lit)
            << "byte " << c.byte;
    }
}

// Decoding compares each reply with the held state: the same reply again yields nothing, and a
// later one reports only the bits that flipped, each once.
TEST(SignalReplyTest, OnlyChangesAreReported)
{
    std::bitset<SIGNAL_BITS> bits;
    std::vector<uint8_t> payload(12, 0);
    payload[0] = 0x09;
    // 0x02 in byte 9 is bit 9*8+1 = 73; it stays set throughout, so it must never appear among the
    // changes.
    payload[9] = 0x02;
    apply_signal_reply(rx_frame_of(cmd::SIGNALS, payload), bits);
    EXPECT_TRUE(apply_signal_reply(rx_frame_of(cmd::SIGNALS, payload), bits).empty())
        << "the same reply again changes nothing";

    payload[0] = 0x08;  // LOCK off, ALARM stays
    // 0x04 in byte 2 is bit 2*8+2 = 18.
    payload[2] = 0x04;  // ACC on
    const std::vector<SignalChange> changes =
        apply_signal_reply(rx_frame_of(cmd::SIGNALS, payload), bits);
    EXPECT_EQ(bits_of(changes, false), std::vector<int>{0});
    EXPECT_EQ(bits_of(changes, true), std::vector<int>{18});
    // Exactly two changes: the unchanged bits 3 and 73 are not reported again.
    EXPECT_EQ(changes.size(), 2u);
}

TEST(SignalReplyTest, ShortReplyUpdatesOnlyTheBitsItCarries)
{
    std::bitset<SIGNAL_BITS> bits;
    // Bits 88 and 8 are set beforehand, one outside and one inside the two bytes the reply will
    // carry.
    bits.set(88);  // FORTIN_LED on from an earlier reply
    bits.set(8);
    // Two bytes: bits 0-15 only.
    const std::vector<SignalChange> changes =
        apply_signal_reply(rx_frame_of(cmd::SIGNALS, {0x01, 0x00}), bits);
    // A two-byte reply covers bits 0–15: 0x01 switches bit 0 on, and bit 8, set before but zero in
    // byte 1, switches off.
    EXPECT_EQ(bits_of(changes, true), std::vector<int>{0});
    EXPECT_EQ(bits_of(changes, false), std::vector<int>{8});
    EXPECT_TRUE(bits.test(88)) << "bits beyond the reply keep their value";
    // An empty reply changes nothing.
    EXPECT_TRUE(apply_signal_reply(rx_frame_of(cmd::SIGNALS, {}), bits).empty());
    // A longer one is read for its first 12 bytes.
    std::vector<uint8_t> longer(20, 0xFF);
    // Twenty bytes of 0xFF: the first twelve are decoded, and the test expects that to set every
    // one of the SIGNAL_BITS bits.
    apply_signal_reply(rx_frame_of(cmd::SIGNALS, longer), bits);
    EXPECT_EQ(bits.count(), static_cast<size_t>(SIGNAL_BITS));
}

// Only a frame with cmd::SIGNALS is decoded; the other replies, the SIGNAL_STATE request command
// and command 0 leave the state alone even with an all-0xFF payload.
TEST(SignalReplyTest, OtherCommandsChangeNothing)
{
    std::bitset<SIGNAL_BITS> bits;
    const std::vector<uint8_t> payload(12, 0xFF);
    for (uint8_t command :
         {cmd::REPLY, cmd::MEMORY_DATA, cmd::DIAGNOSTIC, cmd::SIGNAL_STATE, uint8_t{0}})
        EXPECT_TRUE(apply_signal_reply(rx_frame_of(command, payload), bits).empty())
            << int(command);
    // A default-constructed frame, as when nothing was received, changes nothing either.
    RxFrame nothing;
    EXPECT_TRUE(apply_signal_reply(nothing, bits).empty());
    EXPECT_TRUE(bits.none());
}

// Members are built in declaration order, which the wiring needs: HOME is redirected first, the
// bus uses the clock, the simulated signals attach to the bus's unit, the link sits on bus and
// clock, and the monitor on the link.
class SignalMonitorPoll : public ::testing::Test {
protected:
    test::TempHome home;
    VirtualClock clock;
    SimBus bus{clock};
    std::shared_ptr<SimSignals> sim = install_sim_signals(bus.unit(), clock);
    Link link{bus, clock};
    SignalMonitor monitor{link};

    void SetUp() override
    {
        bus.plug_kind(SimKind::Wide);
        // The Wide unit is plugged before opening, and polling is only tested once the link
        // reports a programmer.
        ASSERT_EQ(link.open_programmer(), OpenResult::Programmer);
    }

    // One main-loop turn: wait_turn (nothing arrived: command 0), then the poll.
    std::vector<SignalChange> turn()
    {
        // When no frame arrived this turn the command is set to 0, so the poll cannot decode the
        // previous turn's reply a second time.
        if (link.wait_turn() != FrameResult::Frame)
            link.rx_frame.set_command(0);
        std::vector<SignalChange> changes = monitor.signal_monitor_poll();
        // Ten virtual milliseconds per turn; the scripted toggle test counts time in these steps.
        clock.sleep_ms(10);
        return changes;
    }

    // Counts the SIGNAL_STATE requests the simulated unit received, checking that each carries the
    // single payload byte 0x00.
    int requests_received()
    {
        int n = 0;
        for (const SimFrame& f : bus.unit().received) {
            if (f.command != cmd::SIGNAL_STATE)
                continue;
            EXPECT_EQ(f.payload, std::vector<uint8_t>{0x00});
            ++n;
        }
        return n;
    }
};

// A request goes out on every turn, and each reply updates the held state, so a bit is reported
// when it changes and not on every reply.
TEST_F(SignalMonitorPoll, AsksOnEveryTurnAndFollowsTheUnit)
{
    sim->state[0] = 0x09;
    std::vector<SignalChange> all;
    for (int i = 0; i < 5; ++i) {
        std::vector<SignalChange> c = turn();
        all.insert(all.end(), c.begin(), c.end());
    }
    EXPECT_EQ(requests_received(), 5) << "a request on every turn";
    EXPECT_EQ(bits_of(all, true), (std::vector<int>{0, 3})) << "lit once, not repainted";
    EXPECT_EQ(sim->requests, 5u);

    // 0x09 to 0x01 clears bit 3 and keeps bit 0, so the later turns report bit 3 off and nothing
    // on.
    sim->state[0] = 0x01;
    std::vector<SignalChange> later;
    for (int i = 0; i < 3; ++i) {
        std::vector<SignalChange> c = turn();
        later.insert(later.end(), c.begin(), c.end());
    }
    EXPECT_EQ(bits_of(later, false), std::vector<int>{3});
    EXPECT_TRUE(bits_of(later, true).empty());
}

// With the unit silent no reply arrives, so every poll sees command 0 and reports nothing, yet a
// request still goes out each turn.
TEST_F(SignalMonitorPoll, AsksEvenWhenTheUnitIsSilent)
{
    bus.unit().silent = true;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(turn().empty());
    EXPECT_EQ(requests_received(), 4);
}

TEST_F(SignalMonitorPoll, ScriptedToggleIsFollowed)
{
    SimSignalState mask{};
    mask[0] = 0xFF;
    // All eight bits of byte 0 switch together every 100 ms of virtual time.
    sim->play(sim_signal_toggle(mask, 100));
    int on_changes = 0, off_changes = 0;
    for (int i = 0; i < 60; ++i) {  // about 600 ms of turns
        for (const SignalChange& c : turn())
            (c.on ? on_changes : off_changes) += 1;
    }
    // 8 bits switching every 100 ms for about 600 ms: 3 times on, 3 times off.
    EXPECT_GE(on_changes, 2 * 8);
    EXPECT_GE(off_changes, 2 * 8);
    // Because the eight bits always flip together, each count must be a whole multiple of 8; the
    // lower bound of two rounds leaves room for where the turns fall against the switch points.
    EXPECT_EQ(on_changes % 8, 0);
    EXPECT_EQ(off_changes % 8, 0);
}

// A step script returns the all-zero state before its first step, and from each step's time that
// step's state until the next step's time.
TEST(SimSignalsTest, StepsHoldTheLastStepReached)
{
    SimSignalState a{}, b{};
    a[0] = 0x01;
    b[3] = 0x80;
    SimSignalScript script = sim_signal_steps({{100, a}, {250, b}});
    EXPECT_EQ(script(0), SimSignalState{});
    EXPECT_EQ(script(99), SimSignalState{});
    EXPECT_EQ(script(100), a);
    EXPECT_EQ(script(249), a);
    EXPECT_EQ(script(250), b);
    EXPECT_EQ(script(100000), b);
}

// The simulated unit accepts a SIGNAL_STATE request only with the single payload byte 0x00; an
// empty payload, another value or an extra byte is counted as malformed and never reaches the
// signal simulation.
TEST(SimSignalsTest, MalformedRequestIsNotAnswered)
{
    VirtualClock clock;
    SimBus bus{clock};
    std::shared_ptr<SimSignals> sim = install_sim_signals(bus.unit(), clock);
    SimUnit& unit = bus.unit();
    unit.receive({cmd::SIGNAL_STATE, {}});
    unit.receive({cmd::SIGNAL_STATE, {0x01}});
    unit.receive({cmd::SIGNAL_STATE, {0x00, 0x00}});
    EXPECT_EQ(unit.malformed_requests, 3u);
    EXPECT_EQ(sim->requests, 0u);
    unit.receive({cmd::SIGNAL_STATE, {0x00}});
    EXPECT_EQ(sim->requests, 1u);
}

}  // namespace
}  // namespace qv
