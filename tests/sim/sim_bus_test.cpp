/*
 * These tests drive SimBus, a simulated HID bus that keeps time on a VirtualClock. They cover
 * plugging each device kind, opening handles by vendor and product id, unplugging and replugging,
 * counting and timing reports, and swapping in a bootloader device. Each test builds its own clock
 * and bus, and a device must be plugged before open returns a handle. A handle taken before an
 * unplug keeps failing even after a replug, while the simulated unit behind it keeps its memory.
 * The sim fixture helpers write frames and poll replies in reports of the size given to them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "sim/sim_bus.h"
#include "support/sim_fixture.h"

namespace qv {
namespace {

TEST(SimBus, EachKindAnswersOnItsIdsWithItsName)
{
    // When product is nullopt, plug_kind picks its own id, and expected_product records which one.
    // In every row, product 0xF1C9 goes with 64-byte reports and the other ids go with 8-byte
    // reports.
    struct KindCase {
        SimKind kind;
        std::optional<uint16_t> product;
        uint16_t expected_product;
        const wchar_t* name;
        size_t report_size;
    };
    const KindCase cases[] = {
        {SimKind::Wide, std::nullopt, 0xF1C9, L"USB HID Progr", 64},
        {SimKind::Narrow, std::nullopt, 0xF1F7, L"USB HID Progr", 8},
        {SimKind::Narrow, 0xF1F5, 0xF1F5, L"USB HID Progr", 8},
        {SimKind::Narrow, 0xF1F4, 0xF1F4, L"USB HID Progr", 8},
        {SimKind::Zizud, std::nullopt, 0xF1C9, L"ZIZUD", 64},
        {SimKind::Zizud, 0xF1F4, 0xF1F4, L"ZIZUD", 8},
        {SimKind::Unknown, std::nullopt, 0xF1C9, L"USB HID Device", 64},
        {SimKind::Bootloader, std::nullopt, 0xF1C9, L"USB Bootloader", 64},
    };
    VirtualClock clock;
    SimBus bus(clock);
    // init returns 0 on success; at this point no device is plugged, so open has nothing to match.
    EXPECT_EQ(bus.init(), 0);
    EXPECT_EQ(bus.open(SIM_VENDOR, 0xF1C9), nullptr);  // nothing plugged in
    // The loop never unplugs, so each plug_kind must replace the device left by the previous case,
    // or the name check would see the old device.
    for (const KindCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " on " << std::hex << c.expected_product);
        bus.plug_kind(c.kind, c.product);
        ASSERT_NE(bus.device(), nullptr);
        EXPECT_EQ(bus.device()->report_size(), c.report_size);
        // A foreign vendor id and a product id that differs only in its lowest bit (0xF1C9 becomes
        // 0xF1C8) must both miss, so open has to match both ids exactly.
        EXPECT_EQ(bus.open(0x12AB, c.expected_product), nullptr);
        EXPECT_EQ(bus.open(SIM_VENDOR, static_cast<uint16_t>(c.expected_product ^ 1)), nullptr);
        auto device = bus.open(SIM_VENDOR, c.expected_product);
        ASSERT_NE(device, nullptr);
        std::wstring name;
        EXPECT_EQ(device->product_string(name), 0);
        EXPECT_EQ(name, c.name);
        // Only kinds that model a programmer expose one; Unknown and Bootloader answer on the bus
        // with a name but have no programmer behind them.
        EXPECT_EQ(bus.programmer() != nullptr,
                  c.kind != SimKind::Unknown && c.kind != SimKind::Bootloader);
    }
}

TEST(SimBus, UnpluggedDeviceFailsLikeAVanishedHidrawDevice)
{
    VirtualClock clock;
    SimBus bus(clock);
    bus.plug_programmer();
    auto device = bus.open(SIM_VENDOR, 0xF1C9);
    ASSERT_NE(device, nullptr);
    // A frame written before the unplug leaves the programmer holding a reply, which the replug
    // must then discard.
    ASSERT_TRUE(test::sim_write_frame(*device, "!0101AC#", 64));
    // Writing straight into unit memory plants a byte that is read back over the bus after the
    // replug.
    bus.unit().memory[0x2AA] = 0x31;

    // After the unplug, every call on the old handle returns -1, the way a vanished hidraw node
    // fails, and both device() and open give null.
    bus.unplug();
    EXPECT_EQ(bus.device(), nullptr);
    const test::SimReport poll = test::sim_poll_report(64);
    uint8_t buf[64];
    std::wstring name;
    EXPECT_EQ(device->write(poll.data(), poll.size()), -1);
    EXPECT_EQ(device->read_timeout(buf, sizeof buf, 25), -1);
    EXPECT_EQ(device->read(buf, sizeof buf), -1);
    EXPECT_EQ(device->product_string(name), -1);
    EXPECT_EQ(bus.open(SIM_VENDOR, 0xF1C9), nullptr);

    // Plugged in again: the old handle stays dead, a new one works and the
    // unit kept its memory; what the old programmer held is gone.
    bus.replug();
    // Replugging does not revive a handle that was opened before the unplug.
    EXPECT_EQ(device->write(poll.data(), poll.size()), -1);
    auto again = bus.open(SIM_VENDOR, 0xF1C9);
    ASSERT_NE(again, nullptr);
    // The new programmer starts with nothing queued, so the reply owed to the frame written before
    // the unplug is gone.
    EXPECT_EQ(test::sim_poll_message(*again, 64), "");
    // The reply carries 0x31, the byte planted in unit memory before the unplug, so the memory
    // outlived it.
    ASSERT_TRUE(test::sim_write_frame(*again, sim_encode_frame(0x05, {0xAA, 0x01}), 64));
    EXPECT_EQ(test::sim_poll_message(*again, 64), sim_encode_frame(0x06, {0xAA, 0x01, 0x31}));
}

TEST(SimBus, UnplugAfterReportsCountsBothDirections)
{
    VirtualClock clock;
    SimBus bus(clock);
    bus.plug_programmer();
    auto device = bus.open(SIM_VENDOR, 0xF1C9);
    // Frame (1 report) + poll (1) + reply (1 report) = 3 reports.
    bus.unplug_after_reports(3);
    ASSERT_TRUE(test::sim_write_frame(*device, "!0101AC#", 64));
    EXPECT_EQ(test::sim_poll_message(*device, 64), "!05086402041E93#");
    // The third report, the reply being read, triggers the unplug at once, so device() is already
    // null when the poll returns.
    EXPECT_EQ(bus.device(), nullptr);
    const test::SimReport poll = test::sim_poll_report(64);
    EXPECT_EQ(device->write(poll.data(), poll.size()), -1);

    bus.replug();
    // A count of zero unplugs immediately, without waiting for any report.
    bus.unplug_after_reports(0);
    EXPECT_EQ(bus.device(), nullptr);
}

TEST(SimBus, TimeGoesOnTheClock)
{
    VirtualClock clock;
    SimBus bus(clock);
    bus.plug_programmer();
    auto device = bus.open(SIM_VENDOR, 0xF1C9);
    uint8_t buf[64];

    // Nothing queued: a read waits out its time-out; a blocking read cannot
    // wait for anything and returns at once.
    EXPECT_EQ(device->read_timeout(buf, sizeof buf, 40), 0);
    // The virtual clock moves by exactly the time-out, and no real time passes.
    EXPECT_EQ(clock.now_ms(), 40u);
    EXPECT_EQ(device->read(buf, sizeof buf), 0);
    // A non-blocking read with nothing queued also returns 0 and leaves the clock where it was.
    EXPECT_EQ(device->set_nonblocking(1), 0);
    EXPECT_EQ(device->read(buf, sizeof buf), 0);
    EXPECT_EQ(clock.now_ms(), 40u);

    // Each report written and read costs the latency.
    bus.report_latency_ms = 1;
    ASSERT_TRUE(test::sim_write_frame(*device, "!0101AC#", 64));
    EXPECT_EQ(clock.now_ms(), 41u);
    EXPECT_EQ(test::sim_poll_message(*device, 64), "!05086402041E93#");
    EXPECT_EQ(clock.now_ms(), 43u);
    EXPECT_EQ(bus.reports_written, 2u);
    EXPECT_EQ(bus.reports_read, 1u);

    // A short caller buffer takes the start of the report, as hid_read does.
    ASSERT_TRUE(test::sim_write_frame(*device, "!0101AC#", 64));
    const test::SimReport poll = test::sim_poll_report(64);
    // A write may be one byte longer than the report size, here 65 bytes for a 64-byte device,
    // just as the next test's 8-byte device accepts 9.
    ASSERT_EQ(device->write(poll.data(), poll.size()), 65);
    EXPECT_EQ(device->read_timeout(buf, 4, 25), 4);
    EXPECT_EQ(buf[0], 0x40);
    EXPECT_EQ(buf[1], 16);
}

TEST(SimBus, WritesOfImpossibleLengthFail)
{
    VirtualClock clock;
    SimBus bus(clock);
    bus.plug_programmer(0xF1F7);
    auto device = bus.open(SIM_VENDOR, 0xF1F7);
    const std::vector<uint8_t> big(10, 0);
    // Zero bytes fail, and so does anything beyond the report size plus one (8 + 1 = 9). Only the
    // 9-byte write is accepted, and it counts as one report.
    EXPECT_EQ(device->write(big.data(), 0), -1);
    EXPECT_EQ(device->write(big.data(), 10), -1);
    EXPECT_EQ(device->write(big.data(), 9), 9);
    EXPECT_EQ(bus.reports_written, 1u);
}

TEST(SimBus, EnteringTheBootloaderSwapsTheDevice)
{
    VirtualClock clock;
    SimBus bus(clock);
    bus.plug_programmer();
    auto device = bus.open(SIM_VENDOR, 0xF1C9);

    // Without a bootloader model the request is only counted and answered.
    ASSERT_TRUE(test::sim_write_frame(*device, sim_encode_frame(0x10, {}), 64));
    EXPECT_EQ(bus.unit().bootloader_requests, 1u);
    EXPECT_EQ(test::sim_poll_message(*device, 64), sim_encode_frame(0x01, {0x10}));

    // Once a factory is set, the next bootloader request replaces the programmer with whatever the
    // factory returns. Here that is a silent device named SIM_NAME_BOOTLOADER on the same product
    // id.
    bus.bootloader_factory = [] {
        return std::make_shared<SimSilentDevice>(0xF1C9, SIM_NAME_BOOTLOADER);
    };
    ASSERT_TRUE(test::sim_write_frame(*device, sim_encode_frame(0x10, {}), 64));
    EXPECT_EQ(bus.unit().bootloader_requests, 2u);
    // The programmer is gone and the old handle is dead. A fresh open on the same ids finds the
    // bootloader instead.
    EXPECT_EQ(bus.programmer(), nullptr);
    const test::SimReport poll = test::sim_poll_report(64);
    EXPECT_EQ(device->write(poll.data(), poll.size()), -1);
    auto bootloader = bus.open(SIM_VENDOR, 0xF1C9);
    ASSERT_NE(bootloader, nullptr);
    std::wstring name;
    ASSERT_EQ(bootloader->product_string(name), 0);
    EXPECT_EQ(name, L"USB Bootloader");
}

}  // namespace
}  // namespace qv
