/*
 * Shows a GTK file chooser inside a loop of its own. The response handler writes the answer into a
 * local, and until that changes from NO_RESPONSE the loop pumps events, drains the programmer link
 * and sleeps 30 ms. current_chooser holds the dialog for open_file_chooser only while the loop
 * runs.
 */
#include "firmware/firmware_chooser_gtk.h"

#include <gtk/gtk.h>

#include "firmware/firmware_install_gtk.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "ui/chooser_folder_gtk.h"

namespace qv {

namespace {

constexpr uint32_t CHOOSER_TURN_MS = 30;
constexpr gint NO_RESPONSE = 1;  // no GTK response uses a positive id here

GtkWidget* current_chooser = nullptr;

std::string take_string(gchar* s)
{
    // Takes a string GTK allocated: a null result becomes "" and the original is freed with
    // g_free.
    std::string out = s ? s : "";
    g_free(s);
    return out;
}

}  // namespace

GtkWidget* open_file_chooser()
{
    return current_chooser;
}

std::optional<std::string> choose_file(const std::vector<std::string>& patterns,
                                       const std::string& title, Settings& settings, Link& link,
                                       Clock& clock, EventPump& events)
{
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, ui_text(TXT_OPEN),
        GTK_RESPONSE_ACCEPT, ui_text(TXT_CANCEL), GTK_RESPONSE_CANCEL, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    GtkFileFilter* filter = gtk_file_filter_new();
    std::string filter_name;  // the patterns, as the .cfg chooser names its one
    for (const std::string& p : patterns) {
        gtk_file_filter_add_pattern(filter, p.c_str());
        // The patterns are joined with blanks for the filter's name, so {"*.bin", "*.BIN"} names
        // it "*.bin *.BIN".
        filter_name += (filter_name.empty() ? "" : " ") + p;
    }
    gtk_file_filter_set_name(filter, filter_name.c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
    start_chooser_in(dialog, {settings.last_folder, installed_firmware_folder()});

    gint response = NO_RESPONSE;
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog*, gint id, gpointer d) {
                         *static_cast<gint*>(d) = id;
                     }),
                     &response);
    // Escape and the window's close button answer "delete" through the
    // response above; the dialog stays until it is destroyed below, once.
    g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
    gtk_widget_show_all(dialog);
    current_chooser = dialog;
    // GTK's predefined responses (accept, cancel, delete-event) are negative, so any of them ends
    // the loop.
    while (response == NO_RESPONSE) {
        events.pump();
        link.drain_link();
        clock.sleep_ms(CHOOSER_TURN_MS);
    }
    current_chooser = nullptr;

    std::optional<std::string> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        std::string file = take_string(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
        // An accepted answer with no file name leaves last_folder and the saved settings alone and
        // returns nothing.
        if (!file.empty()) {
            settings.last_folder =
                take_string(gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog)));
            settings.save_settings();
            chosen = std::move(file);
        }
    }
    // The file name and folder are read before this point, because both come from the dialog being
    // destroyed.
    gtk_widget_destroy(dialog);
    return chosen;
}

}  // namespace qv
