/*
 * Builds the backup-restore window for one unit and acts on the row chosen in it. open() merges
 * the store's backups with the server's records into `backups`, reversed, and appends one list row
 * per backup in that same order, so a row's index is its backup's index. chosen() maps the
 * selected row back through that index; update_buttons() makes both buttons insensitive when
 * nothing is chosen. write_chosen() passes the body and id to the write callback, and
 * export_chosen_to() writes the body to a file. The "destroy" handler clears every widget pointer
 * and the vector, which is how is_open() and chosen() learn that the window is gone.
 */
#include "safety/restore_window_gtk.h"

#include "config/config_file.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "link/firmware_version.h"
#include "ui/file_helpers_gtk.h"

namespace qv {

namespace {

// Column indices of the list store; ColCount sizes both the store and the header array, so a new
// column needs a type in gtk_list_store_new and a header in open().
enum RestoreColumn { ColTime, ColFirmware, ColBench, ColCount };

}  // namespace

RestoreWindow::~RestoreWindow()
{
    close();
}

// Runs for close(), the Close button and the window manager alike. It nulls the pointers so
// is_open() turns false and chosen() returns nothing, and drops the reference gtk_list_store_new
// gave this object (the tree view keeps its own).
void RestoreWindow::on_destroyed(GtkWidget*, gpointer self)
{
    auto* w = static_cast<RestoreWindow*>(self);
    w->restore_window = nullptr;
    w->list = nullptr;
    w->write_button = nullptr;
    w->export_button = nullptr;
    if (w->rows)
        g_object_unref(w->rows);
    w->rows = nullptr;
    w->backups.clear();
}

// Destroying emits "destroy", so on_destroyed does the clearing; the destructor calls this so that
// the handler runs while the object still exists.
void RestoreWindow::close()
{
    if (restore_window)
        gtk_widget_destroy(restore_window);
}

void RestoreWindow::open(uint32_t unit_serial)
{
    // Only the same serial reuses the window; another unit's open rebuilds it, since the list
    // holds one unit's backups.
    if (restore_window && serial == unit_serial) {
        gtk_window_present(GTK_WINDOW(restore_window));
        return;
    }
    // The old window must go first: left open, its later "destroy" would null the new window's
    // pointers and clear its backups.
    close();
    serial = unit_serial;
    // This bench's backups and, with a workshop server, every other bench's.
    const EveryBench every =
        records_of_every_bench(serial, store_.backups(serial), server_records, RecordKind::Backup);
    // The merged records are stored reversed; the rows below follow this vector's order exactly,
    // which chosen() relies on.
    backups.assign(every.records.rbegin(), every.records.rend());

    restore_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(restore_window), ui_text(TXT_MENU_RESTORE_BACKUP));
    gtk_window_set_default_size(GTK_WINDOW(restore_window), 520, 300);
    gtk_container_set_border_width(GTK_CONTAINER(restore_window), 6);
    g_signal_connect(restore_window, "destroy", G_CALLBACK(on_destroyed), this);

    GtkWidget* box = gtk_vbox_new(FALSE, 6);
    gtk_container_add(GTK_CONTAINER(restore_window), box);
    GtkWidget* top = gtk_hbox_new(FALSE, 6);
    gtk_box_pack_start(GTK_BOX(box), top, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(top), gtk_label_new(ui_text(TXT_SERIAL_NUMBER_CAPTION)), FALSE,
                       FALSE, 0);
    gtk_box_pack_start(GTK_BOX(top), gtk_label_new(std::to_string(serial).c_str()), FALSE, FALSE,
                       0);

    rows = gtk_list_store_new(ColCount, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING);
    for (const UnitRecord& r : backups) {
        GtkTreeIter iter;
        gtk_list_store_append(rows, &iter);
        // A zero firmware value shows as an empty cell rather than a version text.
        const std::string firmware = r.firmware ? firmware_version_text(r.firmware) : "";
        gtk_list_store_set(rows, &iter, ColTime, utc_time_text(r.time).c_str(), ColFirmware,
                           firmware.c_str(), ColBench, r.bench.c_str(), -1);
    }
    list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(rows));
    // Same order as RestoreColumn, so header c labels column c.
    const TextId headers[ColCount] = {TXT_HISTORY_TIME, TXT_RESTORE_FIRMWARE, TXT_RESTORE_BENCH};
    for (int c = 0; c < ColCount; ++c)
        gtk_tree_view_append_column(
            GTK_TREE_VIEW(list),
            gtk_tree_view_column_new_with_attributes(
                ui_text(headers[c]), gtk_cell_renderer_text_new(), "text", c, nullptr));
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(scrolled), list);
    gtk_box_pack_start(GTK_BOX(box), scrolled, TRUE, TRUE, 0);
    if (backups.empty())
        gtk_box_pack_start(GTK_BOX(box), gtk_label_new(ui_text(TXT_NO_BACKUPS)), FALSE, FALSE, 0);

    GtkWidget* bottom = gtk_hbox_new(FALSE, 6);
    gtk_box_pack_start(GTK_BOX(box), bottom, FALSE, FALSE, 0);
    write_button = gtk_button_new_with_label(ui_text(TXT_RESTORE_WRITE));
    export_button = gtk_button_new_with_label(ui_text(TXT_SAVE_CONFIG_TO_FILE));
    GtkWidget* close_button = gtk_button_new_with_label(ui_text(TXT_CLOSE));
    gtk_box_pack_start(GTK_BOX(bottom), write_button, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bottom), export_button, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(bottom), close_button, FALSE, FALSE, 0);

    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(list));
    // Browse mode keeps one row selected once any is, so the buttons stay usable after the first
    // choice.
    gtk_tree_selection_set_mode(selection, GTK_SELECTION_BROWSE);
    // The unary plus turns each capture-less lambda into a plain function pointer for G_CALLBACK;
    // the swapped connection passes `this` as its only argument.
    g_signal_connect_swapped(selection, "changed", G_CALLBACK(+[](gpointer self) {
                                 static_cast<RestoreWindow*>(self)->update_buttons();
                             }),
                             this);
    g_signal_connect_swapped(write_button, "clicked", G_CALLBACK(+[](gpointer self) {
                                 static_cast<RestoreWindow*>(self)->write_chosen();
                             }),
                             this);
    g_signal_connect_swapped(export_button, "clicked", G_CALLBACK(+[](gpointer self) {
                                 auto* w = static_cast<RestoreWindow*>(self);
                                 // A replaced chooser wins over the GTK dialog; a cancel in either
                                 // exports nothing.
                                 const auto path = w->choose_export_file ? w->choose_export_file()
                                                                         : w->run_export_chooser();
                                 if (path)
                                     w->export_chosen_to(*path);
                             }),
                             this);
    g_signal_connect_swapped(close_button, "clicked", G_CALLBACK(gtk_widget_destroy),
                             restore_window);

    gtk_widget_show_all(restore_window);
    // The newest backup is chosen first.
    GtkTreeIter first;
    // Selecting the first row fires "changed"; the update_buttons call after it also covers an
    // empty list, where nothing is selected and both buttons stay insensitive.
    if (gtk_tree_model_get_iter_first(GTK_TREE_MODEL(rows), &first))
        gtk_tree_selection_select_iter(selection, &first);
    update_buttons();
}

std::optional<UnitRecord> RestoreWindow::chosen() const
{
    if (!list)
        return std::nullopt;
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(list)), &model,
                                         &iter))
        return std::nullopt;
    GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
    // The list is flat, so the path's single index is the row number; the third row gives 2 and so
    // backups[2].
    const int at = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    // Guards against a row index outside the vector.
    if (at < 0 || static_cast<size_t>(at) >= backups.size())
        return std::nullopt;
    return backups[static_cast<size_t>(at)];
}

void RestoreWindow::update_buttons()
{
    const bool any = chosen().has_value();
    if (write_button)
        gtk_widget_set_sensitive(write_button, any);
    if (export_button)
        gtk_widget_set_sensitive(export_button, any);
}

void RestoreWindow::write_chosen()
{
    const std::optional<UnitRecord> backup = chosen();
    // Without a chosen row or a write callback nothing happens.
    if (backup && write_)
        write_(backup->body, backup->id);
}

bool RestoreWindow::export_chosen_to(const std::string& path)
{
    const std::optional<UnitRecord> backup = chosen();
    if (!backup)
        return false;
    // Any result other than FileResult::Ok counts as failure.
    return write_file(dialogs_, config_file_name(path), backup->body) == FileResult::Ok;
}

std::optional<std::string> RestoreWindow::run_export_chooser()
{
    GtkWidget* chooser = gtk_file_chooser_dialog_new(
        ui_text(TXT_SAVE_CONFIG_TO_FILE), GTK_WINDOW(restore_window), GTK_FILE_CHOOSER_ACTION_SAVE,
        ui_text(TXT_CANCEL), GTK_RESPONSE_CANCEL, ui_text(TXT_SAVE), GTK_RESPONSE_ACCEPT, nullptr);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    // Serial 12345 proposes "12345-backup.cfg".
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser),
                                      (std::to_string(serial) + "-backup.cfg").c_str());
    std::optional<std::string> picked;
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        // The chooser may return no file name even when accepted; the name is copied before it is
        // freed.
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
            picked = name;
            g_free(name);
        }
    }
    gtk_widget_destroy(chooser);
    return picked;
}

}  // namespace qv
