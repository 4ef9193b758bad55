#include "firmware/firmware_install_gtk.h"

#include "app/application_gtk.h"
#include "app/session_state.h"
#include "firmware/firmware_change.h"
#include "firmware/flash_progress_gtk.h"
#include "firmware/version_dialog_gtk.h"
#include "i18n/language.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"

namespace qv {

namespace {

class GtkChangeView final : public FirmwareChangeView {
public:
    explicit GtkChangeView(Application& app) : app_(app) {}
    std::optional<int> choose_version_row(const std::vector<int>& versions) override
    {
        return run_version_dialog(versions, app_.events, app_.clock);
    }
    void show_message(const std::string& text) override { app_.dialogs.show_message(text); }
    int flash_given_file(const std::string& path) override
    {
        return flash_firmware(app_, FLASH_GIVEN_FILE, path);
    }

private:
    Application& app_;
};

}  // namespace

std::string installed_firmware_folder()
{
    return firmware_folder_for(executable_path());
}

int flash_firmware(Application& app, FlashMode mode, const std::string& firmware_file_name)
{
    GtkFlashView view(app);
    Flasher flasher(app.link, app.clock, app.events, view);
    return flasher.flash_firmware(mode, firmware_file_name);
}

int change_firmware(Application& app, CatalogueMode mode, int64_t can_level,
                    const std::string& folder)
{
    if (app.loop.session_state != RUNNING)
        return 1;
    FirmwareChangeRequest request;
    request.mode = mode;
    request.can_level = can_level;
    request.unit_firmware = app.facts.firmware_version;
    request.folder = folder.empty() ? installed_firmware_folder() : folder;
    GtkChangeView view(app);
    return change_firmware(request, view);
}

int test_firmware_update(Application& app)
{
    if (!app.dialogs.ask_question(GTK_WINDOW(app.window.main_window),
                                  ui_text(TXT_TEST_FIRMWARE_WARNING)))
        return 1;
    return flash_firmware(app, FLASH_CHOOSE_FILE);
}

void install_firmware(Application& app, FirmwareHooks hooks)
{
    Application* a = &app;
    app.flash_in_bootloader = [a] { flash_firmware(*a, FLASH_IN_BOOTLOADER); };
    app.flash_choose_file = [a] { flash_firmware(*a, FLASH_CHOOSE_FILE); };
    app.menu_actions.change_firmware = [a, hooks] {
        const int64_t level = hooks.can_level ? hooks.can_level() : 1;
        change_firmware(*a, CATALOGUE_ASK, level, hooks.folder);
    };
    app.menu_actions.firmware_from_file = [a] { test_firmware_update(*a); };
}

}  // namespace qv
