#include "platform/name_lookup.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "support/scripted_name_lookup.h"

namespace qv {
namespace {

TEST(NameLookup, DottedQuadNeedsNoLookupAndEmptyNameIsUnknown)
{
    VirtualClock clock;
    auto log = std::make_shared<test::ScriptedLookupLog>();
    const NameLookupMaker never = test::scripted_lookups(clock, test::SILENT_RESOLVER_MS, {}, log);
    const auto a = resolve_ipv4(clock, "127.0.0.1", 10000, 1, never);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(ntohl(a->s_addr), 0x7F000001u);
    EXPECT_FALSE(resolve_ipv4(clock, "", 10000, 1, never).has_value());
    EXPECT_EQ(log->waits, 0);
    EXPECT_EQ(clock.now_ms(), 0u);
}

// The lookup is waited for in steps on the clock: an answer within the
// deadline is taken; a resolver still silent at the deadline is given up
// there, found nothing.
TEST(NameLookup, ResolverIsWaitedForUntilTheDeadlineOnly)
{
    struct Case {
        const char* what;
        uint64_t ends_after_ms;
        const char* found;  // nullptr: the name is unknown
        bool address;
        uint64_t elapsed_at_most;
        bool given_up;
    };
    const Case cases[] = {
        {"quick answer", 300, "10.1.2.3", true, 300 + 10, false},
        {"answer just in time", 9990, "10.1.2.3", true, 10000, false},
        {"unknown name", 50, nullptr, false, 50 + 10, false},
        {"resolver silent", test::SILENT_RESOLVER_MS, "10.1.2.3", false, 10000, true},
        {"answer just too late", 10001, "10.1.2.3", false, 10000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualClock clock;
        auto log = std::make_shared<test::ScriptedLookupLog>();
        const std::optional<in_addr> found =
            c.found ? std::optional<in_addr>(test::ipv4(c.found)) : std::nullopt;
        const auto a = resolve_ipv4(clock, "relay.example", 10000, 1,
                                    test::scripted_lookups(clock, c.ends_after_ms, found, log));
        EXPECT_EQ(log->host, "relay.example");
        ASSERT_EQ(a.has_value(), c.address);
        if (c.address) {
            EXPECT_EQ(a->s_addr, found->s_addr);
        }
        EXPECT_LE(clock.now_ms(), c.elapsed_at_most);
        EXPECT_EQ(log->given_up, c.given_up);
        if (c.given_up) {
            EXPECT_GE(clock.now_ms(), 10000u);
        }
    }
}

// The system's resolver: a name that cannot exist is unknown, and a lookup
// given up at once leaves nothing behind that its end could write to.
TEST(NameLookup, SystemResolverEndsOrIsGivenUp)
{
    VirtualClock clock;
    EXPECT_FALSE(resolve_ipv4(clock, "no-such-host.invalid", 10000, 1).has_value());
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<NameLookup> lookup = make_system_name_lookup();
        ASSERT_TRUE(lookup->start("no-such-host-" + std::to_string(i) + ".invalid"));
        lookup.reset();
    }
    EXPECT_FALSE(resolve_ipv4(clock, "no-such-host.invalid", 10000, 1).has_value());
}

}  // namespace
}  // namespace qv
