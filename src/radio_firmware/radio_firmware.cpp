/*
 * Runs the two radio module updates of the Tools menu. The file update chooses and reads a file
 * and checks it as a ".ble" image or a package before anything is sent. It then opens the progress
 * window and puts the module in flash mode through the unit. It checks that the file type matches
 * the hardware digit read during that step, flashes, and reports exactly one message. The
 * over-the-air update only asks for flash mode and keeps a waiting message up while watching for
 * the module to become busy. Once flash mode has been tried, both paths end with radio_resume,
 * whatever the outcome.
 */
#include "radio_firmware/radio_firmware.h"

#include "i18n/ui_text.h"

namespace qv {

RadioUpdateResult RadioFirmwareUpdate::update_radio_firmware()
{
    const std::optional<std::string> path = view_.choose_file();
    if (!path)
        return RadioUpdateResult::Cancelled;
    // This turns away a bare ".ble" and any name too short to hold an extension, before the file
    // is read.
    if (path->size() <= 4) {
        view_.show_message(ui_text(TXT_FILE_CORRUPTED));
        return RadioUpdateResult::Corrupted;
    }
    const bool is_ble = is_ble_file_name(*path);
    const std::optional<std::string> file = view_.read_file(*path);
    // When read_file fails it has already shown its message; an empty file also ends here, with no
    // message from this method.
    if (!file || file->empty())
        return RadioUpdateResult::Unreadable;

    BleImage image;
    std::optional<RadioPackage> package;
    if (is_ble) {
        if (!has_ble_magic(*file)) {
            view_.show_message(ui_text(TXT_FILE_CORRUPTED));
            return RadioUpdateResult::Corrupted;
        }
        image = load_ble_image(*file);
    } else {
        package = read_radio_package(*file);
        if (!package) {
            view_.show_message(ui_text(TXT_FILE_CORRUPTED));
            return RadioUpdateResult::Corrupted;
        }
    }

    view_.open_progress();
    // Two short event pumps give the new progress window a chance to draw before the blocking
    // flash-mode exchange.
    for (int i = 0; i < 2; ++i) {
        events_.pump();
        clock_.sleep_ms(10);
    }

    RadioUpdateResult result;
    if (!flasher.enter_radio_flash_mode(FlashModeRequest::ThroughUnit)) {
        result = RadioUpdateResult::NoFlashMode;
    } else if (is_ble != (flasher.hardware_digit == 0)) {
        result = RadioUpdateResult::WrongChipset;
    } else {
        const bool ok =
            is_ble ? flasher.flash_ble(image, view_) : flasher.flash_package(*package, view_);
        result = ok ? RadioUpdateResult::Programmed : RadioUpdateResult::TransferFailed;
    }

    // This is reached after every outcome from here on, failures included, so the radio always
    // gets its resume.
    tunnel_.radio_resume();
    view_.close_progress();
    switch (result) {
    case RadioUpdateResult::WrongChipset:
        // This text is a fixed English string, not a ui_text entry.
        view_.show_message(std::string(WRONG_CHIPSET_TEXT));
        break;
    case RadioUpdateResult::Programmed: view_.show_message(ui_text(TXT_PROGRAMMED_OK)); break;
    default: view_.show_message(ui_text(TXT_RADIO_COMM_ERROR)); break;
    }
    return result;
}

void RadioFirmwareUpdate::update_radio_firmware_ota()
{
    if (tunnel_.radio_suspend_handshake()) {
        // The module serves remote commands: it takes no flash mode now.
        view_.show_message(ui_text(TXT_RADIO_IN_USE));
    } else if (!flasher.enter_radio_flash_mode(FlashModeRequest::OverTheAir)) {
        // A failed flash mode is reported only while the radio module window is open; otherwise
        // the method ends silently.
        if (view_.radio_window_open())
            view_.show_message(ui_text(TXT_RADIO_COMM_ERROR));
    } else if (flasher.hardware_digit == 0) {
        view_.show_message(ui_text(TXT_OTA_NOT_SUPPORTED));
    } else {
        view_.show_wait_message(ui_text(TXT_OTA_START));
        const uint64_t shown = clock_.now_ms();
        // The wait ends when the message is no longer open, after OTA_WAIT_MS (300000 ms), or when
        // the module turns busy.
        for (uint64_t pass = 0; view_.wait_message_open(); ++pass) {
            if (clock_.now_ms() - shown >= OTA_WAIT_MS) {
                view_.close_wait_message();
                break;
            }
            events_.pump();
            clock_.sleep_ms(OTA_PASS_MS);
            // With a 20 ms sleep per pass, the handshake runs about every 64 * 20 = 1280 ms; pass
            // 0 checks it at once.
            if (pass % OTA_HANDSHAKE_EVERY == 0 && tunnel_.radio_suspend_handshake()) {
                // Busy with remote commands: the one message window says so
                // in place of the waiting one, and the wait ends.
                view_.close_wait_message();
                view_.show_message(ui_text(TXT_RADIO_IN_USE));
                break;
            }
        }
    }
    tunnel_.radio_resume();
}

}  // namespace qv
