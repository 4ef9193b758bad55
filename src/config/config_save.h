// What the configuration feature offers others: its settings pages and
// their Save (the tools panel's button), and the hooks other features add
// around that Save (the safety nets' journal and history).
#pragma once
#include <string_view>

#include "config/config_io.h"

namespace qv {

class SettingsPages;

// A step around the pages' Save. Every hook runs: before_save in the order
// the hooks were provided, after_save in the reverse order.
class ConfigSaveHook {
public:
    static constexpr std::string_view interface_name = "configuration save hook";
    static constexpr bool several_providers = true;
    virtual ~ConfigSaveHook() = default;

    // Before anything is written; `controls` hold what is about to be.
    virtual void before_save(ConfigControls& controls) = 0;
    // The save ended with `result`. A save that hands over to a firmware
    // change ends (change_firmware) before the flash starts.
    virtual void after_save(WriteResult result) = 0;
};

class ConfigPages {
public:
    static constexpr std::string_view interface_name = "settings pages";
    virtual ~ConfigPages() = default;

    // The pages, built or not.
    virtual SettingsPages& pages() = 0;
    // The Save button: every hook's before_save, the write (write_error
    // without writing while no unit's pages are built), every after_save.
    virtual WriteResult save() = 0;
};

}  // namespace qv
