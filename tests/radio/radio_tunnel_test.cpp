// The radio tunnel's exchanges through the real link against the simulated
// radio module: request bytes on the wire, retries, busy handling, the
// suspend handshake, resume and the version block.
#include "link/commands.h"
#include "radio/radio_fixture.h"

namespace qv::test {
namespace {

// Each test drives the simulated module's tunnel; exchange_allowed reads the allowed member on
// every call, so a test can switch exchanges off and on again midway.
class RadioTunnelTest : public RadioWorld {
protected:
    RadioTunnel& tunnel = module.tunnel;
    bool allowed = true;
    void SetUp() override
    {
        RadioWorld::SetUp();
        tunnel.exchange_allowed = [this] { return allowed; };
    }
};

TEST_F(RadioTunnelTest, VersionRequestOnTheWire)
{
    std::string answer;
    ASSERT_TRUE(tunnel.radio_request(radio_cmd::VERSION, "", answer));
    EXPECT_EQ(answer, "01e01.5.6");
    // The first write carries tag 0x00 and the same bytes the protocol test expects from
    // radio_write_payload for this request, and the simulated radio records only the body "01",
    // without its CRC digits.
    const auto writes = received(cmd::RADIO_SEND);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], (std::vector<uint8_t>{0x00, 0xBB, 5, 0xFF, '0', '1', 'C', 'D', '\n'}));
    const auto reads = received(cmd::RADIO_RECEIVE);
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads[0], (std::vector<uint8_t>{0x00, 0xBC, 0x2A}));
    EXPECT_EQ(radio.texts, std::vector<std::string>{"01"});
}

TEST_F(RadioTunnelTest, BadAnswersAreRetriedWithTheRepeatTag)
{
    struct Case {
        const char* what;
        unsigned SimRadio::*fault;
        unsigned count;
        bool ok;
        size_t writes;
    };
    // The first write of a request carries tag 0x00 and each resend 0x30. A stale line ahead of
    // the answer needs no resend, since only the last line counts; ten refusals in a row end the
    // request with false after ten writes, and a lost acknowledge also brings a resend.
    const Case cases[] = {
        {"status 6 once", &SimRadio::refuse_answers, 1, true, 2},
        {"wrong CRC twice", &SimRadio::corrupt_answers, 2, true, 3},
        {"wrong echo once", &SimRadio::wrong_echo_answers, 1, true, 2},
        {"stale line before the answer", &SimRadio::two_line_answers, 1, true, 1},
        {"status 6 ten times", &SimRadio::refuse_answers, 10, false, 10},
        {"no acknowledge once", &SimRadio::ignore_writes, 1, true, 2},
    };
    for (const Case& c : cases) {
        // The fault counter is set through a pointer to member and put back to 0 at the end, so
        // the next case starts without faults.
        radio.*c.fault = c.count;
        const size_t before = received(cmd::RADIO_SEND).size();
        std::string answer;
        EXPECT_EQ(tunnel.radio_request(radio_cmd::MAC, "", answer), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(answer, "03e0C4:7F:51:0A:12:34") << c.what;
        }
        const auto writes = received(cmd::RADIO_SEND);
        ASSERT_EQ(writes.size() - before, c.writes) << c.what;
        EXPECT_EQ(writes[before][0], 0x00) << c.what;
        for (size_t i = before + 1; i < writes.size(); ++i)
            EXPECT_EQ(writes[i][0], 0x30) << c.what;
        EXPECT_FALSE(tunnel.radio_in_use) << c.what;
        radio.*c.fault = 0;
    }
}

TEST_F(RadioTunnelTest, BusyOnTheThirteenthTurnFailsEarlierResends)
{
    struct Case {
        unsigned delay_polls;  // the busy reply comes with poll delay + 1
        bool ok;
        bool in_use;
    };
    // The busy reply comes on turn delay + 1; up to turn 12 the tunnel sends again and succeeds,
    // from turn 13 on the request fails and radio_in_use stays set.
    const Case cases[] = {
        {0, true, false},   // turn 1: send again, the module takes it
        {11, true, false},  // turn 12: still early
        {12, false, true},  // turn 13: fails the request
        {13, false, true},  // turn 14
    };
    for (const Case& c : cases) {
        // Cleared before each case because a failing case leaves it set.
        tunnel.radio_in_use = false;
        radio.busy_writes = 1;
        radio.busy_write_delay_polls = c.delay_polls;
        std::string answer;
        EXPECT_EQ(tunnel.radio_request(radio_cmd::VERSION, "", answer), c.ok) << c.delay_polls;
        EXPECT_EQ(tunnel.radio_in_use, c.in_use) << c.delay_polls;
        link.drain_link();
    }
}

TEST_F(RadioTunnelTest, RefusedReadMeansRemoteCommands)
{
    // While the module takes remote commands it refuses the read; the request fails and marks the
    // radio as in use.
    radio.remote_commands = true;
    std::string answer;
    EXPECT_FALSE(tunnel.radio_request(radio_cmd::VERSION, "", answer));
    EXPECT_TRUE(tunnel.radio_in_use);
}

TEST_F(RadioTunnelTest, RequestsStopWhenNotAllowedOrUnplugged)
{
    // While exchange_allowed is false nothing is written and both kinds of call fail.
    allowed = false;
    std::string answer;
    EXPECT_FALSE(tunnel.radio_request(radio_cmd::VERSION, "", answer));
    EXPECT_TRUE(received(cmd::RADIO_SEND).empty());
    EXPECT_FALSE(tunnel.radio_send(radio_cmd::REMOVE_ALL, ""));
    allowed = true;
    bus.unplug();
    // The simulated clock measures how long the failing request takes after unplugging.
    const uint64_t t0 = clock.now_ms();
    EXPECT_FALSE(tunnel.radio_request(radio_cmd::VERSION, "", answer));
    EXPECT_LT(clock.now_ms() - t0, 2000u) << "a gone programmer ends the exchange early";
}

TEST_F(RadioTunnelTest, SendOnlyWaitsForTheAcknowledge)
{
    add_devices(3);
    EXPECT_TRUE(tunnel.radio_send(radio_cmd::REMOVE_ONE, "01"));
    EXPECT_EQ(radio.devices.size(), 2u);
    EXPECT_EQ(radio.devices[1].name, "DEV 2");
    // One lost acknowledge is enough to make radio_send fail, and no device is removed.
    radio.ignore_writes = 1;
    EXPECT_FALSE(tunnel.radio_send(radio_cmd::REMOVE_ALL, ""));
    EXPECT_EQ(radio.devices.size(), 2u);
}

TEST_F(RadioTunnelTest, SuspendHandshakeAndResume)
{
    // With an ordinary module the handshake returns false after ten suspends and ten
    // RADIO_AFTER_CONTROL frames; while the module takes remote commands it returns true, and only
    // after at least nine seconds.
    EXPECT_FALSE(tunnel.radio_suspend_handshake());
    EXPECT_EQ(radio.suspends, 10u);
    EXPECT_EQ(received(cmd::RADIO_AFTER_CONTROL).size(), 10u);

    radio.remote_commands = true;
    const uint64_t t0 = clock.now_ms();
    EXPECT_TRUE(tunnel.radio_suspend_handshake());
    EXPECT_GE(clock.now_ms() - t0, 9000u) << "nine one-second waits before giving up";
    radio.remote_commands = false;

    // Frames sent before this point are left out, so the comparison covers resume alone and in
    // order.
    const size_t before = received_count();
    tunnel.radio_resume();
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> sent;
    for (size_t i = before; i < bus.unit().received.size(); ++i)
        sent.emplace_back(bus.unit().received[i].command, bus.unit().received[i].payload);
    const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> expected{
        {cmd::RADIO_SEND, {0x30, 0xC0, 0x00, 0xFF}},
        {cmd::RADIO_CONTROL, {0x01}},
        {cmd::RADIO_AFTER_CONTROL, {0x01, 0x00}},
    };
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(radio.resets, 1u);
    EXPECT_EQ(radio.resumes, 1u);
}

TEST_F(RadioTunnelTest, OnewireVersionBlock)
{
    std::array<uint8_t, 16> block{};
    // The block read from the simulated module parses to the same text and digit as the hand-built
    // block in the protocol test.
    ASSERT_TRUE(tunnel.read_onewire_version(block));
    const OnewireVersion v = parse_onewire_version(block);
    EXPECT_EQ(v.text, "OW-2.1");
    EXPECT_EQ(v.hardware_digit, 3);
    EXPECT_EQ(received(cmd::RADIO_RECEIVE).back(), (std::vector<uint8_t>{0x30, 0xF0, 0x10}));
    // With remote commands the read fails; the receive count of 4 covers both reads together.
    radio.remote_commands = true;
    EXPECT_FALSE(tunnel.read_onewire_version(block));
    EXPECT_EQ(received(cmd::RADIO_RECEIVE).size(), 4u) << "three cycles";
}

}  // namespace
}  // namespace qv::test
