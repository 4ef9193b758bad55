// The HID bus seam. Implementations: hidapi (real hardware), the in-process
// simulator, and the device-server client. Semantics follow hidapi:
//   write        -> number of bytes written, -1 on failure (a short write is
//                   a failure for the caller)
//   read_timeout -> number of bytes read, 0 on time-out, -1 on error
//                   (timeout_ms -1 waits without limit)
//   read         -> read_timeout with the blocking mode set by set_nonblocking
// Destroying a device closes it (hid_close).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class HidDevice {
public:
    virtual ~HidDevice() = default;
    // The product string as wide characters; 0 on success, -1 on failure.
    virtual int product_string(std::wstring& out) = 0;
    virtual int write(const uint8_t* data, size_t length) = 0;
    virtual int read_timeout(uint8_t* data, size_t length, int timeout_ms) = 0;
    virtual int read(uint8_t* data, size_t length) = 0;
    // 0 on success, -1 on failure.
    virtual int set_nonblocking(int nonblock) = 0;
};

class HidBus {
public:
    virtual ~HidBus() = default;
    // hid_init: 0 on success.
    virtual int init() = 0;
    // hid_open(vendor, product, no serial): nullptr when no such device.
    virtual std::unique_ptr<HidDevice> open(uint16_t vendor, uint16_t product) = 0;
    // Whether the last open of some product failed although such a device
    // is there, because this user may not open it (no udev rule).
    virtual bool open_denied() const { return false; }
    // The device servers whose socket could not be reached at the last
    // attempt (their socket paths); none on a bus of local devices.
    virtual std::vector<std::string> unreachable_servers() const { return {}; }
};

}  // namespace qv
