/*
 * Shows the update check in GTK, with a fixed window holding a progress bar, and passes the
 * question and the message to Dialogs. window and bar are null whenever no window exists, and each
 * method that touches them checks for that. run_update_check builds this view and an UpdateCheck
 * around the given configuration and runs one check.
 */
#include "net/update_window_gtk.h"

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "ui/widgets_gtk.h"

namespace qv {

void GtkUpdateView::open_window()
{
    // Any earlier window is destroyed first, so repeated opens leave only one.
    destroy_window();
    window = fixed_window(ui_text(TXT_CHECKING_FOR_UPDATES));
    // The close button does nothing while the check runs.
    g_signal_connect(window, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean { return TRUE; }),
                     nullptr);
    bar = gtk_progress_bar_new();
    gtk_widget_set_size_request(bar, 400, 40);
    GtkWidget* box = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 5);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), 0.0);
    gtk_widget_show_all(window);
}

void GtkUpdateView::set_fraction(double fraction)
{
    if (bar)
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), fraction < 0   ? 0
                                                             : fraction > 1 ? 1
                                                                            : fraction);
}

void GtkUpdateView::set_text(const std::string& text)
{
    if (bar)
        gtk_progress_bar_set_text(GTK_PROGRESS_BAR(bar), text.c_str());
}

void GtkUpdateView::hide_window()
{
    if (window)
        gtk_widget_hide(window);
}

void GtkUpdateView::show_window()
{
    if (window)
        gtk_widget_show_all(window);
}

void GtkUpdateView::destroy_window()
{
    if (window)
        gtk_widget_destroy(window);
    // Both pointers are cleared, so later calls and the destructor's call do nothing.
    window = nullptr;
    bar = nullptr;
}

bool GtkUpdateView::ask(const std::string& question)
{
    // The question has no parent window, since the check window may be hidden.
    return dialogs_.ask_question(nullptr, question);
}

UpdateResult run_update_check(Dialogs& dialogs, EventPump& events, Clock& clock, bool enabled,
                              UpdateConfig config)
{
    GtkUpdateView view(dialogs);
    UpdateCheck check(clock, events, view, std::move(config));
    return check.update_check(enabled);
}

}  // namespace qv
