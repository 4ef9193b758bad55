/*
 * Tests CanAnalyzer, which asks a UsbPortLister for USB instances of one vendor and product pair,
 * opens the first usable instance's tty through ComPorts and records the outcome in
 * can_analyzer_state. A fake lister returns scripted instances and records every query. The
 * fixture builds ComPorts over a temporary device folder in which ttyACM<n> links point at a
 * pseudo-terminal, so only plugged numbers open. Detection order matters: an instance without a
 * bound driver ends detection with a message, and a tty outside the ttyACM table stops the search.
 * A further detect call does nothing until close returns the state to Absent. The last test runs
 * the sysfs lister over a hand-built directory tree.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "serial/can_analyzer.h"
#include "settings/temp_dir.h"
#include "support/pty_pair.h"

namespace qv {
namespace {

// Returns the same scripted instances for any query and keeps each vendor and product pair it was
// asked for, so tests can count detection passes.
struct FakeLister final : UsbPortLister {
    std::vector<UsbSerialInstance> instances;
    std::vector<std::pair<uint16_t, uint16_t>> asked;
    std::vector<UsbSerialInstance> list(uint16_t v, uint16_t p) override
    {
        asked.emplace_back(v, p);
        return instances;
    }
};

// A null tty leaves the optional tty unset, which models an instance that has no tty directory.
UsbSerialInstance instance(const char* name, bool driver, const char* tty)
{
    UsbSerialInstance i;
    i.name = name;
    i.driver_bound = driver;
    if (tty)
        i.tty = tty;
    return i;
}

class CanAnalyzerTest : public ::testing::Test {
protected:
    // ComPorts gets the device folder with a trailing slash, so port n is opened as the link
    // ttyACM<n> inside it. The print output is silenced, and messages collects whatever the
    // analyzer shows.
    CanAnalyzerTest()
        : backend(make_termios_backend()),
          ports(*backend, devices.path() + "/"),
          analyzer(ports, lister)
    {
        ports.print = [](const std::string&) {};
        analyzer.show_message = [this](const std::string& t) { messages.push_back(t); };
    }
    // The device folder: ttyACM<n> made a link to the pty where a test
    // plugs an analyzer in.
    void plug(int n)
    {
        // An ASSERT in a helper only returns from the helper; the test then runs on with nothing
        // plugged and fails on its own checks.
        ASSERT_TRUE(pty.ok());
        ASSERT_EQ(
            symlink(pty.slave_path().c_str(), devices.file("ttyACM" + std::to_string(n)).c_str()),
            0);
    }
    // Declaration order is initialisation order: devices and backend must come before ports, and
    // ports and lister before analyzer, because the constructor's initialiser list uses them.
    test::PtyPair pty;
    test::TempDir devices;
    std::unique_ptr<SerialBackend> backend;
    ComPorts ports;
    FakeLister lister;
    CanAnalyzer analyzer;
    std::vector<std::string> messages;
};

TEST_F(CanAnalyzerTest, NoInstanceLeavesItAbsent)
{
    analyzer.can_analyzer_detect();
    EXPECT_EQ(analyzer.can_analyzer_state, CanAnalyzerState::Absent);
    // Exactly one lister query per detect call, made with the analyzer's fixed vendor and product
    // pair.
    ASSERT_EQ(lister.asked.size(), 1u);
    EXPECT_EQ(lister.asked[0], std::make_pair(uint16_t{0x12AA}, uint16_t{0x4F58}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(CanAnalyzerTest, FirstInstanceWhosePortOpensIsUsed)
{
    // ttyACM0 does not open (no such device); ttyACM1 is the pty.
    plug(1);
    // ttyACM0 has no link in the device folder, so its open fails and the search goes on to the
    // second instance.
    lister.instances = {instance("1-1", true, "ttyACM0"), instance("1-2", true, "ttyACM1")};
    analyzer.can_analyzer_detect();
    EXPECT_EQ(analyzer.can_analyzer_state, CanAnalyzerState::Open);
    EXPECT_EQ(analyzer.port, 1);
    EXPECT_TRUE(ports.is_open(1));
    EXPECT_TRUE(messages.empty());

    // Detection does nothing while one is open.
    analyzer.can_analyzer_detect();
    // Still one query: the second detect call did not reach the lister.
    EXPECT_EQ(lister.asked.size(), 1u);

    const uint8_t zzz[] = {'z', 'z', 'z'};
    // send forwards to the open port, so the bytes appear on the pty's master side; after close
    // the same call returns -1.
    EXPECT_EQ(analyzer.send(zzz, 3), 3);
    EXPECT_EQ(pty.read_master(3), "zzz");
    analyzer.can_analyzer_close();
    EXPECT_EQ(analyzer.can_analyzer_state, CanAnalyzerState::Absent);
    EXPECT_FALSE(ports.is_open(1));
    EXPECT_EQ(analyzer.send(zzz, 3), -1);
}

TEST_F(CanAnalyzerTest, InstanceWithoutDriverGivesTheMessageEvenBeforeAWorkingOne)
{
    plug(1);
    // The driver-less instance comes first, so the working second instance is never opened.
    lister.instances = {instance("1-1", false, nullptr), instance("1-2", true, "ttyACM1")};
    analyzer.can_analyzer_detect();
    EXPECT_EQ(analyzer.can_analyzer_state, CanAnalyzerState::DriverMissing);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(
        messages[0],
        "Install CAN analyzer driver. You can find it in\n/lib/udev/rules.d/60-quorvelix.rules");
    EXPECT_FALSE(ports.is_open(1));
    // Detection waits until the state is absent again.
    analyzer.can_analyzer_detect();
    // No second message: detection stays idle while the state is DriverMissing.
    EXPECT_EQ(messages.size(), 1u);
    analyzer.can_analyzer_close();
    EXPECT_EQ(analyzer.can_analyzer_state, CanAnalyzerState::Absent);
}

TEST_F(CanAnalyzerTest, InstanceWithDriverButNoPortIsSkipped)
{
    plug(2);
    // A driver-bound instance with no tty is passed over, unlike a missing driver, and the next
    // instance is opened.
    lister.instances = {instance("1-1", true, nullptr), instance("1-2", true, "ttyACM2")};
    analyzer.can_analyzer_detect();
    EXPECT_EQ(analyzer.can_analyzer_state, CanAnalyzerState::Open);
    EXPECT_EQ(analyzer.port, 2);
}

TEST_F(CanAnalyzerTest, PortNameOutsideTheTableStopsTheSearch)
{
    plug(2);
    // ttyUSB0 has no port number in the ttyACM table, and the search ends there: ttyACM2 is
    // plugged but never tried.
    lister.instances = {instance("1-1", true, "ttyUSB0"), instance("1-2", true, "ttyACM2")};
    analyzer.can_analyzer_detect();
    EXPECT_EQ(analyzer.can_analyzer_state, CanAnalyzerState::Absent);
    EXPECT_FALSE(ports.is_open(2));
}

void put(const std::string& path, const std::string& text)
{
    test::write_bytes(path, text);
}

TEST(SysfsUsbPortLister, FindsDevicesDriversAndTtys)
{
    test::TempDir root;
    // mkdir results are not checked; a failure shows up as a wrong listing.
    auto dir = [&](const std::string& p) { mkdir(root.file(p).c_str(), 0755); };
    // Two analyzers (one with its tty, one without a driver) and another device.
    dir("1-2");
    // Lower case with a newline here and upper case for 1-1: both must match 0x12AA and 0x4F58.
    put(root.file("1-2/idVendor"), "12aa\n");
    put(root.file("1-2/idProduct"), "4f58\n");
    dir("1-2/1-2:1.0");
    dir("1-2/1-2:1.0/tty");
    dir("1-2/1-2:1.0/tty/ttyACM3");
    // The link target need not exist; in this tree, 1-2 has a driver link and 1-1 has none, and
    // that is the only difference in driver_bound between them.
    symlink("/sys/bus/usb/drivers/cdc_acm", root.file("1-2/1-2:1.0/driver").c_str());
    dir("1-1");
    put(root.file("1-1/idVendor"), "12AA\n");
    put(root.file("1-1/idProduct"), "4F58\n");
    dir("1-1/1-1:1.0");
    // Same vendor but another product, so it must be left out.
    dir("2-1");
    put(root.file("2-1/idVendor"), "12aa\n");
    put(root.file("2-1/idProduct"), "f1c9\n");
    dir("1-2:1.0");  // interfaces also appear at the top

    SysfsUsbPortLister lister(root.path());
    auto found = lister.list(0x12AA, 0x4F58);
    ASSERT_EQ(found.size(), 2u);
    // Results come in name order: 1-1 was created after 1-2 yet is listed first.
    EXPECT_EQ(found[0].name, "1-1");
    EXPECT_FALSE(found[0].driver_bound);
    EXPECT_FALSE(found[0].tty.has_value());
    EXPECT_EQ(found[1].name, "1-2");
    EXPECT_TRUE(found[1].driver_bound);
    ASSERT_TRUE(found[1].tty.has_value());
    EXPECT_EQ(*found[1].tty, "ttyACM3");
    // A root folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(SysfsUsbPortLister(root.file("missing")).list(0x12AA, 0x4F58).empty());
}

}  // namespace
}  // namespace qv
