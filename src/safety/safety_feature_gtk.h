// The safety nets joined to the running program: the configuration backup
// before every flash of an identified unit and the offer to restore it, the
// Save button through the pending-save journal and the offer to finish a
// save cut short, and the history lines of every write and flash.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "config/config_io.h"
#include "firmware/flasher.h"
#include "safety/unit_store.h"
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

class SettingsPages;

class SafetyFeature {
public:
    SafetyFeature(Services& s, std::string units_root);
    ~SafetyFeature();
    SafetyFeature(const SafetyFeature&) = delete;
    SafetyFeature& operator=(const SafetyFeature&) = delete;

    // The pages whose Save goes through the journal (nullptr: none).
    void attach_pages(SettingsPages* pages);

    // Before the unit is sent into its bootloader: the backup, or the
    // question whether to flash without one. False stops the flash.
    bool before_flash();
    void after_flash(const std::string& path, const std::vector<uint8_t>& file,
                     FlashOutcome outcome);
    // The Save button (and the offers' writes): the journal, the write, the
    // history line.
    WriteResult save(const std::string& action = "save", const std::string& file_name = {});
    // Once the silent load of an identified unit is done: the deferred
    // flash line, then the offers for this unit.
    void unit_ready();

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
    void flush_pending_flash(uint32_t firmware_after);

    Services& s_;
    SettingsPages* pages_ = nullptr;
    std::optional<Saving> saving_;
    bool folder_warned_ = false;
    // The line of a programmed flash, until the unit is back and its new
    // firmware known.
    std::optional<HistoryLine> pending_flash_;
    uint32_t flash_firmware_before_ = 0;
};

// Registers after the settings pages: keeps a SafetyFeature, wraps Save,
// and sets Services::prepare_flasher.
void register_safety(Services& s, FeatureRegistry& r);

}  // namespace qv
