// The service PIN: its text both ways, and reading and writing it in the
// simulated unit's memory through the program's link.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/firmware_versions.h"
#include "link/commands.h"
#include "link/link.h"
#include "link/unit_facts.h"
#include "link/unit_memory.h"
#include "sim/sim_bus.h"
#include "sim/sim_service_pin.h"
#include "tool_test_support.h"
#include "tools/service_pin.h"

namespace qv {
namespace {

TEST(PinTextTest, DigitsAndQuestionMarks)
{
    struct Case {
        PinDigits bytes;
        const char* text;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, "1234"},
        {{0, 0, 0, 0}, "0000"},
        {{9, 9, 9, 9}, "9999"},
        {{10, 2, 0xFF, 4}, "?2?4"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "????"},
        {{'1', 2, 3, 4}, "?234"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pin_text(c.bytes), c.text);
}

TEST(PinTextTest, OnlyFourDigitsAreAccepted)
{
    struct Case {
        const char* text;
        std::optional<PinDigits> digits;
    };
    const Case cases[] = {
        {"1234", PinDigits{1, 2, 3, 4}},
        {"0000", PinDigits{0, 0, 0, 0}},
        {"9081", PinDigits{9, 0, 8, 1}},
        {"123", std::nullopt},    // three characters
        {"12a4", std::nullopt},   // a letter
        {"", std::nullopt},       // empty
        {"12345", std::nullopt},  // five
        {"?234", std::nullopt},   // as shown for a byte above 9
        {" 123", std::nullopt},
        {"12-3", std::nullopt},
        {"\xd9\xa1"
         "23",
         std::nullopt},  // a non-ASCII digit
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_pin(c.text), c.digits) << '"' << c.text << '"';
}

TEST(PinTextTest, MenuFromFirmware418)
{
    EXPECT_FALSE(has_service_pin(0x0411));
    EXPECT_TRUE(has_service_pin(0x0412));
    EXPECT_TRUE(has_service_pin(0x0500));
    EXPECT_FALSE(has_service_pin(0x0350));
    EXPECT_EQ(SERVICE_PIN_FIRMWARE, FW_PIN) << "the same version as the settings pages' menu rule";
}

class ServicePinTest : public ::testing::Test {
protected:
    test::TempHome home;
    VirtualClock clock;
    SimBus bus{clock};
    Link link{bus, clock};
    UnitFacts facts;
    ServicePin pin{link, facts};

    void SetUp() override
    {
        facts.firmware_version = bus.unit().firmware_version();
        bus.plug_kind(SimKind::Wide);
        ASSERT_EQ(link.open_programmer(), OpenResult::Programmer);
    }

    SimUnit& unit() { return bus.unit(); }

    bool rx_frame_holds(const std::vector<uint8_t>& bytes)
    {
        const uint8_t* begin = link.rx_frame.buf.data();
        const uint8_t* end = begin + link.rx_frame.buf.size();
        return std::search(begin, end, bytes.begin(), bytes.end()) != end;
    }
};

TEST_F(ServicePinTest, ReadsTheStoredPin)
{
    const std::pair<SimPin, const char*> cases[] = {
        {{5, 0, 7, 3}, "5073"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "????"},
        {{1, 12, 3, 9}, "1?39"},
    };
    for (const auto& [stored, text] : cases) {
        sim_set_pin(unit(), stored);
        std::optional<std::string> shown = pin.read_pin();
        ASSERT_TRUE(shown);
        EXPECT_EQ(*shown, text);
    }
}

TEST_F(ServicePinTest, ReadFailureGivesNothing)
{
    unit().silent = true;
    EXPECT_FALSE(pin.read_pin());
}

TEST_F(ServicePinTest, SaveWritesFourDigitsAndAZeroThenApplies)
{
    sim_set_pin(unit(), {1, 1, 1, 1});
    unit().memory[SIM_PIN_ADDRESS + 4] = 0xFF;
    const uint8_t after = unit().memory[SIM_PIN_ADDRESS + 5];
    const unsigned applies = unit().config_applies;

    EXPECT_EQ(pin.save_pin("9081"), PinSave::Saved);
    EXPECT_EQ(sim_pin(unit()), (SimPin{9, 0, 8, 1}));
    EXPECT_EQ(sim_pin_terminator(unit()), 0);
    EXPECT_EQ(unit().memory[SIM_PIN_ADDRESS + 5], after) << "nothing beyond the five bytes";
    EXPECT_EQ(unit().config_applies, applies + 1);

    // The write went out as one extended write of five bytes at 0x4C1.
    int writes = 0;
    for (const SimFrame& f : unit().received) {
        if (f.command != cmd::MEMORY_WRITE_EXT)
            continue;
        ++writes;
        EXPECT_EQ(f.payload, (std::vector<uint8_t>{0x04, 0xC1, 5, 9, 0, 8, 1, 0}));
    }
    EXPECT_EQ(writes, 1);
    // The command 9 comes last.
    ASSERT_FALSE(unit().received.empty());
    EXPECT_EQ(unit().received.back().command, cmd::CONFIG_APPLY);
    EXPECT_TRUE(unit().received.back().payload.empty());
}

TEST_F(ServicePinTest, InvalidTextsWriteNothing)
{
    sim_set_pin(unit(), {4, 3, 2, 1});
    const uint64_t frames = unit().frames_received;
    for (const char* text : {"123", "12a4", "", "12345", "?321"}) {
        EXPECT_EQ(pin.save_pin(text), PinSave::Invalid) << text;
    }
    EXPECT_EQ(unit().frames_received, frames) << "nothing is sent for a refused text";
    EXPECT_EQ(sim_pin(unit()), (SimPin{4, 3, 2, 1}));
}

TEST_F(ServicePinTest, WriteFailureIsReportedAndNotApplied)
{
    const unsigned applies = unit().config_applies;
    unit().silent = true;
    EXPECT_EQ(pin.save_pin("2468"), PinSave::WriteError);
    unit().silent = false;
    EXPECT_EQ(unit().config_applies, applies);

    // A unit that stores something else than it was sent fails the read-back.
    unit().set_handler(cmd::MEMORY_WRITE_EXT, [](SimUnit& u, const SimFrame&) {
        u.reply(cmd::REPLY, {cmd::MEMORY_WRITE_EXT});
        return true;  // acknowledged, not stored
    });
    sim_set_pin(unit(), {0, 0, 0, 0});
    EXPECT_EQ(pin.save_pin("2468"), PinSave::WriteError);
    EXPECT_EQ(unit().config_applies, applies);
}

TEST_F(ServicePinTest, PinBytesDoNotStayInTheFrameBuffer)
{
    sim_set_pin(unit(), {7, 3, 9, 5});
    ASSERT_EQ(pin.read_pin(), std::optional<std::string>("7395"));
    EXPECT_FALSE(rx_frame_holds({7, 3, 9, 5}));

    ASSERT_EQ(pin.save_pin("8642"), PinSave::Saved);
    EXPECT_FALSE(rx_frame_holds({8, 6, 4, 2}));
    EXPECT_EQ(sim_pin(unit()), (SimPin{8, 6, 4, 2}));
}

// Everything the link's report observers were shown, as text: the bytes of
// every report, both ways, in order.
class TrafficLog {
public:
    explicit TrafficLog(Link& link)
        : token_(link.observe([this](ReportDirection, const uint8_t* report, size_t length) {
              ++reports;
              text.append(reinterpret_cast<const char*>(report), length);
          }))
    {
    }
    bool shows(const std::string& hex) const { return text.find(hex) != std::string::npos; }

    std::string text;
    int reports = 0;

private:
    Subscription token_;
};

TEST_F(ServicePinTest, TrafficObserversNeverSeeThePin)
{
    // Wide and narrow reports cut the frame text at different places; the
    // masked text must hide it either way. The digits 9 0 8 1 go over the
    // wire as "09000801", the stored 7 3 9 5 come back as "07030905".
    for (SimKind kind : {SimKind::Wide, SimKind::Narrow}) {
        SCOPED_TRACE(kind == SimKind::Wide ? "wide" : "narrow");
        bus.plug_kind(kind);
        ASSERT_EQ(link.open_programmer(), OpenResult::Programmer);
        sim_set_pin(unit(), {7, 3, 9, 5});
        TrafficLog log(link);
        ASSERT_EQ(pin.read_pin(), std::optional<std::string>("7395"));
        ASSERT_EQ(pin.save_pin("9081"), PinSave::Saved);
        EXPECT_EQ(sim_pin(unit()), (SimPin{9, 0, 8, 1}));
        EXPECT_GT(log.reports, 4) << "the observer was shown the reports";
        // Reassembled text would only be legible inside one report, so also
        // look at the masked text without the report framing.
        std::string letters;
        for (char c : log.text)
            if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '!' || c == '#')
                letters.push_back(c);
        for (const char* secret : {"07030905", "09000801"}) {
            EXPECT_FALSE(log.shows(secret)) << secret;
            EXPECT_EQ(letters.find(secret), std::string::npos) << secret;
        }
        EXPECT_FALSE(link.secret_traffic()) << "the secret part ends with the exchange";
        // The command 9 after the write is ordinary traffic again: "!0109..."
        EXPECT_NE(letters.find("!0109"), std::string::npos);
    }
}

// The check above can fail: the same bytes written outside a secret
// exchange are there for every observer to read.
TEST_F(ServicePinTest, OrdinaryTrafficShowsItsBytes)
{
    TrafficLog log(link);
    std::array<uint8_t, 2 + 4> buffer{0, 0, 9, 0, 8, 1};
    ASSERT_EQ(write_unit_memory(link, facts.firmware_version, buffer.data(), 0x4D0, 4),
              MemoryResult::Ok);
    std::string letters;
    for (char c : log.text)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))
            letters.push_back(c);
    EXPECT_NE(letters.find("09000801"), std::string::npos);
}

}  // namespace
}  // namespace qv
