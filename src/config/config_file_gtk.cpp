// "Save configuration to file" and "Load configuration from file": the
// file choosers, then the file text over the settings pages' controls.
#include "config/config_file_gtk.h"

#include <optional>
#include <string>

#include "config/config_file.h"
#include "config/settings_pages_gtk.h"
#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "ui/chooser_folder_gtk.h"
#include "ui/file_helpers_gtk.h"

namespace qv {

std::optional<std::string> choose_config_file(GtkWidget* parent, Settings& settings, bool save)
{
    GtkWidget* chooser = gtk_file_chooser_dialog_new(
        ui_text(save ? TXT_SAVE_TO_DISK : TXT_LOAD_FROM_FILE),
        parent && GTK_IS_WINDOW(parent) ? GTK_WINDOW(parent) : nullptr,
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, ui_text(TXT_CANCEL),
        GTK_RESPONSE_CANCEL, ui_text(save ? TXT_SAVE : TXT_OPEN), GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_add_pattern(filter, "*.cfg");
    gtk_file_filter_set_name(filter, "*.cfg");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    // Replacing an existing file is asked first.
    if (save)
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    start_chooser_in(chooser, {settings.config_folder});

    std::optional<std::string> chosen;
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser))) {
            settings.config_folder = folder;
            g_free(folder);
            settings.save_settings();
        }
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
            chosen = name;
            g_free(name);
        }
    }
    gtk_widget_destroy(chooser);
    return chosen;
}

void SettingsPages::save_configuration_file()
{
    if (!settings_notebook)
        return;
    GtkWidget* top = gtk_widget_get_toplevel(settings_notebook);
    const auto chosen = choose_config_file(top, settings_, true);
    if (!chosen)
        return;
    // The chooser has asked before replacing the name as typed; a name that
    // gets ".cfg" appended can still meet an existing file, asked here.
    const std::string name = config_file_name(*chosen);
    if (name != *chosen && g_file_test(name.c_str(), G_FILE_TEST_EXISTS)) {
        gchar* base = g_filename_display_basename(name.c_str());
        const std::string question = format_text(TXT_REPLACE_FILE, {std::string(base)});
        g_free(base);
        if (!dialogs_.ask_question(GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, question))
            return;
    }
    save_configuration_file_to(*chosen);
}

void SettingsPages::load_configuration_file()
{
    if (!settings_notebook)
        return;
    const auto chosen =
        choose_config_file(gtk_widget_get_toplevel(settings_notebook), settings_, false);
    if (chosen)
        load_configuration_file_from(*chosen);
}

bool SettingsPages::save_configuration_file_to(const std::string& chosen)
{
    if (!settings_notebook)
        return false;
    // The chooser has asked before an existing file is replaced.
    const std::string text = config_file_text(*this);
    const std::string name = config_file_name(chosen);
    if (write_file(dialogs_, name, text) != FileResult::Ok)
        return false;  // the writer has shown its message
    // Said apart from a save to the unit: the unit still holds what it held.
    dialogs_.show_message(format_text(TXT_CONFIG_SAVED_TO_FILE, {name}));
    return true;
}

bool SettingsPages::load_configuration_file_from(const std::string& path)
{
    if (!settings_notebook)
        return false;
    const std::optional<std::string> bytes = read_file(dialogs_, path, CONFIG_FILE_MAX);
    // A file that could not be opened has been reported; an empty one ends quietly.
    if (!bytes || bytes->empty())
        return false;
    // A file without a single usable line (any other file renamed) changed nothing.
    if (apply_config_file(parse_config_file(*bytes), *this, firmware_version_) == 0) {
        dialogs_.show_message(ui_text(TXT_FILE_CORRUPTED));
        return false;
    }
    dialogs_.show_message(ui_text(TXT_CONFIG_LOADED));
    return true;
}

}  // namespace qv
