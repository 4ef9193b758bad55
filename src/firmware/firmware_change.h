// "Change firmware": choose a version from the catalogue (by the user, or to
// match the unit's firmware when a configuration change needs another
// variant), choose the file of the CAN level's group, and flash it.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "firmware/firmware_catalogue.h"

namespace qv {

class FirmwareChangeView {
public:
    virtual ~FirmwareChangeView() = default;
    // The version dialog listing `versions` (ascending), the last one
    // preselected. The active row on "Program" (-1 when none is active),
    // nothing on "Cancel" or close.
    virtual std::optional<int> choose_version_row(const std::vector<int>& versions) = 0;
    virtual void show_message(const std::string& text) = 0;
    // flash_firmware with FlashGivenFile.
    virtual void flash_given_file(const std::string& path) = 0;
};

struct FirmwareChangeRequest {
    CatalogueMode mode = CatalogueAsk;
    int64_t can_level = 1;       // the settings page's level; 1 without one
    uint32_t unit_firmware = 0;  // major << 8 | minor
    std::string folder;          // the firmware folder, ending in "/"
    // The level's group letter; empty: the CAN level group table.
    std::function<char(int64_t level)> group_letter;
};

enum class FirmwareChangeResult {
    FlashStarted,  // a file was handed to the flashing
    NoneFound,     // the folder is missing or holds no file for the unit; said so
    Stopped,       // cancelled, or no file for the level's group (with its message)
};

// "Change firmware" from the folder listing to the flashing; the caller
// checks that a unit is identified.
FirmwareChangeResult change_firmware(const FirmwareChangeRequest& request,
                                     FirmwareChangeView& view);

}  // namespace qv
