// Replacing the unit's firmware: the file checks, the restart into the
// bootloader, and the bootloader run (query, erase, 56-byte blocks each
// read back, the application-valid marker, reset), with a progress window.
// Free of GTK: the windows are behind FlashView, so the whole run is tested
// against the simulated bootloader on virtual time.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "firmware/bootloader_protocol.h"
#include "link/hid_bus.h"
#include "link/link.h"
#include "platform/clock.h"
#include "platform/event_pump.h"

namespace qv {

enum FlashMode : int {
    FlashChooseFile = 0,    // ask for a file (firmware dialog, menu)
    FlashGivenFile = 1,     // the catalogue's or the watched folder's file
    FlashInBootloader = 2,  // the unit already sits in its bootloader
};

// What the run shows. The GTK program implements it with the real windows,
// tests with a recorder.
class FlashView {
public:
    virtual ~FlashView() = default;
    // The file chooser for "*.bin" titled "Select firmware file"; nothing
    // when cancelled.
    virtual std::optional<std::string> choose_file() = 0;
    // The one non-blocking message window (replaces an open one).
    virtual void show_message(const std::string& text) = 0;
    // Returns once the user has closed the message window.
    virtual void wait_message_closed() = 0;
    // Empty the status label and close every tool window.
    virtual void close_tool_windows() = 0;
    // Empty the serial and hardware labels.
    virtual void empty_unit_labels() = 0;
    // The modal progress window: label and bar, fraction 0.
    virtual void open_progress() = 0;
    virtual void set_progress_label(const std::string& text) = 0;
    virtual void set_progress_text(const std::string& text) = 0;
    virtual void set_progress_fraction(double fraction) = 0;
    virtual void close_progress() = 0;
};

// How flash_firmware ended for its caller.
enum class FlashResult {
    // Flashed, cancelled, refused or failed with a message: nothing more to do.
    Finished,
    // FlashGivenFile only: the file cannot be used (nothing read, too
    // short, wrong marker or CRC); nothing was shown.
    FileUnusable,
};

// How a bootloader run ended.
enum class FlashOutcome {
    Programmed,
    WriteError,    // "Write error!"
    TooLarge,      // "Firmware too large."
    Incompatible,  // "File is not compatible with hardware"
};

// The text the user was shown for each ending.
std::string flash_outcome_text(FlashOutcome outcome);

// Search for the bootloader after the restart request: a first pause, then
// up to this many looks this far apart.
constexpr uint32_t BOOTLOADER_FIRST_WAIT_MS = 500;
constexpr int BOOTLOADER_SEARCH_TRIES = 24;
constexpr uint32_t BOOTLOADER_SEARCH_GAP_MS = 200;
// The highest address an image may reach.
constexpr uint32_t FLASH_LAST_ADDRESS = 0x1D07FFFF;

class Flasher {
public:
    Flasher(Link& link, Clock& clock, EventPump& events, FlashView& view);

    // The whole run. On return the programmer handle is empty, so the main
    // loop searches.
    FlashResult flash_firmware(FlashMode mode, const std::string& firmware_file_name = {});

    // What the last run did, for tests and benches.
    std::optional<FlashOutcome> last_outcome;
    uint64_t blocks_programmed = 0;
    int progress_updates = 0;

    // Around a run on a running unit (not FlashInBootloader), for what
    // must happen before any flash and be recorded after it (the
    // configuration backup, the history). before_restart gets the file that
    // passed its checks, before the unit is sent into its bootloader; false
    // ends the run with nothing done. after_run gets how the run ended.
    std::function<bool(const std::string& path, const std::vector<uint8_t>& file)> before_restart;
    std::function<void(const std::string& path, const std::vector<uint8_t>& file,
                       FlashOutcome outcome)>
        after_run;

private:
    // Choosing, reading and checking the file: nothing when `file` holds a
    // usable one, else the result the run ends with.
    std::optional<FlashResult> select_file(FlashMode mode, const std::string& given,
                                           std::vector<uint8_t>& file);
    // The restart into the bootloader, the search for it, and the run on it,
    // ending with the bootloader reset on success.
    FlashOutcome program(const std::vector<uint8_t>& file);
    // Query, erase, blocks, marker and reset on the open bootloader.
    FlashOutcome program_with(HidDevice& device, const std::vector<uint8_t>& file);
    void settle(uint32_t ms);

    // The file select_file last looked at.
    std::string chosen_path_;
    Link& link_;
    Clock& clock_;
    EventPump& events_;
    FlashView& view_;
};

}  // namespace qv
