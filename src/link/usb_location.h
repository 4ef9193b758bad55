// Where a hidraw device is plugged, read from sysfs: the USB port path of
// the device it belongs to ("1-1.3": bus 1, root port 1, hub port 3). The
// same socket of the same hub gives the same path after a replug, while the
// hidraw node's number may change, so a programmer keeps this name.
#pragma once
#include <string>

namespace qv {

// The sysfs root of the running system.
constexpr char SYSFS_ROOT[] = "/sys";

// "usb-" and the port path of the USB device behind `hidraw_path`
// ("/dev/hidraw3" or just "hidraw3"), found by following
// <sysfs_root>/class/hidraw/<node> to the device folder and up to the first
// folder named as a USB device ("1-1.3", never an interface "1-1.3:1.0" or
// a root hub "usb1"). Empty when the node is unknown or not on USB.
std::string usb_location_of_hidraw(const std::string& sysfs_root, const std::string& hidraw_path);

// Whether `name` is a USB device's port path: "<bus>-<port>[.<port>]...",
// decimal numbers only.
bool is_usb_port_path(const std::string& name);

}  // namespace qv
