// Configurations prepared without a unit, headless: the typed version, the
// versions offered, the prepared facts, and a configuration prepared for
// 4.30, saved as a file and written to a 4.30 unit, which must leave the
// bytes that the same edits leave when made with the unit present.
#include "config/prepared_firmware.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/config_io.h"
#include "config/firmware_versions.h"
#include "config/vehicle_table.h"
#include "firmware/can_level_groups.h"
#include "link/link.h"
#include "sim/sim_bus.h"
#include "sim/sim_config.h"

namespace qv {
namespace {

using F = ConfigField;

TEST(PreparedFirmware, VersionsAreWrittenAsTheProgramWritesThem)
{
    EXPECT_EQ(firmware_version_text(0x041E), "4.30");
    EXPECT_EQ(firmware_version_text(0x0350), "3.80");
    EXPECT_EQ(firmware_version_text(0x0105), "1.05");
    EXPECT_EQ(firmware_version_text(0x0400), "4.00");
}

TEST(PreparedFirmware, TypedVersionsAreReadOrRefused)
{
    struct Case {
        const char* text;
        std::optional<uint32_t> version;
    };
    const Case cases[] = {
        {"4.30", 0x041E},        {" 4.30\t", 0x041E},
        {"4,30", 0x041E},  // the decimal comma
        {"4.3", 0x041E},   // a decimal number: 4.3 is 4.30
        {"04.30", 0x041E},       {"4.05", 0x0405},
        {"0430", 0x041E},  // as the status line and the catalogue show it
        {"430", 0x041E},         {"105", 0x0105},
        {"3.80", 0x0350},        {"", std::nullopt},
        {"   ", std::nullopt},   {"4", std::nullopt},
        {"43", std::nullopt},    {"04300", std::nullopt},
        {"4.300", std::nullopt}, {"4.", std::nullopt},
        {".30", std::nullopt},   {"4.3.0", std::nullopt},
        {"4.3a", std::nullopt},  {"v4.30", std::nullopt},
        {"-4.30", std::nullopt}, {"+430", std::nullopt},
        {"4 .30", std::nullopt}, {"123.30", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(read_firmware_version_text(c.text), c.version);
    }
}

TEST(PreparedFirmware, OnlyVersionsThatTheProgramKnowsAreTaken)
{
    struct Case {
        const char* text;
        PreparedVersion verdict;
        uint32_t version;
    };
    const Case cases[] = {
        {"4.30", PreparedVersion::Known, 0x041E},
        {"1.00", PreparedVersion::Known, FW_OLDEST_KNOWN},
        {"3.00", PreparedVersion::Known, 0x0300},
        {"4.29", PreparedVersion::Known, 0x041D},
        {"0.99", PreparedVersion::Unknown, 0x0063},
        {"4.31", PreparedVersion::Unknown, 0x041F},
        {"9.99", PreparedVersion::Unknown, 0x0963},
        {"0000", PreparedVersion::Unknown, 0},
        {"four", PreparedVersion::Unreadable, 0},
        {"", PreparedVersion::Unreadable, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PreparedVersionCheck check = check_prepared_version(c.text);
        EXPECT_EQ(check.verdict, c.verdict);
        EXPECT_EQ(check.firmware_version, c.version);
    }
    EXPECT_EQ(FW_NEWEST_KNOWN, 0x041Eu);
    EXPECT_LT(FW_OLDEST_KNOWN, FW_THRESHOLD_TENTHS);
}

TEST(PreparedFirmware, TheCataloguesKnownVersionsAreOffered)
{
    FirmwareCatalogue catalogue;
    for (const char* name : {"RU612_v_0430.bin", "RU612_v_0099.bin", "RU612_v_0380.bin",
                             "RU612_v_0105.bin", "RU612_v_0431.bin", "notes.txt"})
        catalogue.add_name(name);
    EXPECT_EQ(prepared_version_choices(catalogue), (std::vector<uint32_t>{0x0105, 0x0350, 0x041E}));
    EXPECT_TRUE(prepared_version_choices(FirmwareCatalogue{}).empty());
}

TEST(PreparedFirmware, PreparedFactsCarryAVariantOnlyWhereAUnitReportsOne)
{
    struct Case {
        uint32_t version;
        char variant;
        char expected;
    };
    const Case cases[] = {
        {0x041E, 'A', 'A'}, {0x041E, 'B', 'B'}, {0x041D, 'B', 0},
        {0x0350, 'A', 0},   {0x041E, 'x', 0},
    };
    for (const Case& c : cases) {
        const UnitFacts facts = prepared_unit_facts(c.version, c.variant);
        EXPECT_EQ(facts.firmware_variant, c.expected) << std::hex << c.version << c.variant;
        EXPECT_EQ(facts.firmware_version, c.version);
        EXPECT_EQ(facts.device_type, DEVICE_TYPE_612);
        EXPECT_FALSE(facts.serial_number.has_value());
    }
}

// ------------------------------------------------ prepared, then written

constexpr uint32_t FW = 0x041E;
// A level with the extension bytes (0x210 and 0x217) that firmware of
// variant A serves, so no question about a firmware change comes up.
constexpr int64_t LEVEL = 600;

// An installer's edits: options, radio pairs, the level, the ignore code
// and a voltage typed for "other".
void make_edits(ValueControls& c)
{
    c.choose(F::OperatingMode, 2);
    c.choose(F::HazardLightsMode, 5);
    c.choose(F::CanBusControl, 9);
    c.choose(F::Siren, 2);
    c.choose(F::Immobiliser, 6);
    c.choose(F::WejDod, 3);
    c.choose(F::Prealarm3x, 1);
    c.choose(F::AutorizePa, 1);
    c.choose(F::SmsPowerSupplyStatus, 2);
    c.choose(F::SupplyVoltage, SUPPLY_OTHER);
    c.type_voltage("12.7");
    c.type_entry(F::CanLevel, std::to_string(LEVEL));
    c.type_entry(F::CanBusIgnoreCode, "201");
}

struct Unit {
    VirtualClock clock;
    SimBus bus{clock};
    Link link{bus, clock};
    UnitFacts facts;
    std::vector<std::string> messages;

    // A 4.30 unit of variant A holding the factory configuration.
    Unit()
    {
        bus.unit().set_firmware_version(FW);
        bus.unit().variant = 1;
        sim_seed_config(bus.unit());
    }
    void open()
    {
        bus.plug_programmer();
        ASSERT_EQ(link.open_programmer(), OpenResult::Programmer);
        facts.device_type = DEVICE_TYPE_612;
        facts.firmware_version = FW;
        facts.firmware_variant = 'A';
    }
    ConfigIo io(ConfigControls& controls)
    {
        ConfigIo out(link, facts, controls);
        out.show_message = [this](const std::string& t) { messages.push_back(t); };
        return out;
    }
};

TEST(PreparedConfiguration, PreparedForTheUnitsFirmwareWritesWhatEditsWithTheUnitWrite)
{
    ASSERT_NE(can_level_group_letter(LEVEL), 'B');

    // With the unit present: the silent load, the edits, Save.
    Unit direct;
    direct.open();
    ValueControls at_unit(FW, vehicle_table());
    ASSERT_TRUE(direct.io(at_unit).load_configuration(LoadSilent));
    make_edits(at_unit);
    ASSERT_EQ(direct.io(at_unit).write_configuration(), WriteResult::Saved);

    // Prepared without a unit: the programmer is open (a unit may be on
    // its way) but nothing is asked of it.
    Unit target;
    // The target unit holds another configuration, also in fields nobody
    // edited: the file, which carries the prepared defaults, replaces it all.
    target.bus.unit().memory[0x202] = 0x02;  // grey wire
    target.bus.unit().memory[0x205] = 0x01;  // audible confirmation
    target.bus.unit().memory[0x20C] = 0x03;  // rearming
    target.bus.unit().memory[0x3DE] = 0x01;  // doors unlock with trunk
    target.open();
    const UnitFacts prepared = prepared_unit_facts(FW, 'A');
    ValueControls offline(prepared.firmware_version, vehicle_table());
    std::vector<std::string> offline_messages;
    {
        ConfigIo io(target.link, prepared, offline);
        io.show_message = [&](const std::string& t) { offline_messages.push_back(t); };
        ASSERT_TRUE(io.load_configuration(LoadPrepared));
    }
    EXPECT_TRUE(offline_messages.empty()) << offline_messages.front();
    EXPECT_TRUE(target.bus.unit().received.empty()) << "the prepared pages asked the unit";
    EXPECT_FALSE(offline.save_marked());
    make_edits(offline);
    const std::string file = config_file_text(offline);
    EXPECT_TRUE(target.bus.unit().received.empty());

    // The unit arrives: its own load, then the file, then Save.
    ValueControls at_target(FW, vehicle_table());
    ASSERT_TRUE(target.io(at_target).load_configuration(LoadSilent));
    ASSERT_GT(apply_config_file(parse_config_file(file), at_target, FW), 0);
    ASSERT_EQ(target.io(at_target).write_configuration(), WriteResult::Saved);

    EXPECT_EQ(target.bus.unit().memory, direct.bus.unit().memory);
    // The edits did reach the memory (the extension bytes of level 600 too).
    EXPECT_EQ(direct.bus.unit().memory[0x200], 2);
    EXPECT_EQ(direct.bus.unit().memory[0x20E], 201);
    EXPECT_NE(direct.bus.unit().memory[0x210], 0);
}

TEST(PreparedConfiguration, PreparedDefaultsAreWhatDefaultSettingsGives)
{
    for (uint32_t fw : {0x0300u, 0x0350u, 0x041Eu}) {
        SCOPED_TRACE(fw);
        const UnitFacts facts = prepared_unit_facts(fw, 'A');
        VirtualClock clock;
        SimBus bus{clock};
        Link link{bus, clock};  // no programmer at all
        ValueControls prepared(fw, vehicle_table());
        ValueControls defaults(fw, vehicle_table());
        std::vector<std::string> messages;
        ConfigIo a(link, facts, prepared);
        a.show_message = [&](const std::string& t) { messages.push_back(t); };
        ASSERT_TRUE(a.load_configuration(LoadPrepared));
        EXPECT_TRUE(messages.empty());
        ConfigIo b(link, facts, defaults);
        b.show_message = [&](const std::string& t) { messages.push_back(t); };
        ASSERT_TRUE(b.load_configuration(LoadDefaults));
        ASSERT_EQ(messages.size(), 1u) << "Default settings says so";
        EXPECT_EQ(config_file_text(prepared), config_file_text(defaults));
    }
}

}  // namespace
}  // namespace qv
