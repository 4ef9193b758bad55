// The network and serial services joined to the program: the update check
// (start-up and the Tools menu toggle), remote access (the menu entry and
// the bootloader dialog's button) and the CAN analyzer with the main
// loop's start-up check.
#pragma once
#include <memory>
#include <string>

#include "net/remote_window_gtk.h"
#include "net/update_check.h"
#include "radio/radio_requests.h"
#include "serial/can_analyzer.h"
#include "serial/comport.h"
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

// Where the USB devices are listed: QUORVELIX_USB_DEVICES, else
// /sys/bus/usb/devices.
std::string usb_devices_folder();

// While remote access runs, the relay's radio commands use the radio
// feature's tunnel without its window.
struct NetServices final : RadioTunnelUser {
    NetServices(Services& s, std::string usb_root);

    bool using_radio_tunnel() const override { return remote.exists(); }

    std::unique_ptr<SerialBackend> serial_backend;
    ComPorts ports;
    SysfsUsbPortLister lister;
    CanAnalyzer can_analyzer;
    RemoteWindow remote;
};

// The check run at start-up, before the main window: the text to show once
// the menu bar is there ("" for none).
std::string startup_update_check(Dialogs& dialogs, EventPump& events, Clock& clock, bool enabled);

// Provides a RadioTunnelUser and requires RadioRequests for the relay's
// radio commands.
void register_net(Services& s, FeatureRegistry& r);

}  // namespace qv
