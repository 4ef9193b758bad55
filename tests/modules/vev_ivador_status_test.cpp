// The VEV-IVADOR status frame: what the window shows for each kind of frame,
// the button rules, and the poll against the simulated module.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "i18n/ui_text.h"
#include "link/commands.h"
#include "modules/vev_ivador_status.h"
#include "sim/sim_vev_ivador.h"
#include "support/link_rig.h"

namespace qv {
namespace {

// Builds the smallest accepted status payload, 46 bytes; 45 bytes are refused below. Byte 0 is the
// values flag, byte 1 the programming state and byte 44 the interface flag.
std::vector<uint8_t> frame(uint8_t values_flag, uint8_t programming, uint8_t interface)
{
    std::vector<uint8_t> p(46, 0);
    p[0] = values_flag;
    p[1] = programming;
    p[44] = interface;
    return p;
}

// Little-endian: the least significant byte goes first. For example, 125 is stored as 7D 00 00 00
// from `at`.
void put32(std::vector<uint8_t>& p, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void put_float(std::vector<uint8_t>& p, size_t at, float f)
{
    // memcpy copies the float's 4-byte representation into an integer without type punning, and
    // put32 then lays it out little-endian like the integer fields.
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put32(p, at, bits);
}

class VevIvadorStatusTest : public ::testing::Test {
protected:
    int saved = lang_index();
    void SetUp() override { set_language(0); }
    void TearDown() override { set_language(saved); }
};

TEST_F(VevIvadorStatusTest, ValuesAndTheirFormats)
{
    std::vector<uint8_t> p = frame(0, 0, 1);
    put32(p, 2, 125);
    // -7 is stored as its two's-complement bits, 0xFFFFFFF9. The parser reads this field as
    // signed, so it prints "-7".
    put32(p, 6, static_cast<uint32_t>(-7));
    p[10] = 200;
    // The trip counter is printed with one decimal: 1234.56 becomes 1234.6. A value of -0.04
    // prints as "0.0" with no minus sign. An exact 0.0 empties only the trip line.
    put_float(p, 11, 1234.56f);
    auto v = parse_vev_ivador_status(p.data(), p.size());
    ASSERT_TRUE(v);
    EXPECT_EQ(v->values[0], "Program runtime: 125 [min]");
    EXPECT_EQ(v->values[1], "Engine runtime: -7 [s]");
    EXPECT_EQ(v->values[2],
              "Temperature: 200 [\xC2\xB0"
              "C]");
    EXPECT_EQ(v->values[3], "Trip counter: 1234.6 [km]");

    put_float(p, 11, -0.04f);
    EXPECT_EQ(parse_vev_ivador_status(p.data(), p.size())->values[3], "Trip counter: 0.0 [km]");
    // Exactly 0.0: an empty trip line, the others stay.
    put_float(p, 11, 0.0f);
    v = parse_vev_ivador_status(p.data(), p.size());
    EXPECT_EQ(v->values[3], "");
    EXPECT_EQ(v->values[0], "Program runtime: 125 [min]");
}

TEST_F(VevIvadorStatusTest, StatusFrameGivesStateTextAndValuesOrIsRefused)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> payload;
        bool valid;
        VevIvadorState state;
        const char* status;
        bool values;
    };
    // Byte 0 set to 1 hides the values and gives Ready; set to 0 it shows the values and gives
    // NotResponding. Programming values 1 and 2 give Programming with an empty status line, and 3
    // is refused. Interface byte 0 overrides programming.
    const Case cases[] = {
        {"values hidden, module answers", frame(1, 0, 1), true, VevIvadorState::Ready,
         "Module ready.", false},
        {"values shown, not answering", frame(0, 0, 1), true, VevIvadorState::NotResponding,
         "Module not responding.", true},
        {"programming 1", frame(1, 1, 1), true, VevIvadorState::Programming, "", false},
        {"programming 2", frame(0, 2, 1), true, VevIvadorState::Programming, "", true},
        {"programming 3 is invalid", frame(0, 3, 1), false, VevIvadorState::Ready, "", false},
        {"no interface", frame(0, 0, 0), true, VevIvadorState::InterfaceAbsent,
         "Interface not present.", true},
        {"no interface while programming", frame(1, 2, 0), true, VevIvadorState::InterfaceAbsent,
         "Interface not present.", false},
        {"too short", std::vector<uint8_t>(45, 0), false, VevIvadorState::Ready, "", false},
    };
    for (const Case& c : cases) {
        auto v = parse_vev_ivador_status(c.payload.data(), c.payload.size());
        // ASSERT stops the test on a validity mismatch, so a missing view is never read.
        ASSERT_EQ(v.has_value(), c.valid) << c.what;
        if (!v)
            continue;
        EXPECT_EQ(v->state, c.state) << c.what;
        EXPECT_EQ(v->status_text, c.status) << c.what;
        // Only the first value line is checked to see whether the values are shown.
        EXPECT_EQ(!v->values[0].empty(), c.values) << c.what;
    }
}

TEST_F(VevIvadorStatusTest, LampBytesGiveColoursForAtMost29Lamps)
{
    std::vector<uint8_t> p = frame(1, 2, 1);
    // Lamp bytes start at offset 16. Both 1 and 5 give red here, and programming state 2 turns the
    // programming lamp yellow.
    p[16 + 0] = 1;  // SERVICE ENGINE
    p[16 + 7] = 5;  // ENGINE STARTED
    p[43] = 1;      // LED
    p[45] = 1;      // AUX input
    auto v = parse_vev_ivador_status(p.data(), p.size());
    ASSERT_TRUE(v);
    EXPECT_EQ(v->lamps[0], LampColour::Red);
    EXPECT_EQ(v->lamps[1], LampColour::Off);
    EXPECT_EQ(v->lamps[7], LampColour::Red);
    EXPECT_EQ(v->lamps[VEV_IVADOR_LAMP_PROGRAMMING], LampColour::Yellow);
    EXPECT_EQ(v->lamps[VEV_IVADOR_LAMP_AUX_INPUT], LampColour::Red);
    EXPECT_TRUE(v->led);
    EXPECT_EQ(v->programming, 2);
    // A longer frame lights no more than 29 lamps.
    std::vector<uint8_t> longer = p;
    // The resize appends bytes of 1 after offset 46 and leaves the original bytes unchanged. Lamp
    // 1 must stay off, so the appended bytes do not feed the lamps read from the first frame.
    longer.resize(120, 1);
    v = parse_vev_ivador_status(longer.data(), longer.size());
    ASSERT_TRUE(v);
    EXPECT_EQ(v->lamps[1], LampColour::Off);
}

TEST(VevIvadorButtons, EachStateEnablesItsOwnCommands)
{
    using B = std::array<bool, VEV_IVADOR_COMMANDS>;
    // Ready enables the first six commands; Programming enables only the seventh; NotResponding
    // enables only the sixth; InterfaceAbsent enables none.
    EXPECT_EQ(vev_ivador_buttons(VevIvadorState::Ready),
              (B{true, true, true, true, true, true, false}));
    EXPECT_EQ(vev_ivador_buttons(VevIvadorState::Programming),
              (B{false, false, false, false, false, false, true}));
    EXPECT_EQ(vev_ivador_buttons(VevIvadorState::NotResponding),
              (B{false, false, false, false, false, true, false}));
    EXPECT_EQ(vev_ivador_buttons(VevIvadorState::InterfaceAbsent), B{});
}

TEST(VevIvadorLinkSim, AsksEveryFourthTurnAndReadsTheFrame)
{
    test::SimLinkRig rig;
    SimVevIvador module{rig.unit()};
    module.set_lamp(2, true);
    VevIvadorLink vev_ivador{rig.link};
    int views = 0;
    for (int turn = 0; turn < 12; ++turn) {
        if (rig.link.wait_turn() != FrameResult::Frame)
            rig.link.rx_frame.set_command(0);
        if (auto v = vev_ivador.poll()) {
            ++views;
            EXPECT_EQ(v->lamps[2], LampColour::Red);
            EXPECT_EQ(v->state, VevIvadorState::Ready);
        }
    }
    // Twelve turns give three status requests, one every fourth turn. At least two of those
    // replies come back as parsed views within the loop.
    EXPECT_EQ(module.status_requests, 3u);
    EXPECT_GE(views, 2);
    // The command goes out on a later turn. After five turns the simulated module has received
    // 0xFE, and its byte 1 reads 1.
    vev_ivador.send(0xFE);
    for (int i = 0; i < 5; ++i)
        rig.link.wait_turn();
    ASSERT_EQ(module.commands, std::vector<uint8_t>{0xFE});
    EXPECT_EQ(module.status[1], 1);
}

}  // namespace
}  // namespace qv
