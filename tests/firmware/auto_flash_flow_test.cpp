// Flashing from a watched folder through the real flashing run: the main
// loop's turns against the simulated unit and bootloader, files in a
// temporary folder with their times set explicitly.
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include "console/console_env.h"
#include "firmware/auto_flash.h"
#include "firmware/flash_fixture.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "sim/sim_firmware_image.h"

namespace qv {
namespace {

constexpr uint64_t SECOND = 10000000;

class AutoFlashFlowTest : public test::FlashFixture {
protected:
    test::ConsoleEnv env;
    AutoFlash watch;
    uint64_t now = file_time_from_unix(1767225600, 0);
    int flash_runs = 0;
    std::vector<FlashResult> results;

    void SetUp() override
    {
        watch.now = [this] { return now; };
        watch.flash_given_file = [this](const std::string& path) {
            ++flash_runs;
            const FlashResult r = flasher.flash_firmware(FlashGivenFile, path);
            results.push_back(r);
            return r;
        };
        // As the watched-folder feature declares it.
        loop.add_poll(
            80, "auto_flash_poll", [this] { return watch.watching() && link.is_open(); },
            [this] { watch.auto_flash_poll(); });
    }
    void set_age(const std::string& path, int64_t age_s)
    {
        const int64_t unix_now = static_cast<int64_t>(now / SECOND) - 11644473600LL;
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = unix_now - age_s;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    void turns(int n)
    {
        for (int i = 0; i < n; ++i)
            loop.turn();
    }
};

TEST_F(AutoFlashFlowTest, DamagedFileIsRetriedThenFlashedOnceWhole)
{
    start_running();
    watch.watch(dir.path());
    turns(3);  // the first listing: an empty folder
    EXPECT_EQ(flash_runs, 0);

    const std::vector<uint8_t> image = test::make_image(20000 - 16, 7);
    std::vector<uint8_t> whole = make_firmware_file(image);
    // Half of the file has arrived: its checks fail, quietly.
    const std::string path =
        write_file("build.bin", std::vector<uint8_t>(whole.begin(), whole.begin() + 12000));
    set_age(path, 10);
    turns(3);
    EXPECT_EQ(flash_runs, 3) << "tried on every turn";
    EXPECT_EQ(results, std::vector<FlashResult>(3, FlashResult::FileUnusable));
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(bus.unit().bootloader_requests, 0u);

    // The rest arrives.
    write_file("build.bin", whole);
    set_age(path, 5);
    turns(1);
    EXPECT_EQ(flash_runs, 4);
    EXPECT_EQ(results.back(), FlashResult::Finished);
    ASSERT_FALSE(view.messages.empty());
    EXPECT_EQ(view.messages.back(), ui_text(TXT_PROGRAMMED_OK));
    EXPECT_TRUE(flash_holds(image));

    // The unit restarts; once it is back, nothing new is found.
    EXPECT_TRUE(unit_comes_back());
    turns(10);
    EXPECT_EQ(flash_runs, 4);
}

TEST_F(AutoFlashFlowTest, NoListingWithoutAnOpenProgrammer)
{
    watch.watch(dir.path());
    int listings = 0;
    watch.list = [&](const std::string& folder) {
        ++listings;
        return list_firmware_files(folder);
    };
    turns(3);  // searching, nothing plugged in
    EXPECT_EQ(listings, 0);
    start_running();
    const int before = listings;
    turns(2);
    EXPECT_GE(listings, before + 2);
}

}  // namespace
}  // namespace qv
