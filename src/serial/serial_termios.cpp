// The termios backend: plain POSIX terminal calls on the device node.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files.h"
#include "serial/serial_backend.h"

namespace qv {

namespace {

// Maps a baud rate to its termios constant; any rate not listed, such as 128000, gives B0, which
// prepare takes as a refusal.
speed_t speed_of(int baud)
{
    switch (baud) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 500000: return B500000;
    case 1000000: return B1000000;
    default: return B0;  // no termios constant (128000, 256000)
    }
}

class TermiosPort final : public SerialPort {
public:
    explicit TermiosPort(UniqueFd fd) : fd_(std::move(fd)) {}

    // Only builds the attribute block in tio_ from the device's current attributes; nothing
    // reaches the device until apply.
    bool prepare(const SerialSettings& s) override
    {
        const speed_t speed = speed_of(s.baud);
        if (speed == B0 || tcgetattr(fd_.get(), &tio_) != 0)
            return false;
        // Raw mode first, then the size, parity, stop and hardware-flow bits are cleared so the
        // ORs below start from zero; CLOCAL ignores modem control lines and CREAD enables the
        // receiver.
        cfmakeraw(&tio_);
        tio_.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
        tio_.c_cflag |= CLOCAL | CREAD;
        switch (s.data_bits) {
        case 5: tio_.c_cflag |= CS5; break;
        case 6: tio_.c_cflag |= CS6; break;
        case 7: tio_.c_cflag |= CS7; break;
        // Any data_bits outside 5..7 gives eight bits.
        default: tio_.c_cflag |= CS8; break;
        }
        if (s.parity == 'e')
            tio_.c_cflag |= PARENB;
        else if (s.parity == 'o')
            tio_.c_cflag |= PARENB | PARODD;
        if (s.stop_bits == 2)
            tio_.c_cflag |= CSTOPB;
        // With VMIN and VTIME both 0 a read returns at once with whatever is buffered, which
        // set_timeouts later checks.
        tio_.c_cc[VMIN] = 0;
        tio_.c_cc[VTIME] = 0;
        cfsetispeed(&tio_, speed);
        cfsetospeed(&tio_, speed);
        // Kept so apply can raise DTR and RTS as asked.
        settings_ = s;
        return true;
    }

    bool apply() override
    {
        if (tcsetattr(fd_.get(), TCSANOW, &tio_) != 0)
            return false;
        // A pseudo-terminal has no modem lines; where they exist they are
        // raised as asked.
        set_dtr(settings_.dtr_on);
        set_rts(settings_.rts_on);
        return true;
    }

    bool set_timeouts(uint32_t write_timeout_ms) override
    {
        // Reads already return at once: the device is non-blocking and
        // prepare asked for no minimum count and no interval.
        write_timeout_ms_ = write_timeout_ms;
        termios now{};
        // Succeeds only once the device itself has VMIN and VTIME at 0, that is after a successful
        // apply.
        return tcgetattr(fd_.get(), &now) == 0 && now.c_cc[VMIN] == 0 && now.c_cc[VTIME] == 0;
    }

    int read_now(uint8_t* buffer, size_t size) override
    {
        const ssize_t n = ::read(fd_.get(), buffer, size);
        if (n >= 0)
            return static_cast<int>(n);
        // A read that would block or was interrupted counts as no bytes; any other error is -1.
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
    }

    int write(const uint8_t* data, size_t length) override
    {
        size_t done = 0;
        int waited = 0;
        // Partial writes advance done; when the device is full the loop waits in 10 ms polls and
        // adds 10 to waited for each, whether or not the poll returned early, so a 300 ms limit
        // allows at most 30 polls. The result is the count written, possibly below length; -1 only
        // for a hard error.
        while (done < length) {
            const ssize_t n = ::write(fd_.get(), data + done, length - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return -1;
            if (waited >= static_cast<int>(write_timeout_ms_))
                break;
            pollfd p{fd_.get(), POLLOUT, 0};
            const int slice = 10;
            ::poll(&p, 1, slice);
            waited += slice;
        }
        return static_cast<int>(done);
    }

    int modem_lines() override
    {
        int status = 0;
        if (ioctl(fd_.get(), TIOCMGET, &status) != 0)
            return 0;
        return ((status & TIOCM_CAR) ? MODEM_DCD : 0) | ((status & TIOCM_CTS) ? MODEM_CTS : 0) |
               ((status & TIOCM_DSR) ? MODEM_DSR : 0);
    }

    void set_dtr(bool on) override { modem_bit(TIOCM_DTR, on); }
    void set_rts(bool on) override { modem_bit(TIOCM_RTS, on); }

    void flush(bool receive, bool transmit) override
    {
        if (receive && transmit)
            tcflush(fd_.get(), TCIOFLUSH);
        else if (receive)
            tcflush(fd_.get(), TCIFLUSH);
        else if (transmit)
            tcflush(fd_.get(), TCOFLUSH);
    }

private:
    // TIOCMBIS raises the bit and TIOCMBIC lowers it; a failing ioctl, as on a pseudo-terminal, is
    // ignored.
    void modem_bit(int bit, bool on) { ioctl(fd_.get(), on ? TIOCMBIS : TIOCMBIC, &bit); }

    UniqueFd fd_;
    termios tio_{};
    SerialSettings settings_;
    uint32_t write_timeout_ms_ = 0;
};

class TermiosBackend final : public SerialBackend {
public:
    std::unique_ptr<SerialPort> open(const std::string& path) override
    {
        // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK makes
        // reads and writes return at once instead of waiting.
        UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (!fd)
            return nullptr;
        // Not shared: a second opener is refused.
        if (ioctl(fd.get(), TIOCEXCL) != 0 || !isatty(fd.get()))
            return nullptr;
        return std::make_unique<TermiosPort>(std::move(fd));
    }
};

}  // namespace

std::unique_ptr<SerialBackend> make_termios_backend()
{
    return std::make_unique<TermiosBackend>();
}

}  // namespace qv
