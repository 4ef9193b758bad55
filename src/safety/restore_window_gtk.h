// "Restore a backup..." (Tools menu, with an identified unit): the unit's
// configuration backups from the records (every bench's, with a workshop
// server), newest first, with their time, firmware and bench; "Write to
// the unit" writes the chosen one through the pages' Save with its hooks
// (recorded as a "restore" naming the backup), and "Save configuration to
// file" writes it out as a ".cfg" file.
#pragma once
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/record_merge.h"
#include "safety/unit_store.h"
#include "ui/dialogs_gtk.h"

namespace qv {

class RestoreWindow {
public:
    // `write` applies a backup's text to the pages and saves it; the id
    // names the backup in the history.
    using Write = std::function<void(const std::string& text, const std::string& backup_id)>;

    RestoreWindow(UnitStore& store, Dialogs& dialogs, Write write)
        : store_(store), dialogs_(dialogs), write_(std::move(write))
    {
    }
    ~RestoreWindow();
    RestoreWindow(const RestoreWindow&) = delete;
    RestoreWindow& operator=(const RestoreWindow&) = delete;

    // Raises the window when it shows this unit; otherwise builds it anew.
    void open(uint32_t serial);
    void close();
    bool is_open() const { return restore_window != nullptr; }

    // The chosen row's backup; nothing when none is chosen.
    std::optional<UnitRecord> chosen() const;
    // The buttons' work, for the chosen row.
    void write_chosen();
    bool export_chosen_to(const std::string& path);

    // The save chooser; tests replace it. Nothing when cancelled.
    std::function<std::optional<std::string>()> choose_export_file;
    // The workshop server's records of a unit; empty without a server.
    ServerRecords server_records;

    GtkWidget* restore_window = nullptr;
    GtkWidget* list = nullptr;
    GtkWidget* write_button = nullptr;
    GtkWidget* export_button = nullptr;
    GtkListStore* rows = nullptr;
    // The rows' backups, in the rows' order (newest first).
    std::vector<UnitRecord> backups;
    uint32_t serial = 0;

private:
    static void on_destroyed(GtkWidget* widget, gpointer self);
    void update_buttons();
    std::optional<std::string> run_export_chooser();

    UnitStore& store_;
    Dialogs& dialogs_;
    Write write_;
};

}  // namespace qv
