// The windows of the radio module firmware updates: the chooser, the
// progress window (modal, cannot be closed) and the messages; and the
// registration of the two Tools menu items.
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "radio/radio_requests.h"
#include "radio/radio_window_control.h"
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

// The radio feature's requests through the handle the feature required;
// bound once every feature has registered, used only after that.
class RequiredRadioRequests final : public RadioRequests {
public:
    explicit RequiredRadioRequests(Required<RadioRequests> requests)
        : requests_(std::move(requests))
    {
    }
    bool radio_request(uint8_t code, std::string_view argument, std::string& answer) override
    {
        return requests_->radio_request(code, argument, answer);
    }
    bool radio_send(uint8_t code, std::string_view argument) override
    {
        return requests_->radio_send(code, argument);
    }
    bool radio_suspend_handshake() override { return requests_->radio_suspend_handshake(); }
    void radio_resume() override { requests_->radio_resume(); }
    bool read_onewire_version(std::array<uint8_t, 16>& block) override
    {
        return requests_->read_onewire_version(block);
    }

private:
    Required<RadioRequests> requests_;
};

// The feature: its view and the update, on the radio feature's tunnel.
struct RadioFirmwareFeature {
    RadioFirmwareFeature(Services& s, Required<RadioRequests> requests)
        : tunnel(std::move(requests)), view(s), update(s.link, s.clock, s.events, tunnel, view)
    {
    }
    RequiredRadioRequests tunnel;
    GtkRadioFirmwareView view;
    RadioFirmwareUpdate update;
};

// Registers "radio module firmware update" and "... over wireless
// transmission"; requires RadioRequests and RadioWindowControl.
RadioFirmwareFeature& register_radio_firmware(Services& s, FeatureRegistry& r);

}  // namespace qv
