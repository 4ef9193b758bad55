/*
 * Maps the flashing run's view calls onto GTK. The file chooser, messages and main-window labels
 * go through the shared services, and the progress window is built here as one modal, centred,
 * fixed-size top-level window with a label above a bar. open_progress sets the three public widget
 * pointers together and close_progress clears them together. Every setter checks its pointer, so a
 * call before open or after close does nothing, and the destructor closes the window so it does
 * not outlive the view.
 */
#include "firmware/flash_progress_gtk.h"

#include "firmware/firmware_chooser_gtk.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"

namespace qv {

namespace {

constexpr int PROGRESS_WIDTH = 600;
constexpr int PROGRESS_HEIGHT = 40;
constexpr int PROGRESS_PADDING = 5;
constexpr int PROGRESS_BORDER = 4;
// The message after the run is waited for with this much sleep per round.
constexpr uint32_t MESSAGE_WAIT_MS = 50;

}  // namespace

GtkFlashView::~GtkFlashView()
{
    // Closing here keeps a window this view opened from staying on screen once the view is
    // destroyed.
    close_progress();
}

std::optional<std::string> GtkFlashView::choose_file()
{
    return qv::choose_file({"*.bin"}, ui_text(TXT_SELECT_FIRMWARE_FILE), s_.settings, s_.link,
                           s_.clock, s_.events);
}

void GtkFlashView::show_message(const std::string& text)
{
    s_.dialogs.show_message(text);
}

void GtkFlashView::wait_message_closed()
{
    s_.dialogs.wait_message_closed(MESSAGE_WAIT_MS);
}

void GtkFlashView::close_tool_windows()
{
    s_.shell.set_status("");
    s_.shell.close_tool_windows();
}

void GtkFlashView::empty_unit_labels()
{
    s_.shell.set_serial("");
    s_.shell.set_hardware("");
}

void GtkFlashView::open_progress()
{
    // A second open replaces the earlier window instead of leaving it on screen with its widgets
    // no longer reachable through the fields.
    close_progress();
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_modal(GTK_WINDOW(w), TRUE);
    gtk_window_set_position(GTK_WINDOW(w), GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
    gtk_window_set_deletable(GTK_WINDOW(w), FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(w), PROGRESS_BORDER);
    gtk_window_set_title(GTK_WINDOW(w), ui_text(TXT_LOADING_FIRMWARE));
    // Closing the window mid-run would leave the unit half programmed.
    g_signal_connect(w, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean { return TRUE; }),
                     nullptr);
    GtkWidget* box = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(w), box);
    progress_label = gtk_label_new("");
    gtk_widget_set_size_request(progress_label, PROGRESS_WIDTH, PROGRESS_HEIGHT);
    gtk_misc_set_alignment(GTK_MISC(progress_label), 0.5f, 0.5f);
    gtk_box_pack_start(GTK_BOX(box), progress_label, FALSE, FALSE, PROGRESS_PADDING);
    progress_bar = gtk_progress_bar_new();
    gtk_widget_set_size_request(progress_bar, PROGRESS_WIDTH, PROGRESS_HEIGHT);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress_bar), 0.0);
    gtk_box_pack_start(GTK_BOX(box), progress_bar, FALSE, FALSE, PROGRESS_PADDING);
    progress_window = w;
    gtk_widget_show_all(w);
}

void GtkFlashView::set_progress_label(const std::string& text)
{
    if (progress_label)
        gtk_label_set_text(GTK_LABEL(progress_label), text.c_str());
}

void GtkFlashView::set_progress_text(const std::string& text)
{
    if (progress_bar)
        gtk_progress_bar_set_text(GTK_PROGRESS_BAR(progress_bar), text.c_str());
}

void GtkFlashView::set_progress_fraction(double fraction)
{
    if (progress_bar)
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress_bar), fraction);
}

void GtkFlashView::close_progress()
{
    // The fields are cleared before the destroy, which takes the label and bar with the window, so
    // any setter reached during the teardown finds null.
    if (progress_window) {
        GtkWidget* w = progress_window;
        progress_window = nullptr;
        progress_label = nullptr;
        progress_bar = nullptr;
        gtk_widget_destroy(w);
    }
}

}  // namespace qv
