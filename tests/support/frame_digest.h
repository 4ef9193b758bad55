// A fingerprint of the frames the simulated unit received: their number and
// an FNV-1a hash over each frame's command, payload length (two bytes, low
// first) and payload, in the order they came. Tests store the fingerprint of
// a whole exchange to see that the bytes on the wire stay the same.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/sim_unit.h"

namespace qv::test {

struct FrameDigest {
    uint64_t count = 0;
    uint64_t hash = 0xCBF29CE484222325ULL;  // FNV-1a 64 offset basis

    void add_byte(uint8_t b)
    {
        hash ^= b;
        hash *= 0x100000001B3ULL;  // FNV-1a 64 prime
    }
    void add(const SimFrame& frame)
    {
        ++count;
        add_byte(frame.command);
        add_byte(static_cast<uint8_t>(frame.payload.size()));
        add_byte(static_cast<uint8_t>(frame.payload.size() >> 8));
        for (uint8_t b : frame.payload)
            add_byte(b);
    }
    bool operator==(const FrameDigest&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const FrameDigest& d)
{
    return out << "{" << d.count << ", 0x" << std::hex << std::uppercase << d.hash << std::dec
               << "ULL}";
}

// Where the unit's list of received frames stands now.
inline uint64_t received_mark(const SimUnit& unit)
{
    return unit.frames_received;
}

// The fingerprint of every frame the unit received since `mark`; fails the
// test when the unit's list no longer holds all of them.
inline FrameDigest received_since(const SimUnit& unit, uint64_t mark)
{
    FrameDigest d;
    const uint64_t n = unit.frames_received - mark;
    EXPECT_LE(n, unit.received.size()) << "the unit kept only the last frames";
    if (n > unit.received.size())
        return d;
    for (size_t i = unit.received.size() - static_cast<size_t>(n); i < unit.received.size(); ++i)
        d.add(unit.received[i]);
    return d;
}

}  // namespace qv::test
