/*
 * Moves the configuration between the unit's memory and the settings controls. A load reads each
 * block, or copies it from the default image for a defaults load or an unreachable block, decodes
 * it into one ConfigValues and pushes its fields through the load handlers; the CAN level comes
 * right after the main block, with its extension bytes. A save checks the typed level, ignore code
 * and voltage, encodes every control, writes each reachable block and makes its values the loaded
 * ones before sending the apply command. ValueControls keeps positions, entry texts, loaded values
 * and change marks in plain members, without any toolkit.
 */
#include "config/config_io.h"

#include <algorithm>
#include <cstring>

#include "firmware/can_level_groups.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "link/commands.h"
#include "link/unit_memory.h"
#include "platform/decimal_text.h"
#include "platform/text_utils.h"

namespace qv {

namespace {

using F = ConfigField;

// The fields each block holds, in the order a load sets them.
constexpr F MAIN_FIELDS[] = {F::OperatingMode,     F::GreyWireActiveSignal, F::HazardLightsMode,
                             F::CanBusControl,     F::AudibleConfirmation,  F::PowerWindows,
                             F::AntiHijackFunction};
constexpr F FURTHER_FIELDS[] = {F::Rearming,
                                F::DisarmingOrvikRemotesOnly,
                                F::GreyWireSignalMinLength,
                                F::Immobiliser,
                                F::Siren,
                                F::InhibitArm,
                                F::HazardBlink,
                                F::DTrunkCheck,
                                F::Prealarm3x};
// The three lists are shared by load_block, take_block_as_loaded and write_configuration; each
// field in them must have an int slot, because write_configuration dereferences field_slot without
// a check.
constexpr F INPUT_FIELDS[] = {F::DoorsUnlockWithTrunk, F::WejDod, F::AutorizePa};

// The int member of ConfigValues that holds a field; nullptr for the fields
// held otherwise (level, vehicle, threshold text).
int* field_slot(ConfigValues& v, F field)
{
    // Every field is listed, so the compiler can warn when one is added; CanLevel, CarNumber and
    // BatteryVoltDropThreshold have no int member and fall through to nullptr.
    switch (field) {
    case F::OperatingMode: return &v.operatingmode;
    case F::GreyWireActiveSignal: return &v.greywireactivesignal;
    case F::HazardLightsMode: return &v.hazardlightsmode;
    case F::CanBusControl: return &v.canbuscontrol;
    case F::AudibleConfirmation: return &v.audibleconfirmation;
    case F::PowerWindows: return &v.powerwindows;
    case F::AntiHijackFunction: return &v.antihijackfunction;
    case F::Rearming: return &v.rearming;
    case F::DisarmingOrvikRemotesOnly: return &v.disarmingorvikremotesonly;
    case F::GreyWireSignalMinLength: return &v.greywiresignalminlength;
    case F::Immobiliser: return &v.immobiliser;
    case F::Siren: return &v.siren;
    case F::InhibitArm: return &v.inhibitarm;
    case F::HazardBlink: return &v.hazardblink;
    case F::DTrunkCheck: return &v.dtrunkcheck;
    case F::Prealarm3x: return &v.prealarm_3x;
    case F::SmsPowerSupplyStatus: return &v.smspowersupplystatus;
    case F::SupplyVoltage: return &v.supply_voltage;
    case F::DoorsUnlockWithTrunk: return &v.doorsunlockwithtrunk;
    case F::WejDod: return &v.wej_dod;
    case F::AutorizePa: return &v.autorizepa;
    case F::CanBusIgnoreCode: return &v.canbusignorecode;
    case F::CanLevel:
    case F::CarNumber:
    case F::BatteryVoltDropThreshold: break;
    }
    return nullptr;
}

// 12V and 24V stand for fixed thresholds; "other" and no selection take
// the voltage field.
bool voltage_selector_fixed(int supply_voltage)
{
    // "Other" (SUPPLY_OTHER) and -1 for no selection both give false.
    return supply_voltage == SUPPLY_12V || supply_voltage == SUPPLY_24V;
}

int value_of(const ConfigValues& v, F field)
{
    // The slot is only read here; a field without an int member reads as 0.
    const int* slot = field_slot(const_cast<ConfigValues&>(v), field);
    return slot ? *slot : 0;
}

// The text of a typed number as the writer accepts it: digits only, the
// empty text standing for 0.
std::optional<int64_t> typed_number(const std::string& text)
{
    // A sign, space or any other non-digit gives nullopt, which write_configuration reports as the
    // out-of-range message.
    if (!all_digits(text))
        return std::nullopt;
    return read_decimal(text);
}

}  // namespace

bool config_row_exists(ConfigField field, uint32_t fw)
{
    // Rows that only some firmware has; a field not listed here exists on every version.
    switch (field) {
    case F::InhibitArm:
    case F::HazardBlink:
    case F::DTrunkCheck:
    case F::Prealarm3x: return fw >= FW_3_80;
    case F::DoorsUnlockWithTrunk: return fw >= FW_TRUNK_ROW;
    case F::WejDod: return fw >= FW_WHITE_RED_ROW;
    case F::AutorizePa: return fw >= FW_PANIC_ROW;
    default: return true;
    }
}

// ---------------------------------------------------------------- ConfigIo

bool ConfigIo::block_reachable(int block, uint32_t fw)
{
    const ConfigBlockInfo& info = CONFIG_BLOCKS[block];
    // If the address is not sent in the short form, every address is reachable; otherwise the
    // whole block, up to its last byte, must lie at or below MEMORY_SHORT_LAST.
    if (!memory_short_form(fw, info.address, false))
        return true;
    // The one-byte form adds 0x200 to an address byte.
    return info.address + info.length - 1 <= MEMORY_SHORT_LAST;
}

void ConfigIo::message(TextId text_id)
{
    // Without a show_message callback the text is dropped, and the caller's return value still
    // reports the outcome.
    if (show_message)
        show_message(ui_text(text_id));
}

bool ConfigIo::read_block(LoadSource source, int block, ConfigImage& image)
{
    const ConfigBlockInfo& info = CONFIG_BLOCKS[block];
    if (loads_defaults(source) || !block_reachable(block, facts_.firmware_version)) {
        // Firmware that cannot reach a block keeps the defaults' bytes for it.
        const ConfigImage defaults = default_config_image();
        std::copy_n(defaults.blocks[block].begin(), info.length, image.blocks[block].begin());
        return true;
    }
    // A failed read ends the whole load; blocks loaded before it keep the values they were given.
    if (read_unit_memory(link_, facts_.firmware_version, info.address, info.length) !=
        MemoryResult::Ok) {
        message(TXT_CONFIG_LOAD_ERROR);
        return false;
    }
    // The data of a memory reply starts MEMORY_DATA_OFFSET bytes into the payload; only
    // info.length bytes are taken.
    std::memcpy(image.blocks[block].data(), link_.rx_frame.payload() + MEMORY_DATA_OFFSET,
                info.length);
    return true;
}

void ConfigIo::load_block(int block, const ConfigValues& v)
{
    const uint32_t fw = facts_.firmware_version;
    // The control's loaded value is the decoded number, while its shown position comes from
    // shown_position, so the two can differ.
    auto set = [&](F field) {
        const int loaded = value_of(v, field);
        controls_.load_option(field, loaded, shown_position(field, loaded, fw));
    };
    switch (block) {
    case BlockMain:
        for (F field : MAIN_FIELDS)
            set(field);
        break;  // the CAN level follows once its extension is read
    case BlockFurther:
        for (F field : FURTHER_FIELDS)
            set(field);
        // The ignore code goes in as text because it is an entry, not an option list.
        controls_.load_entry_text(F::CanBusIgnoreCode, std::to_string(v.canbusignorecode));
        break;
    case BlockPower:
        set(F::SmsPowerSupplyStatus);
        controls_.load_voltage_text(v.voltage_text);
        break;
    case BlockVehicle:
        set(F::SupplyVoltage);
        // With set_text true the selector also rewrites the level text, which is then tested
        // against the loaded level.
        controls_.select_vehicle(v.canlevel, v.vehicle_id, true);
        break;
    case BlockInputs:
        for (F field : INPUT_FIELDS)
            set(field);
        break;
    default: break;
    }
}

// Block order matters: each block is decoded into the same values, and the CAN level is loaded
// only after the main block's options and extension bytes.
bool ConfigIo::load_configuration(LoadSource source)
{
    const uint32_t fw = facts_.firmware_version;
    ConfigImage image;
    ConfigValues values;
    for (int block = 0; block < CONFIG_BLOCK_COUNT; ++block) {
        if (!read_block(source, block, image))
            return false;
        decode_config_block(image, block, fw, values);
        load_block(block, values);
        if (block != BlockMain)
            continue;

        // The CAN level, after the options of its block.
        const uint8_t code = image.blocks[BlockMain][1];
        // Defaults never read the extension, so the image's own extension bytes are decoded.
        if (!loads_defaults(source) && can_level_needs_extension(code)) {
            // High byte first, as the unit has always been asked.
            if (read_unit_memory(link_, fw, CAN_LEVEL_EXT_HIGH, 1) != MemoryResult::Ok) {
                message(TXT_CONFIG_LOAD_ERROR);
                return false;
            }
            image.level_ext_high = link_.rx_frame.payload()[MEMORY_DATA_OFFSET];
            if (read_unit_memory(link_, fw, CAN_LEVEL_EXT_LOW, 1) != MemoryResult::Ok) {
                message(TXT_CONFIG_LOAD_ERROR);
                return false;
            }
            image.level_ext_low = link_.rx_frame.payload()[MEMORY_DATA_OFFSET];
        }
        values.canlevel = decode_can_level(code, image.level_ext_high, image.level_ext_low);
        // The field's change handler selects a vehicle for the new level.
        controls_.load_entry_text(F::CanLevel, std::to_string(values.canlevel));
    }

    // Each mark is recomputed against the freshly loaded values, then the Save button's mark is
    // cleared.
    controls_.refresh_change_marks();
    if (source == LoadFromUnit)
        message(TXT_CONFIG_LOADED);
    else if (source == LoadDefaults)
        message(TXT_DEFAULTS_LOADED);
    if (update_aux_summary)
        update_aux_summary();
    // The message window holds one text: this one replaces the success message.
    if (can_level_matches_firmware(values.canlevel, false) != LevelMatch::Compatible)
        message(TXT_FIRMWARE_LEVEL_MISMATCH);
    return true;
}

bool ConfigIo::write_block(const ConfigImage& image, int block)
{
    const ConfigBlockInfo& info = CONFIG_BLOCKS[block];
    // Two bytes of room in front, which the one-byte form fills with its header.
    uint8_t buffer[2 + CONFIG_BLOCK_MAX] = {};
    std::memcpy(buffer + 2, image.blocks[block].data(), info.length);
    return write_unit_memory(link_, facts_.firmware_version, buffer, info.address, info.length) ==
           MemoryResult::Ok;
}

bool ConfigIo::write_single(uint16_t address, uint8_t value)
{
    // The same layout as write_block: two bytes of room, then the single data byte.
    uint8_t buffer[3] = {0, 0, value};
    return write_unit_memory(link_, facts_.firmware_version, buffer, address, 1) ==
           MemoryResult::Ok;
}

// Called only after a block's write succeeded, so a control stops looking changed only once its
// value is in the unit.
void ConfigIo::take_block_as_loaded(int block, const ConfigValues& c)
{
    auto take = [&](F field) { controls_.set_loaded(field, value_of(c, field)); };
    switch (block) {
    case BlockMain:
        for (F field : MAIN_FIELDS)
            take(field);
        break;
    case BlockFurther:
        for (F field : FURTHER_FIELDS)
            take(field);
        take(F::CanBusIgnoreCode);
        break;
    case BlockPower:
        take(F::SmsPowerSupplyStatus);
        // The field's text was written only when the threshold came from it.
        if (!voltage_selector_fixed(c.supply_voltage))
            controls_.set_loaded_voltage_text(c.voltage_text);
        break;
    case BlockVehicle: take(F::SupplyVoltage); break;
    case BlockInputs:
        for (F field : INPUT_FIELDS)
            take(field);
        break;
    default: break;
    }
}

WriteResult ConfigIo::write_configuration()
{
    const uint32_t fw = facts_.firmware_version;

    // Checks run in a fixed order, level, ignore code, voltage; the first failure shows its
    // message and nothing is written.
    const auto level = typed_number(controls_.entry_text(F::CanLevel));
    if (!level || !can_level_valid(*level)) {
        message(TXT_CAN_LEVEL_RANGE);
        return WriteResult::BadLevel;
    }
    const auto ignore_code = typed_number(controls_.entry_text(F::CanBusIgnoreCode));
    // typed_number accepts digits only, so the code cannot be negative; 256 or more is refused.
    if (!ignore_code || *ignore_code > 255) {
        message(TXT_IGNORE_CODE_RANGE);
        return WriteResult::BadIgnoreCode;
    }
    // With "other" the threshold is computed from the voltage field the
    // installer sees; a text without a number would store a threshold nobody
    // typed. (With no selection the field is hidden and not looked at here.)
    if (controls_.position(F::SupplyVoltage) == SUPPLY_OTHER) {
        double volts = 0;
        if (!parse_decimal(controls_.voltage_text(), volts)) {
            message(TXT_VOLTAGE_NOT_A_NUMBER);
            return WriteResult::BadVoltage;
        }
    }
    // Only a Save that goes ahead takes the level as loaded: a refused one
    // leaves every mark as it was.
    controls_.set_loaded(F::CanLevel, *level);

    // The image is built from what the controls show now (positions and texts), not from their
    // loaded values.
    ConfigValues c;
    for (F field : MAIN_FIELDS)
        *field_slot(c, field) = controls_.position(field);
    for (F field : FURTHER_FIELDS)
        *field_slot(c, field) = controls_.position(field);
    for (F field : INPUT_FIELDS)
        *field_slot(c, field) = controls_.position(field);
    c.smspowersupplystatus = controls_.position(F::SmsPowerSupplyStatus);
    c.supply_voltage = controls_.position(F::SupplyVoltage);
    c.canlevel = static_cast<uint32_t>(*level);
    c.canbusignorecode = static_cast<int>(*ignore_code);
    c.voltage_text = controls_.voltage_text();
    c.vehicle_id = controls_.selected_vehicle_id();
    const std::optional<ConfigImage> image = encode_config(c, fw);
    if (!image) {  // both numbers were checked above; kept for safety
        message(TXT_CAN_LEVEL_RANGE);
        return WriteResult::BadLevel;
    }

    // A write failing partway leaves earlier blocks written and already taken as loaded, so their
    // marks stay cleared.
    for (int block = 0; block < CONFIG_BLOCK_COUNT; ++block) {
        // Firmware that cannot address a block never held it: nothing to write.
        if (!block_reachable(block, fw))
            continue;
        if (!write_block(*image, block)) {
            message(TXT_WRITE_ERROR);
            return WriteResult::WriteError;
        }
        take_block_as_loaded(block, c);
        // The extension bytes go right after the further block, low byte first, the reverse of the
        // order a load reads them.
        if (block == BlockFurther && writes_can_level_extension(fw)) {
            if (!write_single(CAN_LEVEL_EXT_LOW, image->level_ext_low) ||
                !write_single(CAN_LEVEL_EXT_HIGH, image->level_ext_high)) {
                message(TXT_WRITE_ERROR);
                return WriteResult::WriteError;
            }
        }
    }

    controls_.refresh_change_marks();
    // The apply command is sent only after every block and extension byte was written.
    link_.send_command(cmd::CONFIG_APPLY, nullptr, 0);
    // A failed write closes the link: the unit never heard that its
    // configuration changed.
    if (!link_.is_open()) {
        // The Save button stays marked because the unit holds new bytes it was never told to
        // apply.
        controls_.mark_save_button();
        message(TXT_WRITE_ERROR);
        return WriteResult::WriteError;
    }

    // Only here is the installer asked; a Declined answer still leaves the configuration written
    // and applied.
    switch (can_level_matches_firmware(*level, true)) {
    case LevelMatch::Compatible: message(TXT_CONFIG_SAVED); return WriteResult::Saved;
    case LevelMatch::Declined: return WriteResult::Declined;
    case LevelMatch::Change:
        // The unit keeps a level its firmware does not serve until the
        // change happens: the Save button stays marked.
        if (!change_firmware || !change_firmware(*level))
            controls_.mark_save_button();
        return WriteResult::ChangeFirmware;
    }
    return WriteResult::Saved;
}

LevelMatch ConfigIo::can_level_matches_firmware(int64_t level, bool ask)
{
    // A variant of 0 or a level of 0 is never questioned; a level whose group letter is a space
    // suits every variant.
    const char variant = facts_.firmware_variant;
    if (variant == 0 || level == 0)
        return LevelMatch::Compatible;
    const char group = can_level_group_letter(level);
    if (group == ' ' || group == variant)
        return LevelMatch::Compatible;
    if (ask && ask_question && ask_question(ui_text(TXT_CAN_LEVEL_NEEDS_FIRMWARE)))
        return LevelMatch::Change;
    // Every path that returns Declined first runs busy_off when one is set, including ask being
    // false or no ask_question callback.
    if (busy_off)
        busy_off();
    return LevelMatch::Declined;
}

// ------------------------------------------------------------ ValueControls

ValueControls::ValueControls(uint32_t firmware_version, const VehicleTable& table, int language,
                             std::string year_word)
    : selector(table, firmware_version, language, std::move(year_word)),
      firmware_version_(firmware_version)
{
    // Every control starts at position 0 except the supply voltage, which starts at -1, no
    // selection.
    positions_.fill(0);
    positions_[index(F::SupplyVoltage)] = -1;
    // The make box starts on the first make, which fills the model list.
    selector.make_changed(0);
    level_text_ = selector.level_text();
}

bool ValueControls::has_row(ConfigField field) const
{
    return config_row_exists(field, firmware_version_);
}

void ValueControls::test(ConfigField field)
{
    bool differs = false;
    switch (field) {
    // Entries compare their typed text read as a decimal; options compare the shown position with
    // the loaded value.
    case F::CanLevel: differs = read_decimal(level_text_) != loaded_[index(field)]; break;
    case F::CanBusIgnoreCode: differs = read_decimal(ignore_text_) != loaded_[index(field)]; break;
    case F::CarNumber:
    // The vehicle and the threshold line carry no mark of their own here; the voltage text has
    // test_voltage.
    case F::BatteryVoltDropThreshold: return;
    default: differs = position(field) != loaded_[index(field)]; break;
    }
    marks_[index(field)] = differs;
    // The Save mark is only ever set here, never cleared; refresh_change_marks is what clears it.
    if (differs)
        save_mark_ = true;
}

void ValueControls::test_voltage()
{
    voltage_mark_ = voltage_ != loaded_voltage_;
    if (voltage_mark_)
        save_mark_ = true;
}

void ValueControls::load_option(ConfigField field, int loaded, int pos)
{
    // The loaded number and the shown position are set apart; for example a number outside the
    // list can be loaded while the position shows -1.
    loaded_[index(field)] = loaded;
    positions_[index(field)] = pos;
    marks_[index(field)] = false;
}

void ValueControls::load_entry_text(ConfigField field, const std::string& text)
{
    // type_entry runs first so that a new level also reaches the selector; the loaded value and a
    // cleared mark follow.
    type_entry(field, text);
    loaded_[index(field)] = read_decimal(text);
    marks_[index(field)] = false;
}

void ValueControls::load_voltage_text(const std::string& text)
{
    voltage_ = text;
    test_voltage();
    // The loaded text is updated after the test, and the mark is then cleared by hand.
    loaded_voltage_ = text;
    voltage_mark_ = false;
}

void ValueControls::select_vehicle(int64_t level, uint16_t vehicle_id, bool set_text)
{
    // With set_text false, as a file load uses it, the level text is left as typed and no mark is
    // tested.
    selector.select_vehicle(level, vehicle_id, set_text);
    if (set_text) {
        level_text_ = selector.level_text();
        test(F::CanLevel);
    }
}

void ValueControls::refresh_change_marks()
{
    // Goes over all CONFIG_FIELD_COUNT fields, including those with no mark, which test returns
    // from at once.
    for (int i = 0; i < CONFIG_FIELD_COUNT; ++i)
        test(static_cast<ConfigField>(i));
    test_voltage();
    save_mark_ = false;
    // refreshes_ counts every refresh.
    ++refreshes_;
}

int ValueControls::position(ConfigField field)
{
    const FieldInfo& info = field_info(field);
    // A radio pair whose row the firmware lacks always reads 0, so saves and files store 0 for it
    // whatever position it holds.
    if (info.kind == FieldKind::Radio && !has_row(field))
        return 0;
    return positions_[index(field)];
}

std::string ValueControls::entry_text(ConfigField field)
{
    // Any field other than CanLevel gets the ignore code's text.
    return field == F::CanLevel ? level_text_ : ignore_text_;
}

void ValueControls::set_loaded(ConfigField field, int64_t value)
{
    loaded_[index(field)] = value;
    test(field);
}

void ValueControls::set_loaded_voltage_text(const std::string& text)
{
    loaded_voltage_ = text;
    test_voltage();
}

void ValueControls::choose(ConfigField field, int pos)
{
    positions_[index(field)] = pos;
    test(field);
}

void ValueControls::type_entry(ConfigField field, const std::string& text)
{
    // A level goes to the selector too, which can change the selected vehicle; every other field
    // is stored as the ignore code's text.
    if (field == F::CanLevel) {
        level_text_ = text;
        selector.level_field_changed(text);
    } else {
        ignore_text_ = text;
    }
    test(field);
}

void ValueControls::type_voltage(const std::string& text)
{
    voltage_ = text;
    test_voltage();
}

std::string write_result_text(WriteResult result)
{
    // Declined and ChangeFirmware both map to the saved text, because their bytes did reach the
    // unit.
    switch (result) {
    case WriteResult::BadLevel: return ui_text(TXT_CAN_LEVEL_RANGE);
    case WriteResult::BadIgnoreCode: return ui_text(TXT_IGNORE_CODE_RANGE);
    case WriteResult::BadVoltage: return ui_text(TXT_VOLTAGE_NOT_A_NUMBER);
    case WriteResult::WriteError: return ui_text(TXT_WRITE_ERROR);
    case WriteResult::Saved:
    case WriteResult::Declined:
    case WriteResult::ChangeFirmware: return ui_text(TXT_CONFIG_SAVED);
    }
    return {};
}

}  // namespace qv
