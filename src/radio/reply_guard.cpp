#include "radio/reply_guard.h"

namespace qv {

void ReplyGuard::send(uint8_t command, const uint8_t* payload, unsigned length, Reply reply)
{
    if (drain_due()) {
        ++drains;
        link_.drain_link();
    }
    link_.send_frame(command, payload, length);
    if (reply == Reply::Awaited) {
        clear_ = false;
    } else {
        // Nothing comes back for this frame; what we know of the link holds.
        clear_ = true;
        mark_ = traffic();
    }
}

void ReplyGuard::taken()
{
    clear_ = true;
    mark_ = traffic();
}

}  // namespace qv
