// What other features add around every flash of a running unit (the safety
// nets: the configuration backup before it, the history line after it).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/flasher.h"

namespace qv {

// Whether someone is at the screen to answer for a flash. The watched
// folder flashes unattended: no hook may then ask a question or leave an
// offer for later; what it would have asked goes to the console and the
// unit's history instead.
enum class FlashAttendance {
    Attended,
    Unattended,
};

// Every hook runs, in the order the hooks were provided. A flash in the
// bootloader (no running unit) runs none.
class FlashHook {
public:
    static constexpr std::string_view interface_name = "flash hook";
    static constexpr bool several_providers = true;
    virtual ~FlashHook() = default;

    // The file from `path` passed its checks; the unit is about to be sent
    // into its bootloader. False stops the flash with nothing done (the
    // hooks after it are not asked).
    virtual bool before_flash(const std::string& path, const std::vector<uint8_t>& file,
                              FlashAttendance attendance) = 0;
    // How the run ended.
    virtual void after_flash(const std::string& path, const std::vector<uint8_t>& file,
                             FlashOutcome outcome, FlashAttendance attendance) = 0;
};

}  // namespace qv
