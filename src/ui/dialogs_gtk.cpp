/*
 * Builds and tracks the program's dialogs on top of GTK. Only one message window exists at a time:
 * new_message_window destroys the current one before it makes the next. A "destroy" handler
 * empties message_window whoever destroys the window, and wait_message_closed polls exactly that
 * field. show_message returns at once, while run_button_dialog builds the same kind of window and
 * then pumps events until it is gone. Questions use a separate GtkDialog run by gtk_dialog_run,
 * published in question_dialog while it runs.
 */
#include "ui/dialogs_gtk.h"

#include <vector>

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "ui/widgets_gtk.h"

namespace qv {

Dialogs::~Dialogs()
{
    destroy_message_window();
}

void Dialogs::destroy_message_window()
{
    // The reference is emptied before the destroy call, so code run from the destroy signal
    // already sees no message window, and the handler's comparison then leaves the field alone.
    if (message_window) {
        GtkWidget* w = message_window;
        message_window = nullptr;
        gtk_widget_destroy(w);
    }
}

GtkWidget* Dialogs::new_message_window()
{
    destroy_message_window();
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_modal(GTK_WINDOW(w), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
    gtk_window_set_position(GTK_WINDOW(w), GTK_WIN_POS_CENTER_ALWAYS);
    gtk_window_set_deletable(GTK_WINDOW(w), FALSE);
    gtk_window_set_title(GTK_WINDOW(w), ui_text(TXT_MESSAGE));
    gtk_window_set_keep_above(GTK_WINDOW(w), TRUE);
    // Whoever destroys the window (its buttons, close_tool_windows, the
    // window manager) leaves the reference empty, so waiters see it.
    g_signal_connect(w, "destroy", G_CALLBACK(+[](GtkWidget* self, gpointer d) {
                         auto* dialogs = static_cast<Dialogs*>(d);
                         // The comparison stops the late destroy of a window that was already
                         // replaced from emptying the reference to its successor.
                         if (dialogs->message_window == self)
                             dialogs->message_window = nullptr;
                     }),
                     this);
    message_window = w;
    return w;
}

void Dialogs::show_message(const std::string& text)
{
    GtkWidget* w = new_message_window();
    GtkWidget* box = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(w), box);
    // The empty 250-pixel-wide labels above and below the text set the window's minimum width and
    // its vertical margins.
    gtk_box_pack_start(GTK_BOX(box), sized_label("", 250, 15), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), new_label(text.c_str()), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), sized_label("", 250, 15), FALSE, FALSE, 0);
    GtkWidget* row = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), new_label(""), TRUE, TRUE, 0);
    GtkWidget* ok = gtk_button_new_with_label("OK");
    gtk_widget_set_size_request(ok, 80, 25);
    gtk_box_pack_start(GTK_BOX(row), ok, FALSE, FALSE, 0);
    g_signal_connect(ok, "clicked", G_CALLBACK(+[](GtkButton*, gpointer d) {
                         static_cast<Dialogs*>(d)->destroy_message_window();
                     }),
                     this);
    gtk_box_pack_start(GTK_BOX(row), sized_label("", 10, 10), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), sized_label("", 10, 10), FALSE, FALSE, 0);
    gtk_widget_show_all(w);
    gtk_window_present(GTK_WINDOW(w));
}

bool Dialogs::ask_question(GtkWindow* parent, const std::string& text)
{
    return ask(parent, text, false);
}

bool Dialogs::ask_destructive_question(GtkWindow* parent, const std::string& text)
{
    return ask(parent, text, true);
}

bool Dialogs::ask(GtkWindow* parent, const std::string& text, bool default_no)
{
    GtkWidget* d = gtk_dialog_new_with_buttons(ui_text(TXT_QUESTION), parent, GTK_DIALOG_MODAL,
                                               ui_text(TXT_YES), GTK_RESPONSE_ACCEPT,
                                               ui_text(TXT_NO), GTK_RESPONSE_REJECT, nullptr);
    gtk_window_set_position(GTK_WINDOW(d), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_window_set_deletable(GTK_WINDOW(d), FALSE);
    // The text keeps a margin from the edges, as in the message window.
    gtk_container_set_border_width(GTK_CONTAINER(d), SPACER_SIZE);
    GtkWidget* label = new_label(text.c_str());
    // The dialog's vbox is its content area, which sits above the Yes/No button row.
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(d)->vbox), label, TRUE, TRUE, SPACER_SIZE);
    if (default_no) {
        // The default widget also takes the focus when the dialog maps.
        gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_REJECT);
        gtk_widget_grab_focus(
            gtk_dialog_get_widget_for_response(GTK_DIALOG(d), GTK_RESPONSE_REJECT));
    }
    question_dialog = d;
    // Blocks in a nested main loop until a response arrives. Any response other than Yes, such as
    // the dialog being destroyed, is returned as false.
    gint response = gtk_dialog_run(GTK_DIALOG(d));
    // question_dialog is emptied before the destroy, so nothing reaches the dialog through it
    // afterwards.
    question_dialog = nullptr;
    gtk_widget_destroy(d);
    return response == GTK_RESPONSE_ACCEPT;
}

void Dialogs::wait_message_closed(uint32_t sleep_ms)
{
    // With sleep_ms 0 the loop pumps events without pausing. If a show_message replaces the window
    // meanwhile, the field never goes empty, so the wait lasts until that replacement closes too.
    while (message_window) {
        events_.pump();
        if (sleep_ms)
            clock_.sleep_ms(sleep_ms);
    }
}

namespace {

struct ButtonChoice {
    Dialogs* dialogs;
    int* choice;
    int value;
};

}  // namespace

int Dialogs::run_button_dialog(const std::string& text, std::span<const DialogButton> buttons,
                               bool bottom_spacer)
{
    GtkWidget* w = new_message_window();
    GtkWidget* box = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(w), box);
    gtk_box_pack_start(GTK_BOX(box), sized_label("", 400, 15), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), new_label(text.c_str()), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), sized_label("", 400, 15), FALSE, FALSE, 0);
    GtkWidget* row = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 0);

    int choice = -1;
    // There is one ButtonChoice per button. The vector is sized before the loop, so the addresses
    // handed to the signal handlers never move.
    std::vector<ButtonChoice> bound(buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        bound[i] = {this, &choice, static_cast<int>(i)};
        gtk_box_pack_start(GTK_BOX(row), sized_label("", 10, 15), FALSE, FALSE, 0);
        GtkWidget* b = gtk_button_new_with_label(ui_text(buttons[i].text));
        gtk_widget_set_size_request(b, buttons[i].width, 25);
        gtk_box_pack_start(GTK_BOX(row), b, FALSE, FALSE, 0);
        g_signal_connect(b, "clicked", G_CALLBACK(+[](GtkButton*, gpointer d) {
                             auto* bc = static_cast<ButtonChoice*>(d);
                             *bc->choice = bc->value;
                             bc->dialogs->destroy_message_window();
                         }),
                         &bound[i]);
    }
    if (bottom_spacer)
        gtk_box_pack_start(GTK_BOX(box), sized_label("", 10, 10), FALSE, FALSE, 0);
    gtk_widget_show_all(w);
    gtk_window_present(GTK_WINDOW(w));

    // The buttons' data live on this stack frame until the window is gone.
    wait_message_closed(1);
    // Still -1 when the window went away without a button press, including when a later message
    // window replaced it.
    return choice;
}

}  // namespace qv
