// What other features hear of the configuration feature when an identified
// unit arrives: its pages are built and its configuration loaded into them
// (the silent load), so what the unit holds can be compared with the pages.
#pragma once
#include <string_view>

namespace qv {

// Every hook runs after the silent load, in the order the hooks were
// provided, whether the load succeeded or not.
class ConfigLoadedHook {
public:
    static constexpr std::string_view interface_name = "configuration loaded hook";
    static constexpr bool several_providers = true;
    virtual ~ConfigLoadedHook() = default;
    virtual void unit_config_loaded() = 0;
};

}  // namespace qv
