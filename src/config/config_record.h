// The configuration record in unit memory: five fixed blocks and, for large
// CAN levels, two single extension bytes. Encoding and decoding are pure
// functions between block bytes and field values; reading and writing the
// unit is the caller's business (read_unit_memory / write_unit_memory).
//
// Block layout (offsets within the block):
//   0x200, 9:  0 operatingmode, 1 CAN level code, 2 greywireactivesignal,
//              3 hazardlightsmode, 4 canbuscontrol, 5 audibleconfirmation,
//              6 powerwindows, 7 antihijackfunction, 8 always 1
//   0x20C, 11: 0 rearming, 1 disarmingorvikremotesonly, 2 canbusignorecode,
//              3 greywiresignalminlength, 4 level extension low (0 in the
//              block), 5 immobiliser, 6 siren, 7 inhibitarm, 8 hazardblink,
//              9 dtrunkcheck, 10 3xprealarm
//   0x21C, 4:  0 smspowersupplystatus, 1-2 copies of 0x20D and 0x20E,
//              3 threshold byte
//   0x2C6, 5:  0 supply voltage selector, 1 zero, 2-3 vehicle_id big-endian,
//              4 zero
//   0x3DE, 3:  0 doorsunlockwithtrunk, 1 wej_dod, 2 autorizepa
//   0x210 and 0x217: CAN level extension, low and high byte of L - 1.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/firmware_versions.h"

namespace qv {

struct ConfigBlockInfo {
    uint16_t address;
    uint8_t length;
};

enum ConfigBlockIndex : int {
    BlockMain = 0,     // 0x200
    BlockFurther = 1,  // 0x20C
    BlockPower = 2,    // 0x21C
    BlockVehicle = 3,  // 0x2C6
    BlockInputs = 4,   // 0x3DE
};
constexpr int CONFIG_BLOCK_COUNT = 5;
constexpr ConfigBlockInfo CONFIG_BLOCKS[CONFIG_BLOCK_COUNT] = {
    {0x200, 9}, {0x20C, 11}, {0x21C, 4}, {0x2C6, 5}, {0x3DE, 3}};
constexpr int CONFIG_BLOCK_MAX = 11;

constexpr uint16_t CAN_LEVEL_EXT_LOW = 0x210;
constexpr uint16_t CAN_LEVEL_EXT_HIGH = 0x217;
constexpr uint8_t CAN_LEVEL_CODE_NONE = 0xFF;      // level 0
constexpr uint8_t CAN_LEVEL_CODE_EXTENDED = 0xFE;  // level in the extension
constexpr uint32_t CAN_LEVEL_MAX = 65535;

// Supply voltage selector positions.
constexpr int SUPPLY_12V = 0;
constexpr int SUPPLY_24V = 1;
constexpr int SUPPLY_OTHER = 2;

// The bytes of the five blocks and the two extension bytes.
struct ConfigImage {
    std::array<std::array<uint8_t, CONFIG_BLOCK_MAX>, CONFIG_BLOCK_COUNT> blocks{};
    uint8_t level_ext_low = 0;   // 0x210, as a single byte
    uint8_t level_ext_high = 0;  // 0x217

    std::span<uint8_t> block(int index)
    {
        return {blocks[index].data(), CONFIG_BLOCKS[index].length};
    }
    std::span<const uint8_t> block(int index) const
    {
        return {blocks[index].data(), CONFIG_BLOCKS[index].length};
    }
};

// The value of every field. After decode_config these are the loaded values
// (what the reading rules make of the stored bytes); encode_config takes the
// controls' values (option positions, -1 for no selection).
struct ConfigValues {
    int operatingmode = 0;
    uint32_t canlevel = 0;
    int greywireactivesignal = 0;
    int hazardlightsmode = 0;
    int canbuscontrol = 0;
    int audibleconfirmation = 0;
    int powerwindows = 0;
    int antihijackfunction = 0;
    int rearming = 0;
    int disarmingorvikremotesonly = 0;
    int canbusignorecode = 0;
    int greywiresignalminlength = 0;
    int immobiliser = 0;
    int siren = 0;  // option position; the digital siren is 2 here, byte 3 in the unit
    int inhibitarm = 0;
    int hazardblink = 0;
    int dtrunkcheck = 0;
    int prealarm_3x = 0;  // 3xprealarm: 0 No, 1 Yes
    int smspowersupplystatus = 0;
    int supply_voltage = -1;   // SUPPLY_12V, SUPPLY_24V, SUPPLY_OTHER or -1
    std::string voltage_text;  // the voltage field; decode gives the "%2.1f" text
    uint16_t vehicle_id = 0;
    int doorsunlockwithtrunk = 0;  // 0 No, 1 Yes
    int wej_dod = 0;
    int autorizepa = 0;  // 0 Yes, 1 No
};

// --- CAN level -------------------------------------------------------------

struct CanLevelBytes {
    uint8_t code;      // 0x201
    uint8_t ext_high;  // 0x217
    uint8_t ext_low;   // 0x210
};

// 0 to 65535 except 255 and 256, whose codes would read back as other levels.
bool can_level_valid(long long level);
// 0 -> FF; 1-254 -> L - 1; 257 and above -> FE with L - 1 in the extension.
// nullopt for a level that is not valid. The extension is 0 below 257.
std::optional<CanLevelBytes> encode_can_level(uint32_t level);
// True when the code byte needs the extension bytes to be read.
constexpr bool can_level_needs_extension(uint8_t code)
{
    return code == CAN_LEVEL_CODE_EXTENDED;
}
uint32_t decode_can_level(uint8_t code, uint8_t ext_high, uint8_t ext_low);
// Whether the extension bytes are written for this firmware.
constexpr bool writes_can_level_extension(uint32_t firmware_version)
{
    return firmware_version >= FW_3_80;
}

// --- Low-battery threshold -------------------------------------------------

// The voltage the selector stands for: 11.0 for 12V, 22.0 for 24V, else the
// number typed in the voltage field ("." or "," as decimal separator),
// 11.0 when none can be read (the Save button refuses such a text first).
float threshold_volts(int supply_voltage, std::string_view voltage_text);
// The threshold byte, computed in single precision and rounded to the
// nearest step, limited to 0-255.
uint8_t encode_threshold(float volts, uint32_t firmware_version);
// The voltage a threshold byte stands for, formatted "%2.1f".
std::string decode_threshold(uint8_t byte, uint32_t firmware_version);

// --- Whole record ----------------------------------------------------------

// The built-in defaults: FULL ALARM, CAN level 3, rearming option 1, IN1
// time "500ms", power supply detection, no supply selector and a vehicle_id
// of 0xFFFF, which matches no vehicle.
ConfigImage default_config_image();

// Decode one block (BlockMain uses the extension bytes of the image when
// its code byte is FE) into the fields it holds; other fields are left alone.
void decode_config_block(const ConfigImage& image, int block, uint32_t firmware_version,
                         ConfigValues& values);
ConfigValues decode_config(const ConfigImage& image, uint32_t firmware_version);

// The blocks as they are written, from the controls' values. nullopt when
// the CAN level is not valid or the ignore code lies outside 0-255 (the
// writer refuses those before anything is written). Extension bytes are
// filled whatever the firmware; writes_can_level_extension says whether they
// are written.
std::optional<ConfigImage> encode_config(const ConfigValues& controls, uint32_t firmware_version);

}  // namespace qv
