// Loading, defaults and writing of the configuration, headless: the flows
// run over ValueControls against the simulated unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "config/config_io.h"
#include "config/vehicle_table.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "link/commands.h"
#include "link/link.h"
#include "link/unit_memory.h"
#include "sim/sim_bus.h"

namespace qv {
namespace {

using F = ConfigField;
using Bytes = std::vector<uint8_t>;

// Fixture that puts a simulated unit, a link, value controls and a ConfigIo together. Each test
// calls start() before touching io or controls, because both are created there. The io callbacks
// write into the vectors and counters below, so tests can check what the user would have seen and
// answered.
class ConfigIoTest : public ::testing::Test {
protected:
    VirtualClock clock;
    SimBus bus{clock};
    Link link{bus, clock};
    UnitFacts facts;
    std::unique_ptr<ValueControls> controls;
    std::unique_ptr<ConfigIo> io;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    // Returned by every ask_question call, so a test decides the user's answer before it writes.
    bool answer_yes = false;
    // Counts calls of io->busy_off; the tests expect exactly one, on a declined firmware question.
    int busy_offs = 0;
    // Levels passed to io->change_firmware, in call order.
    std::vector<int64_t> firmware_changes;
    bool flash_starts = true;  // what the firmware change answers

    // variant: 'A', 'B' or 0, as identification found it.
    void start(uint16_t firmware, char variant)
    {
        // Plugs the programmer and builds fresh controls and io for this firmware and variant. The
        // test memory is set up before this call and stays as it was. ASSERT_EQ inside this helper
        // returns only from start(), not from the test, so a failed open shows up as later
        // failures.
        SimUnit& u = unit();
        u.received.clear();  // the unit outlives unplugging
        u.set_firmware_version(firmware);
        // Maps the identified variant onto the simulated unit's number: 'A' gives 1, 'B' gives 2,
        // and anything else gives 0.
        u.variant = variant == 'A' ? 1 : variant == 'B' ? 2 : 0;
        bus.plug_programmer();
        ASSERT_EQ(link.open_programmer(), OpenResult::Programmer);
        facts.device_type = 612;
        facts.firmware_version = firmware;
        facts.firmware_variant = variant;
        // The controls take the firmware because their option lists and rows depend on it, so they
        // must be rebuilt for every start().
        controls = std::make_unique<ValueControls>(firmware, vehicle_table());
        // The callbacks are set after construction and replace any earlier ones, so a loop that
        // calls start() again gets handlers that write into the same fixture state.
        io = std::make_unique<ConfigIo>(link, facts, *controls);
        io->show_message = [this](const std::string& t) { messages.push_back(t); };
        io->ask_question = [this](const std::string& t) {
            questions.push_back(t);
            return answer_yes;
        };
        io->busy_off = [this] { ++busy_offs; };
        io->change_firmware = [this](int64_t level) {
            firmware_changes.push_back(level);
            return flash_starts;
        };
    }

    SimUnit& unit() { return bus.unit(); }
    // Writes straight into simulated memory without sending frames, so it leaves received and
    // frames_received unchanged. Tests use it to prepare the unit before start().
    void put(uint16_t address, const Bytes& bytes)
    {
        std::copy(bytes.begin(), bytes.end(), unit().memory.begin() + address);
    }
    // Returns a copy of n bytes, so comparing a snapshot taken before a write with one taken after
    // shows every byte the write touched.
    Bytes memory(uint16_t address, size_t n)
    {
        return Bytes(unit().memory.begin() + address, unit().memory.begin() + address + n);
    }
    // Frames with this command the unit has received.
    int received(uint8_t command)
    {
        // Counts every frame in received with this command, in either direction of use, for
        // example CONFIG_APPLY frames after a save.
        return static_cast<int>(
            std::count_if(unit().received.begin(), unit().received.end(),
                          [&](const SimFrame& f) { return f.command == command; }));
    }
    // Read requests (either form) for an address.
    int reads_of(uint16_t address)
    {
        // In the extended form the first two payload bytes are the address, high byte first, and a
        // third byte follows. In the short form the first byte is an offset from 0x200, so that
        // form only reaches 0x200 to 0x2FF. Counting both forms lets one check cover old and new
        // firmware.
        int n = 0;
        for (const SimFrame& f : unit().received) {
            if (f.command == cmd::MEMORY_READ_EXT && f.payload.size() == 3 &&
                (f.payload[0] << 8 | f.payload[1]) == address)
                ++n;
            if (f.command == cmd::MEMORY_READ && f.payload.size() == 2 &&
                0x200 + f.payload[0] == address)
                ++n;
        }
        return n;
    }
    // Every memory byte differs from its neighbours, so a stray write shows.
    void fill_pattern()
    {
        // Byte i is the low eight bits of i*7 + (i>>8) + 1. For example byte 0 is 1 and byte 1 is
        // 8, so neighbours inside a 256-byte page differ by 7. This way a write of any old
        // neighbour's value still changes the byte.
        for (size_t i = 0; i < SimUnit::MEMORY_SIZE; ++i)
            unit().memory[i] = static_cast<uint8_t>(i * 7 + (i >> 8) + 1);
    }
};

// --------------------------------------------------------------- loading

struct Expect {
    // The raw value decoded from the unit's bytes.
    F field;
    int64_t loaded;
    // The list index the control shows, or -1 when the value has no entry in this firmware's list.
    int position;
};

struct LoadCase {
    const char* name;
    uint16_t firmware;
    char variant;
    std::vector<Expect> expect;
    bool inputs_read;  // block 0x3DE comes from the unit
};

TEST_F(ConfigIoTest, LoadFillsEveryControlFromTheUnitBytes)
{
    // One memory image is loaded by two firmwares. The case with the current firmware reads every
    // block with the extended form. The case with old firmware shows shorter lists and a block it
    // cannot read.
    const LoadCase cases[] = {
        {"current firmware",
         0x041E,
         'A',
         {{F::OperatingMode, 5, 5},
          {F::GreyWireActiveSignal, 3, 3},
          {F::HazardLightsMode, 4, 4},
          {F::CanBusControl, 9, 9},
          {F::AudibleConfirmation, 1, 1},
          {F::PowerWindows, 6, 6},
          {F::AntiHijackFunction, 4, 4},
          {F::Rearming, 3, 3},
          {F::DisarmingOrvikRemotesOnly, 2, 2},
          {F::GreyWireSignalMinLength, 4, 4},
          {F::Immobiliser, 6, 6},
          {F::Siren, 2, 2},
          {F::InhibitArm, 7, 0},
          {F::HazardBlink, 1, 1},
          {F::DTrunkCheck, 2, 2},
          {F::Prealarm3x, 1, 1},
          {F::SmsPowerSupplyStatus, 2, 2},
          {F::SupplyVoltage, 2, 2},
          {F::DoorsUnlockWithTrunk, 1, 1},
          {F::WejDod, 2, 2},
          {F::AutorizePa, 0, 0}},
         true},
        // Lists of old firmware are shorter: stored positions beyond them
        // leave the control without a selection. The one-byte memory form
        // cannot reach 0x3DE: that block keeps the defaults' bytes.
        {"one-byte memory form",
         0x0344,
         0,
         {{F::OperatingMode, 5, 5},
          {F::HazardLightsMode, 4, -1},
          {F::CanBusControl, 9, -1},
          {F::PowerWindows, 6, -1},
          {F::AntiHijackFunction, 4, -1},
          {F::Rearming, 3, -1},
          {F::Immobiliser, 6, -1},
          {F::Siren, 2, -1},
          {F::InhibitArm, 7, 0},
          {F::Prealarm3x, 1, 0},  // no row: the hidden pair stands at 0
          {F::DoorsUnlockWithTrunk, 0, 0},
          {F::WejDod, 0, 0},
          {F::AutorizePa, 0, 0}},
         false},
    };
    // Unplugging before the memory is changed and start() plugs again means each case opens a new
    // session on the same simulated unit.
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        bus.unplug();
        // Bytes not set below read as 0xFF, so any field the load reads from an unset byte would
        // show up as unexpected.
        unit().memory.fill(0xFF);
        // Level code 0x1C is 28, which stands for level 29, because codes 0 to 253 store the level
        // minus one. The last byte is the fixed 0x208 byte.
        put(0x200, {0x05, 0x1C, 0x03, 0x04, 0x09, 0x01, 0x06, 0x04, 0x01});
        // 0x4D is 77, the ignore code. The siren byte 3 loads as 2, and inhibit byte 7 loads as 7
        // but shows position 0.
        put(0x20C, {0x03, 0x02, 0x4D, 0x04, 0x00, 0x06, 0x03, 0x07, 0x01, 0x02, 0x01});
        // Bytes 1 and 2 repeat the disarming value and the ignore code. 0x53 is the threshold, 83
        // * 0.1 + 4.0 = 12.3 V.
        put(0x21C, {0x02, 0x02, 0x4D, 0x53});
        put(0x2C6, {0x02, 0x00, 0x00, 0x03, 0x00});  // vehicle 3: Acura TL, level 29
        put(0x3DE, {0x01, 0x02, 0x05});              // autorizepa above 1 reads as 0
        start(c.firmware, c.variant);

        EXPECT_TRUE(io->load_configuration(LoadFromUnit));
        for (const Expect& e : c.expect) {
            SCOPED_TRACE(field_info(e.field).key);
            EXPECT_EQ(controls->loaded(e.field), e.loaded);
            EXPECT_EQ(controls->position(e.field), e.position);
        }
        // The level and ignore code are text entries, so both the shown text and the loaded number
        // are checked.
        EXPECT_EQ(controls->entry_text(F::CanLevel), "29");
        EXPECT_EQ(controls->loaded(F::CanLevel), 29);
        EXPECT_EQ(controls->entry_text(F::CanBusIgnoreCode), "77");
        EXPECT_EQ(controls->loaded(F::CanBusIgnoreCode), 77);
        // Threshold byte 0x53 above firmware 3.00: 0x53 * 0.1 + 4.0.
        EXPECT_EQ(controls->voltage_text(), "12.3");
        EXPECT_EQ(controls->loaded_voltage_text(), "12.3");
        // The stored identifier picks the second model of level 29.
        EXPECT_EQ(controls->selected_vehicle_id(), 3);
        // Firmware 0x0344 uses only the one-byte read form, so block 0x3DE is never requested.
        EXPECT_EQ(reads_of(0x3DE), c.inputs_read ? 1 : 0);
        // A load leaves the Save button unmarked even when single controls stay marked.
        EXPECT_FALSE(controls->save_marked());
        // A control that cannot show its loaded value (inhibitarm 7, or a
        // position beyond the list) stays marked, the Save button does not.
        for (const Expect& e : c.expect)
            EXPECT_EQ(controls->marked(e.field), e.position != e.loaded) << field_info(e.field).key;
        // Exactly one message, and the load asks no question.
        EXPECT_EQ(messages, std::vector<std::string>{ui_text(TXT_CONFIG_LOADED)});
    }
}

TEST_F(ConfigIoTest, ExtendedLevelIsReadFromTheExtensionBytesAndMismatchReplacesTheMessage)
{
    // Code 0xFE at 0x201 marks an extended level, so the load must also read the two extension
    // bytes.
    put(0x200, {0x03, 0xFE, 0, 0, 0, 0, 0, 0, 1});
    // 0x217 holds the high byte and 0x210 the low byte of level minus one: 0x012B is 299, which
    // gives level 300.
    put(0x217, {0x01});
    put(0x210, {0x2B});
    // Bytes 2 and 3 hold the vehicle identifier high byte first: 0x0106 is 262.
    put(0x2C6, {0x00, 0x00, 0x01, 0x06, 0x00});  // Toyota Corolla: 300 is its alt level
    start(0x041E, 'A');
    EXPECT_TRUE(io->load_configuration(LoadFromUnit));
    EXPECT_EQ(controls->entry_text(F::CanLevel), "300");
    EXPECT_EQ(controls->loaded(F::CanLevel), 300);
    EXPECT_EQ(controls->selected_vehicle_id(), 262);
    // 0x217 is asked before 0x210.
    std::vector<uint16_t> order;
    // Extended reads in the order sent. order[0] is the read of block 0x200.
    for (const SimFrame& f : unit().received)
        if (f.command == cmd::MEMORY_READ_EXT)
            order.push_back(f.payload[0] << 8 | f.payload[1]);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[1], 0x217);
    EXPECT_EQ(order[2], 0x210);
    // Level 300 needs firmware of group B; the unit runs A.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages.back(), ui_text(TXT_FIRMWARE_LEVEL_MISMATCH));
    EXPECT_TRUE(questions.empty()) << "a load never asks";
}

TEST_F(ConfigIoTest, DefaultsFillTheControlsWithoutTouchingTheUnit)
{
    // Each pass starts from a fresh pattern and a fresh start(), and then loads defaults.
    for (LoadSource first : {LoadSilent, LoadDefaults}) {
        SCOPED_TRACE(first);
        bus.unplug();
        messages.clear();
        fill_pattern();
        start(0x041E, 'A');
        const Bytes before = memory(0x200, 0x200);
        // No frame counted after this point means the defaults come from the program, not from the
        // unit.
        const uint64_t frames = unit().frames_received;
        EXPECT_TRUE(io->load_configuration(LoadDefaults));
        EXPECT_EQ(unit().frames_received, frames);
        EXPECT_EQ(memory(0x200, 0x200), before);
        EXPECT_EQ(messages, std::vector<std::string>{ui_text(TXT_DEFAULTS_LOADED)});
        // The default image gives operating mode 3, level 3 and rearming 1. The supply selector
        // byte 0xFF shows no selection, and 4.0 V is the lowest threshold in 0.1 V steps.
        EXPECT_EQ(controls->loaded(F::OperatingMode), 3);
        EXPECT_EQ(controls->entry_text(F::CanLevel), "3");
        EXPECT_EQ(controls->loaded(F::Rearming), 1);
        EXPECT_EQ(controls->position(F::GreyWireSignalMinLength), 2);
        EXPECT_EQ(controls->position(F::SmsPowerSupplyStatus), 1);
        EXPECT_EQ(controls->position(F::SupplyVoltage), -1);
        EXPECT_EQ(controls->voltage_text(), "4.0");
        // 0xFFFF matches no model: the first model of level 3.
        EXPECT_EQ(controls->selected_vehicle_id(), 16);
        EXPECT_FALSE(controls->save_marked());
        // Only the selector, whose byte FF lies outside its list, differs
        // from what its control can show (its box is hidden).
        for (int i = 0; i < CONFIG_FIELD_COUNT; ++i)
            EXPECT_EQ(controls->marked(static_cast<F>(i)), static_cast<F>(i) == F::SupplyVoltage)
                << field_info(static_cast<F>(i)).key;
    }
}

TEST_F(ConfigIoTest, SilentLoadShowsNothingWhenTheLevelSuits)
{
    // Level code 0x02 is level 3. Nothing in it conflicts with variant 'A', so the silent load has
    // nothing to report.
    put(0x200, {0x03, 0x02, 0, 0, 0, 0, 0, 0, 1});
    start(0x041E, 'A');
    EXPECT_TRUE(io->load_configuration(LoadSilent));
    EXPECT_TRUE(messages.empty());
    // A successful load refreshes the controls once.
    EXPECT_EQ(controls->refresh_count(), 1);
}

TEST_F(ConfigIoTest, FailedReadStopsTheLoadAtItsBlock)
{
    // The order in which the load reads: the main block, then the two extension bytes (asked for
    // because 0x201 holds 0xFE), then the remaining blocks.
    const uint16_t order[] = {0x200, 0x217, 0x210, 0x20C, 0x21C, 0x2C6, 0x3DE};
    for (size_t failing = 0; failing < std::size(order); ++failing) {
        SCOPED_TRACE(order[failing]);
        bus.unplug();
        messages.clear();
        // Zeroed memory with 0x20C set to 2 gives rearming a value that differs from the value
        // after a failed load.
        unit().memory.fill(0);
        put(0x200, {0x05, 0xFE});  // the extension is read too
        put(0x20C, {0x02});
        const uint16_t dead = order[failing];
        // The handler takes the read of the dead address and sends no reply, so the link runs out
        // of attempts on it. Reads of other addresses go on to the normal handling, because the
        // handler returns false for them.
        unit().set_handler(cmd::MEMORY_READ_EXT, [dead](SimUnit&, const SimFrame& f) {
            return f.payload.size() == 3 && (f.payload[0] << 8 | f.payload[1]) == dead;
        });
        start(0x041E, 'A');
        EXPECT_FALSE(io->load_configuration(LoadFromUnit));
        EXPECT_EQ(messages, std::vector<std::string>{ui_text(TXT_CONFIG_LOAD_ERROR)});
        // A failed load never refreshes the controls, but values from blocks read before the
        // failure are already loaded.
        EXPECT_EQ(controls->refresh_count(), 0);
        // The failing block is retried MEMORY_READ_ATTEMPTS times and then the load stops, so no
        // later block is read.
        EXPECT_EQ(reads_of(dead), MEMORY_READ_ATTEMPTS);
        for (size_t later = failing + 1; later < std::size(order); ++later)
            EXPECT_EQ(reads_of(order[later]), 0) << std::hex << order[later];
        // The options of block 0x200 are set before its extension is read.
        EXPECT_EQ(controls->loaded(F::OperatingMode), failing > 0 ? 5 : 0);
        // Rearming comes from block 0x20C, index 3 in the order, so it is loaded only when failing
        // is 4 or more.
        EXPECT_EQ(controls->loaded(F::Rearming), failing > 3 ? 2 : 0);
        // The handler is removed so the next pass, and the fixture, start with normal reads.
        unit().set_handler(cmd::MEMORY_READ_EXT, nullptr);
    }
}

// --------------------------------------------------------------- writing

struct TextCase {
    // Text typed into the CAN level entry.
    const char* level;
    const char* ignore_code;
    // Expected write result and the one message shown for it.
    WriteResult result;
    TextId message;
};

TEST_F(ConfigIoTest, WriteValidatesBothNumbersBeforeAnythingIsWritten)
{
    // Level 255 and 256 are refused because their codes would mean other levels. Signs, spaces,
    // letters and values that overflow are refused too. The ignore code must be 0 to 255. When
    // both are bad, the level is reported.
    const TextCase cases[] = {
        {"255", "0", WriteResult::BadLevel, TXT_CAN_LEVEL_RANGE},
        {"256", "0", WriteResult::BadLevel, TXT_CAN_LEVEL_RANGE},
        {"65536", "0", WriteResult::BadLevel, TXT_CAN_LEVEL_RANGE},
        {"-1", "0", WriteResult::BadLevel, TXT_CAN_LEVEL_RANGE},
        {"12a", "0", WriteResult::BadLevel, TXT_CAN_LEVEL_RANGE},
        {" 12", "0", WriteResult::BadLevel, TXT_CAN_LEVEL_RANGE},
        {"99999999999999999999", "0", WriteResult::BadLevel, TXT_CAN_LEVEL_RANGE},
        {"3", "256", WriteResult::BadIgnoreCode, TXT_IGNORE_CODE_RANGE},
        {"3", "-1", WriteResult::BadIgnoreCode, TXT_IGNORE_CODE_RANGE},
        {"3", "1a", WriteResult::BadIgnoreCode, TXT_IGNORE_CODE_RANGE},
        {"255", "256", WriteResult::BadLevel, TXT_CAN_LEVEL_RANGE},  // the level is looked at first
        {"", "0", WriteResult::Saved, TXT_CONFIG_SAVED},             // empty is level 0
        {"65535", "", WriteResult::Saved, TXT_CONFIG_SAVED},         // and ignore code 0
        {"254", "255", WriteResult::Saved, TXT_CONFIG_SAVED},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " / " + c.ignore_code);
        bus.unplug();
        messages.clear();
        fill_pattern();
        // Variant 0 means unknown, so a valid save never stops at the firmware question.
        start(0x041E, 0);
        const Bytes before = memory(0x200, 0x200);
        const uint64_t frames = unit().frames_received;
        controls->type_entry(F::CanLevel, c.level);
        controls->type_entry(F::CanBusIgnoreCode, c.ignore_code);
        EXPECT_EQ(io->write_configuration(), c.result);
        EXPECT_EQ(messages, std::vector<std::string>{ui_text(c.message)});
        if (c.result == WriteResult::Saved) {
            // The pattern makes sure that any saved block changes memory.
            EXPECT_NE(memory(0x200, 0x200), before);
            EXPECT_EQ(received(cmd::CONFIG_APPLY), 1);
        } else {
            // A refused write sends nothing: the frame count and all memory stay as they were.
            EXPECT_EQ(memory(0x200, 0x200), before);
            EXPECT_EQ(unit().frames_received, frames) << "nothing reaches the unit";
        }
    }
}

struct WriteCase {
    // Firmware of the unit. It decides the threshold steps, whether the extension and block 0x3DE
    // are written, and which rows exist.
    uint16_t firmware;
    char variant;
    uint8_t threshold;  // 12.7 V in the firmware's steps
    bool extension;     // 0x210 and 0x217 written
    bool inputs;        // block 0x3DE written
    // The expected prealarm byte. Rows for doors, white-red input and panic button are only shown
    // from certain firmware, so their expected bytes are 0 below that.
    uint8_t prealarm;   // 0 where the pair has no row
    uint8_t doors;
    uint8_t panic_button;
};

TEST_F(ConfigIoTest, WriteStoresExactlyTheExpectedBytes)
{
    // 0x0300 writes 0x6A = 106 from 12.7 / 0.12 + 0.5, and neither the extension nor 0x3DE. 0x0350
    // uses 0.1 V steps from 4 V, (12.7 - 4) * 10 = 87, and writes both. Only 0x041E has the doors
    // and panic rows.
    const WriteCase cases[] = {
        {0x0300, 0, 0x6A, false, false, 0, 0, 0},  // 12.7 / 0.12 + 0.5 = 106
        {0x0350, 0, 0x57, true, true, 1, 0, 0},    // (12.7 - 4) * 10 = 87
        {0x041E, 'B', 0x57, true, true, 1, 1, 1},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.firmware);
        bus.unplug();
        messages.clear();
        fill_pattern();
        start(c.firmware, c.variant);
        // A snapshot of the whole memory. After the expected bytes are patched into it, one
        // compare catches a write anywhere else.
        Bytes expected = memory(0, 0x10000);

        const std::pair<F, int> choices[] = {{F::OperatingMode, 4},
                                             {F::GreyWireActiveSignal, 1},
                                             {F::HazardLightsMode, 2},
                                             {F::CanBusControl, 5},
                                             {F::AudibleConfirmation, 1},
                                             {F::PowerWindows, 1},
                                             {F::AntiHijackFunction, 3},
                                             {F::Rearming, 1},
                                             {F::DisarmingOrvikRemotesOnly, 2},
                                             {F::GreyWireSignalMinLength, 3},
                                             {F::Immobiliser, 5},
                                             {F::Siren, 2},
                                             {F::InhibitArm, 3},
                                             {F::HazardBlink, 2},
                                             {F::DTrunkCheck, 1},
                                             {F::Prealarm3x, 1},
                                             {F::SmsPowerSupplyStatus, 2},
                                             {F::SupplyVoltage, 2},
                                             {F::DoorsUnlockWithTrunk, 1},
                                             {F::WejDod, 3},
                                             {F::AutorizePa, 1}};
        // Every option and radio field gets a position, so each written byte differs from the
        // pattern.
        for (auto [field, position] : choices)
            controls->choose(field, position);
        controls->type_entry(F::CanLevel, "300");  // selects Toyota RAV4, id 263
        controls->type_entry(F::CanBusIgnoreCode, "200");
        controls->type_voltage("12.7");
        ASSERT_EQ(controls->selected_vehicle_id(), 263);

        auto set = [&](uint16_t address, const Bytes& bytes) {
            std::copy(bytes.begin(), bytes.end(), expected.begin() + address);
        };
        set(0x200, {0x04, 0xFE, 0x01, 0x02, 0x05, 0x01, 0x01, 0x03, 0x01});
        set(0x20C, {0x01, 0x02, 0xC8, 0x03, 0x00, 0x05, 0x03, 0x03, 0x02, 0x01, c.prealarm});
        // 300 - 1 = 0x012B, so 0x210 gets 0x2B and 0x217 gets 0x01, and only firmware that writes
        // the extension stores them.
        if (c.extension) {
            set(0x210, {0x2B});
            set(0x217, {0x01});
        }
        set(0x21C, {0x02, 0x02, 0xC8, c.threshold});
        set(0x2C6, {0x02, 0x00, 0x01, 0x07, 0x00});
        if (c.inputs)
            set(0x3DE, {c.doors, 0x03, c.panic_button});

        EXPECT_EQ(io->write_configuration(), WriteResult::Saved);
        EXPECT_EQ(memory(0, 0x10000), expected);
        EXPECT_EQ(messages, std::vector<std::string>{ui_text(TXT_CONFIG_SAVED)});
        EXPECT_EQ(received(cmd::CONFIG_APPLY), 1);
        // The apply command is the last frame of the save.
        EXPECT_EQ(unit().received.back().command, cmd::CONFIG_APPLY);
        EXPECT_FALSE(controls->save_marked());
        EXPECT_EQ(controls->loaded(F::CanLevel), 300);
        EXPECT_EQ(controls->loaded(F::Siren), 2);
        EXPECT_EQ(controls->loaded_voltage_text(), "12.7");
        // What was written is loaded now; a block the unit cannot hold keeps
        // its loaded values.
        for (int i = 0; i < CONFIG_FIELD_COUNT; ++i) {
            const auto field = static_cast<F>(i);
            const bool unwritten = !c.inputs && field_info(field).address >= 0x3DE;
            const bool changed = controls->position(field) != 0;
            EXPECT_EQ(controls->marked(field), unwritten && changed) << field_info(field).key;
        }
    }
}

TEST_F(ConfigIoTest, OldFirmwareWritesTheExtendedCodeWithoutTheExtension)
{
    fill_pattern();
    start(0x0344, 0);
    const Bytes before = memory(0x200, 0x200);
    // Level 257 needs the extension, but firmware 0x0344 cannot take it. Only code 0xFE reaches
    // 0x201, and 0x210 gets the 0 that block 0x20C holds there.
    controls->type_entry(F::CanLevel, "257");
    EXPECT_EQ(io->write_configuration(), WriteResult::Saved);
    EXPECT_EQ(memory(0x201, 1), Bytes{0xFE});
    EXPECT_EQ(memory(0x210, 1), Bytes{0x00}) << "from block 0x20C";
    EXPECT_EQ(memory(0x217, 1), Bytes(before.begin() + 0x17, before.begin() + 0x18));
    EXPECT_EQ(memory(0x3DE, 3), Bytes(before.begin() + 0x1DE, before.begin() + 0x1E1));
    // No extended-form write frame is sent at all on this firmware.
    EXPECT_EQ(received(cmd::MEMORY_WRITE_EXT), 0);
}

TEST_F(ConfigIoTest, WriteFailureInTheThirdBlockKeepsTheFirstTwo)
{
    fill_pattern();
    // The unit acknowledges the write at 0x21C but keeps the old bytes, so
    // the read-back differs.
    unit().set_handler(cmd::MEMORY_WRITE_EXT, [](SimUnit& u, const SimFrame& f) {
        if (f.payload.size() >= 3 && (f.payload[0] << 8 | f.payload[1]) == 0x21C) {
            u.reply(cmd::REPLY, {cmd::MEMORY_WRITE_EXT});
            return true;
        }
        return false;
    });
    start(0x041E, 'A');
    const Bytes before = memory(0x200, 0x200);
    controls->choose(F::OperatingMode, 2);
    // Level 262 needs the extension (262 - 1 = 0x0105), so 0x217 gets 0x01 and 0x210 gets 0x05.
    controls->type_entry(F::CanLevel, "262");
    const int refreshes = controls->refresh_count();
    EXPECT_EQ(io->write_configuration(), WriteResult::WriteError);
    EXPECT_EQ(messages, std::vector<std::string>{ui_text(TXT_WRITE_ERROR)});
    EXPECT_EQ(memory(0x200, 2), (Bytes{0x02, 0xFE}));
    // Block 0x20C has 0 at 0x210, so 0x05 there shows that the extension was written after that
    // block and before block 0x21C.
    EXPECT_EQ(memory(0x20C + 4, 1), Bytes{0x05}) << "0x210 written after block 0x20C";
    EXPECT_EQ(memory(0x217, 1), Bytes{0x01});
    for (uint16_t untouched : {0x21C, 0x2C6, 0x3DE})
        EXPECT_EQ(memory(untouched, 3), Bytes(before.begin() + (untouched - 0x200),
                                              before.begin() + (untouched - 0x200) + 3))
            << std::hex << untouched;
    // A failed write never sends the apply command and does not refresh the controls.
    EXPECT_EQ(received(cmd::CONFIG_APPLY), 0);
    EXPECT_EQ(controls->refresh_count(), refreshes);
    EXPECT_TRUE(controls->save_marked()) << "the marks are not refreshed";
}

struct MatchCase {
    // Case label, the unit's identified variant and the level text typed before the save.
    const char* name;
    char variant;
    const char* level;
    // Whether the firmware question is asked, and the answer given to it.
    bool asked;
    bool yes;
    WriteResult result;
    std::vector<TextId> messages;
};

TEST_F(ConfigIoTest, WriteChecksTheFirmwareVariantAfterWriting)
{
    // Level 29 belongs to group A and level 136 to group B. Levels 3, 5000 and 0 belong to no
    // group, and an unknown variant is never compared. Only a real mismatch asks the question.
    const MatchCase cases[] = {
        {"A firmware, A level", 'A', "29", false, false, WriteResult::Saved, {TXT_CONFIG_SAVED}},
        {"A firmware, blank level", 'A', "3", false, false, WriteResult::Saved, {TXT_CONFIG_SAVED}},
        {"A firmware, level beyond the table",
         'A',
         "5000",
         false,
         false,
         WriteResult::Saved,
         {TXT_CONFIG_SAVED}},
        {"variant unknown", 0, "136", false, false, WriteResult::Saved, {TXT_CONFIG_SAVED}},
        {"level 0", 'B', "", false, false, WriteResult::Saved, {TXT_CONFIG_SAVED}},
        {"A firmware, B level, No", 'A', "136", true, false, WriteResult::Declined, {}},
        {"B firmware, A level, Yes", 'B', "29", true, true, WriteResult::ChangeFirmware, {}},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        bus.unplug();
        messages.clear();
        questions.clear();
        firmware_changes.clear();
        busy_offs = 0;
        answer_yes = c.yes;
        start(0x041E, c.variant);
        controls->type_entry(F::CanLevel, c.level);
        EXPECT_EQ(io->write_configuration(), c.result);
        std::vector<std::string> texts;
        for (TextId text : c.messages)
            texts.push_back(ui_text(text));
        EXPECT_EQ(messages, texts);
        EXPECT_EQ(questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(questions[0], ui_text(TXT_CAN_LEVEL_NEEDS_FIRMWARE));
        }
        EXPECT_EQ(received(cmd::CONFIG_APPLY), 1) << "everything is written before the question";
        // busy_off is called only when the user declines the firmware change.
        EXPECT_EQ(busy_offs, c.result == WriteResult::Declined ? 1 : 0);
        // On Yes the level that needs the other firmware is handed over once.
        if (c.result == WriteResult::ChangeFirmware)
            EXPECT_EQ(firmware_changes, std::vector<int64_t>{29});
        else
            EXPECT_TRUE(firmware_changes.empty());
    }
}

TEST_F(ConfigIoTest, SaveThenLoadGivesBackTheSameControls)
{
    fill_pattern();
    start(0x041E, 'A');
    controls->choose(F::HazardLightsMode, 5);
    controls->choose(F::Siren, 2);
    controls->choose(F::SupplyVoltage, 0);
    controls->type_entry(F::CanLevel, "3");
    // The false argument and the vehicle identifiers are passed as they stand; the test reads back
    // identifier 19.
    controls->select_vehicle(3, 19, false);  // Audi Q3, the second model of level 3
    ASSERT_EQ(io->write_configuration(), WriteResult::Saved);

    // New controls and a new reader on the same link, so the values can only come from the unit's
    // memory.
    ValueControls again(0x041E, vehicle_table());
    ConfigIo reader(link, facts, again);
    ASSERT_TRUE(reader.load_configuration(LoadFromUnit));
    for (int i = 0; i < CONFIG_FIELD_COUNT; ++i) {
        const auto field = static_cast<F>(i);
        const FieldKind kind = field_info(field).kind;
        // Only list fields are compared position by position; the entries and the vehicle are
        // checked below.
        if (kind == FieldKind::Option || kind == FieldKind::Radio) {
            EXPECT_EQ(again.position(field), controls->position(field)) << field_info(field).key;
        }
    }
    EXPECT_EQ(again.selected_vehicle_id(), 19);
    EXPECT_EQ(again.entry_text(F::CanLevel), "3");
    EXPECT_EQ(unit().memory[0x212], 3) << "digital siren stored as 3";
}

struct VoltageCase {
    // Position chosen in the supply selector. -1 means no selection.
    int selector;
    const char* text;
    WriteResult result;
    // Only checked when the save succeeds.
    uint8_t threshold;  // byte 3 of block 0x21C when written (firmware above 3.53)
    // Whether the typed text becomes the loaded voltage text after the save.
    bool text_taken;    // the text becomes the loaded text
};

TEST_F(ConfigIoTest, VoltageFieldReadsEitherSeparatorAndRefusesNonNumbers)
{
    // The typed text is parsed only when the selector is "other" or empty. Comma and point both
    // work, and a leading space and trailing V are accepted: 13.0 gives (13.0 - 4) * 10 = 90. The
    // 12 V and 24 V choices store fixed voltages of 11.0 and 22.0 and ignore the text, even text
    // that is not a number. With no selection, 14.2 gives 102.
    const VoltageCase cases[] = {
        {SUPPLY_OTHER, "12.5", WriteResult::Saved, 85, true},
        {SUPPLY_OTHER, "12,5", WriteResult::Saved, 85, true},
        {SUPPLY_OTHER, " 13,0V", WriteResult::Saved, 90, true},
        {SUPPLY_OTHER, "abc", WriteResult::BadVoltage, 0, false},
        {SUPPLY_OTHER, "", WriteResult::BadVoltage, 0, false},
        {SUPPLY_OTHER, ",", WriteResult::BadVoltage, 0, false},
        {SUPPLY_12V, "abc", WriteResult::Saved, 70, false},    // 11.0 V, the field not used
        {SUPPLY_24V, "12,5", WriteResult::Saved, 180, false},  // 22.0 V
        {-1, "14,2", WriteResult::Saved, 102, true},
    };
    for (const VoltageCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.selector) + " " + c.text);
        bus.unplug();
        messages.clear();
        fill_pattern();
        start(0x041E, 0);
        // The loaded state is 11.7 V with the selector at 0. A pending level change gives a
        // refused save a mark to keep.
        controls->load_voltage_text("11.7");
        controls->load_option(F::SupplyVoltage, 0, 0);
        controls->type_entry(F::CanLevel, "29");  // a change waiting for Save
        controls->choose(F::SupplyVoltage, c.selector);
        controls->type_voltage(c.text);
        const Bytes before = memory(0x200, 0x200);
        const uint64_t frames = unit().frames_received;
        EXPECT_EQ(io->write_configuration(), c.result);
        if (c.result == WriteResult::BadVoltage) {
            EXPECT_EQ(messages, std::vector<std::string>{ui_text(TXT_VOLTAGE_NOT_A_NUMBER)});
            EXPECT_EQ(memory(0x200, 0x200), before);
            EXPECT_EQ(unit().frames_received, frames) << "nothing reaches the unit";
            EXPECT_TRUE(controls->marked(F::CanLevel)) << "a refused Save clears no mark";
            EXPECT_TRUE(controls->voltage_marked());
            EXPECT_TRUE(controls->save_marked());
            continue;
        }
        // 0x21F is byte 3 of block 0x21C.
        EXPECT_EQ(unit().memory[0x21F], c.threshold);
        EXPECT_EQ(controls->loaded_voltage_text(), c.text_taken ? c.text : "11.7");
        // When the text is not taken, the loaded text stays 11.7, so the voltage stays marked
        // unless the typed text equals it.
        EXPECT_EQ(controls->voltage_marked(), !c.text_taken && std::string(c.text) != "11.7");
    }
}

TEST_F(ConfigIoTest, RefusedSaveLeavesEveryMarkAsItWas)
{
    start(0x041E, 0);
    // These calls set the loaded values and clear the marks, so only the edits below are marked.
    controls->load_entry_text(F::CanLevel, "3");
    controls->load_entry_text(F::CanBusIgnoreCode, "0");
    controls->refresh_change_marks();
    controls->type_entry(F::CanLevel, "29");
    // 300 is beyond the ignore code's range, so the save is refused before anything is written.
    controls->type_entry(F::CanBusIgnoreCode, "300");
    controls->choose(F::Siren, 1);
    ASSERT_TRUE(controls->marked(F::CanLevel));
    EXPECT_EQ(io->write_configuration(), WriteResult::BadIgnoreCode);
    EXPECT_TRUE(controls->marked(F::CanLevel)) << "the level was never written";
    EXPECT_EQ(controls->loaded(F::CanLevel), 3);
    EXPECT_TRUE(controls->marked(F::CanBusIgnoreCode));
    EXPECT_TRUE(controls->marked(F::Siren));
    EXPECT_TRUE(controls->save_marked());
}

TEST_F(ConfigIoTest, FirmwareChangeThatCannotHappenKeepsTheSaveMark)
{
    // change_firmware answers false first and true second. The save mark stays only when the
    // change could not start.
    for (bool started : {false, true}) {
        SCOPED_TRACE(started);
        bus.unplug();
        firmware_changes.clear();
        answer_yes = true;
        flash_starts = started;
        start(0x041E, 'B');
        controls->type_entry(F::CanLevel, "29");  // an "A" level
        // A 'B' unit with an 'A' level and the answer Yes.
        EXPECT_EQ(io->write_configuration(), WriteResult::ChangeFirmware);
        EXPECT_EQ(firmware_changes, std::vector<int64_t>{29});
        EXPECT_EQ(received(cmd::CONFIG_APPLY), 1);
        // Everything was written, but the unit's firmware does not serve
        // the level until the change happens.
        EXPECT_EQ(controls->save_marked(), !started);
    }
}

TEST(ConfigRows, RowsFollowTheFirmwareVersion)
{
    // Firmware version and whether each group of rows exists on it.
    struct Case {
        uint32_t firmware;
        bool page2, trunk, white_red, panic;
    };
    // Pairs on either side of each boundary: the second-page rows start at 0x0350, the trunk row
    // at 0x0355, the white-red row by 0x0415 and the panic button row at 0x0417. The ignore code
    // row exists on every version tested.
    const Case cases[] = {
        {0x034F, false, false, false, false}, {0x0350, true, false, false, false},
        {0x0354, true, false, false, false},  {0x0355, true, true, false, false},
        {0x0415, true, true, true, false},    {0x0416, true, true, true, false},
        {0x0417, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        for (F field : {F::InhibitArm, F::HazardBlink, F::DTrunkCheck, F::Prealarm3x})
            EXPECT_EQ(config_row_exists(field, c.firmware), c.page2);
        EXPECT_EQ(config_row_exists(F::DoorsUnlockWithTrunk, c.firmware), c.trunk);
        EXPECT_EQ(config_row_exists(F::WejDod, c.firmware), c.white_red);
        EXPECT_EQ(config_row_exists(F::AutorizePa, c.firmware), c.panic);
        EXPECT_TRUE(config_row_exists(F::CanBusIgnoreCode, c.firmware));
    }
}

}  // namespace
}  // namespace qv
