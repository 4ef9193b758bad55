// "Unit history" (Tools menu): the history lines of one unit, newest
// first, the connected unit's when there is one, any serial of the units
// folder by choice; "Export CSV" writes them as a CSV file.
#pragma once
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "safety/unit_store.h"
#include "ui/dialogs_gtk.h"

namespace qv {

class HistoryWindow {
public:
    HistoryWindow(UnitStore& store, Dialogs& dialogs) : store_(store), dialogs_(dialogs) {}
    ~HistoryWindow();
    HistoryWindow(const HistoryWindow&) = delete;
    HistoryWindow& operator=(const HistoryWindow&) = delete;

    // Raises the window when it exists; otherwise builds it showing the
    // unit `serial` (the connected one) or the first serial of the folder.
    void open(std::optional<uint32_t> serial);
    void close();
    bool is_open() const { return history_window != nullptr; }

    // Show another serial's lines (the serial box's "changed").
    void show_serial(uint32_t serial);
    // "Export CSV" to a path; false when the file could not be written
    // (the message has been shown).
    bool export_csv_to(const std::string& path);

    // The save chooser; tests replace it. Nothing when cancelled.
    std::function<std::optional<std::string>()> choose_export_file;

    GtkWidget* history_window = nullptr;
    GtkWidget* serial_box = nullptr;
    GtkListStore* rows = nullptr;
    std::vector<uint32_t> serials;
    std::optional<uint32_t> shown_serial;

private:
    static void on_destroyed(GtkWidget* widget, gpointer self);
    std::optional<std::string> run_export_chooser();

    UnitStore& store_;
    Dialogs& dialogs_;
    std::string export_folder;  // of the last export, for the next one
};

}  // namespace qv
