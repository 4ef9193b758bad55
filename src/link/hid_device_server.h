// The HID bus over a device server: a process (the standalone simulator, or
// any test device) that owns the devices and speaks a line protocol on a
// Unix stream socket. docs/device-server.md describes the protocol.
//
// Each open() makes its own connection, so a connection carries at most one
// device. A device whose connection broke, or whose server answered with a
// line the protocol does not allow, counts as gone: writes and reads then
// fail with -1, as on a vanished hidraw device.
//
// Waiting for the server's reply is socket I/O in real time: a read request
// waits its own time-out plus reply_grace_ms, any other request
// reply_grace_ms; a server that takes longer counts as gone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/hid_bus.h"
#include "link/hid_listing.h"
#include "platform/clock.h"

namespace qv {

class Stream;

// The environment variable that names the socket when the command line does
// not.
constexpr char DEVICE_SERVER_ENV[] = "QUORVELIX_DEVICE_SERVER";
// Most bytes in one WRITE or READ.
constexpr size_t DEVICE_SERVER_MAX_BYTES = 4096;
// Longest line either side sends, "\n" excluded.
constexpr size_t DEVICE_SERVER_MAX_LINE = 16384;

class DeviceServerBus final : public HidBus, public HidDeviceLister {
public:
    explicit DeviceServerBus(std::string socket_path);

    // Nothing to set up: every open() connects anew. Returns 0.
    int init() override { return 0; }
    // nullptr when the server cannot be reached, has no such device, or
    // answers something else than the protocol allows.
    std::unique_ptr<HidDevice> open(uint16_t vendor, uint16_t product) override;
    // Each product the server answers OPEN for (opened and closed again on
    // one connection), named by the socket's path.
    std::vector<HidDeviceInfo> enumerate(uint16_t vendor,
                                         const std::vector<uint16_t>& products) override;
    // open() of the device's IDs, when its path is this server's socket.
    std::unique_ptr<HidDevice> open_device(const HidDeviceInfo& device) override;

    const std::string& socket_path() const { return path_; }
    // The socket, when the last connection to it failed.
    std::vector<std::string> unreachable_servers() const override;
    int reply_grace_ms = 5000;

private:
    // A connection to the socket, noting whether it could be made.
    std::unique_ptr<Stream> connect_server();

    std::string path_;
    bool unreachable_ = false;
    // The server runs in real time, whatever clock the program uses.
    RealClock clock_;
};

// Protocol helpers, shared with the server side.
// Upper-case hex, two digits per byte.
std::string device_server_hex(const uint8_t* data, size_t length);
// Hex digits of either case, two per byte; false on an odd count or any
// other character.
bool device_server_parse_hex(std::string_view text, std::vector<uint8_t>& out);
// A decimal integer from min to max (a leading "-" allowed when min < 0);
// false on anything else.
bool device_server_parse_int(std::string_view text, long long min, long long max, long long& out);

// The server's reply lines as the client reads them ("\n" and a "\r"
// before it already removed). Each returns nothing for a line the protocol
// does not allow there, after which the device counts as gone.
//
// OPEN: "OK" or "OK <product string>" -> the product string ("" for none).
// ("NONE" and everything else: nothing; the caller opens no device.)
std::optional<std::string> device_server_open_reply(std::string_view reply);
// WRITE of `length` bytes: "WROTE <n>" with n from 0 to length -> n; a
// written count of -1 or anything else: nothing.
std::optional<size_t> device_server_wrote_reply(std::string_view reply, size_t length);
// READ of at most `max` bytes: "DATA" (time-out) -> no bytes; "DATA <hex>"
// with 1 to max bytes -> those bytes; "GONE" and anything else: nothing.
std::optional<std::vector<uint8_t>> device_server_data_reply(std::string_view reply, size_t max);

}  // namespace qv
