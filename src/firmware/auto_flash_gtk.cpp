#include "firmware/auto_flash_gtk.h"

#include "firmware/firmware_install_gtk.h"
#include "ui/chooser_folder_gtk.h"

namespace qv {

std::optional<std::string> run_watched_folder_dialog(const std::string& start_folder)
{
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        "Wybierz katalog", nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "Cancel",
        GTK_RESPONSE_CANCEL, "Open", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    start_chooser_in(dialog, {start_folder});
    std::optional<std::string> folder;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            folder = name;
            g_free(name);
        }
    }
    gtk_widget_destroy(dialog);
    return folder;
}

void choose_watched_folder(AutoFlash& flash, Settings& settings,
                           const std::function<void(const std::string&)>& set_mode,
                           const std::function<std::optional<std::string>()>& choose)
{
    const std::optional<std::string> folder =
        choose ? choose() : run_watched_folder_dialog(settings.last_folder);
    if (!folder)
        return;
    flash.watch(*folder);
    settings.last_folder = *folder;
    settings.save_settings();
    if (set_mode)
        set_mode("AUTOFLASH");
}

void register_auto_flash(Services& s, FeatureRegistry& r)
{
    AutoFlash& a = r.keep(std::make_unique<AutoFlash>());
    Services* services = &s;
    const RequiredAll<FlashHook> hooks = r.interfaces.require_all<FlashHook>("auto flash");
    // Nobody watches the screen: the hooks around the flash ask nothing.
    a.flash_given_file = [services, hooks](const std::string& path) {
        return flash_firmware(*services, hooks, FlashGivenFile, path, FlashAttendance::Unattended);
    };
    // Control with Alt and F; Num Lock (Mod2 on X11) must not stand in for
    // Alt. Before the console's Control+S in rank, though the two never
    // share a key.
    r.add_key({10, KeyChord{'f', KEY_MASK_CONTROL | KEY_MASK_MOD1}, [services, &a] {
                   choose_watched_folder(
                       a, services->settings,
                       [services](const std::string& text) { services->shell.set_mode(text); });
               }});
    // On every turn with an open programmer while a folder is watched,
    // whatever the unit does; after the tool windows' routines.
    r.add_poll({80, "auto_flash_poll",
                [&a, services] { return a.watching() && services->link.is_open(); },
                [&a] { a.auto_flash_poll(); }});
}

}  // namespace qv
