// The watched folder in the real program under Xvfb, with the safety nets
// around every flash: two files dropped into the folder one after the
// other are flashed without a single question, though the unit's
// configuration cannot be read before the first and comes back erased
// after the second. The backup's fate goes to the console and the unit's
// history instead.
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/application_gtk.h"
#include "config/config_file.h"
#include "config/settings_pages_gtk.h"
#include "firmware/auto_flash.h"
#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "platform/files.h"
#include "safety/safety_feature_gtk.h"
#include "settings/temp_dir.h"
#include "sim/sim_bootloader.h"
#include "sim/sim_bus.h"
#include "sim/sim_config.h"
#include "sim/sim_firmware_image.h"
#include "support/gtk_helpers.h"
#include "support/program_rig_gtk.h"
#include "tests/safety/safety_rig_gtk.h"

namespace qv {
namespace {

using Memory = test::Memory;

// Turns of the main loop a flash from the folder may take to start.
constexpr int FLASH_START_TURNS = 50;

// The statement of a question, without the question on its last line.
std::string statement_of(const std::string& question)
{
    const size_t cut = question.rfind('\n');
    return cut == std::string::npos ? question : question.substr(0, cut);
}

// Watches the program's dialogs from a timer for as long as it lives: a
// question is written down and answered "No" (so the blocking call
// returns and the test can fail instead of hang); the message window is
// written down and closed as its OK would.
class DialogWatch {
public:
    explicit DialogWatch(Dialogs& dialogs) : dialogs_(dialogs)
    {
        source_ = g_timeout_add(test::WINDOW_TICK_MS, &DialogWatch::tick, this);
    }
    ~DialogWatch() { g_source_remove(source_); }
    DialogWatch(const DialogWatch&) = delete;
    DialogWatch& operator=(const DialogWatch&) = delete;

    std::vector<std::string> questions;
    std::vector<std::string> messages;

private:
    static gboolean tick(gpointer data)
    {
        auto* self = static_cast<DialogWatch*>(data);
        Dialogs& d = self->dialogs_;
        if (GtkWidget* q = d.question_dialog) {
            for (const std::string& text : test::label_texts(q))
                if (!text.empty() && text != ui_text(TXT_YES) && text != ui_text(TXT_NO))
                    self->questions.push_back(text);
            gtk_dialog_response(GTK_DIALOG(q), GTK_RESPONSE_REJECT);
        }
        if (GtkWidget* m = d.message_window) {
            for (const std::string& text : test::label_texts(m))
                if (!text.empty() && text != "OK")
                    self->messages.push_back(text);
            d.destroy_message_window();
        }
        return G_SOURCE_CONTINUE;
    }

    Dialogs& dialogs_;
    guint source_ = 0;
};

class WatchedFolderSafetyTest : public test::SafetyWindowTest {
protected:
    AutoFlash* watch = nullptr;

    void before_start() override { ASSERT_EQ(mkdir(dir.file("drop").c_str(), 0700), 0); }
    void SetUp() override
    {
        SafetyWindowTest::SetUp();
        watch = app->features.find<AutoFlash>();
        ASSERT_NE(watch, nullptr);
    }

    // A firmware file in the watched folder, written `age_s` seconds ago
    // by the system's clock (the folder's files are judged by it).
    void drop_firmware(const std::string& name, uint8_t seed, int64_t age_s)
    {
        std::vector<uint8_t> image(56 * 200);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<uint8_t>(i * seed + 3);
        const std::string path = dir.file("drop/" + name);
        const std::vector<uint8_t> file = make_firmware_file(image);
        ASSERT_EQ(write_whole_file(path, std::string(file.begin(), file.end())), FileResult::Ok);
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - age_s;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    // Turns the loop until the unit has been sent into its bootloader
    // `count` times in all; false when that never happens.
    bool flashed(unsigned count)
    {
        for (int i = 0; i < FLASH_START_TURNS && bus.unit().bootloader_requests < count; ++i) {
            app->turn();
            test::pump_events();
        }
        return bus.unit().bootloader_requests == count;
    }
};

TEST_F(WatchedFolderSafetyTest, TwoFilesAreFlashedWithoutAQuestion)
{
    // The installer's own configuration, different from the defaults.
    apply_config_file(parse_config_file("operatingmode=2\r\nsiren=1\r\ncanbusignorecode=200\r\n"),
                      *pages, app->facts.firmware_version);
    ASSERT_TRUE(app->features.run_tool_button(TXT_SAVE));
    app->dialogs.destroy_message_window();
    const Memory installed = bus.unit().memory;

    DialogWatch dialogs(app->dialogs);
    watch->watch(dir.file("drop"));
    app->turn();  // the first look finds the folder empty

    // First file: the configuration cannot be read, so no backup.
    bus.unit().memory_unreadable = true;
    drop_firmware("first.bin", 7, 20);
    ASSERT_TRUE(flashed(1)) << "the first file was not flashed";
    bus.unit().memory_unreadable = false;
    ASSERT_TRUE(comes_back());
    test::pump_events();
    const std::string unread = statement_of(ui_text(TXT_BACKUP_READ_FAILED));
    EXPECT_NE(app->console_log.text().find(unread), std::string::npos) << app->console_log.text();

    // Second file: the backup is made; the new firmware starts from its
    // defaults, and still nothing is offered back.
    drop_firmware("second.bin", 11, 10);
    ASSERT_TRUE(flashed(2)) << "the second file was not flashed";
    bus.unit().memory.fill(0xFF);
    sim_seed_config(bus.unit());
    const Memory erased = bus.unit().memory;
    ASSERT_FALSE(erased == installed);
    ASSERT_TRUE(comes_back());
    test::pump_events();

    EXPECT_EQ(dialogs.questions, std::vector<std::string>{});
    EXPECT_EQ(
        std::count(dialogs.messages.begin(), dialogs.messages.end(), ui_text(TXT_PROGRAMMED_OK)),
        2);
    EXPECT_TRUE(bus.unit().memory == erased) << "a restore was written";
    EXPECT_FALSE(safety->store.has_restore_offer(serial()));

    // The history tells both stories: no backup before the first flash,
    // the backup's file before the second.
    const std::vector<HistoryLine> lines = safety->store.read_history(serial());
    std::vector<std::string> actions;
    for (const HistoryLine& l : lines)
        actions.push_back(l.action);
    ASSERT_EQ(actions, (std::vector<std::string>{"save", "backup", "flash", "backup", "flash"}));
    EXPECT_EQ(lines[1].result, unread);
    EXPECT_EQ(lines[1].file_name, "");
    EXPECT_EQ(lines[2].file_name, "first.bin");
    EXPECT_EQ(lines[4].file_name, "second.bin");
    ASSERT_NE(lines[3].file_name, "");
    const std::optional<std::string> kept = safety->store.backup_text(lines[3].file_name);
    ASSERT_TRUE(kept) << lines[3].file_name;
    const std::string& backup = *kept;
    // The backup holds the installer's configuration, as read before the
    // second flash.
    EXPECT_NE(backup.find("operatingmode=2"), std::string::npos) << backup;
}

}  // namespace
}  // namespace qv
