// The serial-port seam: opening a device and the handful of operations the
// port module needs. Backends: libserialport for real ports
// (serial_libserialport.cpp) and termios (serial_termios.cpp), which also
// serves pseudo-terminals in tests, where libserialport cannot open them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qv {

struct SerialSettings {
    int baud = 115200;
    int data_bits = 8;  // 5..8
    char parity = 'n';  // 'n', 'e' or 'o'
    int stop_bits = 1;  // 1 or 2
    bool dtr_on = true;
    bool rts_on = true;
};

// Modem status lines, as returned by SerialPort::modem_lines.
constexpr int MODEM_DCD = 1;
constexpr int MODEM_CTS = 2;
constexpr int MODEM_DSR = 4;

class SerialPort {
public:
    virtual ~SerialPort() = default;  // closes the device
    // Turn the settings into the device's own form; false when it cannot
    // express them.
    virtual bool prepare(const SerialSettings& settings) = 0;
    // Apply what prepare made; false when the device refuses.
    virtual bool apply() = 0;
    // Reads return at once; writes give up after write_timeout_ms.
    virtual bool set_timeouts(uint32_t write_timeout_ms) = 0;
    // What is there now, without waiting: the count (0 for none) or -1.
    virtual int read_now(uint8_t* buffer, size_t size) = 0;
    // The count written within the write time-out, or -1.
    virtual int write(const uint8_t* data, size_t length) = 0;
    // MODEM_* bits of the lines that are on; 0 when they cannot be read.
    virtual int modem_lines() = 0;
    virtual void set_dtr(bool on) = 0;
    virtual void set_rts(bool on) = 0;
    virtual void flush(bool receive, bool transmit) = 0;
};

class SerialBackend {
public:
    virtual ~SerialBackend() = default;
    // Opens an existing device for reading and writing, not shared; nullptr
    // when it cannot.
    virtual std::unique_ptr<SerialPort> open(const std::string& path) = 0;
};

// The backends.
std::unique_ptr<SerialBackend> make_libserialport_backend();
std::unique_ptr<SerialBackend> make_termios_backend();

}  // namespace qv
