// The module tests' rules and exchanges against the simulated unit.
#include <gtest/gtest.h>

#include <functional>

#include "modules/module_tests.h"
#include "sim/sim_module_tests.h"
#include "support/link_rig.h"

namespace qv {
namespace {

TEST(Kq002TestValues, AcceptsSixNumbersUpTo254WithNonZeroTimes)
{
    struct Case {
        std::array<std::string, 6> entries;
        bool valid;
    };
    const Case cases[] = {
        {{"1", "1", "5", "1", "1", "5"}, true},
        {{"0", "1", "5", "0", "1", "5"}, true},  // repetitions 0 accepted
        {{"254", "254", "254", "254", "254", "254"}, true},
        {{"1", "1", "0", "1", "1", "5"}, false},  // switch off time 0
        {{"1", "0", "5", "1", "1", "5"}, false},  // switch on time 0
        {{"1", "1", "5", "1", "1", "0"}, false},  // buzzer off time 0
        {{"255", "1", "5", "1", "1", "5"}, false},
        {{"1", "1", "5", "1", "255", "5"}, false},
        {{"", "1", "5", "1", "1", "5"}, false},
        {{"1a", "1", "5", "1", "1", "5"}, false},
        {{"-1", "1", "5", "1", "1", "5"}, false},
        {{"1", "1", "5", "1", "1", "0005"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kq002_test_values(c.entries).has_value(), c.valid)
            << c.entries[0] << " " << c.entries[2];
    auto v = kq002_test_values({"0", "2", "3", "4", "5", "6"});
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, (std::array<uint8_t, 6>{0, 2, 3, 4, 5, 6}));
}

TEST(VoltsText, MillivoltsAreRoundedToHundredthsOfAVolt)
{
    const struct {
        int32_t mv;
        const char* text;
    } cases[] = {{12345, "12.35 [V]"}, {-50, "-0.05 [V]"}, {0, "0.00 [V]"},       {4, "0.00 [V]"},
                 {-4, "0.00 [V]"},     {999, "1.00 [V]"},  {-12345, "-12.35 [V]"}};
    for (auto c : cases)
        EXPECT_EQ(volts_text(c.mv), c.text) << c.mv;
}

struct TestsRig {
    test::SimLinkRig rig;
    SimModuleTests unit{rig.unit()};
    ModuleTests tests{rig.link, rig.clock};
};

TEST(ModuleTestsSim, BistableSendsA6AndAZeroReplyOrNoneFails)
{
    TestsRig t;
    EXPECT_TRUE(t.tests.bistable(TestKQ001, 1, true));
    ASSERT_EQ(t.unit.requests.size(), 1u);
    EXPECT_EQ(t.unit.requests[0].first, 0xA6);
    EXPECT_EQ(t.unit.requests[0].second, (std::vector<uint8_t>{1, 1}));
    t.unit.replies[0xA7] = {0};
    EXPECT_FALSE(t.tests.bistable(TestKQ002, 0, false));
    EXPECT_EQ(t.unit.requests[1].second, (std::vector<uint8_t>{0, 0}));
    t.unit.replies.erase(0xA7);
    EXPECT_FALSE(t.tests.bistable(TestKQ002, 0, true));  // no reply
}

TEST(ModuleTestsSim, Kq002TestSendsA8WithTheSlotAndItsSixValues)
{
    TestsRig t;
    EXPECT_TRUE(t.tests.kq002_test(1, {0, 1, 5, 2, 3, 4}));
    ASSERT_EQ(t.unit.count(0xA8), 1u);
    EXPECT_EQ(t.unit.requests[0].second, (std::vector<uint8_t>{1, 0, 1, 5, 2, 3, 4}));
}

TEST(ModuleTestsSim, PollAsksWhatTheOpenTestWindowsNeedOnTheirTurns)
{
    TestsRig t;
    std::array<bool, TEST_SLOTS> open{};
    open[test_slot(TestKQ001, 0)] = true;
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(t.tests.poll(open));
    EXPECT_EQ(t.unit.count(0xAC), 2u);  // every fifth turn
    open[test_slot(TestKQ002, 1)] = true;
    int voltages = 0;
    for (int i = 0; i < 10; ++i)
        if (auto r = t.tests.poll(open)) {
            ++voltages;
            EXPECT_EQ(r->slot, test_slot(TestKQ002, 1));
            EXPECT_EQ(r->millivolts, (std::array<int32_t, 2>{12345, -50}));
        }
    EXPECT_EQ(t.unit.count(0xAC), 2u);  // a KQ002 window stops the refresh
    EXPECT_EQ(voltages, 2);
    EXPECT_EQ(t.unit.count(0xA5), 2u);

    // The cable loom: its flag goes out, the bits come back.
    open = {};
    open[1] = true;
    t.tests.switch_flag[1] = true;
    t.unit.replies[0xA9] = {1, 0x07};
    int seen = 0;
    for (int i = 0; i < 5; ++i)
        if (auto r = t.tests.poll(open)) {
            ++seen;
            EXPECT_EQ(r->slot, 1);
            EXPECT_TRUE(r->responding);
            EXPECT_EQ(r->inputs, 0x07);
        }
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(t.unit.requests.back().second, (std::vector<uint8_t>{1, 1}));
    // No data from the KQ002 changes nothing; not responding is a result.
    open = {};
    open[0] = true;
    t.unit.replies[0xA9] = {0, 0x06};
    for (int i = 0; i < 5; ++i) {
        if (auto r = t.tests.poll(open)) {
            EXPECT_FALSE(r->responding);
        }
    }
}

// Each try waits 50 ms and then receives until nothing is waiting: against
// a silent unit that is one poll of the programmer per try, after the
// request and the poll of the drain before it.
TEST(ModuleTestsSim, ASilentUnitCostsOnePollPerTry)
{
    struct Case {
        const char* name;
        std::function<bool(ModuleTests&)> exchange;  // true: an answer came
        int tries;
    };
    const Case cases[] = {
        {"poll step",
         [](ModuleTests& t) {
             std::array<bool, TEST_SLOTS> open{};
             open[test_slot(TestAuxLoom, 0)] = true;
             t.step = 1;  // the next step asks the AUX module
             return t.poll(open).has_value();
         },
         POLL_TRIES},
        {"bistable", [](ModuleTests& t) { return t.bistable(TestKQ001, 0, true); }, BISTABLE_TRIES},
        {"KQ002 test",
         [](ModuleTests& t) {
             return t.kq002_test(0, {1, 1, 5, 1, 1, 5});
         },
         KQ002_TEST_TRIES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestsRig t;
        t.rig.unit().silent = true;
        const uint64_t written = t.rig.bus.reports_written;
        const uint64_t start = t.rig.clock.now_ms();
        EXPECT_FALSE(c.exchange(t.tests));
        EXPECT_EQ(t.rig.bus.reports_written - written, 2u + static_cast<unsigned>(c.tries));
        EXPECT_GE(t.rig.clock.now_ms() - start, uint64_t{TEST_WAIT_MS} * c.tries);
    }
}

// Frames the unit sends before its reply are passed on to their
// subscribers within the same try; the reply decides.
TEST(ModuleTestsSim, FramesBeforeTheReplyAreRoutedAndTheReplyDecides)
{
    TestsRig t;
    int routed = 0;
    Subscription s = t.rig.link.subscribe(0x42, [&](const RxFrame&) { ++routed; });
    t.rig.unit().set_handler(0xA6, [](SimUnit& u, const SimFrame&) {
        for (uint8_t i = 0; i < 5; ++i)
            u.emit(0x42, {i});
        u.reply(0x01, {1});
        return true;
    });
    EXPECT_TRUE(t.tests.bistable(TestKQ001, 0, true));
    EXPECT_EQ(routed, 5);
}

}  // namespace
}  // namespace qv
