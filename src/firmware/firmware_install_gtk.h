// Firmware programming joined to the running program: the bootloader
// dialog's "Program", the firmware dialog's "Change firmware" and the Tools
// menu's "Change firmware" and "Firmware update from file".
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "firmware/firmware_catalogue.h"
#include "firmware/firmware_change.h"
#include "firmware/firmware_changes.h"
#include "firmware/flash_hook.h"
#include "firmware/flasher.h"
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

// The firmware feature's own state, kept in the registry; it provides
// FirmwareChanges and requires a CanLevelSource and every FlashHook.
struct FirmwareFeature final : FirmwareChanges {
    explicit FirmwareFeature(Services& s) : s_(s) {}

    // The CAN level the Tools menu's "Change firmware" looks for: the
    // CanLevelSource's.
    std::function<int64_t()> can_level;
    // The firmware folder; empty: the installation's (X/firmware/ beside
    // X/bin/quorvelix).
    std::string folder;
    // Run around every flash of a running unit.
    RequiredAll<FlashHook> flash_hooks;

    // flash_firmware with the hooks.
    FlashResult flash(FlashMode mode, const std::string& firmware_file_name = {});

    // FirmwareChanges
    bool change_firmware_for_level(int64_t can_level) override;
    std::string firmware_folder() const override;
    void set_firmware_folder(std::string folder_) override { folder = std::move(folder_); }

private:
    Services& s_;
};

// Registers the menu items, the flows of the shell's dialogs and keeps a
// FirmwareFeature.
void register_firmware(Services& s, FeatureRegistry& r);

// The flashing run with the real windows, `hooks` around it; see
// Flasher::flash_firmware. `attendance` is passed on to the hooks.
FlashResult flash_firmware(Services& s, const RequiredAll<FlashHook>& hooks, FlashMode mode,
                           const std::string& firmware_file_name = {},
                           FlashAttendance attendance = FlashAttendance::Attended);

// "Change firmware"; does nothing unless a unit is identified. The
// configuration save calls it with CatalogueMatchUnit after the user
// agreed to "CAN level change require firmware change.\nContinue?". An
// empty folder means the installation's.
FirmwareChangeResult change_firmware(Services& s, const RequiredAll<FlashHook>& hooks,
                                     CatalogueMode mode, int64_t can_level,
                                     const std::string& folder = {});

// "Firmware update from file": the test-firmware question, then the file
// chooser's flashing. Nothing happens on "No".
void test_firmware_update(Services& s, FirmwareFeature& firmware);

// The installation's firmware folder.
std::string installed_firmware_folder();

}  // namespace qv
