// "Compare configuration..." (Tools menu): the unit's configuration, read
// fresh from the unit, beside a ".cfg" file or the built-in defaults, row
// by row in the settings pages' numbering. Rows that differ are bold on a
// light red ground, rows the unit's firmware does not have are grey and not
// counted. "Load into the settings pages" loads the other side into the
// pages: the File side exactly as the list shows it (with the message of
// "Load configuration from file"), or the defaults as "Default settings"
// does; then every control that differs from what the unit holds, and the
// Save button, are marked.
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "config/config_io.h"
#include "config/config_save.h"
#include "safety/config_compare.h"
#include "ui/feature_interfaces.h"
#include "ui/services_gtk.h"

namespace qv {

class SettingsPages;

// The list's columns.
enum CompareColumn : int {
    CompareNumber,      // "12", empty for a row without a number
    CompareCaption,     // the row's caption
    CompareUnit,        // the unit's text
    CompareOther,       // the file's or the defaults' text
    CompareWeight,      // PANGO_WEIGHT_BOLD for a differing row
    CompareBackground,  // colour name of a differing row, NULL otherwise
    CompareForeground,  // colour name of an absent row, NULL otherwise
    CompareColumnCount
};

// The colours of the list.
inline constexpr const char* COMPARE_DIFFERS_BACKGROUND = "#FFD8D8";
inline constexpr const char* COMPARE_ABSENT_FOREGROUND = "#909090";

class CompareWindow {
public:
    // `config`: the configuration feature's pages, which "Load into the
    // settings pages" loads.
    CompareWindow(Services& s, Required<ConfigPages> config) : s_(s), config_(std::move(config)) {}
    ~CompareWindow();
    CompareWindow(const CompareWindow&) = delete;
    CompareWindow& operator=(const CompareWindow&) = delete;

    // Raises the window when it exists; otherwise builds it, empty until a
    // side is chosen.
    void open();
    void close();
    bool is_open() const { return compare_window != nullptr; }

    // Read the unit and compare it with the file at `path` or with the
    // defaults. False when nothing could be compared: the unit could not
    // be read ("Configuration load error."), the file could not be opened
    // (its message) or has no usable line ("File corrupted!"); the list is
    // then empty.
    bool compare_with_file(const std::string& path);
    bool compare_with_defaults();
    // The load button. False when there was nothing to load or the load
    // failed (it has shown why).
    bool load_into_pages();

    // The file chooser; tests replace it. Nothing when cancelled.
    std::function<std::optional<std::string>()> choose_file;

    // The last comparison shown; nullopt while the list is empty.
    const std::optional<Comparison>& comparison() const { return comparison_; }

    // --- Widgets (nullptr while closed).
    GtkWidget* compare_window = nullptr;
    GtkWidget* file_button = nullptr;
    GtkWidget* defaults_button = nullptr;
    GtkWidget* source_label = nullptr;  // the chosen file's path
    GtkWidget* count_label = nullptr;
    GtkWidget* load_button = nullptr;
    GtkTreeViewColumn* other_column = nullptr;
    GtkListStore* rows = nullptr;

private:
    enum class Side { None, File, Defaults };

    bool read_unit();
    // The File side into the pages; false when nothing of it applied.
    bool load_file_side_into(SettingsPages& pages);
    void show(const Comparison& c);
    void clear();
    static void on_destroyed(GtkWidget* widget, gpointer self);

    Services& s_;
    Required<ConfigPages> config_;
    Side side_ = Side::None;
    std::string path_;
    std::optional<Comparison> comparison_;
    // The unit's side of the comparison shown.
    std::unique_ptr<ValueControls> unit_;
    // The File side of the list, which the load button loads.
    std::unique_ptr<ValueControls> other_;
    uint32_t firmware_version_ = 0;
};

}  // namespace qv
