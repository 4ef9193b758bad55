// The flashing against the simulated unit and bootloader on virtual time:
// a recording view, a main loop whose bootloader dialog presses "Program",
// and firmware files written to a temporary folder.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "firmware/firmware_file.h"
#include "firmware/flasher.h"
#include "link/identification.h"
#include "settings/temp_dir.h"
#include "sim/sim_bootloader.h"
#include "sim/sim_bus.h"
#include "sim/sim_firmware_image.h"

namespace qv::test {

// What the run showed, in order.
struct RecordingFlashView final : FlashView {
    std::deque<std::optional<std::string>> files_to_choose;  // empty: cancel
    int chooser_calls = 0;
    std::vector<std::string> messages;
    int message_waits = 0;
    int tool_window_closes = 0;
    int unit_label_empties = 0;
    int progress_opens = 0;
    int progress_closes = 0;
    bool progress_open = false;
    std::string label;
    std::vector<std::string> texts;
    std::vector<double> fractions;

    // Times the chooser opened, or the run ended, over a message that had
    // not been waited for (the user could not read it).
    int unread_messages = 0;

    std::optional<std::string> choose_file() override
    {
        if (messages.size() > static_cast<size_t>(message_waits))
            ++unread_messages;
        ++chooser_calls;
        if (files_to_choose.empty())
            return std::nullopt;
        std::optional<std::string> f = files_to_choose.front();
        files_to_choose.pop_front();
        return f;
    }
    void show_message(const std::string& text) override { messages.push_back(text); }
    void wait_message_closed() override { ++message_waits; }
    void close_tool_windows() override { ++tool_window_closes; }
    void empty_unit_labels() override { ++unit_label_empties; }
    void open_progress() override
    {
        ++progress_opens;
        progress_open = true;
    }
    void set_progress_label(const std::string& text) override { label = text; }
    void set_progress_text(const std::string& text) override { texts.push_back(text); }
    void set_progress_fraction(double f) override { fractions.push_back(f); }
    void close_progress() override
    {
        ++progress_closes;
        progress_open = false;
    }
};

struct QuietIdentificationView final : IdentificationView {
    void set_status(const std::string&) override {}
    void set_serial(const std::string&) override {}
    void set_hardware(const std::string&) override {}
    void firmware_error_dialog(const std::string&) override {}
    void unit_accepted() override {}
};

// The bootloader dialog answers "Program": the flashing runs in bootloader
// mode, with the files queued in the view.
struct ProgrammingHost final : LoopHost {
    Flasher* flasher = nullptr;
    int bootloader_dialogs = 0;
    std::vector<FlashResult> results;
    void tear_down() override {}
    void show_searching() override {}
    void show_please_wait() override {}
    void bootloader_dialog() override
    {
        ++bootloader_dialogs;
        if (flasher)
            results.push_back(flasher->flash_firmware(FlashInBootloader));
    }
    bool ask_remove_can_analyzer() override { return false; }
};

// A generated image of `size` bytes (no byte pattern repeats at 56).
inline std::vector<uint8_t> make_image(size_t size, uint32_t seed = 1)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> image(size);
    for (uint8_t& b : image)
        b = static_cast<uint8_t>(rng());
    // The marker's place at the end of flash stays erased, as in a
    // real image, when the image reaches that far.
    const size_t marker_offset = SIM_APP_VALID_ADDRESS - SIM_FLASH_START;
    for (size_t i = marker_offset; i < size; ++i)
        image[i] = 0xFF;
    return image;
}

class FlashFixture : public ::testing::Test {
protected:
    VirtualClock clock;
    SimBus bus{clock};
    std::shared_ptr<SimBootloaderState> bootloader = install_sim_bootloader(bus);
    Link link{bus, clock};
    NoEventPump events;
    RecordingFlashView view;
    Flasher flasher{link, clock, events, view};
    UnitFacts facts;
    QuietIdentificationView id_view;
    bool skip_version_check = false;
    UnitIdentification identification{link, facts, id_view, events, skip_version_check};
    ProgrammingHost host;
    Session session;
    MainLoop loop{link, session, clock, events, host, identification, nullptr};
    TempDir dir;

    FlashFixture() { host.flasher = &flasher; }

    std::string write_file(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = dir.file(name);
        write_bytes(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }
    std::string write_image_file(const std::string& name, const std::vector<uint8_t>& image)
    {
        return write_file(name, make_firmware_file(image));
    }

    // The unit sits in its bootloader and the user picks the file there.
    FlashResult flash_in_bootloader(const std::string& path)
    {
        bus.plug_kind(SimKind::Bootloader);
        view.files_to_choose.push_back(path);
        return flasher.flash_firmware(FlashInBootloader);
    }

    bool run_until(int state, int max_turns = 80)
    {
        for (int i = 0; i < max_turns && loop.session.session_state != state; ++i)
            loop.turn();
        return loop.session.session_state == state;
    }

    // After a run the link is empty: the main loop notices on its next turn,
    // searches, and finds and identifies the unit again.
    ::testing::AssertionResult unit_comes_back()
    {
        if (link.is_open())
            return ::testing::AssertionFailure() << "the run left the link open";
        loop.turn();
        if (loop.session.session_state == SessionRunning)
            return ::testing::AssertionFailure() << "the loop did not notice the closed link";
        if (!run_until(SessionRunning))
            return ::testing::AssertionFailure() << "the unit was not identified again";
        return ::testing::AssertionSuccess();
    }

    // The programmer with the identified unit behind it, as the program
    // has it before the user starts the flashing.
    void start_running()
    {
        bus.plug_kind(SimKind::Wide);
        ASSERT_TRUE(run_until(SessionRunning));
    }

    // The simulated flash holds exactly the image from the start address,
    // erased bytes after it, and the application-valid marker.
    ::testing::AssertionResult flash_holds(const std::vector<uint8_t>& image)
    {
        const std::vector<uint8_t>& flash = bootloader->flash.bytes();
        const size_t marker_at = SIM_APP_VALID_ADDRESS - SIM_FLASH_START;
        for (size_t i = 0; i < flash.size(); ++i) {
            uint8_t want = i < image.size() ? image[i] : 0xFF;
            if (i >= marker_at)
                want = SIM_APP_VALID_MARKER[i - marker_at];
            if (flash[i] != want)
                return ::testing::AssertionFailure()
                       << "flash byte " << i << " is " << int(flash[i]) << ", want " << int(want);
        }
        return ::testing::AssertionSuccess();
    }
};

}  // namespace qv::test
