// What the firmware feature offers others: "Change firmware" for a CAN
// level (the configuration save hands over to it when the level needs
// other firmware) and the firmware folder it takes the files from; and
// what it asks of them: the CAN level the Tools menu's "Change firmware"
// looks for.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

class FirmwareChanges {
public:
    static constexpr std::string_view interface_name = "firmware changes";
    virtual ~FirmwareChanges() = default;

    // "Change firmware" with the catalogue matched to the unit, for
    // `can_level`. True when a flash was started.
    virtual bool change_firmware_for_level(int64_t can_level) = 0;
    // The folder of the firmware files: the one set, else the
    // installation's (X/firmware/ beside X/bin/quorvelix).
    virtual std::string firmware_folder() const = 0;
    // Another folder (the simulated unit's firmware); "" for the
    // installation's.
    virtual void set_firmware_folder(std::string folder) = 0;
};

// The CAN level the Tools menu's "Change firmware" looks for: the settings
// page's (the configuration feature provides it), 1 while there is none.
class CanLevelSource {
public:
    static constexpr std::string_view interface_name = "CAN level source";
    virtual ~CanLevelSource() = default;
    virtual int64_t current_can_level() const = 0;
};

}  // namespace qv
