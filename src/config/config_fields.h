// The fields of the configuration record: where each one lives in unit
// memory, how wide it is, what kind of control edits it and which option
// texts that control offers for a given firmware. Free of the toolkit.
//
// Option fields store the position of the chosen text in their list; the
// stored positions never change with the language or the firmware, only the
// list that is shown does.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace qv {

// Every control of the record, in the order of the lines of a .cfg file;
// supply_voltage (the selector beside the threshold) shares the
// batteryvoltdropthreshold line and comes last.
enum class ConfigField : int {
    OperatingMode,
    CarNumber,
    CanLevel,
    GreyWireActiveSignal,
    GreyWireSignalMinLength,
    HazardLightsMode,
    CanBusControl,
    AudibleConfirmation,
    PowerWindows,
    Rearming,
    DisarmingOrvikRemotesOnly,
    AntiHijackFunction,
    CanBusIgnoreCode,
    Immobiliser,
    Siren,
    SmsPowerSupplyStatus,
    BatteryVoltDropThreshold,
    InhibitArm,
    HazardBlink,
    DTrunkCheck,
    Prealarm3x,  // key "3xprealarm"
    WejDod,
    AutorizePa,
    DoorsUnlockWithTrunk,
    SupplyVoltage,
};
constexpr int CONFIG_FIELD_COUNT = 25;
constexpr int CONFIG_FILE_KEY_COUNT = 24;  // supply_voltage has no line of its own

enum class FieldKind {
    Option,     // combo box: position in the Option list
    Radio,      // a pair of Radio buttons: position of the active one
    Level,      // the CAN Level, encoded (see config_record.h)
    Number,     // a plain Number 0-255 in a numeric entry
    Threshold,  // the low-battery Threshold, encoded volts
    Vehicle,    // vehicle_id, 16 bits big-endian
};

struct FieldInfo {
    ConfigField field;
    const char* key;   // the .cfg key
    uint16_t address;  // in unit memory
    uint8_t width;     // bytes at address
    FieldKind kind;
};

// One entry per ConfigField, indexed by its value.
const FieldInfo& field_info(ConfigField field);
// The field whose .cfg key is `key` (exact, case-sensitive); nullptr when none.
// batteryvoltdropthreshold gives the threshold, not the selector.
const FieldInfo* field_by_key(std::string_view key);

// The option texts (English) that the control of `field` shows for a unit
// with this firmware_version; empty for fields that are not option fields or
// radio pairs.
std::vector<std::string_view> option_list(ConfigField field, uint32_t firmware_version);

// The position the control shows for a loaded value: the value itself when
// it lies in the list for this firmware, -1 (no selection) otherwise; an
// inhibitarm above 3 shows option 0 and a 3xprealarm above 1 shows "No",
// while their loaded values keep the stored byte.
int shown_position(ConfigField field, int loaded, uint32_t firmware_version);

}  // namespace qv
