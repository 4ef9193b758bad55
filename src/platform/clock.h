// The one clock of the program: every sleep, millisecond tick and wall-clock
// read goes through it, so tests and benches can run on virtual time.
#pragma once
#include <cstdint>

namespace qv {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic millisecond tick (the program's GetTickCount).
    virtual uint64_t now_ms() const = 0;
    // Sleep; the virtual clock advances its time instead.
    virtual void sleep_ms(uint32_t ms) = 0;
    // Sleep until the tick reads `tick_ms`; nothing when it already does.
    // Waking late from one such sleep does not delay a schedule of them.
    virtual void sleep_until_ms(uint64_t tick_ms)
    {
        uint64_t now = now_ms();
        if (tick_ms > now)
            sleep_ms(static_cast<uint32_t>(tick_ms - now));
    }
    // Seconds since the epoch, for stamps and file times.
    virtual int64_t wall_time() const = 0;
};

class RealClock final : public Clock {
public:
    uint64_t now_ms() const override;
    void sleep_ms(uint32_t ms) override;
    void sleep_until_ms(uint64_t tick_ms) override;
    int64_t wall_time() const override;
};

// Time moves only when somebody sleeps (or a test advances it).
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(int64_t wall_start = 1767225600 /* 2026-01-01 */)
        : wall_start_(wall_start)
    {
    }
    uint64_t now_ms() const override { return now_; }
    void sleep_ms(uint32_t ms) override { now_ += ms; }
    int64_t wall_time() const override { return wall_start_ + static_cast<int64_t>(now_ / 1000); }
    void advance(uint64_t ms) { now_ += ms; }

private:
    uint64_t now_ = 0;
    int64_t wall_start_;
};

}  // namespace qv
