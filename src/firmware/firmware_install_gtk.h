// Firmware programming joined to the running program: the bootloader
// dialog's "Program", the firmware dialog's "Change firmware" and the Tools
// menu's "Change firmware" and "Firmware update from file".
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "firmware/firmware_catalogue.h"
#include "firmware/flasher.h"

namespace qv {

class Application;

struct FirmwareHooks {
    // The CAN level of the settings page; level 1 while there is none.
    std::function<int64_t()> can_level;
    // The firmware folder; empty: the installation's (X/firmware/ beside
    // X/bin/quorvelix).
    std::string folder;
};

// Sets app.flash_in_bootloader, app.flash_choose_file and the two menu
// actions. Call before the menu bar is built (it copies the actions).
void install_firmware(Application& app, FirmwareHooks hooks = {});

// The flashing run with the real windows; see Flasher::flash_firmware.
int flash_firmware(Application& app, FlashMode mode, const std::string& firmware_file_name = {});

// "Change firmware"; does nothing unless a unit is identified (RUNNING).
// The configuration save calls it with CATALOGUE_MATCH_UNIT after the user
// agreed to "CAN level change require firmware change.\nContinue?".
// An empty folder means the installation's. Returns 1.
int change_firmware(Application& app, CatalogueMode mode, int64_t can_level,
                    const std::string& folder = {});

// "Firmware update from file": the test-firmware question, then the file
// chooser's flashing. 1 on "No", else the flashing's result.
int test_firmware_update(Application& app);

// The installation's firmware folder.
std::string installed_firmware_folder();

}  // namespace qv
