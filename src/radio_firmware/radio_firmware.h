// The two radio module firmware updates of the Tools menu: from a file
// through the alarm unit (a ".ble" image for hardware digit 0, a package
// for any other), and over the air with a smartphone application.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "radio_firmware/radio_flasher.h"

namespace qv {

// What the updates show; the GTK window implements it, tests record it.
class RadioFirmwareView : public RadioProgress {
public:
    // The chooser ("*.ble", "*.zip"); nothing on cancel.
    virtual std::optional<std::string> choose_file() = 0;
    virtual void show_message(const std::string& text) = 0;
    // The file could not be read: its message was shown already.
    virtual std::optional<std::string> read_file(const std::string& path) = 0;
    // The progress window, opened at 0 with "Switching to flash
    // programming mode".
    virtual void open_progress() = 0;
    virtual void close_progress() = 0;
    // The over-the-air waiting message: shown, still open, closed.
    virtual void show_wait_message(const std::string& text) = 0;
    virtual bool wait_message_open() = 0;
    virtual void close_wait_message() = 0;
    // Whether the radio module window is open.
    virtual bool radio_window_open() = 0;
};

// How a file update ended (the message shown says the same).
enum class RadioUpdateResult {
    Cancelled,
    Unreadable,    // the file could not be opened, or was empty
    Corrupted,     // "File corrupted!": nothing was sent
    NoFlashMode,   // the module did not enter flash mode
    WrongChipset,  // file type and hardware digit do not match
    TransferFailed,
    Programmed,
};

constexpr std::string_view WRONG_CHIPSET_TEXT = "Firmware update for wrong chipset.";
constexpr uint32_t OTA_WAIT_MS = 300000;
constexpr int OTA_HANDSHAKE_EVERY = 64;
constexpr uint32_t OTA_PASS_MS = 20;

class RadioFirmwareUpdate {
public:
    RadioFirmwareUpdate(Link& link, Clock& clock, EventPump& events, RadioRequests& tunnel,
                        RadioFirmwareView& view)
        : flasher(link, clock, events, tunnel),
          link_(link),
          clock_(clock),
          events_(events),
          tunnel_(tunnel),
          view_(view)
    {
    }

    RadioUpdateResult update_radio_firmware();
    void update_radio_firmware_ota();

    RadioFlasher flasher;

private:
    Link& link_;
    Clock& clock_;
    EventPump& events_;
    RadioRequests& tunnel_;
    RadioFirmwareView& view_;
};

}  // namespace qv
