// The console's "Filter settings" dialog.
#include <array>

#include "console/console_window_gtk.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"

namespace qv {

// Shows a modal dialog with an "untagged" check and one check and entry per slot, preloaded from
// filter; only OK writes the widgets back into filter, and the result says whether OK was pressed.
// filter.active is not touched here.
bool run_console_filter_dialog(GtkWindow* parent, ConsoleFilter& filter)
{
    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), ui_text(TXT_FILTER_SETTINGS));
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    if (parent)
        gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    GtkWidget* box = gtk_dialog_get_content_area(GTK_DIALOG(dialog));

    GtkWidget* untagged = gtk_check_button_new_with_label("untagged");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(untagged), filter.untagged);
    gtk_box_pack_start(GTK_BOX(box), untagged, FALSE, FALSE, 0);

    std::array<GtkWidget*, FILTER_SLOTS> checks{};
    std::array<GtkWidget*, FILTER_SLOTS> entries{};
    for (int slot = 0; slot < FILTER_SLOTS; ++slot) {
        GtkWidget* row = gtk_hbox_new(FALSE, 4);
        checks[slot] = gtk_check_button_new();
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(checks[slot]), filter.slot_enabled(slot));
        entries[slot] = gtk_entry_new();
        // Entries take at most FILTER_TEXT_MAX characters, the longest tag line_tag can return, so
        // a longer text could never equal a tag.
        gtk_entry_set_max_length(GTK_ENTRY(entries[slot]), static_cast<gint>(FILTER_TEXT_MAX));
        gtk_widget_set_size_request(entries[slot], 250, 25);
        gtk_entry_set_text(GTK_ENTRY(entries[slot]), filter.texts[slot].c_str());
        gtk_box_pack_start(GTK_BOX(row), checks[slot], FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(row), entries[slot], FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 0);
    }
    gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", GTK_RESPONSE_OK);
    gtk_dialog_add_button(GTK_DIALOG(dialog), ui_text(TXT_CANCEL), GTK_RESPONSE_CANCEL);
    gtk_widget_show_all(dialog);

    // gtk_dialog_run blocks in a nested main loop until a button is pressed or the dialog is
    // closed; closing it counts as not OK.
    const bool ok = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
    if (ok) {
        filter.untagged = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(untagged));
        // The mask is rebuilt from nothing, so slots unchecked here lose their bit; bit n is slot
        // n, so slots 0 and 2 checked give mask 5.
        filter.mask = 0;
        for (int slot = 0; slot < FILTER_SLOTS; ++slot) {
            if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(checks[slot])))
                filter.mask |= 1u << slot;
            filter.texts[slot] = gtk_entry_get_text(GTK_ENTRY(entries[slot]));
        }
    }
    gtk_widget_destroy(dialog);
    return ok;
}

}  // namespace qv
