// What other features add around every flash of a running unit (the safety
// nets: the configuration backup before it, the history line after it).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/flasher.h"

namespace qv {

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
    virtual bool before_flash(const std::string& path, const std::vector<uint8_t>& file) = 0;
    // How the run ended.
    virtual void after_flash(const std::string& path, const std::vector<uint8_t>& file,
                             FlashOutcome outcome) = 0;
};

}  // namespace qv
