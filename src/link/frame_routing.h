// Frames the unit sends without being asked (diagnostics, status frames),
// handed to whoever subscribed to their command, and the reports that pass
// the link in either direction, shown to observers (the console's traffic
// log).
//
// A subscriber is called with the frame while it stands in rx_frame; it
// records what it needs and returns. It must not use the link from inside
// the call (no sending, no waiting): the frame reached it in the middle of
// someone else's exchange.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "link/rx_frame.h"
#include "link/subscription.h"

namespace qv {

enum class ReportDirection {
    Sent,      // an output report, PC to programmer, report ID first
    Received,  // an input report, programmer to PC
};

class FrameRouter {
public:
    using FrameHandler = std::function<void(const RxFrame& frame)>;
    using ReportObserver =
        std::function<void(ReportDirection direction, const uint8_t* report, size_t length)>;

    FrameRouter();
    ~FrameRouter();
    FrameRouter(const FrameRouter&) = delete;
    FrameRouter& operator=(const FrameRouter&) = delete;

    // Call `handler` with every routed frame of `command` until the token
    // goes. Several subscribers of one command are called in the order they
    // subscribed.
    Subscription subscribe(uint8_t command, FrameHandler handler);
    // Call `observer` with every report written or read until the token goes.
    Subscription observe(ReportObserver observer);

    // Hand the frame to the subscribers of its command; false when it has
    // none.
    bool deliver(const RxFrame& frame);
    void report(ReportDirection direction, const uint8_t* report, size_t length);

    bool has_observers() const;
    size_t subscriber_count(uint8_t command) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace qv
