/*
 * Builds a modal, centred toplevel that a dialog's own loop waits on until its answer leaves None.
 * Accept only records the answer and leaves the window standing. Cancel records the answer and
 * destroys the window. Destruction first clears `window_`, so the "destroy" handler can tell its
 * own teardown from one started elsewhere. `wait` pumps events, because only the window's signal
 * handlers set the answer.
 */
#include "ui/modal_window_gtk.h"

namespace qv {

ModalWindow::ModalWindow(const char* title)
{
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    gtk_window_set_title(GTK_WINDOW(window_), title);
    // The close button counts as "Cancel".
    g_signal_connect(window_, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer d) -> gboolean {
                         static_cast<ModalWindow*>(d)->cancel();
                         // TRUE stops GTK's default destroy; cancel() has already destroyed the
                         // window through destroy_window.
                         return TRUE;
                     }),
                     this);
    // Destroyed from elsewhere (the program ending): nothing to answer for.
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget* self, gpointer d) {
                         auto* m = static_cast<ModalWindow*>(d);
                         // Only a destroy not started by destroy_window still finds `window_`
                         // equal to the dying widget, so an answer already given is kept.
                         if (m->window_ == self) {
                             m->window_ = nullptr;
                             if (m->answer_ == Answer::None)
                                 m->answer_ = Answer::Cancel;
                         }
                     }),
                     this);
}

ModalWindow::~ModalWindow()
{
    destroy_window();
}

void ModalWindow::destroy_window()
{
    // Forgotten first: its "destroy" then finds nothing to answer for.
    if (GtkWidget* w = window_) {
        window_ = nullptr;
        gtk_widget_destroy(w);
    }
}

void ModalWindow::cancel()
{
    answer_ = Answer::Cancel;
    destroy_window();
}

void ModalWindow::accept_on(GtkWidget* widget, const char* signal)
{
    g_signal_connect_swapped(
        widget, signal, G_CALLBACK(+[](gpointer d) { static_cast<ModalWindow*>(d)->accept(); }),
        this);
}

void ModalWindow::cancel_on(GtkWidget* widget, const char* signal)
{
    g_signal_connect_swapped(
        widget, signal, G_CALLBACK(+[](gpointer d) { static_cast<ModalWindow*>(d)->cancel(); }),
        this);
}

ModalWindow::Answer ModalWindow::wait(EventPump& events, Clock& clock, uint32_t turn_ms)
{
    while (answer_ == Answer::None) {
        events.pump();
        // The answer is checked again so a reply given during this pump returns without sleeping
        // another turn.
        if (answer_ == Answer::None)
            clock.sleep_ms(turn_ms);
    }
    return answer_;
}

}  // namespace qv
