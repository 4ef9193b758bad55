/*
 * Adapts hidapi to the program's HID bus seam, so programmers on hidraw can be opened by IDs or by
 * path and listed. HidapiDevice owns one hid_device and closes it when destroyed. HidapiBus
 * records, per vendor and product key, whether the last failed open was refused for permission,
 * and open_denied reports whether any key is set. The destructor calls hid_exit only when init
 * succeeded.
 */
#include "link/hid_hidapi.h"

#include <fcntl.h>
#include <hidapi.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files.h"

namespace qv {
namespace {

class HidapiDevice final : public HidDevice {
public:
    explicit HidapiDevice(hid_device* dev) : dev_(dev) {}
    ~HidapiDevice() override { hid_close(dev_); }
    HidapiDevice(const HidapiDevice&) = delete;
    HidapiDevice& operator=(const HidapiDevice&) = delete;

    int product_string(std::wstring& out) override
    {
        // Of 129 zeroed wide characters only 128 are offered to hidapi, so the last one stays zero
        // and assign finds an end.
        wchar_t buf[129] = {};
        if (hid_get_product_string(dev_, buf, 128) != 0)
            return -1;
        out.assign(buf);
        return 0;
    }
    int write(const uint8_t* data, size_t length) override { return hid_write(dev_, data, length); }
    int read_timeout(uint8_t* data, size_t length, int timeout_ms) override
    {
        return hid_read_timeout(dev_, data, length, timeout_ms);
    }
    int read(uint8_t* data, size_t length) override { return hid_read(dev_, data, length); }
    int set_nonblocking(int nonblock) override { return hid_set_nonblocking(dev_, nonblock); }

private:
    hid_device* dev_;
};

// Whether opening the device node fails for lack of permission, as
// hid_open's own open would.
bool permission_denied(const char* path)
{
    // A successful open shows that permission is not what stops hidapi; the descriptor is held
    // only for this test.
    if (UniqueFd(::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC)))
        return false;
    return errno == EACCES || errno == EPERM;
}

}  // namespace

HidapiBus::~HidapiBus()
{
    if (initialised_)
        hid_exit();
}

int HidapiBus::init()
{
    int r = hid_init();
    initialised_ = (r == 0);
    return r;
}

std::unique_ptr<HidDevice> HidapiBus::open(uint16_t vendor, uint16_t product)
{
    // Vendor in the high half, product in the low half: vendor 0x1234 and product 0x5678 give key
    // 0x12345678.
    const uint32_t key = uint32_t{vendor} << 16 | product;
    hid_device* dev = hid_open(vendor, product, nullptr);
    if (!dev) {
        // Why: a device that is there but cannot be opened by this user
        // needs the udev rule, not more searching.
        bool denied = false;
        hid_device_info* list = hid_enumerate(vendor, product);
        // The search stops at the first node refused for permission; entries without a path are
        // skipped.
        for (hid_device_info* d = list; d && !denied; d = d->next)
            denied = d->path && permission_denied(d->path);
        hid_free_enumeration(list);
        denied_[key] = denied;
        return nullptr;
    }
    denied_[key] = false;
    return std::make_unique<HidapiDevice>(dev);
}

std::vector<HidDeviceInfo> HidapiBus::enumerate(uint16_t vendor,
                                                const std::vector<uint16_t>& products)
{
    std::vector<HidDeviceInfo> found;
    // Product 0 lists all of the vendor's products; the loop keeps those in products, so an empty
    // list yields nothing.
    hid_device_info* list = hid_enumerate(vendor, 0);
    for (hid_device_info* d = list; d; d = d->next) {
        if (!d->path ||
            std::find(products.begin(), products.end(), d->product_id) == products.end())
            continue;
        HidDeviceInfo info;
        info.path = d->path;
        info.location = usb_location_of_hidraw(sysfs_root, info.path);
        info.vendor = d->vendor_id;
        info.product = d->product_id;
        // The programmer reports plain ASCII: the low byte of each character.
        for (const wchar_t* c = d->product_string; c && *c; ++c)
            info.product_string.push_back(static_cast<char>(static_cast<uint32_t>(*c) & 0xFF));
        found.push_back(std::move(info));
    }
    hid_free_enumeration(list);
    // hidraw nodes in the order of their numbers, whatever order udev made them in.
    std::stable_sort(
        found.begin(), found.end(), [](const HidDeviceInfo& a, const HidDeviceInfo& b) {
            // Shorter paths sort first, so "/dev/hidraw9" comes before "/dev/hidraw10"; paths of
            // equal length compare as text.
            return a.path.size() != b.path.size() ? a.path.size() < b.path.size() : a.path < b.path;
        });
    return found;
}

std::unique_ptr<HidDevice> HidapiBus::open_device(const HidDeviceInfo& device)
{
    const uint32_t key = uint32_t{device.vendor} << 16 | device.product;
    hid_device* dev = hid_open_path(device.path.c_str());
    // A success clears the key; a failure sets it only when the node itself refuses this user.
    denied_[key] = !dev && permission_denied(device.path.c_str());
    if (!dev)
        return nullptr;
    return std::make_unique<HidapiDevice>(dev);
}

bool HidapiBus::open_denied() const
{
    // A denial recorded for any vendor and product counts, not only the last one opened.
    for (const auto& [key, denied] : denied_)
        if (denied)
            return true;
    return false;
}

}  // namespace qv
