/*
 * Checks typed test values, formats a voltage reading, and drives module test commands over the
 * link. bistable, kq002_test and most poll steps send one frame, then call await_reply, which
 * sleeps TEST_WAIT_MS before each drain and reads frames until a REPLY is current in rx_frame. A
 * nonzero first reply byte means success. poll advances the step member on every call, so repeated
 * calls serve the open test slots in turn.
 */
#include "modules/module_tests.h"

#include <cstdlib>

#include "i18n/text_format.h"
#include "link/commands.h"

namespace qv {

namespace {
constexpr int VALUE_MAX = 254;

// Little-endian signed read: bytes 18 FC FF FF give -1000.
int32_t s32(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}
}  // namespace

std::optional<std::array<uint8_t, 6>> kq002_test_values(const std::array<std::string, 6>& entries)
{
    std::array<uint8_t, 6> out{};
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& e = entries[i];
        // One to three digits with no sign or spaces, so a value can reach 999 before the range
        // check.
        if (e.empty() || e.size() > 3)
            return std::nullopt;
        int value = 0;
        for (char c : e) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        // Entries 0 and 3 may be zero, the others need at least 1; any bad entry rejects the whole
        // set.
        const int minimum = (i == 0 || i == 3) ? 0 : 1;
        if (value < minimum || value > VALUE_MAX)
            return std::nullopt;
        out[i] = static_cast<uint8_t>(value);
    }
    return out;
}

std::string volts_text(int32_t millivolts)
{
    // Hundredths of a volt, rounded half away from zero.
    const int64_t mv = millivolts;
    // Division truncates toward zero, so adding ±5 first rounds half away: 1234 gives 123 ("1.23
    // [V]"), -5 gives -1. The sign is kept apart because -1 hundredth has whole part 0 and would
    // otherwise print as "0.01".
    const int64_t hundredths = (mv >= 0 ? mv + 5 : mv - 5) / 10;
    const int64_t magnitude = std::llabs(hundredths);
    const std::string sign = hundredths < 0 ? "-" : "";
    const int whole = static_cast<int>(magnitude / 100);
    const int fraction = static_cast<int>(magnitude % 100);
    return format_text("%s%d.%02d [V]", {sign, whole, fraction});
}

bool ModuleTests::await_reply(int tries)
{
    // At most `tries` rounds, each a pause and a drain, returning at the first reply.
    for (int i = 0; i < tries; ++i) {
        clock_.sleep_ms(TEST_WAIT_MS);
        if (receive_until_quiet())
            return true;
    }
    return false;
}

bool ModuleTests::receive_until_quiet()
{
    // A silent unit costs one empty read here, not a fixed count of them.
    // The bound keeps a unit that talks without pause from holding the
    // window; what else it sends goes to its subscribers.
    for (int i = 0; i < DRAIN_FRAME_LIMIT; ++i) {
        // Any result other than a frame ends this round.
        if (link_.wait_turn() != FrameResult::Frame)
            return false;
        if (link_.rx_frame.command() == cmd::REPLY)
            return true;
        // Frames that are not replies are passed on and the search for the reply continues.
        link_.route_frame();
    }
    return false;
}

bool ModuleTests::bistable(int kind, int index, bool connect)
{
    const uint8_t payload[2] = {static_cast<uint8_t>(index), static_cast<uint8_t>(connect ? 1 : 0)};
    link_.send_command(kind == TestKQ001 ? test_cmd::KQ001_SWITCH : test_cmd::KQ002_SWITCH, payload,
                       2);
    // An empty reply payload counts as failure.
    return await_reply(BISTABLE_TRIES) && link_.rx_frame.payload_len() >= 1 &&
           link_.rx_frame.payload()[0] != 0;
}

bool ModuleTests::kq002_test(int index, const std::array<uint8_t, 6>& values)
{
    // Byte 0 is the module index and bytes 1 to 6 the values.
    uint8_t payload[7] = {static_cast<uint8_t>(index)};
    for (size_t i = 0; i < values.size(); ++i)
        payload[i + 1] = values[i];
    link_.send_command(test_cmd::KQ002_TEST, payload, 7);
    return await_reply(KQ002_TEST_TRIES) && link_.rx_frame.payload_len() >= 1 &&
           link_.rx_frame.payload()[0] != 0;
}

std::optional<TestPollResult> ModuleTests::poll(const std::array<bool, TEST_SLOTS>& open)
{
    // Steps 0 and 1 read KQ002 inputs, steps 2 and 3 the AUX state of slot 0 or 1, and step 4 may
    // send the KQ001 refresh.
    step = (step + 1) % 5;
    TestPollResult r;
    if (step == 4) {
        const bool kq001 = open[test_slot(TestKQ001, 0)] || open[test_slot(TestKQ001, 1)];
        const bool kq002 = open[test_slot(TestKQ002, 0)] || open[test_slot(TestKQ002, 1)];
        // Only with a KQ001 window open and no KQ002 one; no reply is awaited and nothing is
        // returned.
        if (kq001 && !kq002)
            link_.send_command(test_cmd::KQ001_REFRESH, nullptr, 0);
        return std::nullopt;
    }
    if (step == 2 || step == 3) {
        // Steps 2 and 3 index open directly as slots 0 and 1, not through test_slot.
        const int slot = step - 2;
        if (!open[slot])
            return std::nullopt;
        const uint8_t payload[2] = {static_cast<uint8_t>(slot),
                                    static_cast<uint8_t>(switch_flag[slot])};
        link_.send_command(test_cmd::AUX_STATE, payload, 2);
        if (!await_reply(POLL_TRIES))
            return std::nullopt;
        const RxFrame& f = link_.rx_frame;
        r.slot = slot;
        r.responding = f.payload_len() >= 1 && f.payload()[0] != 0;
        // A missing second byte reads as no inputs set.
        r.inputs = f.payload_len() >= 2 ? f.payload()[1] : 0;
        return r;
    }
    // Steps 0 and 1: the KQ002 module of that index.
    const int slot = test_slot(TestKQ002, step);
    if (!open[slot])
        return std::nullopt;
    const uint8_t index = static_cast<uint8_t>(step);
    link_.send_command(test_cmd::KQ002_INPUTS, &index, 1);
    if (!await_reply(POLL_TRIES))
        return std::nullopt;
    const RxFrame& f = link_.rx_frame;
    // The status byte and two four-byte values need 9 bytes; a short or failed reply yields
    // nothing.
    if (f.payload_len() < 9 || f.payload()[0] == 0)
        return std::nullopt;
    r.slot = slot;
    r.has_voltages = true;
    r.millivolts = {s32(f.payload() + 1), s32(f.payload() + 5)};
    return r;
}

}  // namespace qv
