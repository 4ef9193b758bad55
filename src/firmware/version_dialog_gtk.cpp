/*
 * Builds and runs the firmware version picker as a modal window. It holds a combo box with one row
 * per given version, a Program button wired to the window's accept and a Cancel button wired to
 * its cancel. The dialog waits by turning the event loop in 50 ms steps. Only an accepted answer
 * reads the combo's active row, which is the row's position in `versions`.
 */
#include "firmware/version_dialog_gtk.h"

#include <gtk/gtk.h>

#include "firmware/firmware_texts.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "ui/modal_window_gtk.h"
#include "ui/widgets_gtk.h"

namespace qv {

namespace {

constexpr uint32_t DIALOG_TURN_MS = 50;

}  // namespace

std::optional<int> run_version_dialog(const std::vector<int>& versions, EventPump& events,
                                      Clock& clock)
{
    ModalWindow dialog(ui_text(TXT_MENU_CHANGE_FIRMWARE));
    GtkWidget* w = dialog.window();

    GtkWidget* outer = gtk_hbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(w), outer);
    // Empty labels from sized_label act as the margins around the column and between its rows.
    gtk_box_pack_start(GTK_BOX(outer), sized_label("", 15, 15), FALSE, FALSE, 0);
    GtkWidget* column = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(outer), column, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(outer), sized_label("", 15, 15), FALSE, FALSE, 0);

    gtk_box_pack_start(GTK_BOX(column), sized_label("", 250, 15), FALSE, FALSE, 0);
    GtkWidget* combo = gtk_combo_box_new_text();
    for (int v : versions)
        gtk_combo_box_append_text(GTK_COMBO_BOX(combo), firmware_version_row_text(v).c_str());
    if (!versions.empty())
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo), static_cast<gint>(versions.size()) - 1);
    gtk_box_pack_start(GTK_BOX(column), combo, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), sized_label("", 10, 10), FALSE, FALSE, 0);

    GtkWidget* row = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), row, FALSE, FALSE, 0);
    GtkWidget* program = gtk_button_new_with_label(ui_text(TXT_PROGRAM));
    gtk_box_pack_start(GTK_BOX(row), program, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new(""), TRUE, TRUE, 0);
    GtkWidget* cancel_button = gtk_button_new_with_label(ui_text(TXT_CANCEL));
    gtk_box_pack_start(GTK_BOX(row), cancel_button, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), sized_label("", 15, 15), FALSE, FALSE, 0);

    dialog.accept_on(program);
    dialog.cancel_on(cancel_button);

    gtk_widget_show_all(w);
    std::optional<int> result;
    // Cancel and the close button both leave `result` empty. For example, three versions with the
    // preselected row kept give 2.
    if (dialog.wait(events, clock, DIALOG_TURN_MS) == ModalWindow::Answer::Accept)
        result = gtk_combo_box_get_active(GTK_COMBO_BOX(combo));
    return result;
}

}  // namespace qv
