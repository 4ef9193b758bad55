// Whether the link may still hold a reply to an earlier tunnel request that
// no wait took, and the send that drains the link first only then.
//
// A reply the unit sends to a tunnel write or read carries the request's
// tag, channel and length, so a wait takes the answer it awaits and routes
// every other frame on. Only a reply to an earlier request of the same kind
// can be taken for the awaited one: one whose wait gave up before it came,
// or one that was never waited for. So the link is drained before a send
// when a wait ended without its reply, when a request was sent without
// waiting for its reply, or when anyone else has used the link since the
// last wait took its reply (the traffic counters of the link have moved).
// Otherwise the frame goes out at once: the empty read that ends a drain
// costs a read time-out (25 ms) and guards against nothing there.
#pragma once
#include <cstdint>
#include <vector>

#include "link/link.h"

namespace qv {

class ReplyGuard {
public:
    explicit ReplyGuard(Link& link) : link_(link) {}

    // What the sender does about the frame's reply.
    enum class Reply {
        Awaited,  // until a wait calls taken(), the reply may still come
        None,     // the unit does not answer this frame
    };

    // Send one frame; drain the link first when a reply nobody took may be
    // waiting.
    void send(uint8_t command, const uint8_t* payload, unsigned length,
              Reply reply = Reply::Awaited);
    void send(uint8_t command, const std::vector<uint8_t>& payload, Reply reply = Reply::Awaited)
    {
        send(command, payload.data(), static_cast<unsigned>(payload.size()), reply);
    }

    // The awaited reply was taken, or everything waiting was received: no
    // reply of ours is left on the way.
    void taken();

    // Whether the next send drains first.
    bool drain_due() const { return !clear_ || traffic() != mark_; }
    // Sends that drained first, for benches and tests.
    uint64_t drains = 0;

private:
    uint64_t traffic() const { return link_.reports_written + link_.reports_read; }

    Link& link_;
    bool clear_ = false;  // nothing is known of the link at first
    uint64_t mark_ = 0;
};

}  // namespace qv
