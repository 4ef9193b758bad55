// The serial port module: 256 numbered ports, each opened with a baud rate
// and a three-character mode ("8N1"), read without waiting and written with
// a 300 ms time-out. Failures of comport_open are printed on standard output
// (the user does not see them); callers act on the result.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "serial/serial_backend.h"

namespace qv {

constexpr int COMPORT_COUNT = 256;
constexpr uint32_t COMPORT_WRITE_TIMEOUT_MS = 300;
// Characters of a device name that comport_number compares.
constexpr size_t COMPORT_NAME_MAX = 16;
// The folder of the port table's device names.
constexpr const char* COMPORT_DEVICE_FOLDER = "/dev/";

// The device-control text for a rate and mode, as the port is set up with:
// "baud=115200 data=8 parity=n stop=1 dtr=on rts=on". Empty when the mode
// is not three characters.
std::string device_control_text(int baud, const std::string& mode);
// The settings a device-control text asks for; nothing when it is not one.
std::optional<SerialSettings> parse_device_control(const std::string& text);

class ComPorts {
public:
    // Port n is the device <device_folder>ttyACM<n>.
    explicit ComPorts(SerialBackend& backend, std::string device_folder = COMPORT_DEVICE_FOLDER);
    ~ComPorts();

    // 0 opened; 1 failed (the reason printed).
    int comport_open(int port, int baud, const std::string& mode);
    // Bytes there now (at most size); 0 for none or a failed read.
    int comport_poll(int port, uint8_t* buffer, int size);
    int comport_send_byte(int port, uint8_t byte);
    // Bytes written, or -1 when the write failed.
    int comport_send_buf(int port, const uint8_t* data, int length);
    void comport_close(int port);
    bool comport_dcd(int port);
    bool comport_cts(int port);
    bool comport_dsr(int port);
    void comport_set_dtr(int port);
    void comport_clear_dtr(int port);
    void comport_set_rts(int port);
    void comport_clear_rts(int port);
    void comport_flush_rx(int port);
    void comport_flush_tx(int port);
    void comport_flush_rxtx(int port);
    // The text byte by byte, without a terminator.
    void comport_puts(int port, const std::string& text);
    // The port whose table name is the device folder followed by at most 16
    // characters of `name` ("ttyACM0"), or -1.
    int comport_number(const std::string& name) const;
    bool is_open(int port) const;

    // Device names by port number.
    std::array<std::string, COMPORT_COUNT> names;
    const std::string device_folder;
    // Where comport_open's failure texts go (standard output by default).
    std::function<void(const std::string&)> print;

private:
    SerialPort* port_at(int port) const;

    SerialBackend& backend_;
    std::array<std::unique_ptr<SerialPort>, COMPORT_COUNT> handles_;
};

}  // namespace qv
