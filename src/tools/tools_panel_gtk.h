// The tools panel below the settings pages: eight buttons in four columns
// that start the service functions.
//
//   column 1: "Signal monitor"      "Default settings"
//   column 2: "Event memory"        "Load"
//   column 3: "Diagnostics"         "Save"
//   column 4: "Additional modules"  (an empty 200 x 30 label)
//
// The panel only reports the clicks; the actions belong to the windows and
// to the configuration code that carry them out. An action that is not set
// does nothing.
#pragma once
#include <gtk/gtk.h>

#include <functional>

#include "ui/change_marks_gtk.h"

namespace qv {

struct ToolsActions {
    std::function<void()> open_signal_monitor;      // "Signal monitor"
    std::function<void()> load_defaults;            // "Default settings"
    std::function<void()> open_event_memory;        // "Event memory"
    std::function<void()> load_configuration;       // "Load"
    std::function<void()> open_diagnostics;         // "Diagnostics"
    std::function<void()> write_configuration;      // "Save"
    std::function<void()> open_additional_modules;  // "Additional modules"
};

class ToolsPanel {
public:
    // The panel hands its Save button to `save_mark` when it builds and
    // takes it back when it is destroyed; `save_mark` must outlive it.
    explicit ToolsPanel(SaveMark& save_mark) : save_mark_(save_mark) {}
    ~ToolsPanel();
    ToolsPanel(const ToolsPanel&) = delete;
    ToolsPanel& operator=(const ToolsPanel&) = delete;

    // Builds tools_panel and packs it at the end of `box`, expanding and
    // filling. A panel built before is destroyed first. `without_unit`: for
    // settings pages prepared without a unit, where only "Default settings"
    // works; every button that needs the unit is insensitive.
    void build(GtkWidget* box, bool without_unit = false);
    // Forgets the Save button (here and in the save mark), then destroys
    // the panel.
    void destroy();

    // Set before the buttons are clicked; read at each click.
    ToolsActions actions;

    // The panel, or nullptr while no unit is connected.
    GtkWidget* tools_panel = nullptr;
    // Its Save button, whose label the change marks paint red while edits
    // are unsaved; nullptr whenever tools_panel is.
    GtkWidget* save_button = nullptr;
    // Built for pages prepared without a unit (false while not built).
    bool without_unit = false;

private:
    static void on_destroyed(GtkWidget* widget, gpointer self);

    SaveMark& save_mark_;
};

}  // namespace qv
