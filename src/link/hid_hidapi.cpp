#include "link/hid_hidapi.h"

#include <hidapi.h>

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
    hid_device* dev = hid_open(vendor, product, nullptr);
    if (!dev)
        return nullptr;
    return std::make_unique<HidapiDevice>(dev);
}

}  // namespace qv
