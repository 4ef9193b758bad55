// The accessory modules on the unit's one-wire bus: which module sits in
// which row of the "Additional modules" window, what the unit has registered
// for it, and the reads and writes that register (Activate) or unregister
// (Delete) a module and set its operating mode.
//
// One-wire ID: 8 bytes, byte 0 the family code; byte 0 = 0xFF means none.
//
// Unit memory:
//   0x264            radio module ID (the dizerOD and divivOR rows share it)
//   0x38B .. 0x3AA   IDs of KQ001 module 1 and 2, KQ002 module 1 and 2
//   0x3AB .. 0x3B2   option bytes: 0 VEV-IVADOR, 1..4 the cut-off modules,
//                    5 AUX module; bit 7 registered, bits 0..6 the mode
//                    (1-based; 0 counts as the first)
//   0x3B3, 0x3BB     IDs of thermometer 1 and 2
// The block 0x38B .. 0x3C2 is read in one request.
//
// Bus list: command 0x80 without payload; reply command 1: 2 header bytes,
// then 12-byte entries whose first 8 bytes are an ID.
// modules_changed: command 0xFC with 0x01; any command-1 reply takes it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "i18n/text_ids.h"
#include "link/link.h"
#include "platform/clock.h"

namespace qv {

using OnewireId = std::array<uint8_t, 8>;
inline constexpr OnewireId NO_ONEWIRE_ID{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

constexpr uint16_t RADIO_ID_ADDRESS = 0x264;
constexpr uint16_t MODULE_BLOCK_ADDRESS = 0x38B;
constexpr unsigned MODULE_BLOCK_LENGTH = 56;
constexpr uint16_t MODULE_OPTIONS_ADDRESS = 0x3AB;
constexpr uint16_t THERMOMETER_ID_ADDRESS = 0x3B3;
constexpr uint8_t OPTION_REGISTERED = 0x80;

// Slots, in display order; 9 and 10 are the thermometers, which take part
// in matching but have no row.
enum ModuleSlot : int {
    SlotDizerod = 0,
    SlotDivivor = 1,
    SlotVevIvador = 2,
    SlotCableLoom = 3,
    SlotKQ001_1 = 4,
    SlotKQ001_2 = 5,
    SlotKQ002_1 = 6,
    SlotKQ002_2 = 7,
    SlotAux = 8,
    SlotThermometer1 = 9,
    SlotThermometer2 = 10,
};
constexpr int MODULE_ROWS = 9;
constexpr int MODULE_SLOTS = 11;

// Modules whose ID never varies.
inline constexpr OnewireId CABLE_LOOM_ID{0xA7, 'O', 'R', 'V', 'I', 'K', 0x00, 0x54};
inline constexpr OnewireId AUX_MODULE_ID{0xA7, 'O', 'R', 'V', 'I', 'K', 0x10, 0xC9};
inline constexpr OnewireId VEV_IVADOR_ID{0xA7, 'O', 'R', 'V', 'I', 'L', 0x7C, 0xCB};

// What the table says about a row.
struct ModuleRowInfo {
    TextId name_text;                   // the name
    int name_number;                    // %d of the name, 0 for none
    int id_address;                     // where the registered ID is written, -1 none
    std::optional<OnewireId> fixed_id;  // modules with one ID only
    int family;                         // bus family to match, -1 by fixed ID
    int subtype;                        // byte 1 to match, -1 any
    int option_index;                   // index into the option bytes, -1 none
    bool fixed_only;                    // no Activate or Delete (cable loom)
    bool configure;                     // "Configure" instead of "Test"
    std::vector<TextId> modes;          // the mode list
};

const ModuleRowInfo& module_row_info(int slot);
// The row's name as shown.
std::string module_row_name(int slot);

// 16 upper-case hex digits, byte 0 first; "" when byte 0 is 0xFF.
std::string onewire_id_text(const OnewireId& id);

// What the unit keeps about the modules.
struct ModuleMemory {
    std::array<OnewireId, 4> cutoff_ids{NO_ONEWIRE_ID, NO_ONEWIRE_ID, NO_ONEWIRE_ID, NO_ONEWIRE_ID};
    std::array<uint8_t, 8> module_options{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::array<OnewireId, 2> thermometer_ids{NO_ONEWIRE_ID, NO_ONEWIRE_ID};
    OnewireId radio_onewire_id = NO_ONEWIRE_ID;
};

// The 56-byte block at 0x38B into the memory fields (radio ID untouched).
void decode_module_block(const uint8_t* block, ModuleMemory& memory);

// The bus list from a command-1 reply payload: entries at offsets 2, 14,
// 26, ... while the offset is below length - 1, at most 20. Nothing when the
// payload has fewer than 7 bytes (no devices).
constexpr size_t ONEWIRE_LIST_MIN_PAYLOAD = 7;
constexpr size_t ONEWIRE_LIST_MAX_ENTRIES = 20;
std::optional<std::vector<OnewireId>> parse_onewire_list(const uint8_t* payload, size_t length);

// Status of a row.
enum class ModuleStatus {
    Absent,    // nothing registered for it
    Active,    // registered, the connected module is the registered one
    Mismatch,  // registered, but not (or not fully) what is connected
};

// The result of matching the bus list against the rows.
struct ModuleMatch {
    std::array<OnewireId, MODULE_SLOTS> connected;
    // Bus entries no row took (byte 0 not 0xFF).
    std::vector<OnewireId> unlisted;
};

// Matching: the stored radio ID (slot 0 for family 0xA1, else slot 1), the
// stored cut-off and thermometer IDs, exactly; then in row order each slot
// still without a module takes the bus entry equal to its fixed ID, or the
// first entry of its family (and subtype). Each bus entry is used once.
ModuleMatch match_modules(const ModuleMemory& memory, const std::vector<OnewireId>& bus);

// The ID the unit has registered for a row (the stored one, or the fixed ID
// when its option bit 7 is set; the cable loom's fixed ID always).
OnewireId registered_id(int slot, const ModuleMemory& memory);

// How a row looks.
struct ModuleRowView {
    bool present = false;  // the registered ID counts
    OnewireId registered = NO_ONEWIRE_ID;
    ModuleStatus status = ModuleStatus::Absent;
    bool activate = false;  // sensitivity
    bool remove = false;    // Delete and the mode selector
    bool test = false;      // Test / Configure
    int mode_index = 0;     // the selector's position
};
ModuleRowView module_row_view(int slot, const ModuleMemory& memory, const OnewireId& connected);

// Option byte for mode `index` (0-based) of a row: index + 1, with bit 7
// when `registered`.
uint8_t module_option(int index, bool registered);

// The AUX summary: text 80 + this index, from the VEV-IVADOR option byte
// (above 0x80: byte - 0x71) or else the AUX option byte (above 0x80: byte -
// 0x80); 0 otherwise or above 17.
int aux_summary_index(uint8_t vev_option, uint8_t aux_option);

// Outcomes of the exchanges.
enum class ModulesResult {
    Ok,
    ReadError,      // "EEPROM read error."
    NoBusReply,     // "Error reading onewire device list."
    NoBusDevices,   // "No onewire devices detected. Connect cables."
    SaveError,      // "EEPROM save error."
    Vanished,       // the module left the bus before its activation
    NotApplicable,  // the row has no such action
};

// Shown when a module left the bus before its activation; a fixed text of
// the unit's makers, the same in every language.
inline constexpr char MODULE_GONE_TEXT[] =
    "Brak urz\xC4\x85"
    "dzenia.";

// The message for an outcome; "" for Ok and NotApplicable.
std::string modules_result_text(ModulesResult result);

constexpr int ONEWIRE_LIST_CYCLES = 7;
constexpr int ONEWIRE_LIST_TURNS = 30;
constexpr int MODULES_CHANGED_ATTEMPTS = 10;
constexpr int MODULES_CHANGED_TURNS = 4;
constexpr uint32_t MODULES_CHANGED_WAIT_MS = 100;

// The exchanges with the unit and the rows' state.
class AdditionalModules {
public:
    AdditionalModules(Link& link, Clock& clock, std::function<uint32_t()> firmware_version)
        : link_(link), clock_(clock), firmware_version_(std::move(firmware_version))
    {
    }

    // Reads the memory and the bus list and matches them. Ok, ReadError,
    // NoBusReply or NoBusDevices.
    ModulesResult refresh();
    // Activate a row with the mode selector at `mode_index`. A row without
    // a fixed ID is refreshed first (the module may have left the bus).
    ModulesResult activate(int slot, int mode_index);
    // The activation after that refresh, which the caller has just made
    // (the window refreshes itself as a whole).
    ModulesResult activate_refreshed(int slot, int mode_index);
    // Delete a row's registration.
    ModulesResult remove(int slot, int mode_index);
    // A new mode for a registered row: Ok or SaveError (the unit is told
    // even when the write failed; the AUX summary is not brought up to date
    // then).
    ModulesResult change_mode(int slot, int mode_index);
    // Sends modules_changed until the unit answers; false when it never did.
    bool modules_changed();
    // The AUX summary index read from the unit; 0 on a failed read.
    int read_aux_summary();

    ModuleRowView row(int slot) const
    {
        return module_row_view(slot, memory, match.connected[slot]);
    }

    ModuleMemory memory;
    ModuleMatch match{};
    std::vector<OnewireId> bus;

    // Called for the dizerOD/divivOR pair when one takes the other's place.
    std::function<void()> radio_resume;
    // Called with the slot of each row whose module changed registration
    // (the row itself and the exclusive partner it reset).
    std::function<void(int slot)> row_changed;
    // Called with the radio module's ID whenever it is read or written
    // (the radio windows keep their own copy).
    std::function<void(const OnewireId&)> radio_id_changed;
    // Called after an AUX or VEV-IVADOR registration or mode change.
    std::function<void()> update_aux_summary;

private:
    ModulesResult read_memory();
    ModulesResult read_bus();
    bool write(uint16_t address, const uint8_t* data, unsigned length);
    bool write_option(int option_index, uint8_t value);
    ModulesResult store(int slot, const OnewireId& value, int mode_index, bool registering);

    Link& link_;
    Clock& clock_;
    std::function<uint32_t()> firmware_version_;
};

}  // namespace qv
