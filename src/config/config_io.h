// Moving the configuration record between the unit and the settings
// controls: load_configuration (from the unit, from the built-in defaults,
// or silently right after identification) and write_configuration (validate
// the two typed numbers, write the blocks with read-back, tell the unit,
// check the firmware variant against the CAN level).
//
// Free of the toolkit: the controls are reached through ConfigControls, and
// messages, the question and the firmware change through the hooks of
// ConfigIo, so the flows run headless against the simulated unit.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "config/config_fields.h"
#include "config/config_record.h"
#include "config/firmware_versions.h"
#include "config/vehicle_selection.h"
#include "i18n/text_ids.h"
#include "link/link.h"
#include "link/unit_facts.h"

namespace qv {

enum LoadSource : int {
    LoadFromUnit = 0,  // the tools panel's "Load"
    LoadDefaults = 1,  // "Default settings": the built-in image, the unit is not read
    LoadSilent = 2,    // the first load after identification: no success message
    LoadPrepared = 3,  // the built-in image for pages prepared without a unit: no message
};

// Whether a load takes the built-in image instead of reading the unit.
constexpr bool loads_defaults(LoadSource source)
{
    return source == LoadDefaults || source == LoadPrepared;
}

// The controls of the settings pages as the load, write and file code see
// them. Every field of the record has a control and a loaded value (what
// the unit held when last read or written, or what the defaults or a file
// gave); a control whose value differs from its loaded value carries a
// change mark.
class ConfigControls {
public:
    virtual ~ConfigControls() = default;

    // --- Setting a control together with its loaded value.
    // An option field, the supply voltage selector or a radio pair: `loaded`
    // becomes the loaded value and the control shows `position` (-1: no
    // selection). No change mark results from this call alone.
    virtual void load_option(ConfigField field, int loaded, int position) = 0;
    // canlevel or canbusignorecode: the text goes into the entry unchanged
    // (its change handler runs against the previous loaded value, and a new
    // CAN level selects a vehicle), then the text read as a number becomes
    // the loaded value and the entry's colour returns to normal.
    virtual void load_entry_text(ConfigField field, const std::string& text) = 0;
    // The voltage field: the text goes in (its change test runs against the
    // previous loaded text), then becomes the loaded text.
    virtual void load_voltage_text(const std::string& text) = 0;
    // Choose the vehicle (make and model boxes) for a level and identifier.
    virtual void select_vehicle(int64_t level, uint16_t vehicle_id, bool set_text) = 0;
    // Run every control's change test, then clear the Save button's mark.
    virtual void refresh_change_marks() = 0;
    // Mark the Save button: what the unit holds still needs a Save.
    virtual void mark_save_button() = 0;

    // --- Reading the controls.
    // Option fields and the selector: the active position, -1 for none.
    // Radio pairs: the position of the active button (a pair without a row
    // for this firmware is always 0).
    virtual int position(ConfigField field) = 0;
    // The text of the canlevel or canbusignorecode entry.
    virtual std::string entry_text(ConfigField field) = 0;
    virtual std::string voltage_text() = 0;
    // vehicle_id of the selected model, 0 when none.
    virtual uint16_t selected_vehicle_id() = 0;

    // --- A value becomes the loaded one; the control's own mark follows
    // (it goes when the control now equals it; the Save button's mark stays).
    virtual void set_loaded(ConfigField field, int64_t value) = 0;
    virtual void set_loaded_voltage_text(const std::string& text) = 0;
};

// The result of checking the unit's firmware variant against a CAN level.
enum class LevelMatch { Compatible, Declined, Change };

// What write_configuration did, for callers and tests that want to know.
enum class WriteResult {
    BadLevel,        // the CAN level text was refused; nothing written
    BadIgnoreCode,   // the ignore code text was refused; nothing written
    BadVoltage,      // the voltage field holds no number; nothing written
    WriteError,      // a block failed; the ones before it stay written
    Saved,           // written, firmware suits the level
    Declined,        // written, firmware does not suit and was not changed
    ChangeFirmware,  // written, the user agreed to change the firmware
};

// The text the user was shown for each ending.
std::string write_result_text(WriteResult result);

class ConfigIo {
public:
    ConfigIo(Link& link, const UnitFacts& facts, ConfigControls& controls)
        : link_(link), facts_(facts), controls_(controls)
    {
    }

    // Fill every control and its loaded value; true when every block was
    // read. A failed read shows "Configuration load error." and stops there.
    bool load_configuration(LoadSource source);
    // The Save button.
    WriteResult write_configuration();
    LevelMatch can_level_matches_firmware(int64_t level, bool ask);

    // Whether a block is moved at all for this unit: the one-byte memory
    // form of firmware up to 0x344 cannot address block 0x3DE.
    static bool block_reachable(int block, uint32_t firmware_version);

    // Hooks; an empty one does nothing (ask_question then answers No).
    std::function<void(const std::string& text)> show_message;
    std::function<bool(const std::string& text)> ask_question;
    std::function<void()> busy_off;
    // The firmware change by the catalogue (CatalogueMatchUnit) for the
    // level just written, after the user agreed to it. True when a flash
    // was started; otherwise the change has said why it could not happen.
    std::function<bool(int64_t can_level)> change_firmware;
    // Sets the AUX summary label after a load (it reads the unit itself).
    std::function<void()> update_aux_summary;

private:
    bool read_block(LoadSource source, int block, ConfigImage& image);
    void load_block(int block, const ConfigValues& values);
    bool write_block(const ConfigImage& image, int block);
    bool write_single(uint16_t address, uint8_t value);
    void take_block_as_loaded(int block, const ConfigValues& written);
    void message(TextId text_id);

    Link& link_;
    const UnitFacts& facts_;
    ConfigControls& controls_;
};

// A control set without widgets: the values, loaded values and marks that
// the settings pages hold, with a vehicle selector behind the make and
// model boxes. The benches, the fuzz target and the headless tests run the
// flows over it.
class ValueControls final : public ConfigControls {
public:
    ValueControls(uint32_t firmware_version, const VehicleTable& table, int language = 0,
                  std::string year_word = "year");

    void load_option(ConfigField field, int loaded, int position) override;
    void load_entry_text(ConfigField field, const std::string& text) override;
    void load_voltage_text(const std::string& text) override;
    void select_vehicle(int64_t level, uint16_t vehicle_id, bool set_text) override;
    void refresh_change_marks() override;
    void mark_save_button() override { save_mark_ = true; }
    int position(ConfigField field) override;
    std::string entry_text(ConfigField field) override;
    std::string voltage_text() override { return voltage_; }
    uint16_t selected_vehicle_id() override { return selector.selected_vehicle_id(); }
    void set_loaded(ConfigField field, int64_t value) override;
    void set_loaded_voltage_text(const std::string& text) override;

    // What the user does: choose a position, type a text.
    void choose(ConfigField field, int position);
    void type_entry(ConfigField field, const std::string& text);
    void type_voltage(const std::string& text);

    int64_t loaded(ConfigField field) const { return loaded_[index(field)]; }
    const std::string& loaded_voltage_text() const { return loaded_voltage_; }
    bool marked(ConfigField field) const { return marks_[index(field)]; }
    bool voltage_marked() const { return voltage_mark_; }
    bool save_marked() const { return save_mark_; }
    int refresh_count() const { return refreshes_; }

    // Which rows exist decides nothing here but the hidden radio pairs,
    // whose value is always 0.
    bool has_row(ConfigField field) const;

    VehicleSelector selector;

private:
    static size_t index(ConfigField field) { return static_cast<size_t>(field); }
    void test(ConfigField field);
    void test_voltage();

    uint32_t firmware_version_;
    std::array<int, CONFIG_FIELD_COUNT> positions_{};
    std::array<int64_t, CONFIG_FIELD_COUNT> loaded_{};
    std::array<bool, CONFIG_FIELD_COUNT> marks_{};
    std::string level_text_, ignore_text_, voltage_, loaded_voltage_;
    bool voltage_mark_ = false;
    bool save_mark_ = false;
    int refreshes_ = 0;
};

// The rows each firmware shows, shared by the pages and the headless
// controls: a field without a row still has a control (hidden).
bool config_row_exists(ConfigField field, uint32_t firmware_version);

}  // namespace qv
