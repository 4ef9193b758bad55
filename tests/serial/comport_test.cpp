/*
 * Tests ComPorts, a table of numbered serial ports opened through a SerialBackend, using a
 * pseudo-terminal as the device. FailingBackend wraps the termios backend and makes one chosen
 * setup step report failure. It counts handles opened and destroyed, so a test can check that a
 * failed comport_open releases its handle. Printed captures the texts ComPorts writes through its
 * print callback: every failure checked here must print exactly one line and make comport_open
 * return 1. Other tests cover the device control text format, data in both directions, and the
 * mapping of device names back to port numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "serial/comport.h"
#include "support/pty_pair.h"

namespace qv {
namespace {

// The termios backend with a failure at a chosen step.
class FailingBackend final : public SerialBackend {
public:
    // None passes every call through; each other step makes one of the three setup calls fail, and
    // comport_open reports each of these with its own text.
    enum Step { None, Prepare, Apply, Timeouts };
    explicit FailingBackend(Step fail) : fail_(fail), real_(make_termios_backend()) {}
    std::unique_ptr<SerialPort> open(const std::string& path) override
    {
        // Only the real backend can refuse the open itself; a null result returns before counting,
        // so opened counts only handles that exist.
        auto inner = real_->open(path);
        if (!inner)
            return nullptr;
        ++opened;
        return std::make_unique<Port>(std::move(inner), fail_, this);
    }
    int opened = 0;
    int closed = 0;

private:
    struct Port final : SerialPort {
        Port(std::unique_ptr<SerialPort> p, Step f, FailingBackend* o)
            : inner(std::move(p)), fail(f), owner(o)
        {
        }
        // Destroying a wrapper counts as closing, so closed == opened means no handle outlived a
        // failed open.
        ~Port() override { ++owner->closed; }
        bool prepare(const SerialSettings& s) override
        {
            // The short-circuit keeps a failing step from ever reaching the real port.
            return fail != Prepare && inner->prepare(s);
        }
        bool apply() override { return fail != Apply && inner->apply(); }
        bool set_timeouts(uint32_t ms) override
        {
            return fail != Timeouts && inner->set_timeouts(ms);
        }
        int read_now(uint8_t* b, size_t n) override { return inner->read_now(b, n); }
        int write(const uint8_t* d, size_t n) override { return inner->write(d, n); }
        int modem_lines() override { return inner->modem_lines(); }
        void set_dtr(bool on) override { inner->set_dtr(on); }
        void set_rts(bool on) override { inner->set_rts(on); }
        void flush(bool r, bool t) override { inner->flush(r, t); }
        std::unique_ptr<SerialPort> inner;
        Step fail;
        FailingBackend* owner;
    };
    Step fail_;
    std::unique_ptr<SerialBackend> real_;
};

struct Printed {
    std::vector<std::string> lines;
    // The lambda keeps a pointer to this object, so a Printed must stay in place and outlive any
    // print made after attach.
    void attach(ComPorts& ports)
    {
        ports.print = [this](const std::string& t) { lines.push_back(t); };
    }
};

TEST(ComPort, DeviceControlText)
{
    // The parity letter comes out in lower case whatever case it came in, and dtr and rts are on
    // in both results.
    EXPECT_EQ(device_control_text(115200, "8N1"),
              "baud=115200 data=8 parity=n stop=1 dtr=on rts=on");
    EXPECT_EQ(device_control_text(9600, "7e2"), "baud=9600 data=7 parity=e stop=2 dtr=on rts=on");
    auto s = parse_device_control("baud=9600 data=7 parity=o stop=2 dtr=on rts=on");
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->baud, 9600);
    EXPECT_EQ(s->data_bits, 7);
    EXPECT_EQ(s->parity, 'o');
    EXPECT_EQ(s->stop_bits, 2);
    EXPECT_TRUE(s->dtr_on && s->rts_on);
    // Parsing refuses 9 data bits, a rate that is not in the accepted list, and any trailing
    // token.
    EXPECT_FALSE(
        parse_device_control("baud=9600 data=9 parity=o stop=2 dtr=on rts=on").has_value());
    EXPECT_FALSE(
        parse_device_control("baud=9601 data=8 parity=n stop=1 dtr=on rts=on").has_value());
    EXPECT_FALSE(
        parse_device_control("baud=9600 data=8 parity=n stop=1 dtr=on rts=on x").has_value());
}

TEST(ComPort, ArgumentFailuresPrintTheirTexts)
{
    test::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    auto backend = make_termios_backend();
    ComPorts ports(*backend);
    // names holds the device path for each port number; only port 0 points at the pty here.
    ports.names[0] = pty.slave_path();
    Printed printed;
    printed.attach(ports);
    // Port numbers outside 0 to 255, a rate outside the accepted list, a mode that is not exactly
    // three characters, and data bits, parity or stop bits outside their sets are each refused
    // with their own text.
    struct Case {
        int port;
        int baud;
        const char* mode;
        const char* text;
    } cases[] = {
        {256, 115200, "8N1", "illegal comport number\n"},
        {-1, 115200, "8N1", "illegal comport number\n"},
        {0, 115201, "8N1", "invalid baudrate\n"},
        {0, 115200, "8N", "invalid mode \"8N\"\n"},
        {0, 115200, "8N11", "invalid mode \"8N11\"\n"},
        {0, 115200, "9N1", "invalid number of data-bits '9'\n"},
        {0, 115200, "4N1", "invalid number of data-bits '4'\n"},
        {0, 115200, "8X1", "invalid parity 'X'\n"},
        {0, 115200, "8N3", "invalid number of stop bits '3'\n"},
    };
    for (const auto& c : cases) {
        printed.lines.clear();
        // 1 means failure; a successful open returns 0, as seen further down.
        EXPECT_EQ(ports.comport_open(c.port, c.baud, c.mode), 1) << c.text;
        ASSERT_EQ(printed.lines.size(), 1u) << c.text;
        EXPECT_EQ(printed.lines[0], c.text);
        EXPECT_FALSE(ports.is_open(0));
    }
}

TEST(ComPort, DeviceFailuresPrintTheirTextsAndCloseTheHandle)
{
    test::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    struct Case {
        FailingBackend::Step step;
        std::string path;
        int baud;
        const char* text;
    } cases[] = {
        {FailingBackend::None, "/nonexistent/ttyACM0", 115200, "unable to open comport\n"},
        // termios has no setting for this accepted rate
        {FailingBackend::None, pty.slave_path(), 128000, "unable to set comport dcb settings\n"},
        {FailingBackend::Prepare, pty.slave_path(), 115200, "unable to set comport dcb settings\n"},
        {FailingBackend::Apply, pty.slave_path(), 115200, "unable to set comport cfg settings\n"},
        {FailingBackend::Timeouts, pty.slave_path(), 115200,
         "unable to set comport time-out settings\n"},
    };
    for (const auto& c : cases) {
        // A fresh backend for each case, so opened and closed count this case only.
        FailingBackend backend(c.step);
        ComPorts ports(backend);
        Printed printed;
        printed.attach(ports);
        ports.names[3] = c.path;
        EXPECT_EQ(ports.comport_open(3, c.baud, "8N1"), 1) << c.text;
        ASSERT_EQ(printed.lines.size(), 1u) << c.text;
        EXPECT_EQ(printed.lines[0], c.text);
        EXPECT_FALSE(ports.is_open(3));
        // This holds for the 128000 case too, where the real termios setup fails after the device
        // had opened.
        EXPECT_EQ(backend.closed, backend.opened) << c.text;
    }
}

TEST(ComPort, DataBothWaysInEitherParityCase)
{
    // Upper- and lower-case parity must both work, and 7e2 checks a non-default frame.
    for (const char* mode : {"8N1", "8n1", "7e2"}) {
        test::PtyPair pty;
        ASSERT_TRUE(pty.ok());
        auto backend = make_termios_backend();
        ComPorts ports(*backend);
        Printed printed;
        printed.attach(ports);
        ports.names[7] = pty.slave_path();
        ASSERT_EQ(ports.comport_open(7, 115200, mode), 0)
            << mode << (printed.lines.empty() ? "" : printed.lines[0]);
        EXPECT_TRUE(printed.lines.empty());

        // Nothing there: the poll returns at once with 0.
        uint8_t buffer[64];
        // The poll does not wait: with no input it returns 0 at once.
        EXPECT_EQ(ports.comport_poll(7, buffer, sizeof buffer), 0);

        // A zero byte and 0x40 show that binary data passes unchanged; the expected string is
        // built with an explicit length so its zero byte is kept.
        const uint8_t out[] = {'z', 'z', 'z', 0x00, 0x40};
        EXPECT_EQ(ports.comport_send_buf(7, out, sizeof out), 5);
        EXPECT_EQ(pty.read_master(5), std::string("zzz\0@", 5));
        ports.comport_puts(7, "AT");
        // send_byte returns 0 on success, while send_buf returns the count sent.
        EXPECT_EQ(ports.comport_send_byte(7, '!'), 0);
        EXPECT_EQ(pty.read_master(3), "AT!");

        ASSERT_TRUE(pty.write_master("from device"));
        std::string got;
        // Up to 200 polls with a 5 ms sleep after each empty one, about a second in all, to
        // collect all 11 bytes, which may arrive over several polls.
        for (int i = 0; i < 200 && got.size() < 11; ++i) {
            const int n = ports.comport_poll(7, buffer, sizeof buffer);
            got.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
            if (n == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(got, "from device");
        // Flushing and the modem calls work on an open port without harm.
        ports.comport_flush_rxtx(7);
        ports.comport_set_dtr(7);
        ports.comport_clear_rts(7);
        (void)ports.comport_cts(7);

        ports.comport_close(7);
        EXPECT_FALSE(ports.is_open(7));
        // A closed port refuses sends with -1 and polls as empty.
        EXPECT_EQ(ports.comport_send_buf(7, out, 1), -1);
        EXPECT_EQ(ports.comport_poll(7, buffer, sizeof buffer), 0);
    }
}

TEST(ComPort, NumberOfADeviceName)
{
    auto backend = make_termios_backend();
    ComPorts ports(*backend);
    EXPECT_EQ(ports.comport_number("ttyACM0"), 0);
    EXPECT_EQ(ports.comport_number("ttyACM5"), 5);
    EXPECT_EQ(ports.comport_number("ttyACM255"), 255);
    // 255 is the highest port number, so ttyACM256 maps to nothing.
    EXPECT_EQ(ports.comport_number("ttyACM256"), -1);
    EXPECT_EQ(ports.comport_number("ttyUSB0"), -1);
    EXPECT_EQ(ports.comport_number(""), -1);
    // Only 16 characters of the name count.
    ports.names[9] = "/dev/abcdefghijklmnop";
    EXPECT_EQ(ports.comport_number("abcdefghijklmnopq"), 9);
    EXPECT_EQ(ports.comport_number("abcdefghijklmno"), -1);
}

}  // namespace
}  // namespace qv
