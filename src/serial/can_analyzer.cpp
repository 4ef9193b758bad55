/*
 * Finds the CAN analyzer among the USB devices under sysfs and opens its serial port through
 * ComPorts. The lister reads each device's idVendor and idProduct files and its interfaces' driver
 * links and tty folders. detect walks the instances in that order and stops with the driver
 * message at the first one without a bound driver. Otherwise it opens the first tty that ComPorts
 * knows and can open.
 */
#include "serial/can_analyzer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "platform/directory.h"
#include "platform/hex.h"

namespace qv {

namespace {

std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> out;
    // Names come back sorted and without "." and "..", which gives the lister its stable order.
    Directory d(folder);
    while (const dirent* e = d.next()) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<unsigned> hex_file(const std::string& path)
{
    std::ifstream f(path);
    std::string text;
    // Reads only the first word, one to four hex digits in either case: "12aa" gives 0x12AA.
    if (!(f >> text) || text.empty() || text.size() > 4)
        return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        const int d = hex_value(c, HexCase::Any);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return value;
}

bool exists(const std::string& path)
{
    struct stat st {};
    // lstat is used, so a symlink counts even when its target is gone.
    return lstat(path.c_str(), &st) == 0;
}

// Where the package installs its device rules.
constexpr const char* DEVICE_RULES_PATH = "/lib/udev/rules.d/60-quorvelix.rules";
// The driver's place in the message of the text tables.
constexpr const char* DRIVER_PLACE = "c:/Program Files (x86)/Brennik/%s/can_analyzer.inf";

}  // namespace

std::vector<UsbSerialInstance> SysfsUsbPortLister::list(uint16_t vendor, uint16_t product)
{
    std::vector<UsbSerialInstance> out;
    for (const std::string& device : entries(root_)) {
        // Interfaces ("1-2:1.0") are listed beside their devices.
        if (device.find(':') != std::string::npos)
            continue;
        const std::string dir = root_ + "/" + device;
        // A missing or unreadable id file gives no value, which never equals the wanted id, so the
        // device is skipped.
        if (hex_file(dir + "/idVendor") != vendor || hex_file(dir + "/idProduct") != product)
            continue;
        UsbSerialInstance instance;
        instance.name = device;
        for (const std::string& iface : entries(dir)) {
            // Only entries named "<device>:..." are interfaces of this device; the first of them
            // in sorted order with a tty folder gives the serial device.
            if (iface.rfind(device + ":", 0) != 0)
                continue;
            if (exists(dir + "/" + iface + "/driver"))
                instance.driver_bound = true;
            if (!instance.tty) {
                auto ttys = entries(dir + "/" + iface + "/tty");
                if (!ttys.empty())
                    instance.tty = ttys.front();
            }
        }
        out.push_back(std::move(instance));
    }
    return out;
}

std::string can_analyzer_driver_message()
{
    std::string text = ui_text(TXT_INSTALL_CAN_DRIVER);
    const size_t at = text.find(DRIVER_PLACE);
    // When the translated text lacks the driver place, it is returned unchanged.
    if (at != std::string::npos)
        text.replace(at, std::string(DRIVER_PLACE).size(), DEVICE_RULES_PATH);
    return text;
}

CanAnalyzer::CanAnalyzer(ComPorts& ports_, UsbPortLister& lister) : ports(ports_), lister_(lister)
{
}

void CanAnalyzer::can_analyzer_detect()
{
    if (can_analyzer_state != CanAnalyzerState::Absent)
        return;
    for (const UsbSerialInstance& instance :
         lister_.list(CAN_ANALYZER_VENDOR, CAN_ANALYZER_PRODUCT)) {
        if (!instance.driver_bound) {
            if (show_message)
                show_message(can_analyzer_driver_message());
            can_analyzer_state = CanAnalyzerState::DriverMissing;
            return;
        }
        if (!instance.tty)
            continue;
        const int number = ports.comport_number(*instance.tty);
        // A tty that is not one of ComPorts' names ends detection with the state still absent.
        if (number < 0)
            return;
        // A port that fails to open leaves the state absent, and the next instance is tried.
        if (ports.comport_open(number, CAN_ANALYZER_BAUD, "8N1") == 0) {
            can_analyzer_state = CanAnalyzerState::Open;
            port = number;
            return;
        }
    }
}

void CanAnalyzer::can_analyzer_close()
{
    if (can_analyzer_state == CanAnalyzerState::Absent)
        return;
    // A DriverMissing state is reset here too, so the next detect looks again.
    can_analyzer_state = CanAnalyzerState::Absent;
    if (port >= 0)
        ports.comport_close(port);
}

int CanAnalyzer::send(const uint8_t* data, int length)
{
    if (can_analyzer_state != CanAnalyzerState::Open)
        return -1;
    return ports.comport_send_buf(port, data, length);
}

}  // namespace qv
