// The tools panel below the settings pages: the buttons the features
// declared, in rank order, two to a column, columns side by side; a blank
// 200 x 30 cell completes an odd last column. Today's panel:
//
//   column 1: "Signal monitor"      "Default settings"
//   column 2: "Event memory"        "Load"
//   column 3: "Diagnostics"         "Save"
//   column 4: "Additional modules"  (blank)
//
// A click runs the action declared for the button, looked up at the click.
#pragma once
#include <gtk/gtk.h>

#include <deque>

#include "i18n/text_ids.h"
#include "ui/change_marks_gtk.h"
#include "ui/feature_registry_gtk.h"

namespace qv {

class ToolsPanel {
public:
    // The panel hands the button that carries the save mark to `save_mark`
    // when it builds and takes it back when it is destroyed; `save_mark` and
    // `features` (where the buttons are declared) must outlive it.
    ToolsPanel(SaveMark& save_mark, const FeatureRegistry& features)
        : save_mark_(save_mark), features_(features)
    {
    }
    ~ToolsPanel();
    ToolsPanel(const ToolsPanel&) = delete;
    ToolsPanel& operator=(const ToolsPanel&) = delete;

    // Builds tools_panel and packs it at the end of `box`, expanding and
    // filling. A panel built before is destroyed first. `without_unit`: for
    // settings pages prepared without a unit, where only "Default settings"
    // works; every button not declared to work without one is insensitive.
    void build(GtkWidget* box, bool without_unit = false);
    // Forgets the Save button (here and in the save mark), then destroys
    // the panel.
    void destroy();

    // The panel, or nullptr while no unit is connected.
    GtkWidget* tools_panel = nullptr;
    // Its button that carries the save mark (Save), whose label the change marks paint red while
    // edits are unsaved; nullptr whenever tools_panel is.
    GtkWidget* save_button = nullptr;
    // Built for pages prepared without a unit (false while not built).
    bool without_unit = false;

private:
    struct Binding {
        const FeatureRegistry* features;
        TextId text;
    };
    static void on_destroyed(GtkWidget* widget, gpointer self);

    SaveMark& save_mark_;
    const FeatureRegistry& features_;
    // A deque: the buttons' handlers hold pointers to its elements.
    std::deque<Binding> bindings_;
};

}  // namespace qv
