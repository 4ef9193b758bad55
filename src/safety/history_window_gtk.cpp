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

constexpr int ColumnCount = 9;

}  // namespace

HistoryWindow::~HistoryWindow()
{
    close();
}

void HistoryWindow::on_destroyed(GtkWidget*, gpointer self)
{
    auto* w = static_cast<HistoryWindow*>(self);
    w->history_window = nullptr;
    w->serial_box = nullptr;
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

    rows = gtk_list_store_new(ColumnCount, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
                              G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
                              G_TYPE_STRING, G_TYPE_STRING);
    GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(rows));
    const std::string headers[ColumnCount] = {
        ui_text(TXT_HISTORY_TIME),           ui_text(TXT_HISTORY_SERIAL),
        ui_text(TXT_HISTORY_DEVICE),         ui_text(TXT_HISTORY_FIRMWARE_BEFORE),
        ui_text(TXT_HISTORY_FIRMWARE_AFTER), ui_text(TXT_HISTORY_ACTION),
        ui_text(TXT_HISTORY_FILE),           "CRC-32",
        ui_text(TXT_HISTORY_RESULT)};
    for (int c = 0; c < ColumnCount; ++c) {
        GtkCellRenderer* cell = gtk_cell_renderer_text_new();
        gtk_tree_view_append_column(
            GTK_TREE_VIEW(view),
            gtk_tree_view_column_new_with_attributes(headers[c].c_str(), cell, "text", c, nullptr));
    }
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    gtk_box_pack_start(GTK_BOX(box), scrolled, TRUE, TRUE, 0);

    GtkWidget* bottom = gtk_hbox_new(FALSE, 6);
    gtk_box_pack_start(GTK_BOX(box), bottom, FALSE, FALSE, 0);
    GtkWidget* close_button = gtk_button_new_with_label(ui_text(TXT_CLOSE));
    gtk_box_pack_end(GTK_BOX(bottom), close_button, FALSE, FALSE, 0);

    g_signal_connect(serial_box, "changed", G_CALLBACK(+[](GtkComboBox* b, gpointer self) {
                         auto* w = static_cast<HistoryWindow*>(self);
                         const int i = gtk_combo_box_get_active(b);
                         if (i >= 0 && i < static_cast<int>(w->serials.size()))
                             w->show_serial(w->serials[static_cast<size_t>(i)]);
                     }),
                     this);
    g_signal_connect(export_button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                         auto* w = static_cast<HistoryWindow*>(self);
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
        const uint32_t first = serial ? *serial : serials.front();
        const auto at = std::find(serials.begin(), serials.end(), first);
        gtk_combo_box_set_active(GTK_COMBO_BOX(serial_box), static_cast<int>(at - serials.begin()));
    }
}

void HistoryWindow::show_serial(uint32_t serial)
{
    shown_serial = serial;
    if (!rows)
        return;
    gtk_list_store_clear(rows);
    const std::vector<HistoryLine> lines = store_.read_history(serial);
    // Newest first; of lines with one time, the later written comes first.
    std::vector<HistoryLine> ordered(lines.rbegin(), lines.rend());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const HistoryLine& a, const HistoryLine& b) { return a.time > b.time; });
    for (const HistoryLine& l : ordered) {
        std::string crc;
        append_hex32(crc, l.file_crc32);
        GtkTreeIter iter;
        gtk_list_store_append(rows, &iter);
        gtk_list_store_set(rows, &iter, 0, utc_time_text(l.time).c_str(), 1,
                           unit_serial_text(l.serial).c_str(), 2,
                           std::to_string(l.device_type).c_str(), 3,
                           firmware_text(l.firmware_before, l.variant_before).c_str(), 4,
                           firmware_text(l.firmware_after, l.variant_after).c_str(), 5,
                           history_action_text(l.action).c_str(), 6, l.file_name.c_str(), 7,
                           crc.c_str(), 8, l.result.c_str(), -1);
    }
}

bool HistoryWindow::export_csv_to(const std::string& path)
{
    if (!shown_serial)
        return false;
    return write_file(dialogs_, path, history_csv(store_.read_history(*shown_serial))) ==
           FileResult::Ok;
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
