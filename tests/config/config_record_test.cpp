/*
 * Tests for the conversion between control values and the unit's configuration image, without any
 * link. encode_config turns ConfigValues into the blocks plus the CAN level extension bytes and
 * refuses values out of range. decode_config reads an image back, and shown_position then maps
 * loaded values onto the list positions a control can show. Helpers imitate a load
 * (shown_controls), flatten an image into an address map (written_memory) and change one field
 * (change), so tests can check round trips, byte placement and fixed or copied bytes. Further
 * tests pin the voltage threshold steps per firmware and the option lists and file keys of the
 * field table.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/config_fields.h"
#include "config/config_record.h"

namespace qv {
namespace {

// Firmware 3.00 stores the threshold in 0.12 V steps from 0.
constexpr uint32_t FW_OLD_STEPS = 0x0300;  // 3.00: 0.12 V steps
// From 3.01 on the threshold is in 0.1 V steps starting at 4.0 V.
constexpr uint32_t FW_NEW_STEPS = 0x0301;  // above 3.00: 0.1 V steps from 4.0 V
constexpr uint32_t FW_CURRENT = 0x041E;

// Copies a block into a vector so EXPECT_EQ can compare and print it.
std::vector<uint8_t> bytes(std::span<const uint8_t> s)
{
    return {s.begin(), s.end()};
}

// Controls as a load of the image would set them: the loaded values put
// through the reading rules of each control.
ConfigValues shown_controls(const ConfigValues& loaded, uint32_t fw)
{
    // Each option field is replaced by the position its control would show, so a value outside
    // this firmware's list becomes -1. Text, number and vehicle fields pass through unchanged.
    ConfigValues c = loaded;
    using F = ConfigField;
    auto show = [fw](F f, int& v) { v = shown_position(f, v, fw); };
    show(F::OperatingMode, c.operatingmode);
    show(F::GreyWireActiveSignal, c.greywireactivesignal);
    show(F::HazardLightsMode, c.hazardlightsmode);
    show(F::CanBusControl, c.canbuscontrol);
    show(F::AudibleConfirmation, c.audibleconfirmation);
    show(F::PowerWindows, c.powerwindows);
    show(F::AntiHijackFunction, c.antihijackfunction);
    show(F::Rearming, c.rearming);
    show(F::DisarmingOrvikRemotesOnly, c.disarmingorvikremotesonly);
    show(F::GreyWireSignalMinLength, c.greywiresignalminlength);
    show(F::Immobiliser, c.immobiliser);
    show(F::Siren, c.siren);
    show(F::InhibitArm, c.inhibitarm);
    show(F::HazardBlink, c.hazardblink);
    show(F::DTrunkCheck, c.dtrunkcheck);
    show(F::Prealarm3x, c.prealarm_3x);
    show(F::SmsPowerSupplyStatus, c.smspowersupplystatus);
    show(F::SupplyVoltage, c.supply_voltage);
    show(F::DoorsUnlockWithTrunk, c.doorsunlockwithtrunk);
    show(F::WejDod, c.wej_dod);
    show(F::AutorizePa, c.autorizepa);
    return c;
}

// ------------------------------------------------------------- CAN level

struct LevelCase {
    // A level with the code byte at 0x201 and the two extension bytes expected for it.
    uint32_t level;
    uint8_t code, ext_high, ext_low;
};

TEST(CanLevel, EncodesEveryRangeAndReadsBack)
{
    // Level 0 is code 0xFF. Levels 1 to 254 are stored as level minus one. From 257 the code is
    // 0xFE and level minus one goes into the extension, high byte first: 300 - 1 = 299 = 0x012B.
    const LevelCase cases[] = {
        {0, 0xFF, 0x00, 0x00},   {1, 0x00, 0x00, 0x00},     {3, 0x02, 0x00, 0x00},
        {254, 0xFD, 0x00, 0x00}, {257, 0xFE, 0x01, 0x00},   {262, 0xFE, 0x01, 0x05},
        {300, 0xFE, 0x01, 0x2B}, {65535, 0xFE, 0xFF, 0xFE},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.level);
        const auto encoded = encode_can_level(c.level);
        ASSERT_TRUE(encoded.has_value());
        EXPECT_EQ(encoded->code, c.code);
        EXPECT_EQ(encoded->ext_high, c.ext_high);
        EXPECT_EQ(encoded->ext_low, c.ext_low);
        // Only code 0xFE needs the extension.
        EXPECT_EQ(can_level_needs_extension(c.code), c.level >= 257);
        EXPECT_EQ(decode_can_level(c.code, c.ext_high, c.ext_low), c.level);

        ConfigValues controls;
        controls.canlevel = c.level;
        const auto image = encode_config(controls, FW_CURRENT);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->block(BlockMain)[1], c.code);
        // The low extension byte is carried in level_ext_low, so the block's own byte at that
        // address stays 0.
        EXPECT_EQ(image->block(BlockFurther)[4], 0) << "0x210 inside the block is always 0";
        EXPECT_EQ(image->level_ext_high, c.ext_high);
        EXPECT_EQ(image->level_ext_low, c.ext_low);
        EXPECT_EQ(decode_config(*image, FW_CURRENT).canlevel, c.level);
    }
}

TEST(CanLevel, RefusesLevelsWhoseCodesMeanOtherLevels)
{
    // 255 would encode as 0xFE, the extension marker, and 256 as 0xFF, which means level 0. 65536
    // is out of range. -1 is only given to can_level_valid because it cannot be cast to a level.
    for (long long level : {255LL, 256LL, 65536LL, -1LL}) {
        SCOPED_TRACE(level);
        EXPECT_FALSE(can_level_valid(level));
        if (level >= 0) {
            EXPECT_FALSE(encode_can_level(static_cast<uint32_t>(level)).has_value());
            ConfigValues controls;
            controls.canlevel = static_cast<uint32_t>(level);
            EXPECT_FALSE(encode_config(controls, FW_CURRENT).has_value());
        }
    }
    for (long long level : {0LL, 254LL, 257LL, 65535LL})
        EXPECT_TRUE(can_level_valid(level));
}

TEST(CanLevel, ExtensionIsWrittenFromFirmware380)
{
    // The extension is written from firmware 0x0350; 0x034F is the last version without it.
    EXPECT_FALSE(writes_can_level_extension(0x034F));
    EXPECT_TRUE(writes_can_level_extension(0x0350));
    EXPECT_TRUE(writes_can_level_extension(0x041E));
}

// ------------------------------------------------- low-battery threshold

struct ThresholdCase {
    // Text typed in the voltage field, the firmware, the stored byte and the text that byte reads
    // back as.
    const char* typed;
    uint32_t fw;
    uint8_t byte;
    const char* reads;
};

TEST(Threshold, TypedVoltsOnBothSidesOf300)
{
    // Encoding rounds. In 0.1 V steps, 16.3 gives (16.3 - 4) * 10 = 123, and 3 V falls below 4.0
    // and is stored as 0. 31 V clamps to 255, which reads 29.5. In 0.12 V steps, 12.3 / 0.12 + 0.5
    // = 103, which reads back as 12.36, shown as 12.4. 31 V clamps to 255, which reads 30.6, and
    // -5 V is stored as 0.
    const ThresholdCase cases[] = {
        {"11.0", FW_NEW_STEPS, 70, "11.0"},
        {"22.0", FW_NEW_STEPS, 180, "22.0"},
        {"12.3", FW_NEW_STEPS, 83, "12.3"},
        {"12.7", FW_NEW_STEPS, 87, "12.7"},
        {"3", FW_NEW_STEPS, 0, "4.0"},
        {"31", FW_NEW_STEPS, 255, "29.5"},
        {"16.3", FW_NEW_STEPS, 123, "16.3"},  // truncating would give 122
        {"11.0", FW_OLD_STEPS, 92, "11.0"},
        {"22.0", FW_OLD_STEPS, 183, "22.0"},
        {"12.3", FW_OLD_STEPS, 103, "12.4"},
        {"12.7", FW_OLD_STEPS, 106, "12.7"},
        {"3", FW_OLD_STEPS, 25, "3.0"},
        {"31", FW_OLD_STEPS, 255, "30.6"},
        {"-5", FW_OLD_STEPS, 0, "0.0"},
        {"12,3", FW_NEW_STEPS, 83, "12.3"},
        {"12,7", FW_OLD_STEPS, 106, "12.7"},
        // Not numbers: the 11.0 V default (the Save button refuses them first).
        {"nan", FW_NEW_STEPS, 70, "11.0"},
        {"inf", FW_NEW_STEPS, 70, "11.0"},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " fw " + std::to_string(c.fw));
        // The text goes through the "other" selector, as the voltage field does.
        const float volts = threshold_volts(SUPPLY_OTHER, c.typed);
        EXPECT_EQ(encode_threshold(volts, c.fw), c.byte);
        EXPECT_EQ(decode_threshold(c.byte, c.fw), c.reads);
    }
}

TEST(Threshold, SelectorGivesTheVoltage)
{
    struct Case {
        int selector;
        const char* text;
        float volts;
    };
    // 12 V and 24 V give fixed voltages whatever the text is. An empty or unreadable text gives
    // the 11.0 V default, and no selection uses the text.
    const Case cases[] = {
        {SUPPLY_12V, "13.5", 11.0f},   {SUPPLY_24V, "13.5", 22.0f},   {SUPPLY_OTHER, "13.5", 13.5f},
        {-1, "13.5", 13.5f},           {SUPPLY_OTHER, "", 11.0f},     {SUPPLY_OTHER, "abc", 11.0f},
        {SUPPLY_OTHER, " 9.5V", 9.5f}, {SUPPLY_OTHER, "12,5", 12.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selector) + " " + c.text);
        EXPECT_FLOAT_EQ(threshold_volts(c.selector, c.text), c.volts);
    }
    ConfigValues controls;
    controls.supply_voltage = SUPPLY_24V;
    controls.voltage_text = "13.5";
    // 24 V stores 22.0 V, (22 - 4) * 10 = 180, and ignores 13.5.
    EXPECT_EQ(encode_config(controls, FW_NEW_STEPS)->block(BlockPower)[3], 180);
    controls.supply_voltage = SUPPLY_OTHER;
    // "other" uses 13.5: (13.5 - 4) * 10 = 95.
    EXPECT_EQ(encode_config(controls, FW_NEW_STEPS)->block(BlockPower)[3], 95);
}

TEST(Threshold, EveryByteReadAndSavedBackKeepsItsValue)
{
    for (uint32_t fw : {FW_OLD_STEPS, FW_NEW_STEPS}) {
        // For both step sizes, every byte's text must encode back to the same byte. This holds
        // only because encoding rounds, and it would fail if the text lost precision.
        for (int b = 0; b <= 255; ++b) {
            const std::string text = decode_threshold(static_cast<uint8_t>(b), fw);
            const float volts = threshold_volts(SUPPLY_OTHER, text);
            EXPECT_EQ(encode_threshold(volts, fw), b) << "fw " << fw << " text " << text;
        }
    }
}

// ------------------------------------------------------- reading rules

struct ImageCase {
    // Case name, the block written into the default image and its leading bytes, and the firmware.
    const char* name;
    int block;
    std::vector<uint8_t> bytes;
    uint32_t fw;
    // Loaded value and shown position of one field.
    ConfigField field;
    // Expected decoded value and shown position of the field. -1 means the control shows nothing.
    int loaded;
    int shown;
    // The byte the field writes back after a load and save without edits.
    int saved_offset;
    // Byte at saved_offset after saving the shown controls. 0xFF is what a field without a
    // selection stores.
    uint8_t saved;
};

// Only the fields used in the reading-rule table are mapped; any other field fails the test and
// returns -99.
int loaded_of(const ConfigValues& v, ConfigField f)
{
    switch (f) {
    case ConfigField::Rearming: return v.rearming;
    case ConfigField::DisarmingOrvikRemotesOnly: return v.disarmingorvikremotesonly;
    case ConfigField::Siren: return v.siren;
    case ConfigField::InhibitArm: return v.inhibitarm;
    case ConfigField::Prealarm3x: return v.prealarm_3x;
    case ConfigField::DoorsUnlockWithTrunk: return v.doorsunlockwithtrunk;
    case ConfigField::WejDod: return v.wej_dod;
    case ConfigField::AutorizePa: return v.autorizepa;
    case ConfigField::HazardLightsMode: return v.hazardlightsmode;
    case ConfigField::SupplyVoltage: return v.supply_voltage;
    default: ADD_FAILURE() << "field not in this table"; return -99;
    }
}

TEST(ReadingRules, StoredBytesGiveLoadedValuesShownPositionsAndSavedBytes)
{
    using F = ConfigField;
    // block 0x20C: rearming, disarming, ignore, min len, ext, immob, siren,
    // inhibit, blink, trunk, prealarm
    const ImageCase cases[] = {
        {"rearming above 4 reads 0",
         BlockFurther,
         {9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         FW_CURRENT,
         F::Rearming,
         0,
         0,
         0,
         0},
        {"rearming 4 below 3.80 lies outside No/Yes",
         BlockFurther,
         {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         0x034F,
         F::Rearming,
         4,
         -1,
         0,
         0xFF},
        {"disarming above 3 reads 3",
         BlockFurther,
         {0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         FW_CURRENT,
         F::DisarmingOrvikRemotesOnly,
         3,
         3,
         1,
         3},
        {"siren 2 selects option 2, saved as 3",
         BlockFurther,
         {0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0},
         0x040B,
         F::Siren,
         2,
         2,
         6,
         3},
        {"siren 3 is option 2",
         BlockFurther,
         {0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0},
         0x040B,
         F::Siren,
         2,
         2,
         6,
         3},
        {"siren option 2 does not exist before 4.11",
         BlockFurther,
         {0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0},
         0x040A,
         F::Siren,
         2,
         -1,
         6,
         0xFF},
        {"siren 1 stays",
         BlockFurther,
         {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
         0x040B,
         F::Siren,
         1,
         1,
         6,
         1},
        {"inhibit 7 shows No, keeps 7",
         BlockFurther,
         {0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0},
         FW_CURRENT,
         F::InhibitArm,
         7,
         0,
         7,
         0},
        {"inhibit 3 stays",
         BlockFurther,
         {0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0},
         FW_CURRENT,
         F::InhibitArm,
         3,
         3,
         7,
         3},
        {"3x prealarm 2 shows No, keeps 2",
         BlockFurther,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
         FW_CURRENT,
         F::Prealarm3x,
         2,
         0,
         10,
         0},
        {"3x prealarm Yes stores 1",
         BlockFurther,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
         FW_CURRENT,
         F::Prealarm3x,
         1,
         1,
         10,
         1},
        {"trunk byte above 1 reads 0",
         BlockInputs,
         {5, 0, 0},
         FW_CURRENT,
         F::DoorsUnlockWithTrunk,
         0,
         0,
         0,
         0},
        {"trunk Yes", BlockInputs, {1, 0, 0}, FW_CURRENT, F::DoorsUnlockWithTrunk, 1, 1, 0, 1},
        {"PA button byte above 1 reads 0 (Yes)",
         BlockInputs,
         {0, 0, 9},
         FW_CURRENT,
         F::AutorizePa,
         0,
         0,
         2,
         0},
        {"PA button No stores 1", BlockInputs, {0, 0, 1}, FW_CURRENT, F::AutorizePa, 1, 1, 2, 1},
        {"white-red input as stored", BlockInputs, {0, 3, 0}, FW_CURRENT, F::WejDod, 3, 3, 1, 3},
        {"hazard mode 5 needs 4.10",
         BlockMain,
         {0, 2, 0, 5, 0, 0, 0, 0, 1},
         0x0409,
         F::HazardLightsMode,
         5,
         -1,
         3,
         0xFF},
        {"hazard mode 5 from 4.10",
         BlockMain,
         {0, 2, 0, 5, 0, 0, 0, 0, 1},
         0x040A,
         F::HazardLightsMode,
         5,
         5,
         3,
         5},
        {"no supply selection",
         BlockVehicle,
         {0xFF, 0, 0, 1, 0},
         FW_CURRENT,
         F::SupplyVoltage,
         0xFF,
         -1,
         0,
         0xFF},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The default image is the base, so only the leading bytes of one block differ from a
        // defaults load.
        ConfigImage image = default_config_image();
        std::copy(c.bytes.begin(), c.bytes.end(), image.block(c.block).begin());
        const ConfigValues loaded = decode_config(image, c.fw);
        EXPECT_EQ(loaded_of(loaded, c.field), c.loaded);
        EXPECT_EQ(shown_position(c.field, loaded_of(loaded, c.field), c.fw), c.shown);
        const auto saved = encode_config(shown_controls(loaded, c.fw), c.fw);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->block(c.block)[c.saved_offset], c.saved);
    }
}

TEST(ReadingRules, EachByteLandsInItsField)
{
    // Every config byte is set below, so the contents the image starts with do not matter.
    ConfigImage image;
    const std::vector<uint8_t> main = {6, 0x2A, 3, 2, 9, 1, 7, 4, 1};
    const std::vector<uint8_t> further = {3, 2, 200, 4, 0, 6, 1, 2, 1, 2, 1};
    // Bytes 1 and 2 repeat the further block's disarming value and ignore code, which the encoder
    // copies, so the round trip can match. Threshold 123 reads as 123 * 0.1 + 4 = 16.3 V.
    const std::vector<uint8_t> power = {2, 2, 200, 123};
    // Vehicle identifier 0x05B7 = 1463, high byte first.
    const std::vector<uint8_t> vehicle = {SUPPLY_OTHER, 0, 0x05, 0xB7, 0};
    const std::vector<uint8_t> inputs = {1, 2, 1};
    std::copy(main.begin(), main.end(), image.block(BlockMain).begin());
    std::copy(further.begin(), further.end(), image.block(BlockFurther).begin());
    std::copy(power.begin(), power.end(), image.block(BlockPower).begin());
    std::copy(vehicle.begin(), vehicle.end(), image.block(BlockVehicle).begin());
    std::copy(inputs.begin(), inputs.end(), image.block(BlockInputs).begin());

    const ConfigValues v = decode_config(image, FW_CURRENT);
    EXPECT_EQ(v.operatingmode, 6);
    // Code 0x2A is 42, which means level 43.
    EXPECT_EQ(v.canlevel, 43u);
    EXPECT_EQ(v.greywireactivesignal, 3);
    EXPECT_EQ(v.hazardlightsmode, 2);
    EXPECT_EQ(v.canbuscontrol, 9);
    EXPECT_EQ(v.audibleconfirmation, 1);
    EXPECT_EQ(v.powerwindows, 7);
    EXPECT_EQ(v.antihijackfunction, 4);
    EXPECT_EQ(v.rearming, 3);
    EXPECT_EQ(v.disarmingorvikremotesonly, 2);
    EXPECT_EQ(v.canbusignorecode, 200);
    EXPECT_EQ(v.greywiresignalminlength, 4);
    EXPECT_EQ(v.immobiliser, 6);
    EXPECT_EQ(v.siren, 1);
    EXPECT_EQ(v.inhibitarm, 2);
    EXPECT_EQ(v.hazardblink, 1);
    EXPECT_EQ(v.dtrunkcheck, 2);
    EXPECT_EQ(v.prealarm_3x, 1);
    EXPECT_EQ(v.smspowersupplystatus, 2);
    EXPECT_EQ(v.voltage_text, "16.3");
    EXPECT_EQ(v.supply_voltage, SUPPLY_OTHER);
    EXPECT_EQ(v.vehicle_id, 1463);
    EXPECT_EQ(v.doorsunlockwithtrunk, 1);
    EXPECT_EQ(v.wej_dod, 2);
    EXPECT_EQ(v.autorizepa, 1);

    // Every value lies in its list for this firmware, so a load followed by
    // a save without edits writes back exactly the bytes that were read.
    const auto saved = encode_config(shown_controls(v, FW_CURRENT), FW_CURRENT);
    ASSERT_TRUE(saved.has_value());
    for (int block = 0; block < CONFIG_BLOCK_COUNT; ++block)
        EXPECT_EQ(bytes(saved->block(block)), bytes(image.block(block))) << "block " << block;
}

TEST(ReadingRules, DefaultsSaveBackUnchanged)
{
    // In the defaults the vehicle identifier is 0xFFFF and the supply selector has no selection.
    const ConfigImage defaults = default_config_image();
    const ConfigValues v = decode_config(defaults, FW_CURRENT);
    EXPECT_EQ(v.operatingmode, 3);
    EXPECT_EQ(v.canlevel, 3u);
    EXPECT_EQ(v.rearming, 1);
    EXPECT_EQ(v.greywiresignalminlength, 2);
    EXPECT_EQ(v.smspowersupplystatus, 1);
    EXPECT_EQ(v.vehicle_id, 0xFFFF);
    const auto saved = encode_config(shown_controls(v, FW_CURRENT), FW_CURRENT);
    ASSERT_TRUE(saved.has_value());
    for (int block = 0; block < CONFIG_BLOCK_COUNT; ++block)
        EXPECT_EQ(bytes(saved->block(block)), bytes(defaults.block(block))) << "block " << block;
}

// -------------------------------------------------- bytes never read back

TEST(WrittenBytes, FixedBytesAndCopies)
{
    // Disarming -1 means no selection. The ignore code runs to its maximum, 255.
    struct Case {
        int disarming, ignore_code;
    };
    for (const Case c : {Case{0, 0}, Case{3, 255}, Case{2, 17}, Case{-1, 128}}) {
        SCOPED_TRACE(std::to_string(c.disarming) + "/" + std::to_string(c.ignore_code));
        ConfigValues controls;
        controls.disarmingorvikremotesonly = c.disarming;
        controls.canbusignorecode = c.ignore_code;
        controls.vehicle_id = 0xABCD;
        controls.supply_voltage = SUPPLY_24V;
        const auto image = encode_config(controls, FW_CURRENT);
        ASSERT_TRUE(image.has_value());
        // 0x208 is always written as 1.
        EXPECT_EQ(image->block(BlockMain)[8], 1) << "0x208";
        // Block 0x21C repeats the disarming value and the ignore code from block 0x20C.
        EXPECT_EQ(image->block(BlockPower)[1], image->block(BlockFurther)[1]) << "0x21D";
        EXPECT_EQ(image->block(BlockPower)[2], image->block(BlockFurther)[2]) << "0x21E";
        // No selection is stored as 0xFF.
        EXPECT_EQ(image->block(BlockFurther)[1], c.disarming < 0 ? 0xFF : c.disarming);
        EXPECT_EQ(image->block(BlockFurther)[2], c.ignore_code);
        // The 24 V choice is stored as 1 in the first byte, and the identifier 0xABCD is stored
        // high byte first.
        EXPECT_EQ(bytes(image->block(BlockVehicle)), (std::vector<uint8_t>{1, 0, 0xAB, 0xCD, 0}))
            << "0x2C7 and 0x2CA are 0";
    }
    ConfigValues bad;
    bad.canbusignorecode = 256;
    // An ignore code above 255 makes the whole encode fail.
    EXPECT_FALSE(encode_config(bad, FW_CURRENT).has_value());
}

TEST(WrittenBytes, NoSelectionIsStoredAsFF)
{
    // Each field with no selection (-1) stores 0xFF at its own byte.
    ConfigValues controls;
    controls.operatingmode = -1;
    controls.immobiliser = -1;
    controls.siren = -1;
    controls.wej_dod = -1;
    const auto image = encode_config(controls, FW_CURRENT);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->block(BlockMain)[0], 0xFF);
    EXPECT_EQ(image->block(BlockFurther)[5], 0xFF);
    EXPECT_EQ(image->block(BlockFurther)[6], 0xFF);
    EXPECT_EQ(image->block(BlockInputs)[1], 0xFF);
}

// ---------------------------------------------------------- field table

// The unit's memory as encode_config writes it: address -> byte.
std::map<uint16_t, uint8_t> written_memory(const ConfigValues& controls, uint32_t fw)
{
    // Every block byte goes in at its address, and the high extension byte is added at its own
    // address. The entry at the low byte's address keeps the block's value, because level_ext_low
    // is not added. A failed encode records a test failure and gives an empty map.
    const auto image = encode_config(controls, fw);
    EXPECT_TRUE(image.has_value());
    std::map<uint16_t, uint8_t> memory;
    if (!image)
        return memory;
    for (int b = 0; b < CONFIG_BLOCK_COUNT; ++b)
        for (size_t i = 0; i < CONFIG_BLOCKS[b].length; ++i)
            memory[static_cast<uint16_t>(CONFIG_BLOCKS[b].address + i)] = image->block(b)[i];
    memory[CAN_LEVEL_EXT_HIGH] = image->level_ext_high;
    return memory;
}

// Change one field's value in the controls, to another value that the
// field can hold.
void change(ConfigValues& c, ConfigField field)
{
    using F = ConfigField;
    // Sets a value to 1, or to 0 when it is already 1, so every field moves away from its base
    // value. Text and number fields alternate between two fixed values, and the supply selector
    // between 12 V and 24 V.
    auto flip = [](int& v) { v = v == 1 ? 0 : 1; };
    switch (field) {
    case F::OperatingMode: flip(c.operatingmode); break;
    case F::CarNumber:
        c.vehicle_id = static_cast<uint16_t>(c.vehicle_id == 0x0102 ? 0x0304 : 0x0102);
        break;
    case F::CanLevel: c.canlevel = c.canlevel == 100 ? 101 : 100; break;
    case F::GreyWireActiveSignal: flip(c.greywireactivesignal); break;
    case F::GreyWireSignalMinLength: flip(c.greywiresignalminlength); break;
    case F::HazardLightsMode: flip(c.hazardlightsmode); break;
    case F::CanBusControl: flip(c.canbuscontrol); break;
    case F::AudibleConfirmation: flip(c.audibleconfirmation); break;
    case F::PowerWindows: flip(c.powerwindows); break;
    case F::Rearming: flip(c.rearming); break;
    case F::DisarmingOrvikRemotesOnly: flip(c.disarmingorvikremotesonly); break;
    case F::AntiHijackFunction: flip(c.antihijackfunction); break;
    case F::CanBusIgnoreCode: c.canbusignorecode = c.canbusignorecode == 17 ? 18 : 17; break;
    case F::Immobiliser: flip(c.immobiliser); break;
    case F::Siren: flip(c.siren); break;
    case F::SmsPowerSupplyStatus: flip(c.smspowersupplystatus); break;
    case F::BatteryVoltDropThreshold:
        c.voltage_text = c.voltage_text == "11.5" ? "12.5" : "11.5";
        break;
    case F::InhibitArm: flip(c.inhibitarm); break;
    case F::HazardBlink: flip(c.hazardblink); break;
    case F::DTrunkCheck: flip(c.dtrunkcheck); break;
    case F::Prealarm3x: flip(c.prealarm_3x); break;
    case F::WejDod: flip(c.wej_dod); break;
    case F::AutorizePa: flip(c.autorizepa); break;
    case F::DoorsUnlockWithTrunk: flip(c.doorsunlockwithtrunk); break;
    case F::SupplyVoltage:
        c.supply_voltage = c.supply_voltage == SUPPLY_12V ? SUPPLY_24V : SUPPLY_12V;
        break;
    }
}

TEST(FieldTable, EachFieldIsWrittenWhereTheTableSays)
{
    // The table is checked against what encode_config writes: changing one
    // field changes the bytes at its address, and no byte that belongs to
    // another field.
    const ConfigValues base =
        shown_controls(decode_config(default_config_image(), FW_CURRENT), FW_CURRENT);
    // Base is a defaults load as the controls would show it. Every change below is compared with
    // this memory map.
    const std::map<uint16_t, uint8_t> before = written_memory(base, FW_CURRENT);
    // Bytes a field writes beside its own: the unit keeps copies of two
    // fields, and the supply selector gives the threshold its voltage.
    const std::map<ConfigField, std::set<uint16_t>> copies = {
        {ConfigField::DisarmingOrvikRemotesOnly, {0x21D}},
        {ConfigField::CanBusIgnoreCode, {0x21E}},
        {ConfigField::SupplyVoltage, {0x21F}},
    };
    // Maps each byte to the one field that owns it. A byte claimed twice fails the test.
    std::map<uint16_t, ConfigField> owner;
    for (int i = 0; i < CONFIG_FIELD_COUNT; ++i) {
        const FieldInfo& info = field_info(static_cast<ConfigField>(i));
        for (int k = 0; k < info.width; ++k) {
            const uint16_t at = static_cast<uint16_t>(info.address + k);
            EXPECT_FALSE(owner.count(at)) << "two fields at " << std::hex << at;
            owner[at] = info.field;
        }
    }
    for (int i = 0; i < CONFIG_FIELD_COUNT; ++i) {
        const ConfigField field = static_cast<ConfigField>(i);
        const FieldInfo& info = field_info(field);
        SCOPED_TRACE(info.key);
        EXPECT_EQ(info.field, field);
        ConfigValues changed = base;
        // One field is changed at a time, so every moved byte must be the field's own or one of
        // its listed copies.
        change(changed, field);
        const std::map<uint16_t, uint8_t> after = written_memory(changed, FW_CURRENT);
        std::set<uint16_t> moved;
        for (const auto& [address, byte] : after)
            if (before.at(address) != byte)
                moved.insert(address);
        bool own_byte_moved = false;
        for (int k = 0; k < info.width; ++k)
            own_byte_moved = own_byte_moved || moved.count(static_cast<uint16_t>(info.address + k));
        EXPECT_TRUE(own_byte_moved) << "nothing changed at " << std::hex << info.address;
        for (uint16_t address : moved) {
            // Own bytes are the field's address up to its width.
            const bool own = address >= info.address && address < info.address + info.width;
            const bool copy = copies.count(field) && copies.at(field).count(address);
            EXPECT_TRUE(own || copy) << "also changed " << std::hex << address
                                     << (owner.count(address) ? ", another field's byte" : "");
        }
    }
    // The 24 keys of a .cfg file, each once and in file order.
    const char* keys[CONFIG_FILE_KEY_COUNT] = {"operatingmode",
                                               "carnumber",
                                               "canlevel",
                                               "greywireactivesignal",
                                               "greywiresignalminlength",
                                               "hazardlightsmode",
                                               "canbuscontrol",
                                               "audibleconfirmation",
                                               "powerwindows",
                                               "rearming",
                                               "disarmingorvikremotesonly",
                                               "antihijackfunction",
                                               "canbusignorecode",
                                               "immobiliser",
                                               "siren",
                                               "smspowersupplystatus",
                                               "batteryvoltdropthreshold",
                                               "inhibitarm",
                                               "hazardblink",
                                               "dtrunkcheck",
                                               "3xprealarm",
                                               "wej_dod",
                                               "autorizepa",
                                               "doorsunlockwithtrunk"};
    // The first CONFIG_FILE_KEY_COUNT field numbers follow file order. Each key maps back to its
    // number through field_by_key.
    for (int i = 0; i < CONFIG_FILE_KEY_COUNT; ++i) {
        EXPECT_STREQ(field_info(static_cast<ConfigField>(i)).key, keys[i]);
        const FieldInfo* found = field_by_key(keys[i]);
        ASSERT_NE(found, nullptr) << keys[i];
        EXPECT_EQ(static_cast<int>(found->field), i);
    }
    // Lookup is case-sensitive, and an empty key finds nothing.
    EXPECT_EQ(field_by_key("Canlevel"), nullptr);
    EXPECT_EQ(field_by_key(""), nullptr);
}

TEST(FieldTable, OptionListsFollowTheFirmware)
{
    struct Case {
        ConfigField field;
        uint32_t fw;
        size_t count;
        int position;
        const char* text;
    };
    using F = ConfigField;
    // Each pair brackets the firmware where a list grows: count is the list length, and the text
    // is the entry expected at that position. The level and ignore code are entries typed as text,
    // so their lists are empty.
    const Case cases[] = {
        {F::HazardLightsMode, 0x034F, 3, 0, "perimeter (hazard lights switch control)"},
        {F::HazardLightsMode, 0x0350, 4, 3,
         "perimeter (hazard lights switch control) with feedback"},
        {F::HazardLightsMode, 0x0409, 4, 2, "Fiat control"},
        {F::HazardLightsMode, 0x040A, 6, 5,
         "perimeter type D (hazard lights on-off switch control)"},
        {F::CanBusControl, 0x034F, 9, 8, "reserved"},
        {F::CanBusControl, 0x0350, 10, 9, "BMW (level 174 or 211): central door lock, horn"},
        {F::PowerWindows, 0x034F, 2, 1, "enabled"},
        {F::PowerWindows, 0x0350, 8, 7, "lock + power windows 30s. / unlock 3s."},
        {F::Rearming, 0x034F, 2, 1, "Yes"},
        {F::Rearming, 0x0350, 5, 4, "120s"},
        {F::AntiHijackFunction, 0x0417, 4, 3,
         "enabled - engine immobilized after 30s. if ignition is off"},
        {F::AntiHijackFunction, 0x0418, 5, 4,
         "enabled without signalling - engine immobilized after 30s. if ignition is off"},
        {F::Immobiliser, 0x040F, 6, 5,
         "ON with alarming 30s. after disarm and right front door open"},
        {F::Immobiliser, 0x0410, 7, 6, "alarming from external immobiliser"},
        {F::Siren, 0x040A, 2, 1, "analogue with pulsed output"},
        {F::Siren, 0x040B, 3, 2, "digital siren VX-9 (type C)"},
        {F::OperatingMode, 0x0100, 7, 3,
         "FULL ALARM - complete CAN alarm with audible and visible signals"},
        {F::GreyWireSignalMinLength, 0x0100, 5, 2, "500ms"},
        {F::DisarmingOrvikRemotesOnly, 0x0100, 4, 3, "Orvik remotes authorise immobiliser"},
        {F::SmsPowerSupplyStatus, 0x0100, 3, 2, "Detection of power supply and low battery level"},
        {F::InhibitArm, 0x0100, 4, 1, "5s after disarming"},
        {F::DTrunkCheck, 0x0100, 3, 0, "default setting"},
        {F::WejDod, 0x0100, 4, 1, "ground disconnect input (NC)"},
        {F::Prealarm3x, 0x0100, 2, 1, "Yes"},
        {F::AutorizePa, 0x0100, 2, 0, "Yes"},
        {F::SupplyVoltage, 0x0100, 3, 2, "other"},
        {F::CanLevel, 0x041E, 0, -1, ""},
        {F::CanBusIgnoreCode, 0x041E, 0, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(field_info(c.field).key) + " fw " + std::to_string(c.fw));
        const auto list = option_list(c.field, c.fw);
        ASSERT_EQ(list.size(), c.count);
        if (c.position >= 0) {
            EXPECT_EQ(list[c.position], c.text);
        }
    }
}

}  // namespace
}  // namespace qv
