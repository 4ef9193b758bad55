// Diagnostic frames: decoding, formats and traffic-light colours, and the
// simulated unit's frames as they come through the program's link.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

#include "link/commands.h"
#include "link/link.h"
#include "sim/sim_bus.h"
#include "sim/sim_diagnostics.h"
#include "tool_test_support.h"
#include "tools/diagnostics.h"

namespace qv {
namespace {

using test::rx_frame_of;

// Builds a diagnostic payload through the simulator's encoder, so tests give field values instead
// of hand-laid bytes.
std::vector<uint8_t> frame_bytes(uint8_t registered, uint8_t csq, uint8_t hdop, float lon,
                                 float lat, float volt, uint8_t status)
{
    SimDiagnosticValues v;
    v.registered = registered;
    v.csq = csq;
    v.hdop = hdop;
    v.longitude = lon;
    v.latitude = lat;
    v.voltage = volt;
    v.status = status;
    return sim_diagnostic_payload(v);
}

TEST(DiagnosticsTest, LightsOfEachIndicator)
{
    struct Case {
        const char* what;
        Light (*rule)(uint8_t);
        uint8_t value;
        Light light;
    };
    // The cases sit on each rule's edges: csq is green only from 19 to 98, hdop only from 1 to 34,
    // and status is green only at 3 and yellow at 1 and 2. Any nonzero registered value is green.
    const Case cases[] = {
        {"registered", registered_light, 0, Light::Red},
        {"registered", registered_light, 1, Light::Green},
        {"registered", registered_light, 2, Light::Green},
        {"csq", csq_light, 0, Light::Red},
        {"csq", csq_light, 18, Light::Red},
        {"csq", csq_light, 19, Light::Green},
        {"csq", csq_light, 20, Light::Green},
        {"csq", csq_light, 31, Light::Green},
        {"csq", csq_light, 98, Light::Green},
        {"csq", csq_light, 99, Light::Red},
        {"hdop", hdop_light, 0, Light::Red},
        {"hdop", hdop_light, 1, Light::Green},
        {"hdop", hdop_light, 34, Light::Green},
        {"hdop", hdop_light, 35, Light::Red},
        {"hdop", hdop_light, 255, Light::Red},
        {"status", status_light, 0, Light::Red},
        {"status", status_light, 1, Light::Yellow},
        {"status", status_light, 2, Light::Yellow},
        {"status", status_light, 3, Light::Green},
        {"status", status_light, 4, Light::Red},
        {"status", status_light, 7, Light::Red},
        {"status", status_light, 255, Light::Red},
    };
    // The message names the rule and the value, so a failing case can be found among the many
    // checked in one loop.
    for (const Case& c : cases)
        EXPECT_EQ(c.rule(c.value), c.light) << c.what << " " << int(c.value);
}

TEST(DiagnosticsTest, StatusThreeIsOkOneAndTwoWaitAndTheRestFail)
{
    const std::pair<uint8_t, const char*> cases[] = {
        {0, "Fail"}, {1, "Waiting"}, {2, "Waiting"}, {3, "Ok"},
        {4, "Fail"}, {7, "Fail"},    {200, "Fail"},
    };
    for (const auto& [status, word] : cases)
        EXPECT_STREQ(status_text(status), word) << int(status);
}

TEST(DiagnosticsTest, LightColoursAreFullComponents)
{
    const LightColour red = light_colour(Light::Red);
    const LightColour yellow = light_colour(Light::Yellow);
    const LightColour green = light_colour(Light::Green);
    // The components run from 0 to 0xFFFF, so a full channel is 0xFFFF and not 255.
    EXPECT_EQ((std::array<int, 3>{red.red, red.green, red.blue}),
              (std::array<int, 3>{0xFFFF, 0, 0}));
    EXPECT_EQ((std::array<int, 3>{yellow.red, yellow.green, yellow.blue}),
              (std::array<int, 3>{0xFFFF, 0xFFFF, 0}));
    EXPECT_EQ((std::array<int, 3>{green.red, green.green, green.blue}),
              (std::array<int, 3>{0, 0xFFFF, 0}));
}

TEST(DiagnosticsTest, FrameDecodesLittleEndianFields)
{
    // Hand-laid bytes: 1.0f is 00 00 80 3F, -2.5f is 00 00 20 C0.
    const std::vector<uint8_t> payload{1,    23,   12,   0xAA, 0x00, 0x00, 0x80, 0x3F, 0x00,
                                       0x00, 0x20, 0xC0, 0x00, 0x00, 0x48, 0x41, 3};
    // Seventeen bytes: three single bytes, then byte 3 (0xAA), which none of the checked fields
    // reads, floats at offsets 4, 8 and 12, and the status at 16. For example, 00 00 48 41 decodes
    // to 12.5f.
    const RxFrame frame = rx_frame_of(cmd::DIAGNOSTIC, payload);
    std::optional<DiagnosticValues> v = diagnostic_frame(frame);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->registered, 1);
    EXPECT_EQ(v->csq, 23);
    EXPECT_EQ(v->hdop, 12);
    EXPECT_EQ(v->longitude, 1.0f);
    EXPECT_EQ(v->latitude, -2.5f);
    EXPECT_EQ(v->voltage, 12.5f);
    EXPECT_EQ(v->status, 3);
}

TEST(DiagnosticsTest, RowsFormatEveryValue)
{
    const RxFrame frame =
        rx_frame_of(cmd::DIAGNOSTIC, frame_bytes(1, 19, 34, 19.5f, -50.25f, 12.345f, 2));
    std::optional<DiagnosticValues> v = diagnostic_frame(frame);
    ASSERT_TRUE(v);
    const DiagnosticRows rows = diagnostic_rows(*v);
    // The rows follow the caption order. The first three carry their rules' lights, position and
    // voltage carry none, and the status row shows its word and light. Position uses six decimals,
    // and voltage rounds 12.345 to 12.35.
    const DiagnosticRow expected[DIAGNOSTIC_ROWS] = {
        {"1", Light::Green},        {"19", Light::Green},        {"34", Light::Green},
        {"19.500000", Light::None}, {"-50.250000", Light::None}, {"12.35", Light::None},
        {"Waiting", Light::Yellow},
    };
    for (int i = 0; i < DIAGNOSTIC_ROWS; ++i) {
        EXPECT_EQ(rows[i].text, expected[i].text) << "row " << i + 1;
        EXPECT_EQ(rows[i].light, expected[i].light) << "row " << i + 1;
    }
}

TEST(DiagnosticsTest, VoltageFormatPadsToThreeCharacters)
{
    // With two decimals every value already has at least four characters, so the width of 3 never
    // pads here and these cases check rounding and sign only, such as 123.456 becoming 123.46.
    const std::pair<float, const char*> cases[] = {
        {12.345f, "12.35"}, {0.0f, "0.00"}, {5.0f, "5.00"}, {-1.5f, "-1.50"}, {123.456f, "123.46"},
    };
    for (const auto& [volts, text] : cases) {
        const RxFrame frame = rx_frame_of(cmd::DIAGNOSTIC, frame_bytes(1, 20, 1, 0, 0, volts, 3));
        // Row index 5 is the voltage.
        EXPECT_EQ(diagnostic_rows(*diagnostic_frame(frame))[5].text, text) << volts;
    }
}

// The position is shown as printf's "%f" and the voltage as its "%3.2f"
// would show them, for every kind of value a float can hold.
TEST(DiagnosticsTest, FloatFormatsMatchPrintf)
{
    // The values cover signed zero, values near rounding edges, tiny and near-maximum magnitudes,
    // and a repeating fraction.
    const float values[] = {0.0f,  -0.0f,       19.5f, -50.25f, 12.345f,  0.005f, 0.015f,
                            1e-7f, 123456.789f, -1.0f, 3.4e38f, -3.4e38f, 1e30f,  7.0f / 3.0f};
    for (float f : values) {
        const RxFrame frame = rx_frame_of(cmd::DIAGNOSTIC, frame_bytes(1, 20, 1, f, f, f, 3));
        const DiagnosticRows rows = diagnostic_rows(*diagnostic_frame(frame));
        // 400 bytes holds "%f" of ±3.4e38, which prints 39 integer digits, a sign and six
        // decimals.
        char expected_f[400];
        char expected_v[400];
        std::snprintf(expected_f, sizeof expected_f, "%f", static_cast<double>(f));
        std::snprintf(expected_v, sizeof expected_v, "%3.2f", static_cast<double>(f));
        // Rows 3 and 4 are longitude and latitude, both given the same value here, so both must
        // match "%f".
        EXPECT_EQ(rows[3].text, expected_f) << f;
        EXPECT_EQ(rows[4].text, expected_f) << f;
        EXPECT_EQ(rows[5].text, expected_v) << f;
    }
}

TEST(DiagnosticsTest, CaptionsAreTheFixedEnglishTexts)
{
    const char* expected[DIAGNOSTIC_ROWS] = {
        "GSM Registered 0/1", "GSM CSQ [20-31 ok]", "GNSS HDOP [<35 ok]", "GNSS longitude",
        "GNSS latitude",      "Supply voltage",     "Connection status"};
    for (int i = 0; i < DIAGNOSTIC_ROWS; ++i)
        EXPECT_STREQ(DIAGNOSTIC_CAPTIONS[i], expected[i]);
}

TEST(DiagnosticsTest, OtherFramesAndShortFramesGiveNothing)
{
    const std::vector<uint8_t> whole = frame_bytes(1, 20, 5, 1, 2, 3, 3);
    EXPECT_TRUE(diagnostic_frame(rx_frame_of(cmd::DIAGNOSTIC, whole)));
    // Each of these lengths is short of the 17 bytes a diagnostic payload needs.
    for (size_t n : {0u, 1u, 4u, 16u}) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + n);
        EXPECT_FALSE(diagnostic_frame(rx_frame_of(cmd::DIAGNOSTIC, cut))) << n << " bytes";
    }
    // Longer frames carry more than the window reads; the first 17 bytes count.
    std::vector<uint8_t> longer = whole;
    longer.push_back(0x55);
    EXPECT_TRUE(diagnostic_frame(rx_frame_of(cmd::DIAGNOSTIC, longer)));
    // Only cmd::DIAGNOSTIC frames decode, whatever their payload, and command 0 does not either.
    for (uint8_t command : {cmd::REPLY, cmd::MEMORY_DATA, cmd::SIGNALS, uint8_t{0}})
        EXPECT_FALSE(diagnostic_frame(rx_frame_of(command, whole))) << int(command);
    // What the main loop leaves when nothing arrived.
    RxFrame nothing;
    EXPECT_FALSE(diagnostic_frame(nothing));
}

// The simulated unit sends its frames on its own at the chosen rate; they
// reach the program through the ordinary link.
TEST(DiagnosticsTest, SimulatedUnitSendsFramesAtItsRate)
{
    test::TempHome home;
    VirtualClock clock;
    // The simulated diagnostics hang on the bus unit and run on the virtual clock, so the test
    // sets the time and the frame rate.
    SimBus bus{clock};
    std::shared_ptr<SimDiagnostics> sim = install_sim_diagnostics(bus.unit(), clock);
    sim->period_ms = 200;
    sim->values.csq = 31;
    sim->values.voltage = 11.75f;
    bus.plug_kind(SimKind::Narrow);
    Link link{bus, clock};
    ASSERT_EQ(link.open_programmer(), OpenResult::Programmer);

    std::vector<DiagnosticValues> seen;
    std::vector<uint64_t> times;
    const uint64_t start = clock.now_ms();
    // Each pass advances virtual time by at least 10 ms, so arrival times are seen in 10 ms steps
    // counted from start.
    while (clock.now_ms() - start < 1000) {
        if (link.wait_turn() == FrameResult::Frame)
            if (std::optional<DiagnosticValues> v = diagnostic_frame(link.rx_frame)) {
                seen.push_back(*v);
                times.push_back(clock.now_ms() - start);
            }
        clock.sleep_ms(10);
    }
    // One at the start, then one every 200 ms: 0, 200, ..., 800 (and maybe
    // 1000 at the edge).
    ASSERT_GE(seen.size(), 5u);
    ASSERT_LE(seen.size(), 6u);
    // The gaps allow 50 ms either side of the 200 ms period for the 10 ms polling steps.
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 200u - 50u);
        EXPECT_LE(times[i] - times[i - 1], 200u + 50u);
    }
    EXPECT_EQ(seen.back().csq, 31);
    EXPECT_EQ(seen.back().voltage, 11.75f);
    // Every frame the simulator sent was received and decoded, with none lost or misread.
    EXPECT_EQ(sim->frames_sent, seen.size());

    // Period 0 stops them.
    sim->period_ms = 0;
    // At least 1000 further virtual ms with period 0 must bring no new frame.
    const uint64_t sent = sim->frames_sent;
    for (int i = 0; i < 100; ++i) {
        link.wait_turn();
        clock.sleep_ms(10);
    }
    EXPECT_EQ(sim->frames_sent, sent);
}

TEST(DiagnosticsTest, SimulatedCutFrameArrivesShort)
{
    test::TempHome home;
    VirtualClock clock;
    SimBus bus{clock};
    std::shared_ptr<SimDiagnostics> sim = install_sim_diagnostics(bus.unit(), clock);
    // Makes the simulator send a diagnostic frame with only 12 payload bytes instead of the 17 the
    // decoder needs.
    sim->frame_length = 12;
    // This test uses the wide layout and the test above the narrow one, so both framings carry
    // diagnostics.
    bus.plug_kind(SimKind::Wide);
    Link link{bus, clock};
    ASSERT_EQ(link.open_programmer(), OpenResult::Programmer);
    bool arrived = false;
    // Waits up to 20 turns for the first diagnostic frame, passing over other frames.
    for (int i = 0; i < 20 && !arrived; ++i)
        arrived =
            link.wait_turn() == FrameResult::Frame && link.rx_frame.command() == cmd::DIAGNOSTIC;
    ASSERT_TRUE(arrived);
    // The cut frame arrives intact at 12 bytes through the link, and the decoder then rejects it
    // as short, like the hand-cut payloads above.
    EXPECT_EQ(link.rx_frame.payload_len(), 12);
    EXPECT_FALSE(diagnostic_frame(link.rx_frame));
}

}  // namespace
}  // namespace qv
