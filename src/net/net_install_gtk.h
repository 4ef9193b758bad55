// The network and serial services joined to the running program: the
// update check (start-up and the Tools menu toggle), remote access (menu
// entry and the bootloader dialog's button) and the CAN analyzer with its
// start-up check in the main loop.
#pragma once
#include <memory>
#include <string>

#include "net/remote_window_gtk.h"
#include "net/update_check.h"
#include "serial/can_analyzer.h"
#include "serial/comport.h"

namespace qv {

class Application;
class CanAnalyzerCheck;

struct NetServices {
    // usb_root: where the USB devices are listed (another folder in tests).
    explicit NetServices(Application& app, std::string usb_root = "/sys/bus/usb/devices");
    ~NetServices();

    std::unique_ptr<SerialBackend> serial_backend;
    ComPorts ports;
    SysfsUsbPortLister lister;
    CanAnalyzer can_analyzer;
    RemoteWindow remote;
    std::unique_ptr<CanAnalyzerCheck> loop_check;
};

// The check run at start-up, before the main window: the text to show once
// the menu bar is there ("" for none).
std::string startup_update_check(Dialogs& dialogs, EventPump& events, Clock& clock, bool enabled);

// Sets the program's hooks. Call before the menu bar is built (it copies
// the menu actions).
void install_net(Application& app, NetServices& services);

}  // namespace qv
