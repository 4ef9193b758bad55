/*
 * Builds the modal settings window for the message sound and passes edits straight to the shared
 * SoundNotifier. Each change in the trigger entry calls set_trigger at once, and the change button
 * runs the replaceable chooser and then set_file. The widget pointers are public and are cleared
 * together by the destroy handler, and is_open, close and change_file rely on that. The default
 * chooser offers only .wav files and starts in the home folder.
 */
#include "sound/sound_settings_window_gtk.h"

#include "settings/settings.h"

namespace qv {

namespace {

GtkWidget* spacer()
{
    GtkWidget* s = gtk_label_new("");
    gtk_widget_set_size_request(s, 10, 10);
    return s;
}

// A label of fixed width and 20 pixels high, with its text left-aligned and vertically centred.
GtkWidget* fixed_label(const char* text, int width)
{
    GtkWidget* l = gtk_label_new(text);
    gtk_widget_set_size_request(l, width, 20);
    gtk_misc_set_alignment(GTK_MISC(l), 0.0f, 0.5f);
    return l;
}

// Runs on every edit, so the notifier holds each partial text as it is typed, cut to its limit.
// The data pointer is the SoundNotifier, not the window.
void on_trigger_changed(GtkEditable* entry, gpointer notifier)
{
    static_cast<SoundNotifier*>(notifier)->set_trigger(gtk_entry_get_text(GTK_ENTRY(entry)));
}

void on_change(GtkButton*, gpointer self)
{
    static_cast<SoundSettingsWindow*>(self)->change_file();
}

}  // namespace

// Runs modally and returns the chosen path, or nothing when the dialog is cancelled or closed or
// gives no filename. The dialog is destroyed in every case.
std::optional<std::string> run_sound_file_dialog(GtkWindow* parent)
{
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        "Wybór dźwięku", parent, GTK_FILE_CHOOSER_ACTION_OPEN, "Wybierz", GTK_RESPONSE_ACCEPT,
        "Cancel", GTK_RESPONSE_CANCEL, nullptr);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "*.wav");
    gtk_file_filter_add_pattern(filter, "*.wav");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
    // In the home folder, not on the "Recently Used" list.
    const std::string home = home_folder();
    if (!home.empty())
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), home.c_str());
    std::optional<std::string> path;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            path = name;
            g_free(name);
        }
    }
    gtk_widget_destroy(dialog);
    return path;
}

// The default chooser tests the window when it is called, so it has the window as its parent only
// while the window exists.
SoundSettingsWindow::SoundSettingsWindow(SoundNotifier& notifier) : notifier_(notifier)
{
    choose_sound_file = [this] {
        return run_sound_file_dialog(window ? GTK_WINDOW(window) : nullptr);
    };
}

SoundSettingsWindow::~SoundSettingsWindow()
{
    // Destroying the window runs on_destroyed, which still writes to this object's fields, so it
    // has to happen here before the members go away.
    close();
}

void SoundSettingsWindow::on_destroyed(GtkWidget*, gpointer self)
{
    auto* w = static_cast<SoundSettingsWindow*>(self);
    // Clears every widget pointer, so is_open turns false and change_file stops writing to a
    // destroyed label.
    w->window = w->trigger_entry = w->file_label = w->change_button = nullptr;
}

void SoundSettingsWindow::open()
{
    if (window) {
        gtk_window_present(GTK_WINDOW(window));
        return;
    }
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Dźwięk na komunikat");
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroyed), this);

    GtkWidget* vbox = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), vbox);
    gtk_box_pack_start(GTK_BOX(vbox), spacer(), FALSE, FALSE, 0);

    GtkWidget* row1 = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row1), spacer(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row1), fixed_label("Tekst w konsoli (puste - wyłącz):", 250), FALSE,
                       FALSE, 0);
    trigger_entry = gtk_entry_new();
    gtk_widget_set_size_request(trigger_entry, 700, 20);
    // The entry is filled before its changed handler is connected, so filling it does not call
    // set_trigger.
    gtk_entry_set_text(GTK_ENTRY(trigger_entry), notifier_.sound_trigger().c_str());
    g_signal_connect(trigger_entry, "changed", G_CALLBACK(on_trigger_changed), &notifier_);
    gtk_box_pack_start(GTK_BOX(row1), trigger_entry, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row1), spacer(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(vbox), row1, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(vbox), spacer(), FALSE, FALSE, 0);

    GtkWidget* row2 = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row2), spacer(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row2), fixed_label("Nazwa pliku dźwięku:", 250), FALSE, FALSE, 0);
    file_label = fixed_label(notifier_.sound_file().c_str(), 700);
    gtk_box_pack_start(GTK_BOX(row2), file_label, FALSE, FALSE, 0);
    change_button = gtk_button_new_with_label("ZMIEŃ");
    gtk_widget_set_size_request(change_button, 50, 20);
    g_signal_connect(change_button, "clicked", G_CALLBACK(on_change), this);
    gtk_box_pack_start(GTK_BOX(row2), change_button, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row2), spacer(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(vbox), row2, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(vbox), spacer(), FALSE, FALSE, 0);

    gtk_widget_show_all(window);
}

void SoundSettingsWindow::close()
{
    if (window)
        gtk_widget_destroy(window);
}

void SoundSettingsWindow::change_file()
{
    const std::optional<std::string> path = choose_sound_file ? choose_sound_file() : std::nullopt;
    if (!path)
        return;
    // The label shows the notifier's stored path, which set_file may have cut, rather than the raw
    // choice. A cancelled choice leaves both unchanged.
    notifier_.set_file(*path);
    // change_file can run while no window exists; then only the notifier changes.
    if (file_label)
        gtk_label_set_text(GTK_LABEL(file_label), notifier_.sound_file().c_str());
}

}  // namespace qv
