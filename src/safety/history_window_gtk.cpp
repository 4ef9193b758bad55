/*
 * Shows a unit's history lines in a GTK window and exports them as CSV. open builds the widgets
 * once and fills the serial box; choosing a serial runs show_serial. show_serial gathers that
 * unit's history records from the store and server_records, refills the list newest first, and
 * sizes the fixed-width columns from the widest texts. shown_serial and shown_lines hold what is
 * on screen, and export_csv_to writes those lines. The widget pointers are null while the window
 * is closed; on_destroyed resets them, so a show_serial call while closed only records the serial.
 */
#include "safety/history_window_gtk.h"

#include <algorithm>
#include <cstdio>

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "platform/hex.h"
#include "safety/history_texts.h"
#include "ui/chooser_folder_gtk.h"
#include "ui/escape_close_gtk.h"
#include "ui/file_helpers_gtk.h"

namespace qv {

namespace {

// Room beside a column's text: the cell's padding and the column's edges.
constexpr int COLUMN_ROOM_PX = 16;

}  // namespace

HistoryWindow::~HistoryWindow()
{
    // Destroying the window here runs on_destroyed while this object is still alive, so the
    // destroy handler never works on a freed object.
    close();
}

void HistoryWindow::on_destroyed(GtkWidget*, gpointer self)
{
    auto* w = static_cast<HistoryWindow*>(self);
    w->history_window = nullptr;
    w->serial_box = nullptr;
    w->view = nullptr;
    w->unsent_legend = nullptr;
    // Releases the reference that gtk_list_store_new gave in open, which belongs to this object.
    if (w->rows)
        g_object_unref(w->rows);
    w->rows = nullptr;
}

void HistoryWindow::close()
{
    if (history_window)
        gtk_widget_destroy(history_window);
}

void HistoryWindow::open(std::optional<uint32_t> serial)
{
    if (history_window) {
        gtk_window_present(GTK_WINDOW(history_window));
        return;
    }
    serials = store_.serials();
    // A serial that is asked for but has no history yet is added, so it can still be chosen; the
    // list stays sorted ascending.
    if (serial && std::find(serials.begin(), serials.end(), *serial) == serials.end()) {
        serials.push_back(*serial);
        std::sort(serials.begin(), serials.end());
    }

    history_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    close_on_escape(history_window);
    gtk_window_set_title(GTK_WINDOW(history_window), ui_text(TXT_MENU_UNIT_HISTORY));
    gtk_window_set_default_size(GTK_WINDOW(history_window), 900, 400);
    gtk_container_set_border_width(GTK_CONTAINER(history_window), 6);
    g_signal_connect(history_window, "destroy", G_CALLBACK(on_destroyed), this);

    GtkWidget* box = gtk_vbox_new(FALSE, 6);
    gtk_container_add(GTK_CONTAINER(history_window), box);

    GtkWidget* top = gtk_hbox_new(FALSE, 6);
    gtk_box_pack_start(GTK_BOX(box), top, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(top), gtk_label_new(ui_text(TXT_SERIAL_NUMBER_CAPTION)), FALSE,
                       FALSE, 0);
    serial_box = gtk_combo_box_new_text();
    for (uint32_t s : serials)
        gtk_combo_box_append_text(GTK_COMBO_BOX(serial_box), unit_serial_text(s).c_str());
    gtk_box_pack_start(GTK_BOX(top), serial_box, FALSE, FALSE, 0);
    GtkWidget* export_button = gtk_button_new_with_label(ui_text(TXT_EXPORT_CSV));
    gtk_box_pack_end(GTK_BOX(top), export_button, FALSE, FALSE, 0);

    // Ten text columns, then the PangoStyle column that makes unsent lines italic; every text
    // column reads its style from ColStyle.
    rows = gtk_list_store_new(ColCount, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
                              G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
                              G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, PANGO_TYPE_STYLE);
    view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(rows));
    const std::string headers[ColStyle] = {
        ui_text(TXT_HISTORY_TIME),           ui_text(TXT_HISTORY_SERIAL),
        ui_text(TXT_HISTORY_DEVICE),         ui_text(TXT_HISTORY_FIRMWARE_BEFORE),
        ui_text(TXT_HISTORY_FIRMWARE_AFTER), ui_text(TXT_HISTORY_ACTION),
        ui_text(TXT_HISTORY_FILE),           "CRC-32",
        ui_text(TXT_HISTORY_RESULT),         ui_text(TXT_RESTORE_BENCH)};
    // Fixed widths and one height for every row: a unit with thousands of
    // lines opens without each row being measured.
    for (int c = 0; c < ColStyle; ++c) {
        GtkCellRenderer* cell = gtk_cell_renderer_text_new();
        GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes(
            headers[c].c_str(), cell, "text", c, "style", ColStyle, nullptr);
        gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
        gtk_tree_view_column_set_resizable(column, TRUE);
        gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
    }
    gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(view), TRUE);
    // With no rows yet, each column is as wide as its title.
    size_columns({});
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    gtk_box_pack_start(GTK_BOX(box), scrolled, TRUE, TRUE, 0);

    unsent_legend = gtk_label_new(ui_text(TXT_HISTORY_UNSENT_LEGEND));
    gtk_misc_set_alignment(GTK_MISC(unsent_legend), 0.0f, 0.5f);
    gtk_label_set_line_wrap(GTK_LABEL(unsent_legend), TRUE);
    // Kept out of show_all; show_serial makes it visible only while some shown line is unsent.
    gtk_widget_set_no_show_all(unsent_legend, TRUE);
    gtk_box_pack_start(GTK_BOX(box), unsent_legend, FALSE, FALSE, 0);

    GtkWidget* bottom = gtk_hbox_new(FALSE, 6);
    gtk_box_pack_start(GTK_BOX(box), bottom, FALSE, FALSE, 0);
    GtkWidget* close_button = gtk_button_new_with_label(ui_text(TXT_CLOSE));
    gtk_box_pack_end(GTK_BOX(bottom), close_button, FALSE, FALSE, 0);

    g_signal_connect(serial_box, "changed", G_CALLBACK(+[](GtkComboBox* b, gpointer self) {
                         auto* w = static_cast<HistoryWindow*>(self);
                         const int i = gtk_combo_box_get_active(b);
                         // The box's entries were appended in the order of serials, so the index
                         // picks the serial; -1, meaning no selection, is ignored.
                         if (i >= 0 && i < static_cast<int>(w->serials.size()))
                             w->show_serial(w->serials[static_cast<size_t>(i)]);
                     }),
                     this);
    g_signal_connect(export_button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                         auto* w = static_cast<HistoryWindow*>(self);
                         // choose_export_file, when set, replaces the file dialog; when nothing is
                         // chosen, nothing is written.
                         const auto path = w->choose_export_file ? w->choose_export_file()
                                                                 : w->run_export_chooser();
                         if (path)
                             w->export_csv_to(*path);
                     }),
                     this);
    g_signal_connect_swapped(close_button, "clicked", G_CALLBACK(gtk_widget_destroy),
                             history_window);

    gtk_widget_show_all(history_window);
    if (!serials.empty()) {
        // Setting the active entry emits "changed", which runs show_serial and fills the list. An
        // asked-for serial is always in serials by now, so find succeeds; without one, the
        // smallest serial is shown first.
        const uint32_t first = serial ? *serial : serials.front();
        const auto at = std::find(serials.begin(), serials.end(), first);
        gtk_combo_box_set_active(GTK_COMBO_BOX(serial_box), static_cast<int>(at - serials.begin()));
    }
}

void HistoryWindow::show_serial(uint32_t serial)
{
    shown_serial = serial;
    shown_lines.clear();
    // Before open, or after the window has closed, only the serial is kept and shown_lines stays
    // empty.
    if (!rows)
        return;
    // Each record gives a body to parse, a bench name and whether it was sent.
    const EveryBench every =
        records_of_every_bench(serial, store_.records().unit_records(serial, RecordKind::History),
                               server_records, RecordKind::History);
    // Unsent lines are worth marking only where there is a server to send to.
    const bool mark_unsent = static_cast<bool>(server_records);
    bool any_unsent = false;

    // The list is filled while the view does not watch it.
    g_object_ref(rows);
    gtk_tree_view_set_model(GTK_TREE_VIEW(view), nullptr);
    gtk_list_store_clear(rows);
    std::vector<std::string> widest(ColStyle);
    std::vector<glong> widest_chars(ColStyle, 0);
    // Newest first; of lines with one time, the later written comes first:
    // the records come oldest first, in the order written.
    for (auto r = every.records.rbegin(); r != every.records.rend(); ++r) {
        std::optional<HistoryLine> parsed = parse_history_line(r->body);
        // A body that does not parse as a history line is left out of both the list and the
        // export.
        if (!parsed)
            continue;
        const HistoryLine& l = *parsed;
        std::string crc;
        append_hex32(crc, l.file_crc32);
        const bool unsent = mark_unsent && !r->sent;
        any_unsent = any_unsent || unsent;
        std::string texts[ColStyle] = {utc_time_text(l.time),
                                       unit_serial_text(l.serial),
                                       std::to_string(l.device_type),
                                       firmware_text(l.firmware_before, l.variant_before),
                                       firmware_text(l.firmware_after, l.variant_after),
                                       history_action_text(l.action),
                                       l.file_name,
                                       crc,
                                       l.result,
                                       r->bench};
        GtkTreeIter iter;
        // Position -1 appends, so the rows keep the loop's newest-first order; the store copies
        // the strings.
        gtk_list_store_insert_with_values(
            rows, &iter, -1, ColTime, texts[ColTime].c_str(), ColSerial, texts[ColSerial].c_str(),
            ColDevice, texts[ColDevice].c_str(), ColFirmwareBefore,
            texts[ColFirmwareBefore].c_str(), ColFirmwareAfter, texts[ColFirmwareAfter].c_str(),
            ColAction, texts[ColAction].c_str(), ColFile, texts[ColFile].c_str(), ColCrc,
            texts[ColCrc].c_str(), ColResult, texts[ColResult].c_str(), ColBench,
            texts[ColBench].c_str(), ColStyle,
            unsent ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL, -1);
        for (int c = 0; c < ColStyle; ++c) {
            // Widest by UTF-8 character count, not bytes, and only that text is measured in pixels
            // later. A text is moved out only after the store has copied it.
            const glong chars = g_utf8_strlen(texts[c].c_str(), -1);
            if (chars > widest_chars[c]) {
                widest_chars[c] = chars;
                widest[c] = std::move(texts[c]);
            }
        }
        shown_lines.push_back(std::move(*parsed));
    }
    // The list shows newest first, but shown_lines is kept oldest first, the order the records
    // came in, for the export.
    std::reverse(shown_lines.begin(), shown_lines.end());
    size_columns(widest);
    gtk_tree_view_set_model(GTK_TREE_VIEW(view), GTK_TREE_MODEL(rows));
    g_object_unref(rows);
    gtk_widget_set_visible(unsent_legend, any_unsent);
}

void HistoryWindow::size_columns(const std::vector<std::string>& widest)
{
    // Each column's width is the larger pixel width of its title and its widest text, plus
    // COLUMN_ROOM_PX: a 60 px title and a 140 px widest text give 156.
    for (int c = 0; c < ColStyle; ++c) {
        GtkTreeViewColumn* column = gtk_tree_view_get_column(GTK_TREE_VIEW(view), c);
        int width = 0;
        for (const char* text :
             {gtk_tree_view_column_get_title(column),
              static_cast<size_t>(c) < widest.size() ? widest[static_cast<size_t>(c)].c_str() : ""}) {
            PangoLayout* layout = gtk_widget_create_pango_layout(view, text);
            int w = 0;
            pango_layout_get_pixel_size(layout, &w, nullptr);
            g_object_unref(layout);
            width = std::max(width, w);
        }
        gtk_tree_view_column_set_fixed_width(column, width + COLUMN_ROOM_PX);
    }
}

bool HistoryWindow::export_csv_to(const std::string& path)
{
    // With no serial chosen yet, this returns false without writing; a serial with no lines writes
    // the CSV of an empty list.
    if (!shown_serial)
        return false;
    return write_file(dialogs_, path, history_csv(shown_lines)) == FileResult::Ok;
}

std::optional<std::string> HistoryWindow::run_export_chooser()
{
    GtkWidget* chooser = gtk_file_chooser_dialog_new(
        ui_text(TXT_EXPORT_CSV), GTK_WINDOW(history_window), GTK_FILE_CHOOSER_ACTION_SAVE,
        ui_text(TXT_CANCEL), GTK_RESPONSE_CANCEL, ui_text(TXT_SAVE), GTK_RESPONSE_ACCEPT, nullptr);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    start_chooser_in(chooser, {export_folder});
    if (shown_serial)
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser),
                                          (std::to_string(*shown_serial) + "-history.csv").c_str());
    std::optional<std::string> chosen;
    // Only an accepted dialog returns a path and moves export_folder to the dialog's folder, so
    // the next export starts there; cancelling returns nothing.
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
            chosen = name;
            g_free(name);
        }
        if (gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser))) {
            export_folder = folder;
            g_free(folder);
        }
    }
    gtk_widget_destroy(chooser);
    return chosen;
}

}  // namespace qv
