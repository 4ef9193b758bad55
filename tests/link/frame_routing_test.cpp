// The frame router and the unit text buffer on their own: who gets which
// frame, in which order, and what a token does when it goes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "link/frame_routing.h"
#include "link/unit_text_buffer.h"

namespace qv {
namespace {

// Lays a frame out as decode_frame does: LEN (payload size plus one), command, payload. count adds
// three, and the last counted byte sits where the checksum would be and is not set here.
RxFrame frame_of(uint8_t command, std::vector<uint8_t> payload = {})
{
    RxFrame f;
    f.buf[0] = static_cast<uint8_t>(payload.size() + 1);
    f.buf[1] = command;
    std::copy(payload.begin(), payload.end(), f.buf.begin() + 2);
    f.count = static_cast<int>(payload.size()) + 3;
    return f;
}

std::string text_of(const uint8_t* t, size_t n)
{
    // Copies exactly n bytes, so texts are compared whole, without relying on a terminator.
    return std::string(reinterpret_cast<const char*>(t), n);
}

TEST(FrameRouter, FramesGoToTheSubscribersOfTheirCommandInOrder)
{
    FrameRouter router;
    std::vector<std::string> calls;
    Subscription a = router.subscribe(
        0x0F, [&](const RxFrame& f) { calls.push_back("a:" + std::to_string(f.payload()[0])); });
    Subscription b = router.subscribe(
        0x0F, [&](const RxFrame& f) { calls.push_back("b:" + std::to_string(f.payload()[0])); });
    Subscription c = router.subscribe(0x8E, [&](const RxFrame&) { calls.push_back("c"); });

    // deliver returns true when the frame had subscribers. Subscribers of one command run in the
    // order they subscribed.
    EXPECT_TRUE(router.deliver(frame_of(0x0F, {7})));
    EXPECT_TRUE(router.deliver(frame_of(0x8E)));
    // Command 0x01 has no subscriber, so its frame reaches nobody and adds nothing to calls.
    EXPECT_FALSE(router.deliver(frame_of(0x01, {1})));
    EXPECT_EQ(calls, (std::vector<std::string>{"a:7", "b:7", "c"}));
    EXPECT_EQ(router.subscriber_count(0x0F), 2u);
    EXPECT_EQ(router.subscriber_count(0x01), 0u);
}

TEST(FrameRouter, ATokenTakesItsSubscriptionBack)
{
    FrameRouter router;
    int calls = 0;
    // The optional lets the test end the token early. Destroying the token unsubscribes, so the
    // next delivery finds nobody.
    std::optional<Subscription> token(router.subscribe(0x0F, [&](const RxFrame&) { ++calls; }));
    router.deliver(frame_of(0x0F));
    token.reset();
    EXPECT_FALSE(router.deliver(frame_of(0x0F)));
    EXPECT_EQ(calls, 1);

    // A moved token keeps the subscription; reset() ends it at once.
    Subscription first = router.subscribe(0x0F, [&](const RxFrame&) { ++calls; });
    Subscription moved = std::move(first);
    // Moving leaves the source inactive, so only the moved-to token can end the subscription.
    EXPECT_FALSE(first.active());
    EXPECT_TRUE(moved.active());
    router.deliver(frame_of(0x0F));
    EXPECT_EQ(calls, 2);
    moved.reset();
    EXPECT_EQ(router.subscriber_count(0x0F), 0u);
}

TEST(FrameRouter, HandlersMayDropAndAddSubscriptionsWhileCalled)
{
    FrameRouter router;
    std::vector<std::string> calls;
    Subscription second;
    Subscription added;
    Subscription first = router.subscribe(0x0F, [&](const RxFrame&) {
        calls.push_back("first");
        second.reset();  // dropped before its turn: not called for this frame
        if (!added.active())
            added = router.subscribe(0x0F, [&](const RxFrame&) { calls.push_back("added"); });
    });
    // Assigned after first's handler captured it by reference, so first's reset() reaches this
    // live token.
    second = router.subscribe(0x0F, [&](const RxFrame&) { calls.push_back("second"); });
    Subscription self;
    self = router.subscribe(0x0F, [&](const RxFrame&) {
        calls.push_back("self");
        self.reset();  // drops itself while it runs
    });

    // First delivery: first drops second before its turn and adds added, which does not run for
    // the frame already being delivered. self then runs and drops itself.
    router.deliver(frame_of(0x0F));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "self"}));
    calls.clear();
    // Second delivery: second and self are gone, and added now runs after first.
    router.deliver(frame_of(0x0F));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST(FrameRouter, TokensMayOutliveTheRouter)
{
    Subscription frames;
    Subscription reports;
    {
        FrameRouter router;
        frames = router.subscribe(0x0F, [](const RxFrame&) {});
        reports = router.observe([](ReportDirection, const uint8_t*, size_t) {});
    }
    // The router was destroyed with both tokens still active. Resetting them afterwards has to
    // work without it.
    frames.reset();
    reports.reset();
    EXPECT_FALSE(frames.active());
}

TEST(FrameRouter, ObserversSeeEveryReportWithItsDirection)
{
    FrameRouter router;
    // has_observers turns true with the first observe token. Each report is passed on byte for
    // byte with its direction.
    EXPECT_FALSE(router.has_observers());
    std::vector<std::pair<ReportDirection, std::vector<uint8_t>>> seen;
    Subscription token = router.observe([&](ReportDirection d, const uint8_t* r, size_t n) {
        seen.emplace_back(d, std::vector<uint8_t>(r, r + n));
    });
    EXPECT_TRUE(router.has_observers());
    const uint8_t out[] = {0x00, 0x60};
    const uint8_t in[] = {0x40, 0x01, '!'};
    router.report(ReportDirection::Sent, out, sizeof out);
    router.report(ReportDirection::Received, in, sizeof in);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, ReportDirection::Sent);
    EXPECT_EQ(seen[0].second, (std::vector<uint8_t>{0x00, 0x60}));
    EXPECT_EQ(seen[1].first, ReportDirection::Received);
    EXPECT_EQ(seen[1].second, (std::vector<uint8_t>{0x40, 0x01, '!'}));
    token.reset();
    // After the reset the observer is gone, so this report is not seen.
    router.report(ReportDirection::Sent, out, sizeof out);
    EXPECT_EQ(seen.size(), 2u);
}

// ------------------------------------------------------------ unit text

void append(UnitTextBuffer& buffer, const std::string& text)
{
    // Hands over the string's bytes without a terminating NUL.
    buffer.append(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(UnitTextBuffer, HeldUntilAConsoleAttachesThenPassedOn)
{
    UnitTextBuffer buffer;
    append(buffer, "GSM ok\n");
    append(buffer, "GPS fix\n");
    EXPECT_FALSE(buffer.attached());
    EXPECT_EQ(buffer.held_texts(), 2u);
    // 15 bytes: 7 for "GSM ok\n" and 8 for "GPS fix\n".
    EXPECT_EQ(buffer.held_bytes(), 15u);

    std::vector<std::string> console;
    // Attaching replays the held texts at once, in order, and empties the hold. Later appends go
    // straight to the console.
    std::optional<Subscription> token(
        buffer.attach([&](const uint8_t* t, size_t n) { console.push_back(text_of(t, n)); }));
    EXPECT_TRUE(buffer.attached());
    EXPECT_EQ(console, (std::vector<std::string>{"GSM ok\n", "GPS fix\n"}));
    EXPECT_EQ(buffer.held_texts(), 0u);

    append(buffer, "armed\n");
    EXPECT_EQ(console.back(), "armed\n");
    EXPECT_EQ(buffer.held_texts(), 0u);

    // The console closes: texts are held again, for the next one.
    token.reset();
    // With the token reset the buffer is unattached again, so this text is held and the console
    // keeps three entries. take() hands the held texts over and empties the hold.
    append(buffer, "disarmed\n");
    EXPECT_EQ(console.size(), 3u);
    EXPECT_EQ(buffer.take(), (std::vector<std::string>{"disarmed\n"}));
    EXPECT_EQ(buffer.held_bytes(), 0u);
    EXPECT_TRUE(buffer.take().empty());
}

TEST(UnitTextBuffer, KeepsTheNewestTextsWithinItsLimit)
{
    UnitTextBuffer buffer;
    const std::string chunk(1000, 'x');
    // fit is how many 1000-byte chunks fit in the limit, rounded down, so all of them are held and
    // nothing is dropped.
    const size_t fit = UNIT_TEXT_HELD_LIMIT / chunk.size();
    for (size_t i = 0; i < fit; ++i)
        append(buffer, chunk);
    EXPECT_EQ(buffer.held_bytes(), fit * chunk.size());
    EXPECT_EQ(buffer.dropped_bytes(), 0u);

    // "newest" pushes the total over the limit. One whole chunk gives way, so held_texts stays at
    // fit and dropped_bytes counts the 1000 bytes lost.
    append(buffer, "newest");
    EXPECT_LE(buffer.held_bytes(), UNIT_TEXT_HELD_LIMIT);
    EXPECT_EQ(buffer.held_texts(), fit);  // one chunk gave way
    EXPECT_EQ(buffer.dropped_bytes(), chunk.size());
    const std::vector<std::string> held = buffer.take();
    EXPECT_EQ(held.back(), "newest");

    // A single text beyond the whole limit keeps its end.
    std::string huge(UNIT_TEXT_HELD_LIMIT + 10, 'a');
    // Marks the tail so the test can tell the end was kept. Of LIMIT + 10 bytes, the first 10 are
    // cut and exactly the limit remains.
    huge.replace(huge.size() - 3, 3, "end");
    append(buffer, huge);
    const std::vector<std::string> one = buffer.take();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].size(), UNIT_TEXT_HELD_LIMIT);
    EXPECT_EQ(one[0].substr(one[0].size() - 3), "end");
}

TEST(UnitTextBuffer, ASecondConsoleReplacesTheFirst)
{
    UnitTextBuffer buffer;
    std::vector<std::string> first, second;
    Subscription a =
        buffer.attach([&](const uint8_t* t, size_t n) { first.push_back(text_of(t, n)); });
    Subscription b =
        buffer.attach([&](const uint8_t* t, size_t n) { second.push_back(text_of(t, n)); });
    append(buffer, "x");
    // b's attach replaced a's console, so a's reset() leaves b attached. Both x and y reach
    // second, and first never gets anything.
    a.reset();  // the first console's token no longer detaches the second
    append(buffer, "y");
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace qv
