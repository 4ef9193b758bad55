// Where a hidraw node is plugged, read from a sysfs tree built in a
// temporary folder as the kernel lays it out: class/hidraw/<node> links to
// the hidraw folder below the USB interface below the USB device.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "link/usb_location.h"
#include "tests/settings/temp_dir.h"

namespace qv::test {
namespace {

// mkdir -p
void make_folders(const std::string& path)
{
    for (size_t at = 1; at != std::string::npos; at = path.find('/', at + 1))
        ::mkdir(path.substr(0, at).c_str(), 0755);
    ::mkdir(path.c_str(), 0755);
}

class FakeSysfs {
public:
    FakeSysfs() { make_folders(root() + "/class/hidraw"); }
    const std::string& root() const { return dir.path(); }

    // A hidraw node in `device_folder` (below devices/), linked from
    // class/hidraw/<node> relatively, as the kernel does.
    void add(const std::string& node, const std::string& device_folder)
    {
        const std::string folder = "devices/" + device_folder + "/hidraw/" + node;
        make_folders(root() + "/" + folder);
        ASSERT_EQ(
            ::symlink(("../../" + folder).c_str(), (root() + "/class/hidraw/" + node).c_str()), 0);
    }
    void remove(const std::string& node) { ::unlink((root() + "/class/hidraw/" + node).c_str()); }

private:
    TempDir dir;
};

constexpr char HUB_PORT_3[] =
    "pci0000:00/0000:00:14.0/usb1/1-1/1-1.3/1-1.3:1.0/0003:12AA:F1C9.0004";

TEST(UsbLocation, TheUsbDeviceFolderAboveTheHidrawNodeNamesIt)
{
    FakeSysfs sysfs;
    sysfs.add("hidraw3", HUB_PORT_3);
    sysfs.add("hidraw4", "pci0000:00/0000:00:14.0/usb2/2-4/2-4:1.0/0003:12AA:F1F7.0005");
    sysfs.add("hidraw5",
              "pci0000:00/0000:00:14.0/usb3/3-2/3-2.1/3-2.1.4/3-2.1.4:1.0/0003:12AA:F1C9.0006");
    // Not on USB: a virtual HID device.
    sysfs.add("hidraw6", "virtual/misc/uhid/0003:12AA:F1C9.0007");
    const struct {
        const char* path;
        const char* location;
    } cases[] = {
        {"/dev/hidraw3", "usb-1-1.3"},  // port 3 of the hub on root port 1
        {"hidraw3", "usb-1-1.3"},       // the node's name alone
        {"/dev/hidraw4", "usb-2-4"},    // a root port
        {"/dev/hidraw5", "usb-3-2.1.4"},
        {"/dev/hidraw6", ""},  // no USB device above it
        {"/dev/hidraw9", ""},  // no such node
        {"", ""},
        {"/dev/..", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(usb_location_of_hidraw(sysfs.root(), c.path), c.location);
    }
}

TEST(UsbLocation, AReplugIntoTheSameSocketKeepsTheLocation)
{
    FakeSysfs sysfs;
    sysfs.add("hidraw3", HUB_PORT_3);
    const std::string before = usb_location_of_hidraw(sysfs.root(), "/dev/hidraw3");
    // Unplugged, and back as another node (the bootloader after the restart
    // comes up the same way): the same socket, another hidraw number.
    sysfs.remove("hidraw3");
    sysfs.add("hidraw7", "pci0000:00/0000:00:14.0/usb1/1-1/1-1.3/1-1.3:1.0/0003:12AA:F1C9.0009");
    EXPECT_EQ(before, "usb-1-1.3");
    EXPECT_EQ(usb_location_of_hidraw(sysfs.root(), "/dev/hidraw7"), before);
    EXPECT_EQ(usb_location_of_hidraw(sysfs.root(), "/dev/hidraw3"), "");
}

TEST(UsbLocation, PortPathsAndWhatIsNotOne)
{
    const struct {
        const char* name;
        bool port_path;
    } cases[] = {
        {"1-1", true},        {"1-1.3", true}, {"12-3.4.1", true}, {"usb1", false},
        {"1-1.3:1.0", false}, {"1-", false},   {"-1", false},      {"1-1.", false},
        {"1-1..3", false},    {"a-1", false},  {"1-1.x", false},   {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_usb_port_path(c.name), c.port_path) << c.name;
}

}  // namespace
}  // namespace qv::test
