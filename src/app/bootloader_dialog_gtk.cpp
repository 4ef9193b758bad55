#include "app/bootloader_dialog_gtk.h"

#include "i18n/ui_text.h"
#include "ui/widgets_gtk.h"

namespace qv {

namespace {

struct ChoiceButton {
    Dialogs* dialogs;
    BootloaderChoice* choice;
    BootloaderChoice value;
};

}  // namespace

BootloaderChoice run_bootloader_dialog(Dialogs& dialogs)
{
    GtkWidget* w = dialogs.new_message_window();
    GtkWidget* box = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(w), box);
    gtk_box_pack_start(GTK_BOX(box), sized_label("", 400, 15), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), new_label(ui_text(194)), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), sized_label("", 400, 15), FALSE, FALSE, 0);
    GtkWidget* row = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 0);

    BootloaderChoice choice = BootloaderChoice::Closed;
    ChoiceButton buttons[3] = {{&dialogs, &choice, BootloaderChoice::Program},
                               {&dialogs, &choice, BootloaderChoice::RemoteAccess},
                               {&dialogs, &choice, BootloaderChoice::Exit}};
    const int texts[3] = {208, 274, 269};
    for (int i = 0; i < 3; ++i) {
        gtk_box_pack_start(GTK_BOX(row), sized_label("", 10, 15), FALSE, FALSE, 0);
        GtkWidget* b = gtk_button_new_with_label(ui_text(texts[i]));
        gtk_widget_set_size_request(b, 180, 25);
        gtk_box_pack_start(GTK_BOX(row), b, FALSE, FALSE, 0);
        g_signal_connect(b, "clicked", G_CALLBACK(+[](GtkButton*, gpointer d) {
                             auto* cb = static_cast<ChoiceButton*>(d);
                             *cb->choice = cb->value;
                             // Remote access closes the dialog itself through
                             // close_tool_windows; the others close it here.
                             cb->dialogs->destroy_message_window();
                         }),
                         &buttons[i]);
    }
    gtk_widget_show_all(w);
    gtk_window_present(GTK_WINDOW(w));
    dialogs.wait_message_closed(1);
    return choice;
}

}  // namespace qv
