// The "Additional modules" window: a header, one row per accessory module
// (name, connected ID, registered ID, status icon, Activate, Delete, the
// operating mode and Test or Configure), the line of unlisted bus devices
// and "Refresh list". The rows are drawn from AdditionalModules; every
// action goes through it and the rows are redrawn from its state.
#pragma once
#include <gtk/gtk.h>

#include <array>
#include <functional>
#include <string>

#include "modules/additional_modules.h"
#include "ui/busy_cursor_gtk.h"
#include "ui/dialogs_gtk.h"

namespace qv {

class AdditionalModulesWindow {
public:
    AdditionalModulesWindow(Link& link, Clock& clock, Dialogs& dialogs, BusyCursor& busy,
                            std::function<uint32_t()> firmware_version)
        : modules(link, clock, std::move(firmware_version)),
          link_(link),
          dialogs_(dialogs),
          busy_(busy)
    {
    }
    ~AdditionalModulesWindow();
    AdditionalModulesWindow(const AdditionalModulesWindow&) = delete;
    AdditionalModulesWindow& operator=(const AdditionalModulesWindow&) = delete;

    // The tools panel button: presents the window when it exists, otherwise
    // reads the unit and the bus and builds it (nothing without a programmer).
    void open_modules_window();
    // "Refresh list", and Activate before it looks for its module again:
    // closes the test windows and, under the busy cursor, reads the unit and
    // the bus and rebuilds the content. False when there was no window or
    // the reading failed (its message is shown).
    bool refresh_modules_window();
    // Destroys the window; the test windows go with it.
    void close();
    bool is_open() const { return modules_window != nullptr; }

    // Row actions (the buttons' handlers).
    void activate(int slot);
    void remove(int slot);
    void mode_changed(int slot);
    void open_tool(int slot);

    // Opens the row's window: Configure for the radio rows, Test for the others.
    std::function<void(int slot)> open_module_window;
    // Closes the row's window before its module is deleted.
    std::function<void(int slot)> close_module_window;
    // Closes the module test windows.
    std::function<void()> close_test_windows;

    AdditionalModules modules;

    struct Row {
        GtkWidget* name = nullptr;
        GtkWidget* connected = nullptr;
        GtkWidget* registered = nullptr;
        GtkWidget* status_icon = nullptr;
        GtkWidget* activate = nullptr;
        GtkWidget* remove = nullptr;
        GtkWidget* mode = nullptr;  // nullptr for rows without a mode list
        GtkWidget* tool = nullptr;  // Test or Configure
        ModuleStatus status = ModuleStatus::Absent;
        int remembered_mode = -1;
    };
    GtkWidget* modules_window = nullptr;
    GtkWidget* content = nullptr;
    std::array<Row, MODULE_ROWS> rows{};
    GtkWidget* unlisted_label = nullptr;  // nullptr when no device is left over
    GtkWidget* refresh_button = nullptr;

private:
    bool load();
    void build_content();
    void show_rows();
    void report(ModulesResult result);
    static void on_destroyed(GtkWidget* widget, gpointer self);

    Link& link_;
    Dialogs& dialogs_;
    BusyCursor& busy_;
    bool updating_ = false;
};

}  // namespace qv
