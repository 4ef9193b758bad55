/*
 * Builds and runs the modal dialog that asks for a firmware version and variant for pages prepared
 * without a unit: a two-row table holds an editable version combo and an A/B variant combo, and an
 * OK/Cancel row sits below it. Each accept reads the entry's text and classifies it with
 * check_prepared_version. A known version returns at once with the chosen variant. Any other text
 * gets a message built by refusal(), keep_open holds the window, and the loop waits again. Cancel
 * or the close button ends the loop with nothing.
 */
#include "config/prepare_dialog_gtk.h"

#include <string>

#include "config/firmware_versions.h"
#include "config/prepared_firmware.h"
#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "ui/modal_window_gtk.h"
#include "ui/widgets_gtk.h"

namespace qv {

namespace {

// Passed as the turn length to every dialog.wait call in the accept loop.
constexpr uint32_t DIALOG_TURN_MS = 50;
// "99.99" and a few blanks: nothing longer is a version.
constexpr int VERSION_TEXT_MAX = 10;
constexpr int BORDER = 15;
constexpr int COMBO_WIDTH = 120;
// The variant combo lists these in this order, so index 0 is 'A' and index 1 is 'B'; the accept
// branch maps the index back to the letter the same way.
constexpr char VARIANTS[] = {'A', 'B'};

// A label aligned to the left and centred vertically, for the table's first column.
GtkWidget* caption(const char* text)
{
    GtkWidget* label = gtk_label_new(text);
    gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 0.5f);
    return label;
}

// The message for a refused text; "" when the version is known.
std::string refusal(const std::string& text, const PreparedVersionCheck& check)
{
    // Unreadable shows the text as typed. Unknown shows the version that was read, followed by the
    // oldest and newest known versions, so the installer sees the range the version missed.
    switch (check.verdict) {
    case PreparedVersion::Known: return {};
    case PreparedVersion::Unreadable: return format_text(TXT_PREPARE_VERSION_UNREADABLE, {text});
    case PreparedVersion::Unknown:
        return format_text(
            TXT_PREPARE_VERSION_UNKNOWN,
            {firmware_version_text(check.firmware_version), firmware_version_text(FW_OLDEST_KNOWN),
             firmware_version_text(FW_NEWEST_KNOWN)});
    }
    // Reached only if the verdict holds a value outside the three cases.
    return {};
}

}  // namespace

std::optional<PreparedChoice> run_prepare_dialog(const std::vector<uint32_t>& versions,
                                                 GtkWindow* parent, Dialogs& dialogs,
                                                 EventPump& events, Clock& clock)
{
    ModalWindow dialog(ui_text(TXT_PREPARE_TITLE));
    GtkWidget* w = dialog.window();
    if (parent)
        gtk_window_set_transient_for(GTK_WINDOW(w), parent);
    gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(w), BORDER);

    GtkWidget* column = gtk_vbox_new(FALSE, 10);
    gtk_container_add(GTK_CONTAINER(w), column);
    GtkWidget* table = gtk_table_new(2, 2, FALSE);
    gtk_table_set_row_spacings(GTK_TABLE(table), 6);
    gtk_table_set_col_spacings(GTK_TABLE(table), 10);
    gtk_box_pack_start(GTK_BOX(column), table, FALSE, FALSE, 0);

    // The versions as the program writes them; one may be typed instead.
    GtkWidget* version = gtk_combo_box_text_new_with_entry();
    // Items are appended in the order given, so the last element becomes the bottom item of the
    // list.
    for (uint32_t v : versions)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(version),
                                       firmware_version_text(v).c_str());
    GtkWidget* version_entry = gtk_bin_get_child(GTK_BIN(version));
    gtk_entry_set_max_length(GTK_ENTRY(version_entry), VERSION_TEXT_MAX);
    // Index size - 1 selects the last item: with {0x0350, 0x041E} that is index 1, which is 4.30.
    // An empty list has no item to select, so the text goes straight into the entry.
    if (!versions.empty())
        gtk_combo_box_set_active(GTK_COMBO_BOX(version), static_cast<gint>(versions.size()) - 1);
    else
        gtk_entry_set_text(GTK_ENTRY(version_entry),
                           firmware_version_text(FW_NEWEST_KNOWN).c_str());
    gtk_widget_set_size_request(version, COMBO_WIDTH, -1);
    gtk_table_attach(GTK_TABLE(table), caption(ui_text(TXT_PREPARE_VERSION_CAPTION)), 0, 1, 0, 1,
                     GTK_FILL, GTK_FILL, 0, 0);
    gtk_table_attach(GTK_TABLE(table), version, 1, 2, 0, 1, GTK_FILL, GTK_FILL, 0, 0);

    GtkWidget* variant = gtk_combo_box_text_new();
    for (char letter : VARIANTS)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(variant), std::string(1, letter).c_str());
    // Variant A is preselected.
    gtk_combo_box_set_active(GTK_COMBO_BOX(variant), 0);
    gtk_widget_set_size_request(variant, COMBO_WIDTH, -1);
    gtk_table_attach(GTK_TABLE(table), caption(ui_text(TXT_PREPARE_VARIANT_CAPTION)), 0, 1, 1, 2,
                     GTK_FILL, GTK_FILL, 0, 0);
    gtk_table_attach(GTK_TABLE(table), variant, 1, 2, 1, 2, GTK_FILL, GTK_FILL, 0, 0);

    // OK at the left edge, Cancel at the right; each as wide as its text needs.
    GtkWidget* row = gtk_hbutton_box_new();
    gtk_button_box_set_layout(GTK_BUTTON_BOX(row), GTK_BUTTONBOX_EDGE);
    gtk_box_pack_start(GTK_BOX(column), row, FALSE, FALSE, 0);
    GtkWidget* ok = new_button("OK");
    gtk_box_pack_start(GTK_BOX(row), ok, FALSE, FALSE, 0);
    GtkWidget* cancel_button = new_button(ui_text(TXT_CANCEL));
    gtk_box_pack_start(GTK_BOX(row), cancel_button, FALSE, FALSE, 0);

    dialog.accept_on(ok);
    // Enter in the version's entry is OK too.
    dialog.accept_on(version_entry, "activate");
    dialog.cancel_on(cancel_button);

    gtk_widget_show_all(w);
    // Only Accept keeps the loop going. A known version returns from inside the loop, a refused
    // one goes round again, and any other answer (Cancel or close) falls through to nullopt.
    while (dialog.wait(events, clock, DIALOG_TURN_MS) == ModalWindow::Answer::Accept) {
        const std::string text = gtk_entry_get_text(GTK_ENTRY(version_entry));
        const PreparedVersionCheck check = check_prepared_version(text);
        if (check.verdict == PreparedVersion::Known) {
            // Any index other than 1, including -1 when nothing is active, gives 'A'.
            const int letter = gtk_combo_box_get_active(GTK_COMBO_BOX(variant));
            return PreparedChoice{check.firmware_version, letter == 1 ? 'B' : 'A'};
        }
        // Refused: the message says why, the dialog stays for another try.
        dialog.keep_open();
        dialogs.show_message(refusal(text, check));
    }
    return std::nullopt;
}

}  // namespace qv
