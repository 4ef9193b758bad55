// "Unit history" (Tools menu): the history lines of one unit, newest
// first, the connected unit's when there is one, any serial of the records
// by choice; "Export CSV" writes them as a CSV file. With a workshop server
// the lines of every bench show, each with its bench, and this bench's
// lines the server does not have yet in italics.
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
    // The workshop server's records of a unit; empty without a server.
    ServerRecords server_records;

    // The model's columns: what the list shows, then the rows' font style.
    enum Column {
        ColTime,
        ColSerial,
        ColDevice,
        ColFirmwareBefore,
        ColFirmwareAfter,
        ColAction,
        ColFile,
        ColCrc,
        ColResult,
        ColBench,
        ColStyle,
        ColCount
    };

    GtkWidget* history_window = nullptr;
    GtkWidget* serial_box = nullptr;
    GtkWidget* view = nullptr;
    // "Records in italics have not reached the records server yet.",
    // shown while a shown line has not.
    GtkWidget* unsent_legend = nullptr;
    GtkListStore* rows = nullptr;
    std::vector<uint32_t> serials;
    std::optional<uint32_t> shown_serial;
    // The lines shown, oldest first (what "Export CSV" writes).
    std::vector<HistoryLine> shown_lines;

private:
    static void on_destroyed(GtkWidget* widget, gpointer self);
    std::optional<std::string> run_export_chooser();
    // Every column as wide as its header and its widest text, so that the
    // list need not measure each row.
    void size_columns(const std::vector<std::string>& widest);

    UnitStore& store_;
    Dialogs& dialogs_;
    std::string export_folder;  // of the last export, for the next one
};

}  // namespace qv
