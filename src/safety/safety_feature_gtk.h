// The safety nets joined to the running program: the configuration backup
// before every flash of an identified unit and the offer to restore it, the
// Save button through the pending-save journal and the offer to finish a
// save cut short, and the history lines of every write and flash.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "config/config_io.h"
#include "config/config_loaded_hook.h"
#include "config/config_save.h"
#include "firmware/flash_hook.h"
#include "firmware/flasher.h"
#include "safety/config_safety.h"
#include "safety/unit_store.h"
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

// Its journal and history go around the configuration feature's Save as a
// ConfigSaveHook; its offers follow the unit's silent load as a
// ConfigLoadedHook; its backup and history lines go around every flash as
// a FlashHook.
class SafetyFeature final : public ConfigSaveHook, public ConfigLoadedHook, public FlashHook {
public:
    SafetyFeature(Services& s, std::string units_root);
    ~SafetyFeature() override;
    SafetyFeature(const SafetyFeature&) = delete;
    SafetyFeature& operator=(const SafetyFeature&) = delete;

    // The configuration feature's pages and Save; bound once every feature
    // has registered.
    Required<ConfigPages> config;

    // FlashHook: before the unit is sent into its bootloader, the backup,
    // or the question whether to flash without one (false stops the
    // flash); after the run, its history line. Unattended, nothing is
    // asked: what became of the backup goes to the history (and a failure
    // to the console too), the flash goes on, and no restore is offered
    // when the unit is back.
    bool before_flash(const std::string& path, const std::vector<uint8_t>& file,
                      FlashAttendance attendance) override;
    void after_flash(const std::string& path, const std::vector<uint8_t>& file,
                     FlashOutcome outcome, FlashAttendance attendance) override;
    // A write as the Save button's (config's Save, with the journal and the
    // history line around it), recorded as `action` of `file_name`.
    WriteResult save(const std::string& action = "save", const std::string& file_name = {});
    // ConfigSaveHook: the journal before the write; its end and the
    // history line after.
    void before_save(ConfigControls& controls) override;
    void after_save(WriteResult result) override;
    // ConfigLoadedHook: once the silent load of an identified unit is done,
    // the deferred flash line, then the offers for this unit.
    void unit_config_loaded() override;
    // "Restore a backup...": the backup's text on the pages and saved,
    // recorded as a "restore" naming the backup.
    void restore_backup(const std::string& text, const std::string& backup_id);

    UnitStore store;

private:
    struct Saving {
        std::string action, file_name, text;
    };
    void finish_save(WriteResult result);
    // Apply a ".cfg" text to the pages and save it.
    void write_again(const std::string& text, const std::string& action,
                     const std::string& file_name);
    // The one message about an unwritable unit folder.
    void folder_unwritable(const std::string& folder);
    void flush_pending_flash(uint32_t firmware_after, char variant_after);
    // The backup of a flash nobody watches, written down instead of asked.
    void note_unattended_backup(const Backup& backup);

    Services& s_;
    std::optional<Saving> saving_;
    // What the next save is recorded as: the offers' writes say so, the
    // Save button is a "save".
    std::string next_action_ = "save";
    std::string next_file_name_;
    bool folder_warned_ = false;
    // The line of a programmed flash, until the unit is back and its new
    // firmware known.
    std::optional<HistoryLine> pending_flash_;
    uint32_t flash_firmware_before_ = 0;
    char flash_variant_before_ = 0;
};

// Keeps a SafetyFeature, provides its save, load and flash hooks, requires
// ConfigPages.
void register_safety(Services& s, FeatureRegistry& r);

}  // namespace qv
