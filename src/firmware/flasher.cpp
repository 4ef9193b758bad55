#include "firmware/flasher.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "firmware/firmware_file.h"
#include "firmware/firmware_texts.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "link/commands.h"

namespace qv {

namespace {

// Flash that was erased reads 0xFF; the bytes of the last block beyond the
// image's end are sent as that, so they leave the flash as erased.
constexpr uint8_t ERASED = 0xFF;

}  // namespace

Flasher::Flasher(Link& link, Clock& clock, EventPump& events, FlashView& view)
    : link_(link), clock_(clock), events_(events), view_(view)
{
}

void Flasher::settle(uint32_t ms)
{
    clock_.sleep_ms(ms);
    events_.pump();
}

std::optional<FlashResult> Flasher::select_file(FlashMode mode, const std::string& given,
                                                std::vector<uint8_t>& file)
{
    // A message about a chosen file stays until OK: the chooser, or the
    // bootloader dialog the caller shows next, would otherwise cover it.
    const auto tell = [&](const std::string& text) {
        view_.show_message(text);
        if (mode != FlashGivenFile)
            view_.wait_message_closed();
    };
    for (;;) {
        std::string path;
        if (mode == FlashGivenFile) {
            path = given;
        } else {
            std::optional<std::string> chosen = view_.choose_file();
            if (!chosen)
                return FlashResult::Finished;
            path = *chosen;
        }
        if (!read_firmware_file(path, file))
            tell(error_opening_file_text(path, errno));
        chosen_path_ = path;

        switch (check_firmware(file)) {
        case FirmwareCheck::Good: return std::nullopt;
        case FirmwareCheck::Empty:
            if (mode == FlashGivenFile)
                return FlashResult::FileUnusable;
            continue;
        case FirmwareCheck::TooShort:
            if (mode == FlashGivenFile)
                return FlashResult::FileUnusable;
            tell(ui_text(TXT_FILE_CORRUPTED));
            continue;
        case FirmwareCheck::Corrupted:
            if (mode == FlashGivenFile)
                return FlashResult::FileUnusable;
            tell(ui_text(TXT_FILE_CORRUPTED));
            return FlashResult::Finished;
        }
    }
}

FlashResult Flasher::flash_firmware(FlashMode mode, const std::string& firmware_file_name)
{
    last_outcome.reset();
    blocks_programmed = 0;
    progress_updates = 0;
    if (mode != FlashInBootloader && !link_.is_open())
        return FlashResult::Finished;

    std::vector<uint8_t> file;
    if (std::optional<FlashResult> ended = select_file(mode, firmware_file_name, file))
        return *ended;
    const bool guarded = mode != FlashInBootloader;
    if (guarded && before_restart && !before_restart(chosen_path_, file))
        return FlashResult::Finished;

    view_.close_tool_windows();
    if (link_.is_open()) {
        link_.drain_link();
        settle(10);
    }
    view_.open_progress();
    settle(10);

    if (mode != FlashInBootloader && link_.is_open()) {
        view_.set_progress_text(ui_text(TXT_SWITCHING_TO_FLASH_MODE));
        settle(10);
        link_.send_command(cmd::ENTER_BOOTLOADER, nullptr, 0);
    }

    const FlashOutcome outcome = program(file);
    last_outcome = outcome;
    // Whatever happened, the main loop finds the link empty and searches:
    // the unit comes back as itself, or as its bootloader after a failure.
    link_.close_link();
    view_.close_progress();
    if (guarded && after_run)
        after_run(chosen_path_, file, outcome);
    switch (outcome) {
    case FlashOutcome::Programmed: view_.show_message(ui_text(TXT_PROGRAMMED_OK)); break;
    case FlashOutcome::WriteError: view_.show_message(ui_text(TXT_WRITE_ERROR)); break;
    case FlashOutcome::TooLarge: view_.show_message("Firmware too large."); break;
    case FlashOutcome::Incompatible:
        view_.show_message(ui_text(TXT_NOT_COMPATIBLE_HARDWARE));
        break;
    }
    view_.wait_message_closed();
    return FlashResult::Finished;
}

FlashOutcome Flasher::program(const std::vector<uint8_t>& file)
{
    // The unit restarts; the programmer it sat behind goes away with it.
    link_.release_handle();
    clock_.sleep_ms(BOOTLOADER_FIRST_WAIT_MS);
    bool found = false;
    for (int i = 0; i < BOOTLOADER_SEARCH_TRIES; ++i) {
        if (link_.open_programmer() == OpenResult::Bootloader) {
            found = true;
            break;
        }
        clock_.sleep_ms(BOOTLOADER_SEARCH_GAP_MS);
    }
    if (!found)
        return FlashOutcome::WriteError;

    // The bootloader's handle stays with the link for the run; nothing else
    // uses the link meanwhile (the progress window is modal and the main
    // loop is not re-entered), and the caller closes it on every path.
    HidDevice* device = link_.handle();
    if (!device)
        return FlashOutcome::WriteError;
    device->set_nonblocking(0);
    return program_with(*device, file);
}

FlashOutcome Flasher::program_with(HidDevice& device, const std::vector<uint8_t>& file)
{
    const uint8_t* image = firmware_image_data(file);
    const size_t size = firmware_image_size(file);

    // Until the erase the unit's application is untouched: a run that stops
    // before it resets the bootloader, so the unit starts that application
    // again instead of waiting in its bootloader for a file.
    const auto stop_before_erase = [&device](FlashOutcome outcome) {
        bl_reset(device);
        return outcome;
    };
    BlAnswer answer;
    if (!bl_query(device, answer))
        return stop_before_erase(FlashOutcome::WriteError);
    const BlQueryInfo query = bl_parse_query(answer);
    const uint32_t start = query.start;
    if (static_cast<uint64_t>(start) + size > FLASH_LAST_ADDRESS)
        return stop_before_erase(FlashOutcome::TooLarge);
    view_.set_progress_label(bootloader_version_text(query.version_major(), query.version_minor()));
    if (query.hardware_id != FIRMWARE_HARDWARE_ID)
        return stop_before_erase(FlashOutcome::Incompatible);

    view_.empty_unit_labels();
    view_.set_progress_text(ui_text(TXT_ERASING_FLASH));
    settle(10);

    if (!bl_program_complete(device) || !bl_unlock(device) || !bl_unlock(device) ||
        !bl_erase(device))
        return FlashOutcome::WriteError;
    if (!bl_ready_check(device, BL_ERASE_TIMEOUT_MS))
        return FlashOutcome::WriteError;

    int shown = -1;
    std::array<uint8_t, BL_BLOCK_SIZE> block;
    for (size_t offset = 0; offset < size; offset += BL_BLOCK_SIZE) {
        const int per_mille = static_cast<int>(static_cast<uint64_t>(offset) * 1000 / size);
        if (per_mille != shown) {
            shown = per_mille;
            ++progress_updates;
            view_.set_progress_fraction(per_mille / 1000.0);
            view_.set_progress_text(format_text("%d%%", {per_mille / 10}));
            events_.pump();
        }
        // The last block always goes out whole.
        const size_t n = std::min(BL_BLOCK_SIZE, size - offset);
        std::copy(image + offset, image + offset + n, block.begin());
        std::fill(block.begin() + static_cast<std::ptrdiff_t>(n), block.end(), ERASED);
        const uint32_t address = static_cast<uint32_t>(start + offset);
        if (!bl_program(device, address, block.data(), block.size()) ||
            !bl_read_back(device, address, block.data(), block.size()))
            return FlashOutcome::WriteError;
        ++blocks_programmed;
    }

    view_.set_progress_text("100%");
    view_.set_progress_fraction(1.0);
    settle(20);

    if (!bl_program_complete(device) || !bl_ready_check(device))
        return FlashOutcome::WriteError;

    if (!bl_program(device, APP_VALID_ADDRESS, APP_VALID_MARKER.data(), APP_VALID_MARKER.size()) ||
        !bl_program_complete(device) ||
        !bl_read_back(device, APP_VALID_ADDRESS, APP_VALID_MARKER.data(),
                      APP_VALID_MARKER.size()) ||
        !bl_ready_check(device))
        return FlashOutcome::WriteError;

    bl_reset(device);
    return FlashOutcome::Programmed;
}

std::string flash_outcome_text(FlashOutcome outcome)
{
    switch (outcome) {
    case FlashOutcome::Programmed: return ui_text(TXT_PROGRAMMED_OK);
    case FlashOutcome::WriteError: return ui_text(TXT_WRITE_ERROR);
    case FlashOutcome::TooLarge: return "Firmware too large.";
    case FlashOutcome::Incompatible: return ui_text(TXT_NOT_COMPATIBLE_HARDWARE);
    }
    return {};
}

}  // namespace qv
