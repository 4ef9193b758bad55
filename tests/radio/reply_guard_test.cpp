// When a guarded tunnel send drains the link first: a drain shows as a poll
// request written before the frame.
#include "radio/reply_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "link/commands.h"
#include "support/link_rig.h"

namespace qv {
namespace {

struct GuardCase {
    const char* what;
    // Between the first send and the second.
    std::function<void(ReplyGuard&, Link&)> between;
    ReplyGuard::Reply first_reply;
    bool drains;
};

TEST(ReplyGuard, DrainsOnlyWhileAReplyNobodyTookMayStillCome)
{
    const auto nothing = [](ReplyGuard&, Link&) {};
    const auto take = [](ReplyGuard& g, Link&) { g.taken(); };
    const GuardCase cases[] = {
        {"the first reply was never waited for", nothing, ReplyGuard::Reply::Awaited, true},
        {"the first reply was taken", take, ReplyGuard::Reply::Awaited, false},
        {"the first frame gets no reply", nothing, ReplyGuard::Reply::None, false},
        {"someone else used the link after the reply was taken",
         [](ReplyGuard& g, Link& link) {
             g.taken();
             (void)link.wait_turn();
         },
         ReplyGuard::Reply::Awaited, true},
        {"someone else sent a frame after the reply was taken",
         [](ReplyGuard& g, Link& link) {
             g.taken();
             const uint8_t b = 0;
             link.send_frame(cmd::RADIO_SEND, &b, 1);
         },
         ReplyGuard::Reply::Awaited, true},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeLinkRig rig;
        rig.open(64);
        ReplyGuard guard(rig.link);
        const std::vector<uint8_t> payload{0x00, 0xBB, 0x01, 0xFF, 'A'};
        // Nothing is known of the link at first: the first send drains.
        const size_t polls0 = rig.polls();
        guard.send(cmd::RADIO_SEND, payload, c.first_reply);
        EXPECT_EQ(rig.polls(), polls0 + 1);
        EXPECT_EQ(guard.drains, 1u);

        c.between(guard, rig.link);
        const size_t polls1 = rig.polls();
        guard.send(cmd::RADIO_SEND, payload);
        EXPECT_EQ(rig.polls() - polls1, c.drains ? 1u : 0u);
        EXPECT_EQ(guard.drains, c.drains ? 2u : 1u);
        EXPECT_TRUE(guard.drain_due()) << "the second send's reply is outstanding";
    }
}

}  // namespace
}  // namespace qv
