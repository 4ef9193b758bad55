/*
 * Keeps up to COMPORT_COUNT open serial ports by number over a SerialBackend. It checks the baud
 * rate and an "8N1"-style mode before opening and prints a message for each failure. Port n is the
 * device named device_folder plus "ttyACMn"; the two are joined without a separator, so the folder
 * must end in one. A mode is turned into a device-control string and parsed back into
 * SerialSettings, which the opened handle then prepares and applies. A per-port call on a number
 * out of range or a port not open does nothing, or returns 0, false or -1.
 */
#include "serial/comport.h"

#include <cstdio>
#include <cstring>

namespace qv {

namespace {

constexpr int ACCEPTED_RATES[] = {110,   300,   600,    1200,   2400,   4800,   9600,   19200,
                                  38400, 57600, 115200, 128000, 256000, 500000, 1000000};

bool rate_accepted(int baud)
{
    // Only these exact rates pass; 14400, for one, is refused.
    for (int r : ACCEPTED_RATES)
        if (r == baud)
            return true;
    return false;
}

std::string printf_text(const char* pattern, const std::string& value)
{
    char out[256];
    // A longer message is cut to fit the buffer.
    std::snprintf(out, sizeof out, pattern, value.c_str());
    return out;
}

std::string printf_char(const char* pattern, char c)
{
    char out[128];
    std::snprintf(out, sizeof out, pattern, c);
    return out;
}

}  // namespace

std::string device_control_text(int baud, const std::string& mode)
{
    if (mode.size() != 3)
        return {};
    // Setting bit 0x20 lowers an ASCII letter, so "8N1" with 115200 gives "baud=115200 data=8
    // parity=n stop=1 dtr=on rts=on". Any three-character mode is written as it is; comport_open
    // checks it first.
    const char parity = static_cast<char>(mode[1] | 0x20);  // lower case
    return "baud=" + std::to_string(baud) + " data=" + mode[0] + " parity=" + parity +
           " stop=" + mode[2] + " dtr=on rts=on";
}

std::optional<SerialSettings> parse_device_control(const std::string& text)
{
    SerialSettings s;
    unsigned baud = 0, data = 0, stop = 0;
    char parity = 0;
    char dtr[4] = {}, rts[4] = {};
    int used = 0;
    // %n records how far the match went, so trailing text fails. %3s keeps dtr and rts within
    // their four-byte buffers, and sscanf's count of 6 does not include %n.
    if (std::sscanf(text.c_str(), "baud=%u data=%u parity=%c stop=%u dtr=%3s rts=%3s%n", &baud,
                    &data, &parity, &stop, dtr, rts, &used) != 6 ||
        static_cast<size_t>(used) != text.size())
        return std::nullopt;
    // Upper-case parity is refused here; device_control_text never produces it.
    if (!rate_accepted(static_cast<int>(baud)) || data < 5 || data > 8 ||
        (stop != 1 && stop != 2) || (parity != 'n' && parity != 'e' && parity != 'o'))
        return std::nullopt;
    auto on_off = [](const char* v, bool& out) {
        if (std::strcmp(v, "on") == 0)
            out = true;
        else if (std::strcmp(v, "off") == 0)
            out = false;
        else
            return false;
        return true;
    };
    if (!on_off(dtr, s.dtr_on) || !on_off(rts, s.rts_on))
        return std::nullopt;
    s.baud = static_cast<int>(baud);
    s.data_bits = static_cast<int>(data);
    s.parity = parity;
    s.stop_bits = static_cast<int>(stop);
    return s;
}

ComPorts::ComPorts(SerialBackend& backend, std::string folder)
    : device_folder(std::move(folder)), backend_(backend)
{
    for (int n = 0; n < COMPORT_COUNT; ++n)
        names[n] = device_folder + "ttyACM" + std::to_string(n);
    print = [](const std::string& text) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    };
}

ComPorts::~ComPorts() = default;

int ComPorts::comport_open(int port, int baud, const std::string& mode)
{
    if (port < 0 || port >= COMPORT_COUNT) {
        print("illegal comport number\n");
        return 1;
    }
    if (!rate_accepted(baud)) {
        print("invalid baudrate\n");
        return 1;
    }
    if (mode.size() != 3) {
        print(printf_text("invalid mode \"%s\"\n", mode));
        return 1;
    }
    if (mode[0] < '5' || mode[0] > '8') {
        print(printf_char("invalid number of data-bits '%c'\n", mode[0]));
        return 1;
    }
    const char parity = mode[1];
    if (parity != 'N' && parity != 'n' && parity != 'E' && parity != 'e' && parity != 'O' &&
        parity != 'o') {
        print(printf_char("invalid parity '%c'\n", parity));
        return 1;
    }
    if (mode[2] != '1' && mode[2] != '2') {
        print(printf_char("invalid number of stop bits '%c'\n", mode[2]));
        return 1;
    }
    // A port opened again replaces its earlier handle.
    handles_[port].reset();
    // With the earlier handle already closed, a failure from here on leaves the port closed.
    std::unique_ptr<SerialPort> handle = backend_.open(names[port]);
    if (!handle) {
        print("unable to open comport\n");
        return 1;
    }
    const auto settings = parse_device_control(device_control_text(baud, mode));
    if (!settings || !handle->prepare(*settings)) {
        print("unable to set comport dcb settings\n");
        return 1;
    }
    if (!handle->apply()) {
        print("unable to set comport cfg settings\n");
        return 1;
    }
    if (!handle->set_timeouts(COMPORT_WRITE_TIMEOUT_MS)) {
        print("unable to set comport time-out settings\n");
        return 1;
    }
    // The handle is kept only after every step succeeded; 0 means open and 1 any failure.
    handles_[port] = std::move(handle);
    return 0;
}

SerialPort* ComPorts::port_at(int port) const
{
    if (port < 0 || port >= COMPORT_COUNT)
        return nullptr;
    return handles_[port].get();
}

bool ComPorts::is_open(int port) const
{
    return port_at(port) != nullptr;
}

int ComPorts::comport_poll(int port, uint8_t* buffer, int size)
{
    SerialPort* p = port_at(port);
    if (!p || size <= 0)
        return 0;
    // A read error is reported as 0 bytes, the same as no data.
    const int n = p->read_now(buffer, static_cast<size_t>(size));
    return n < 0 ? 0 : n;
}

int ComPorts::comport_send_byte(int port, uint8_t byte)
{
    comport_send_buf(port, &byte, 1);
    return 0;
}

int ComPorts::comport_send_buf(int port, const uint8_t* data, int length)
{
    SerialPort* p = port_at(port);
    if (!p || length < 0)
        return -1;
    return p->write(data, static_cast<size_t>(length));
}

void ComPorts::comport_close(int port)
{
    if (port >= 0 && port < COMPORT_COUNT)
        handles_[port].reset();
}

bool ComPorts::comport_dcd(int port)
{
    SerialPort* p = port_at(port);
    // A closed port reads as all modem lines low.
    return p && (p->modem_lines() & MODEM_DCD);
}

bool ComPorts::comport_cts(int port)
{
    SerialPort* p = port_at(port);
    return p && (p->modem_lines() & MODEM_CTS);
}

bool ComPorts::comport_dsr(int port)
{
    SerialPort* p = port_at(port);
    return p && (p->modem_lines() & MODEM_DSR);
}

void ComPorts::comport_set_dtr(int port)
{
    if (SerialPort* p = port_at(port))
        p->set_dtr(true);
}

void ComPorts::comport_clear_dtr(int port)
{
    if (SerialPort* p = port_at(port))
        p->set_dtr(false);
}

void ComPorts::comport_set_rts(int port)
{
    if (SerialPort* p = port_at(port))
        p->set_rts(true);
}

void ComPorts::comport_clear_rts(int port)
{
    if (SerialPort* p = port_at(port))
        p->set_rts(false);
}

void ComPorts::comport_flush_rx(int port)
{
    if (SerialPort* p = port_at(port))
        p->flush(true, false);
}

void ComPorts::comport_flush_tx(int port)
{
    if (SerialPort* p = port_at(port))
        p->flush(false, true);
}

void ComPorts::comport_flush_rxtx(int port)
{
    if (SerialPort* p = port_at(port))
        p->flush(true, true);
}

void ComPorts::comport_puts(int port, const std::string& text)
{
    // Bytes go out one at a time through comport_send_byte, so no write result reaches the caller.
    for (char c : text)
        comport_send_byte(port, static_cast<uint8_t>(c));
}

int ComPorts::comport_number(const std::string& name) const
{
    // The name is cut to COMPORT_NAME_MAX characters and prefixed with device_folder, so "ttyACM0"
    // finds port 0. A name matching none gives -1.
    const std::string wanted = device_folder + name.substr(0, COMPORT_NAME_MAX);
    for (int n = 0; n < COMPORT_COUNT; ++n)
        if (names[n] == wanted)
            return n;
    return -1;
}

}  // namespace qv
