// The module test windows' exchanges with the unit, and the rules for what
// they show. Every request goes out with send_command; replies carry
// command 1.
//   0xA5 kq002_inputs   index            -> 0 no data | input 1, input 2 (s32 LE, mV)
//   0xA6 kq001_switch   index, action    -> byte 0 non-zero: success
//   0xA7 kq002_switch   index, action    -> byte 0 non-zero: success
//   0xA8 kq002_test     index, switch repetitions, on, off (x100 ms),
//                       buzzer repetitions, on, off (x50 ms) -> byte 0: success
//   0xA9 aux_state      0 AUX / 1 cable loom, output flag -> byte 0: 0 not
//                       responding; byte 1: input bits
//   0xAC kq001_refresh  (nothing awaited)
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "link/link.h"
#include "platform/clock.h"

namespace qv {

namespace test_cmd {
constexpr uint8_t KQ002_INPUTS = 0xA5;
constexpr uint8_t KQ001_SWITCH = 0xA6;
constexpr uint8_t KQ002_SWITCH = 0xA7;
constexpr uint8_t KQ002_TEST = 0xA8;
constexpr uint8_t AUX_STATE = 0xA9;
constexpr uint8_t KQ001_REFRESH = 0xAC;
}  // namespace test_cmd

// Window slots: 0 AUX, 1 cable loom, 2..3 KQ001 1..2, 4..5 KQ002 1..2.
constexpr int TEST_SLOTS = 6;
enum TestKind { TestAuxLoom = 0, TestKQ001 = 1, TestKQ002 = 2 };
constexpr int test_slot(int kind, int index)
{
    return kind * 2 + index;
}

// The six KQ002 test entries (switch repetitions, on, off, buzzer
// repetitions, on, off): each a decimal number from its minimum (0 for
// repetitions, 1 for times) to 254. Nothing when one is not.
std::optional<std::array<uint8_t, 6>> kq002_test_values(const std::array<std::string, 6>& entries);

// "%.2f [V]" of a millivolt value, whatever the locale's decimal point.
std::string volts_text(int32_t millivolts);

// What a poll step brought.
struct TestPollResult {
    int slot = -1;
    // AUX / cable loom: responding and the input bits.
    bool responding = false;
    uint8_t inputs = 0;
    // KQ002: the two inputs in millivolts.
    bool has_voltages = false;
    std::array<int32_t, 2> millivolts{};
};

constexpr int BISTABLE_TRIES = 40;
constexpr int KQ002_TEST_TRIES = 20;
constexpr int POLL_TRIES = 10;
constexpr uint32_t TEST_WAIT_MS = 50;

class ModuleTests {
public:
    ModuleTests(Link& link, Clock& clock) : link_(link), clock_(clock) {}

    // Connect (true) or disconnect a KQ001 (kind 1) or KQ002 (kind 2)
    // module's bistable switch; true when the unit said it succeeded.
    bool bistable(int kind, int index, bool connect);
    // The KQ002 test with checked values; true on success.
    bool kq002_test(int index, const std::array<uint8_t, 6>& values);
    // One main-loop turn: the step runs 1, 2, 3, 4, 0, ...; `open` says
    // which slots have a window. A result when this step's reply came.
    std::optional<TestPollResult> poll(const std::array<bool, TEST_SLOTS>& open);

    // The output switch flags of the AUX and cable loom slots, kept while
    // the program runs.
    std::array<bool, 2> switch_flag{};
    int step = 0;

private:
    // Up to `tries` times: wait 50 ms, then receive until nothing is
    // waiting; true with the first reply in rx_frame.
    bool await_reply(int tries);
    // Frames until one is the reply (true) or nothing more is waiting.
    bool receive_until_quiet();

    Link& link_;
    Clock& clock_;
};

}  // namespace qv
