// The unit's live signal state: 96 bits for its inputs, outputs and inner
// states, asked for on every main-loop turn while the monitor is open.
//
//   request  cmd 8: 0x00
//   reply    cmd 9: 12 bytes; bit n is bit n % 8 of byte n / 8 (bit 0 the
//            least significant)
//
// Only bits whose value changed are handed on, so the window repaints
// nothing for a reply equal to the one before. A reply shorter than 12 bytes
// changes only the bits it carries.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "link/link.h"

namespace qv {

constexpr int SIGNAL_BITS = 96;
constexpr int SIGNAL_BYTES = SIGNAL_BITS / 8;

struct SignalEntry {
    const char* name;  // nullptr: the tile shows an empty label
    uint32_t rgb;      // 0xRRGGBB while the bit is on
};

// One entry per bit.
extern const std::array<SignalEntry, SIGNAL_BITS> signal_table;

// A change of one bit, as the window paints it.
struct SignalChange {
    int bit;
    bool on;
};

class SignalMonitor {
public:
    explicit SignalMonitor(Link& link) : link_(link) {}

    // One turn while the window is open: the bits that this turn's reply
    // changed (in rising order), then the next request, whatever arrived.
    std::vector<SignalChange> signal_monitor_poll();

    // Every bit off, as when the window is built.
    void clear() { bits.reset(); }

    // The remembered state of each bit.
    std::bitset<SIGNAL_BITS> bits;

private:
    Link& link_;
};

// The changes that `frame` brings to `bits` when it is a signal reply
// (command 9), applied to `bits`; nothing for any other frame.
std::vector<SignalChange> apply_signal_reply(const RxFrame& frame, std::bitset<SIGNAL_BITS>& bits);

}  // namespace qv
