// The bootloader requests byte by byte, and the simulated bootloader that
// answers them: query layout, NOR flash, read-back, erase time, reset.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "firmware/bootloader_protocol.h"
#include "link/link.h"
#include "sim/sim_bootloader.h"
#include "sim/sim_bus.h"

namespace qv {
namespace {

TEST(BootloaderProtocolTest, RequestLayouts)
{
    // Each case gives a command, an address, a byte count and the request byte where the first
    // data byte must be.
    struct Case {
        uint8_t command;
        uint32_t address;
        size_t count;
        size_t data_at;  // report byte of the first data byte
    };
    // Data always ends at request byte 64, so data_at is 65 − count: 56 bytes start at 9, 8 bytes
    // at 57, and 1 byte at 64.
    const Case cases[] = {
        {BL_PROGRAM, 0x1D006000, 56, 9},
        {BL_READ_BACK, 0x1D006038, 56, 9},
        {BL_PROGRAM, 0x1D07FFF8, 8, 57},
        {BL_READ_BACK, 0x12345678, 1, 64},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data(c.count);
        // Data bytes count up from 0xA0, so a byte in the wrong place shows.
        std::iota(data.begin(), data.end(), uint8_t{0xA0});
        const BlRequest r = bl_data_request(c.command, c.address, data.data(), c.count);
        // Byte 0 is 0 and byte 1 is the command. Bytes 2 to 5 hold the address, least significant
        // byte first, and byte 6 the count; every byte between it and the data is zero.
        EXPECT_EQ(r[0], 0);
        EXPECT_EQ(r[1], c.command);
        EXPECT_EQ(r[2], c.address & 0xFF);
        EXPECT_EQ(r[3], (c.address >> 8) & 0xFF);
        EXPECT_EQ(r[4], (c.address >> 16) & 0xFF);
        EXPECT_EQ(r[5], c.address >> 24);
        EXPECT_EQ(r[6], c.count);
        for (size_t i = 7; i < c.data_at; ++i)
            EXPECT_EQ(r[i], 0) << "byte " << i;
        for (size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(r[c.data_at + i], data[i]);
    }
    // A request without data carries only the command; every other byte after the first is zero.
    const BlRequest plain = bl_request(BL_ERASE);
    EXPECT_EQ(plain[1], BL_ERASE);
    for (size_t i = 2; i < plain.size(); ++i)
        EXPECT_EQ(plain[i], 0);
}

TEST(BootloaderProtocolTest, QueryAnswerLayout)
{
    // The answer is zero-filled, then a fixed head is copied into its first bytes. The
    // expectations below are what bl_parse_query makes of that head.
    BlAnswer a{};
    const uint8_t head[] = {0x02, 0x38, 0x03, 0x01, 0x00, 0x60, 0x00, 0x1D, 0x00, 0xA0, 0x07,
                            0x00, 0xFE, 0x05, 0x00, 0x00, 0x00, 0x07, 0x03, 0x00, 0x00};
    std::copy(std::begin(head), std::end(head), a.begin());
    const BlQueryInfo q = bl_parse_query(a);
    EXPECT_EQ(q.block_size, 56);
    EXPECT_EQ(q.family, 3);
    EXPECT_EQ(q.region, 1);
    EXPECT_EQ(q.start, 0x1D006000u);
    EXPECT_EQ(q.length, 0x0007A000u);
    EXPECT_EQ(q.end_mark, 0xFE);
    EXPECT_EQ(q.hardware_id, 5u);
    EXPECT_EQ(q.version_major(), 3u);
    EXPECT_EQ(q.version_minor(), 7u);
}

// Test fixture: a simulated bootloader installed on the bus. The shared state lets tests set its
// answers and read its counters.
class SimBootloaderTest : public ::testing::Test {
protected:
    VirtualClock clock;
    SimBus bus{clock};
    std::shared_ptr<SimBootloaderState> state = install_sim_bootloader(bus);
    std::unique_ptr<HidDevice> device;

    void plug()
    {
        // The bootloader is opened with the same vendor and product ids as the wide programmer.
        // Its product string tells the two apart.
        bus.plug_kind(SimKind::Bootloader);
        device = bus.open(SIM_VENDOR, SIM_PRODUCT_WIDE);
        ASSERT_NE(device, nullptr);
        std::wstring name;
        ASSERT_EQ(device->product_string(name), 0);
        EXPECT_EQ(name, L"USB Bootloader");
        // Switches to blocking reads, so each receive waits up to its time-out on the virtual
        // clock.
        device->set_nonblocking(0);
    }
    void unlock_and_erase()
    {
        // Erasing is accepted only after an unlock. The ready check then confirms the bootloader
        // answers again.
        ASSERT_TRUE(bl_unlock(*device));
        ASSERT_TRUE(bl_erase(*device));
        ASSERT_TRUE(bl_ready_check(*device));
    }
};

TEST_F(SimBootloaderTest, AnswersTheQueryWithItsSettings)
{
    // These settings are read when the bootloader answers a query, and they are set here before it
    // is plugged.
    state->hardware_id = 0x01020305;
    state->version = 0x0A0B;
    plug();
    BlAnswer a;
    ASSERT_TRUE(bl_query(*device, a));
    // The answer starts with the fixed query prefix, and every byte from 21 on is zero.
    EXPECT_TRUE(std::equal(BL_QUERY_PREFIX.begin(), BL_QUERY_PREFIX.end(), a.begin()));
    const BlQueryInfo q = bl_parse_query(a);
    EXPECT_EQ(q.hardware_id, 0x01020305u);
    EXPECT_EQ(q.version_major(), 0x0Au);
    EXPECT_EQ(q.version_minor(), 0x0Bu);
    for (size_t i = 21; i < a.size(); ++i)
        EXPECT_EQ(a[i], 0);
    EXPECT_TRUE(bl_ready_check(*device));
    // From the third query on the region byte differs.
    state->foreign_query_from = 3;
    EXPECT_FALSE(bl_ready_check(*device));
    // Nothing else is answered.
    ASSERT_TRUE(bl_unlock(*device));
    ASSERT_TRUE(bl_program_complete(*device));
    EXPECT_FALSE(bl_receive(*device, a, 100));
}

TEST_F(SimBootloaderTest, FlashIsNorFlashReadBackShowsItsContent)
{
    plug();
    const std::vector<uint8_t> block(56, 0xF0);
    // Locked: nothing is programmed or erased.
    ASSERT_TRUE(bl_program(*device, SIM_FLASH_START, block.data(), 56));
    ASSERT_TRUE(bl_erase(*device));
    EXPECT_EQ(state->refused, 2u);
    EXPECT_EQ(state->flash.read(SIM_FLASH_START), 0xFF);
    // The flash was not erased, so it still holds a valid application.
    EXPECT_TRUE(state->flash.app_valid()) << "not erased";

    unlock_and_erase();
    EXPECT_FALSE(state->flash.app_valid());
    // bl_read_back returns true only when the flash matches the given bytes.
    ASSERT_TRUE(bl_program(*device, SIM_FLASH_START, block.data(), 56));
    EXPECT_TRUE(bl_read_back(*device, SIM_FLASH_START, block.data(), 56));
    // Programming clears bits only: F0 then 0F leaves 00.
    const std::vector<uint8_t> other(56, 0x0F);
    // In NOR flash, programming can only clear bits: 0xF0 programmed over with 0x0F leaves 0x00.
    ASSERT_TRUE(bl_program(*device, SIM_FLASH_START, other.data(), 56));
    EXPECT_FALSE(bl_read_back(*device, SIM_FLASH_START, other.data(), 56));
    const std::vector<uint8_t> zeros(56, 0x00);
    EXPECT_TRUE(bl_read_back(*device, SIM_FLASH_START, zeros.data(), 56));

    // A block across the end of flash: the part outside ignores programming
    // and reads 0xFF.
    std::vector<uint8_t> last(56, 0x11);
    // Of the 56 bytes, 24 lie inside the flash and 32 lie past its end.
    const uint32_t at = SIM_FLASH_END - 24;
    ASSERT_TRUE(bl_program(*device, at, last.data(), 56));
    EXPECT_FALSE(bl_read_back(*device, at, last.data(), 56));
    // The expected read-back keeps 0x11 for the 24 bytes inside and 0xFF, the erased value, for
    // the rest.
    std::fill(last.begin() + 24, last.end(), 0xFF);
    EXPECT_TRUE(bl_read_back(*device, at, last.data(), 56));
    EXPECT_EQ(state->flash.read(SIM_FLASH_END), 0xFF);
    EXPECT_EQ(state->flash.read(SIM_FLASH_START - 1), 0xFF);

    // The read-back answer is the request's bytes 1..64 with the flash's data.
    const BlRequest rq = bl_data_request(BL_READ_BACK, SIM_FLASH_START + 100, block.data(), 8);
    ASSERT_TRUE(bl_send(*device, rq));
    BlAnswer a;
    ASSERT_TRUE(bl_receive(*device, a, 100));
    // The answer is the request without its first byte. Bytes 0 to 55 repeat request bytes 1 to
    // 56, and bytes 56 to 63, where the request had its 8 data bytes, hold the flash content,
    // which is erased here.
    for (size_t i = 0; i < 56; ++i)
        EXPECT_EQ(a[i], rq[i + 1]) << i;
    for (size_t i = 56; i < 64; ++i)
        EXPECT_EQ(a[i], 0xFF) << "erased";

    // A count over 56 and unknown commands are ignored.
    BlRequest bad = bl_request(BL_READ_BACK);
    // A count of 57 is over the 56-byte limit.
    bad[6] = 57;
    ASSERT_TRUE(bl_send(*device, bad));
    ASSERT_TRUE(bl_send(*device, bl_request(0x7E)));
    // Neither request is answered, and bad_requests counts both.
    EXPECT_FALSE(bl_receive(*device, a, 100));
    EXPECT_EQ(state->bad_requests, 2u);
}

TEST_F(SimBootloaderTest, AnswersNothingUntilTheEraseIsDone)
{
    // On the virtual clock, the erase takes 2500 ms.
    state->erase_ms = 2500;
    plug();
    ASSERT_TRUE(bl_unlock(*device));
    const uint64_t t0 = clock.now_ms();
    ASSERT_TRUE(bl_erase(*device));
    BlAnswer a;
    // The query's 1000 ms wait ends with nothing received. The receive that follows gets the
    // answer when the erase ends, 2500 ms after it began.
    EXPECT_FALSE(bl_query(*device, a, 1000)) << "still erasing";
    EXPECT_TRUE(bl_receive(*device, a, 2000));
    EXPECT_EQ(clock.now_ms() - t0, 2500u);
    EXPECT_TRUE(bl_ready_check(*device));
}

TEST_F(SimBootloaderTest, ResetStartsTheApplicationOnlyWithTheMarker)
{
    struct Case {
        bool write_marker;
        bool programmer_back;
    };
    // With the marker written after the erase, a reset brings the programmer back. Without it, the
    // device stays present but no programmer appears.
    for (Case c : {Case{true, true}, Case{false, false}}) {
        *state = SimBootloaderState();
        plug();
        unlock_and_erase();
        if (c.write_marker) {
            ASSERT_TRUE(bl_program(*device, SIM_APP_VALID_ADDRESS, SIM_APP_VALID_MARKER.data(), 8));
            EXPECT_TRUE(state->flash.app_valid());
        }
        bl_reset(*device);
        EXPECT_EQ(state->resets, 1u);
        BlAnswer a;
        // The reset invalidates the handle opened before it.
        EXPECT_FALSE(bl_query(*device, a, 10)) << "the old handle is gone";
        ASSERT_NE(bus.device(), nullptr);
        EXPECT_EQ(bus.programmer() != nullptr, c.programmer_back);
        // Plugged in again, the unit starts the same way.
        bus.unplug();
        bus.replug();
        EXPECT_EQ(bus.programmer() != nullptr, c.programmer_back);
    }
}

TEST_F(SimBootloaderTest, UnitEntersTheBootloaderOnCommand0x10)
{
    // Plugs a narrow programmer variant, with the unit sitting behind it.
    SimProgrammer& programmer = bus.plug_programmer(SIM_PRODUCT_NARROW[1]);
    ASSERT_EQ(&bus.unit(), &programmer.unit());
    Link link(bus, clock);
    ASSERT_EQ(link.open_programmer(), OpenResult::Programmer);
    // Command 0x10 makes the unit ask for its bootloader. The programmer disappears and the
    // bootloader appears once.
    link.send_command(0x10, nullptr, 0);
    EXPECT_EQ(bus.unit().bootloader_requests, 1u);
    EXPECT_EQ(bus.programmer(), nullptr);
    EXPECT_EQ(state->appearances, 1u);
    // Opening again now finds the bootloader.
    ASSERT_EQ(link.open_programmer(), OpenResult::Bootloader);
    EXPECT_EQ(link.programmer_kind, KindBootloader);
    // The reset brings back the programmer the unit sat behind.
    bl_reset(*link.handle());
    ASSERT_NE(bus.programmer(), nullptr);
    EXPECT_EQ(bus.programmer()->product_id(), SIM_PRODUCT_NARROW[1]);
}

}  // namespace
}  // namespace qv
