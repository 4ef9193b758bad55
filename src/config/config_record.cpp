/*
 * Converts between the configuration record's stored bytes and its field values, with no access to
 * the unit itself. encode_config turns control values into a ConfigImage and refuses an invalid
 * CAN level or ignore code before filling any byte. decode_config_block reads one block into the
 * fields it holds, so blocks can be decoded separately and in any order. The CAN level and the
 * low-battery threshold each have their own encode and decode pair, shared by both directions.
 */
#include "config/config_record.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "platform/decimal_text.h"

namespace qv {

namespace {

// A control's value as its byte: no selection (or anything a byte cannot
// hold) is stored as 0xFF.
uint8_t option_byte(int position)
{
    // -1 (no selection) and anything above 255, such as 300, both become 0xFF.
    return position < 0 || position > 0xFF ? 0xFF : static_cast<uint8_t>(position);
}

// A radio pair stores the position of its active button.
uint8_t radio_byte(int position)
{
    // Every position other than 1, including -1, stores 0.
    return position == 1 ? 1 : 0;
}

// The unit stores the digital siren, option 2, as 3.
constexpr uint8_t SIREN_DIGITAL_BYTE = 3;
constexpr int SIREN_DIGITAL_OPTION = 2;

}  // namespace

bool can_level_valid(long long level)
{
    // 255 is excluded because its one-byte code L - 1 = 0xFE is the extension marker.
    return level >= 0 && level <= CAN_LEVEL_MAX && level != 255 && level != 256;
}

std::optional<CanLevelBytes> encode_can_level(uint32_t level)
{
    if (!can_level_valid(level))
        return std::nullopt;
    // Example: level 300 gives stored 299 = 0x012B, so code FE, high 0x01, low 0x2B;
    // decode_can_level returns (0x01 << 8 | 0x2B) + 1 = 300.
    if (level == 0)
        return CanLevelBytes{CAN_LEVEL_CODE_NONE, 0, 0};
    if (level <= 254)
        return CanLevelBytes{static_cast<uint8_t>(level - 1), 0, 0};
    const uint32_t stored = level - 1;
    return CanLevelBytes{CAN_LEVEL_CODE_EXTENDED, static_cast<uint8_t>(stored >> 8),
                         static_cast<uint8_t>(stored & 0xFF)};
}

uint32_t decode_can_level(uint8_t code, uint8_t ext_high, uint8_t ext_low)
{
    if (code == CAN_LEVEL_CODE_NONE)
        return 0;
    if (code == CAN_LEVEL_CODE_EXTENDED)
        return (uint32_t{ext_high} << 8 | ext_low) + 1;
    return uint32_t{code} + 1;
}

float threshold_volts(int supply_voltage, std::string_view voltage_text)
{
    // The fixed selector positions ignore the voltage text entirely.
    if (supply_voltage == SUPPLY_12V)
        return 11.0f;
    if (supply_voltage == SUPPLY_24V)
        return 22.0f;
    // "12,5" is what a German, Polish or Russian installer types for 12.5.
    double volts = 0;
    if (!parse_decimal(voltage_text, volts))
        return 11.0f;
    return static_cast<float>(volts);
}

uint8_t encode_threshold(float volts, uint32_t firmware_version)
{
    // Single precision throughout, rounded to the nearest step: the text
    // shown on reading ("%2.1f") then saves back as the byte it came from.
    float steps;
    // Example at 11.0 V: old firmware gives 11 / 0.12 + 0.5 = 92.17, so byte 92, which decodes to
    // 11.04 and shows "11.0"; newer firmware gives (11 - 4) * 10 + 0.5 = 70.5, so byte 70, which
    // decodes to 11.0.
    if (firmware_version <= FW_THRESHOLD_TENTHS)
        steps = volts / 0.12f + 0.5f;
    else
        steps = (volts - 4.0f) * 10.0f + 0.5f;
    // Written as a negated comparison so that NaN, for which every comparison is false, also lands
    // here along with zero and negative steps.
    if (!(steps > 0.0f))
        return 0;  // also a typed "nan"
    if (steps >= 255.0f)
        return 255;
    return static_cast<uint8_t>(steps);
}

std::string decode_threshold(uint8_t byte, uint32_t firmware_version)
{
    // Decoding uses double, but the "%2.1f" text is chosen to encode back to the same byte.
    const double volts = firmware_version <= FW_THRESHOLD_TENTHS ? byte * 0.12 : byte * 0.1 + 4.0;
    char text[32];
    std::snprintf(text, sizeof text, "%2.1f", volts);
    return text;
}

ConfigImage default_config_image()
{
    ConfigImage image;
    // The arrays are shorter than CONFIG_BLOCK_MAX; the remaining bytes and the whole of block
    // 0x3DE stay zero from the value-initialised image.
    const uint8_t main[] = {0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
    const uint8_t further[] = {0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const uint8_t power[] = {0x01, 0x00, 0x00, 0x00};
    const uint8_t vehicle[] = {0xFF, 0x00, 0xFF, 0xFF, 0x00};
    std::copy(std::begin(main), std::end(main), image.blocks[BlockMain].begin());
    std::copy(std::begin(further), std::end(further), image.blocks[BlockFurther].begin());
    std::copy(std::begin(power), std::end(power), image.blocks[BlockPower].begin());
    std::copy(std::begin(vehicle), std::end(vehicle), image.blocks[BlockVehicle].begin());
    return image;  // block 0x3DE: 00 00 00
}

void decode_config_block(const ConfigImage& image, int block, uint32_t fw, ConfigValues& v)
{
    // The span covers only this block's length, so each index below is within it.
    const auto b = image.block(block);
    switch (block) {
    case BlockMain:
        v.operatingmode = b[0];
        // A code of FE reads the image's extension bytes, so the caller must fill them before
        // decoding this block.
        v.canlevel = decode_can_level(b[1], image.level_ext_high, image.level_ext_low);
        v.greywireactivesignal = b[2];
        v.hazardlightsmode = b[3];
        v.canbuscontrol = b[4];
        v.audibleconfirmation = b[5];
        v.powerwindows = b[6];
        v.antihijackfunction = b[7];
        break;  // byte 8 is not read
    case BlockFurther:
        // An out-of-range rearming byte falls back to 0, while disarmingorvikremotesonly is capped
        // at 3.
        v.rearming = b[0] > 4 ? 0 : b[0];
        v.disarmingorvikremotesonly = b[1] > 3 ? 3 : b[1];
        v.canbusignorecode = b[2];
        v.greywiresignalminlength = b[3];
        // byte 4: the extension's low byte, read on its own when needed
        v.immobiliser = b[5];
        v.siren = b[6] == SIREN_DIGITAL_BYTE ? SIREN_DIGITAL_OPTION : b[6];
        v.inhibitarm = b[7];  // above 3 it shows option 0 but keeps its byte
        v.hazardblink = b[8];
        v.dtrunkcheck = b[9];
        v.prealarm_3x = b[10];  // above 1 it shows "No" but keeps its byte
        break;
    case BlockPower:
        v.smspowersupplystatus = b[0];
        // bytes 1 and 2 are copies of 0x20D and 0x20E, not read
        v.voltage_text = decode_threshold(b[3], fw);
        break;
    case BlockVehicle:
        v.supply_voltage = b[0];
        // vehicle_id is stored big-endian in bytes 2 and 3.
        v.vehicle_id = static_cast<uint16_t>(b[2] << 8 | b[3]);
        break;
    case BlockInputs:
        v.doorsunlockwithtrunk = b[0] > 1 ? 0 : b[0];
        v.wej_dod = b[1];
        v.autorizepa = b[2] > 1 ? 0 : b[2];
        break;
    default: break;
    }
}

ConfigValues decode_config(const ConfigImage& image, uint32_t fw)
{
    ConfigValues values;
    for (int block = 0; block < CONFIG_BLOCK_COUNT; ++block)
        decode_config_block(image, block, fw, values);
    return values;
}

std::optional<ConfigImage> encode_config(const ConfigValues& c, uint32_t fw)
{
    // Both checks come before the image is built, so a refused record produces no bytes at all.
    const auto level = encode_can_level(c.canlevel);
    if (!level)
        return std::nullopt;
    if (c.canbusignorecode < 0 || c.canbusignorecode > 255)
        return std::nullopt;

    ConfigImage image;
    auto main = image.block(BlockMain);
    main[0] = option_byte(c.operatingmode);
    main[1] = level->code;
    main[2] = option_byte(c.greywireactivesignal);
    main[3] = option_byte(c.hazardlightsmode);
    main[4] = option_byte(c.canbuscontrol);
    main[5] = option_byte(c.audibleconfirmation);
    main[6] = option_byte(c.powerwindows);
    main[7] = option_byte(c.antihijackfunction);
    main[8] = 1;

    auto further = image.block(BlockFurther);
    further[0] = option_byte(c.rearming);
    further[1] = option_byte(c.disarmingorvikremotesonly);
    further[2] = static_cast<uint8_t>(c.canbusignorecode);
    further[3] = option_byte(c.greywiresignalminlength);
    further[4] = 0;  // the extension goes out as its own single byte
    further[5] = option_byte(c.immobiliser);
    further[6] = c.siren == SIREN_DIGITAL_OPTION ? SIREN_DIGITAL_BYTE : option_byte(c.siren);
    further[7] = option_byte(c.inhibitarm);
    further[8] = option_byte(c.hazardblink);
    further[9] = option_byte(c.dtrunkcheck);
    further[10] = radio_byte(c.prealarm_3x);

    image.level_ext_low = level->ext_low;
    image.level_ext_high = level->ext_high;

    auto power = image.block(BlockPower);
    power[0] = option_byte(c.smspowersupplystatus);
    // Bytes 1 and 2 repeat the encoded bytes 0x20D and 0x20E, so they must be assigned after the
    // further block has been filled.
    power[1] = further[1];
    power[2] = further[2];
    // The threshold comes from the selector or, failing that, the typed text, and is then encoded
    // for this firmware.
    power[3] = encode_threshold(threshold_volts(c.supply_voltage, c.voltage_text), fw);

    auto vehicle = image.block(BlockVehicle);
    vehicle[0] = option_byte(c.supply_voltage);
    vehicle[1] = 0;
    vehicle[2] = static_cast<uint8_t>(c.vehicle_id >> 8);
    vehicle[3] = static_cast<uint8_t>(c.vehicle_id & 0xFF);
    vehicle[4] = 0;

    auto inputs = image.block(BlockInputs);
    inputs[0] = radio_byte(c.doorsunlockwithtrunk);
    inputs[1] = option_byte(c.wej_dod);
    inputs[2] = radio_byte(c.autorizepa);
    return image;
}

}  // namespace qv
