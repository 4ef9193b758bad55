// A clock for the benches that forwards to another (the shared virtual
// clock) and adds up what the code under measure sleeps, so a bench can
// tell the prescribed pauses from the time spent on the link.
#pragma once
#include <cstdint>

#include "platform/clock.h"

namespace qv::bench {

class SleepCounter final : public Clock {
public:
    explicit SleepCounter(Clock& base) : base_(base) {}
    uint64_t now_ms() const override { return base_.now_ms(); }
    void sleep_ms(uint32_t ms) override
    {
        slept += ms;
        base_.sleep_ms(ms);
    }
    int64_t wall_time() const override { return base_.wall_time(); }
    uint64_t slept = 0;

private:
    Clock& base_;
};

}  // namespace qv::bench
