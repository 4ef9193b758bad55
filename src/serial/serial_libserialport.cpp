// The libserialport backend for real serial devices.
#include <libserialport.h>

#include "serial/serial_backend.h"

namespace qv {

namespace {

// Wraps one opened libserialport port, used as prepare, then apply, then set_timeouts, then reads,
// writes and line changes.
class LibSerialPort final : public SerialPort {
public:
    explicit LibSerialPort(sp_port* port) : port_(port) {}
    // The object owns the port it was given: it frees the staged configuration if prepare made
    // one, then closes and frees the port.
    ~LibSerialPort() override
    {
        if (config_)
            sp_free_config(config_);
        sp_close(port_);
        sp_free_port(port_);
    }

    bool prepare(const SerialSettings& s) override
    {
        // The configuration is allocated on the first prepare and reused by later ones; a failed
        // allocation refuses the settings.
        if (!config_ && sp_new_config(&config_) != SP_OK)
            return false;
        const sp_parity parity = s.parity == 'e'   ? SP_PARITY_EVEN
                                 : s.parity == 'o' ? SP_PARITY_ODD
                                                   : SP_PARITY_NONE;
        // The chain stops at the first setting the library rejects, leaving config_ partly set;
        // flow control is always off.
        return sp_set_config_baudrate(config_, s.baud) == SP_OK &&
               sp_set_config_bits(config_, s.data_bits) == SP_OK &&
               sp_set_config_parity(config_, parity) == SP_OK &&
               sp_set_config_stopbits(config_, s.stop_bits) == SP_OK &&
               sp_set_config_flowcontrol(config_, SP_FLOWCONTROL_NONE) == SP_OK &&
               sp_set_config_dtr(config_, s.dtr_on ? SP_DTR_ON : SP_DTR_OFF) == SP_OK &&
               sp_set_config_rts(config_, s.rts_on ? SP_RTS_ON : SP_RTS_OFF) == SP_OK;
    }

    // Without a successful earlier prepare config_ is null and nothing is applied.
    bool apply() override { return config_ && sp_set_config(port_, config_) == SP_OK; }

    bool set_timeouts(uint32_t write_timeout_ms) override
    {
        // Reads are non-blocking calls; the write time-out goes with each write.
        write_timeout_ms_ = write_timeout_ms;
        return true;
    }

    int read_now(uint8_t* buffer, size_t size) override
    {
        const sp_return r = sp_nonblocking_read(port_, buffer, size);
        return r < 0 ? -1 : static_cast<int>(r);
    }

    int write(const uint8_t* data, size_t length) override
    {
        // Waits until every byte is written or write_timeout_ms_ passes; a negative library code
        // becomes -1, otherwise the count.
        const sp_return r = sp_blocking_write(port_, data, length, write_timeout_ms_);
        return r < 0 ? -1 : static_cast<int>(r);
    }

    int modem_lines() override
    {
        sp_signal signals{};
        if (sp_get_signals(port_, &signals) != SP_OK)
            return 0;
        // Translates the library's signal bits into the shared MODEM_* bits, so DCD and DSR on
        // give 1 | 4 = 5.
        return ((signals & SP_SIG_DCD) ? MODEM_DCD : 0) | ((signals & SP_SIG_CTS) ? MODEM_CTS : 0) |
               ((signals & SP_SIG_DSR) ? MODEM_DSR : 0);
    }

    void set_dtr(bool on) override { line(true, on); }
    void set_rts(bool on) override { line(false, on); }

    void flush(bool receive, bool transmit) override
    {
        if (receive && transmit)
            sp_flush(port_, SP_BUF_BOTH);
        else if (receive)
            sp_flush(port_, SP_BUF_INPUT);
        else if (transmit)
            sp_flush(port_, SP_BUF_OUTPUT);
    }

private:
    void line(bool dtr, bool on)
    {
        // Changes one line only: the port's current configuration is read into a fresh config, DTR
        // or RTS altered and written back, with failures silent.
        sp_port_config* current = nullptr;
        if (sp_new_config(&current) != SP_OK)
            return;
        if (sp_get_config(port_, current) == SP_OK) {
            if (dtr)
                sp_set_config_dtr(current, on ? SP_DTR_ON : SP_DTR_OFF);
            else
                sp_set_config_rts(current, on ? SP_RTS_ON : SP_RTS_OFF);
            sp_set_config(port_, current);
        }
        sp_free_config(current);
    }

    sp_port* port_;
    sp_port_config* config_ = nullptr;
    unsigned write_timeout_ms_ = 0;
};

class LibSerialPortBackend final : public SerialBackend {
public:
    std::unique_ptr<SerialPort> open(const std::string& path) override
    {
        sp_port* port = nullptr;
        // The lookup allocates the port structure, so it is freed when opening fails; on success
        // LibSerialPort takes it over.
        if (sp_get_port_by_name(path.c_str(), &port) != SP_OK)
            return nullptr;
        if (sp_open(port, SP_MODE_READ_WRITE) != SP_OK) {
            sp_free_port(port);
            return nullptr;
        }
        return std::make_unique<LibSerialPort>(port);
    }
};

}  // namespace

std::unique_ptr<SerialBackend> make_libserialport_backend()
{
    return std::make_unique<LibSerialPortBackend>();
}

}  // namespace qv
