// The radio feature's two windows as others open them: the accessory
// modules window opens the radio module window and the radio monitor from
// their rows, and the radio firmware update asks whether the radio module
// window has the module.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace qv {

class RadioWindowControl {
public:
    static constexpr std::string_view interface_name = "radio windows";
    virtual ~RadioWindowControl() = default;

    virtual void open_module_window() = 0;
    virtual void close_module_window() = 0;
    virtual bool module_window_open() const = 0;
    virtual void open_monitor_window() = 0;
    virtual void close_monitor_window() = 0;
    virtual bool monitor_window_open() const = 0;
    // The radio module's one-wire ID as it was read from or written to the
    // unit (byte 0 = 0xFF: none); the radio windows keep their own copy.
    virtual void set_radio_onewire_id(const std::array<uint8_t, 8>& id) = 0;
};

// A feature with a window that may not stay open beside the radio module
// window: told just before that window is built.
class RadioWindowNeighbour {
public:
    static constexpr std::string_view interface_name = "radio window neighbour";
    static constexpr bool several_providers = true;
    virtual ~RadioWindowNeighbour() = default;
    virtual void radio_window_building() = 0;
};

}  // namespace qv
