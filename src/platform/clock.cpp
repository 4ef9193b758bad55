/*
 * Implements the real clock on std::chrono, using steady_clock for ticks and sleeps and
 * system_clock for wall time.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace qv {

uint64_t RealClock::now_ms() const
{
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RealClock::sleep_ms(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void RealClock::sleep_until_ms(uint64_t tick_ms)
{
    using namespace std::chrono;
    // steady_clock's own epoch is the base here, the same one now_ms counts from.
    std::this_thread::sleep_until(steady_clock::time_point(milliseconds(tick_ms)));
}

int64_t RealClock::wall_time() const
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace qv
