/*
 * Connects the firmware flows to the running program. flash_firmware builds a Flasher with the GTK
 * flash view and wraps it in the registered FlashHooks. change_firmware fills a
 * FirmwareChangeRequest from the services and runs the core change through GtkChangeView, whose
 * flash step calls flash_firmware with FlashGivenFile. register_firmware keeps one FirmwareFeature
 * in the registry and binds menu items and shell dialog choices to it by reference.
 */
#include "firmware/firmware_install_gtk.h"

#include "firmware/firmware_change.h"
#include "firmware/flash_progress_gtk.h"
#include "firmware/version_dialog_gtk.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "platform/processes.h"

namespace qv {

namespace {

// Holds references to the services and hooks, so it may only live for the single change_firmware
// call that creates it.
class GtkChangeView final : public FirmwareChangeView {
public:
    GtkChangeView(Services& s, const RequiredAll<FlashHook>& hooks) : s_(s), hooks_(hooks) {}
    std::optional<int> choose_version_row(const std::vector<int>& versions) override
    {
        return run_version_dialog(versions, s_.events, s_.clock);
    }
    void show_message(const std::string& text) override { s_.dialogs.show_message(text); }
    void flash_given_file(const std::string& path) override
    {
        flash_firmware(s_, hooks_, FlashGivenFile, path);
    }

private:
    Services& s_;
    const RequiredAll<FlashHook>& hooks_;
};

}  // namespace

std::string installed_firmware_folder()
{
    return firmware_folder_for(executable_path());
}

FlashResult flash_firmware(Services& s, const RequiredAll<FlashHook>& hooks, FlashMode mode,
                           const std::string& firmware_file_name, FlashAttendance attendance)
{
    GtkFlashView view(s);
    Flasher flasher(s.link, s.clock, s.events, view);
    // The hooks are asked in order. The first false ends the loop and returns false, so the hooks
    // after it are not asked.
    flasher.before_restart = [&hooks, attendance](const std::string& path,
                                                  const std::vector<uint8_t>& file) {
        for (FlashHook* hook : hooks)
            if (!hook->before_flash(path, file, attendance))
                return false;
        return true;
    };
    // Every hook hears the outcome. attendance is copied into the lambda, while the hook list is
    // captured by reference.
    flasher.after_run = [&hooks, attendance](const std::string& path,
                                             const std::vector<uint8_t>& file,
                                             FlashOutcome outcome) {
        for (FlashHook* hook : hooks)
            hook->after_flash(path, file, outcome, attendance);
    };
    return flasher.flash_firmware(mode, firmware_file_name);
}

FirmwareChangeResult change_firmware(Services& s, const RequiredAll<FlashHook>& hooks,
                                     CatalogueMode mode, int64_t can_level,
                                     const std::string& folder)
{
    // Stops without any message when no unit is identified.
    if (!s.session.unit_identified())
        return FirmwareChangeResult::Stopped;
    FirmwareChangeRequest request;
    request.mode = mode;
    request.can_level = can_level;
    request.unit_firmware = s.facts.firmware_version;
    // An empty folder resolves to the installation's; the core change then appends a "/" when one
    // is missing.
    request.folder = folder.empty() ? installed_firmware_folder() : folder;
    GtkChangeView view(s, hooks);
    return change_firmware(request, view);
}

void test_firmware_update(Services& s, FirmwareFeature& firmware)
{
    if (!s.dialogs.ask_question(GTK_WINDOW(s.main_window), ui_text(TXT_TEST_FIRMWARE_WARNING)))
        return;
    firmware.flash(FlashChooseFile);
}

bool FirmwareFeature::change_firmware_for_level(int64_t level)
{
    // Only a started flash gives true; NoneFound and Stopped both give false. The stored folder
    // may be empty, and change_firmware then resolves it.
    return change_firmware(s_, flash_hooks, CatalogueMatchUnit, level, folder) ==
           FirmwareChangeResult::FlashStarted;
}

FlashResult FirmwareFeature::flash(FlashMode mode, const std::string& firmware_file_name)
{
    return flash_firmware(s_, flash_hooks, mode, firmware_file_name);
}

std::string FirmwareFeature::firmware_folder() const
{
    return folder.empty() ? installed_firmware_folder() : folder;
}

void register_firmware(Services& s, FeatureRegistry& r)
{
    // The lambdas below capture this reference, so they rely on the registry keeping the feature.
    FirmwareFeature& fw = r.keep(std::make_unique<FirmwareFeature>(s));
    r.interfaces.provide<FirmwareChanges>("firmware", fw);
    const Required<CanLevelSource> level = r.interfaces.require<CanLevelSource>("firmware");
    // Copies the Required handle into the lambda, so the level is read from the CanLevelSource
    // each time the function is called.
    fw.can_level = [level] { return level->current_can_level(); };
    fw.flash_hooks = r.interfaces.require_all<FlashHook>("firmware");
    r.add_dialog_choice(
        {ShellDialog::Bootloader, 10, TXT_PROGRAM, 180, [&fw] { fw.flash(FlashInBootloader); }});
    r.add_dialog_choice({ShellDialog::FirmwareError, 20, TXT_CHANGE_FIRMWARE, 190,
                         [&fw] { fw.flash(FlashChooseFile); }});
    // Both talk to an identified unit; without one they could only ask a
    // question and then do nothing.
    r.add_menu_item({.menu = TXT_TOOLS,
                     .rank = 10,
                     .text = TXT_MENU_CHANGE_FIRMWARE,
                     .action =
                         [&s, &fw] {
                             // Falls back to level 1 when can_level was never set.
                             const int64_t level = fw.can_level ? fw.can_level() : 1;
                             change_firmware(s, fw.flash_hooks, CatalogueAsk, level, fw.folder);
                         },
                     .needs_unit = true});
    r.add_menu_item({.menu = TXT_TOOLS,
                     .rank = 20,
                     .text = TXT_FIRMWARE_UPDATE_FROM_FILE,
                     .action = [&s, &fw] { test_firmware_update(s, fw); },
                     .needs_unit = true});
}

}  // namespace qv
