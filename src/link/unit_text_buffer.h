// The unit's text (frames with command 0xFF) and the programmer's error
// text, kept until a console takes them. While no console is attached the
// texts are held, oldest first, up to UNIT_TEXT_HELD_LIMIT bytes; beyond it
// the oldest texts go. An attached console gets the held texts at once and
// every later text as it arrives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/subscription.h"

namespace qv {

// As much as the console's own log holds.
constexpr size_t UNIT_TEXT_HELD_LIMIT = 200000;

class UnitTextBuffer {
public:
    using Sink = std::function<void(const uint8_t* text, size_t length)>;

    UnitTextBuffer();
    UnitTextBuffer(const UnitTextBuffer&) = delete;
    UnitTextBuffer& operator=(const UnitTextBuffer&) = delete;

    // One text as received: to the attached console, else held.
    void append(const uint8_t* text, size_t length);

    // Attach the console: it receives the held texts in order, then each new
    // text, until the token goes (then texts are held again). Attaching
    // again replaces the previous console.
    Subscription attach(Sink sink);
    bool attached() const;

    // The held texts, oldest first; the buffer is empty afterwards.
    std::vector<std::string> take();

    size_t held_bytes() const;
    size_t held_texts() const;
    // Bytes given up to stay within the limit since the start.
    uint64_t dropped_bytes() const;

private:
    struct State {
        std::deque<std::string> held;
        size_t held_bytes = 0;
        uint64_t dropped_bytes = 0;
        Sink sink;
        uint64_t sink_id = 0;
    };
    std::shared_ptr<State> state_;
};

}  // namespace qv
