#include "firmware/version_dialog_gtk.h"

#include <gtk/gtk.h>

#include "firmware/firmware_texts.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "ui/widgets_gtk.h"

namespace qv {

namespace {

constexpr uint32_t DIALOG_TURN_MS = 50;

enum class Answer { None, Program, Cancel };

struct DialogState {
    Answer answer = Answer::None;
    GtkWidget* window = nullptr;
};

void cancel(DialogState* s)
{
    s->answer = Answer::Cancel;
    if (s->window) {
        GtkWidget* w = s->window;
        s->window = nullptr;
        gtk_widget_destroy(w);
    }
}

}  // namespace

std::optional<int> run_version_dialog(const std::vector<int>& versions, EventPump& events,
                                      Clock& clock)
{
    DialogState state;
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    state.window = w;
    gtk_window_set_modal(GTK_WINDOW(w), TRUE);
    gtk_window_set_position(GTK_WINDOW(w), GTK_WIN_POS_CENTER);
    gtk_window_set_title(GTK_WINDOW(w), ui_text(TXT_MENU_CHANGE_FIRMWARE));
    // The close button counts as "Cancel".
    g_signal_connect(w, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer d) -> gboolean {
                         cancel(static_cast<DialogState*>(d));
                         return TRUE;
                     }),
                     &state);
    // Destroyed from elsewhere (the program ending): nothing to answer for.
    g_signal_connect(w, "destroy", G_CALLBACK(+[](GtkWidget* self, gpointer d) {
                         auto* s = static_cast<DialogState*>(d);
                         if (s->window == self) {
                             s->window = nullptr;
                             if (s->answer == Answer::None)
                                 s->answer = Answer::Cancel;
                         }
                     }),
                     &state);

    GtkWidget* outer = gtk_hbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(w), outer);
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

    g_signal_connect(program, "clicked", G_CALLBACK(+[](GtkButton*, gpointer d) {
                         static_cast<DialogState*>(d)->answer = Answer::Program;
                     }),
                     &state);
    g_signal_connect(
        cancel_button, "clicked",
        G_CALLBACK(+[](GtkButton*, gpointer d) { cancel(static_cast<DialogState*>(d)); }), &state);

    gtk_widget_show_all(w);
    while (state.answer == Answer::None) {
        events.pump();
        if (state.answer == Answer::None)
            clock.sleep_ms(DIALOG_TURN_MS);
    }

    std::optional<int> result;
    if (state.answer == Answer::Program)
        result = gtk_combo_box_get_active(GTK_COMBO_BOX(combo));
    if (state.window) {
        GtkWidget* left = state.window;
        state.window = nullptr;
        gtk_widget_destroy(left);
    }
    return result;
}

}  // namespace qv
