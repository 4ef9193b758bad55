// The windows of the radio module firmware updates: the chooser, the
// progress window (modal, cannot be closed) and the messages; and the
// registration of the two Tools menu items.
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "radio_firmware/radio_firmware.h"
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

class GtkRadioFirmwareView final : public RadioFirmwareView {
public:
    explicit GtkRadioFirmwareView(Services& s) : s_(s) {}
    ~GtkRadioFirmwareView() override;

    std::optional<std::string> choose_file() override;
    void show_message(const std::string& text) override;
    std::optional<std::string> read_file(const std::string& path) override;
    void open_progress() override;
    void close_progress() override;
    void set_progress(const std::string& text, double fraction) override;
    void show_wait_message(const std::string& text) override;
    bool wait_message_open() override;
    void close_wait_message() override;
    bool radio_window_open() override { return radio_window && radio_window(); }

    std::function<bool()> radio_window;

    // For tests.
    GtkWidget* progress_window = nullptr;
    GtkWidget* progress_bar = nullptr;

private:
    Services& s_;
    GtkWidget* wait_window_ = nullptr;
};

// The feature: its view and the update, on the radio windows' tunnel.
struct RadioFirmwareFeature {
    RadioFirmwareFeature(Services& s, RadioTunnel& tunnel)
        : view(s), update(s.link, s.clock, s.events, tunnel, view)
    {
    }
    GtkRadioFirmwareView view;
    RadioFirmwareUpdate update;
};

// Registers "radio module firmware update" and "... over wireless
// transmission"; `radio_window_open` tells whether the radio module
// window is open.
RadioFirmwareFeature& register_radio_firmware(Services& s, FeatureRegistry& r, RadioTunnel& tunnel,
                                              std::function<bool()> radio_window_open);

}  // namespace qv
