// The six module test windows: AUX module, cable loom module, KQ001 modules
// 1 and 2, KQ002 modules 1 and 2. One shared poll routine refreshes them.
#pragma once
#include <gtk/gtk.h>

#include <array>
#include <functional>
#include <string>

#include "modules/module_tests.h"
#include "ui/dialogs_gtk.h"

namespace qv {

class TestWindows {
public:
    // `bold`: the heading's font (none: the theme's).
    TestWindows(Link& link, Clock& clock, Dialogs& dialogs,
                std::function<PangoFontDescription*()> bold = {})
        : tests(link, clock), link_(link), dialogs_(dialogs), bold_(std::move(bold))
    {
    }
    ~TestWindows();
    TestWindows(const TestWindows&) = delete;
    TestWindows& operator=(const TestWindows&) = delete;

    // kind TestAuxLoom (index 0 AUX, 1 cable loom), TestKQ001, TestKQ002;
    // `id` the module's ID as shown. An open slot stays as it is.
    void open_test_window(int kind, int index, const std::string& id);
    void close_test_window(int slot);
    void close_all();
    bool any_open() const;
    bool is_open(int slot) const { return slots[slot].window != nullptr; }
    // Once per main-loop turn.
    void test_windows_poll();

    // The buttons' handlers.
    void bistable(int slot, bool connect);
    void run_kq002_test(int slot);
    void toggled(int slot);

    struct Slot {
        GtkWidget* window = nullptr;
        GtkWidget* toggle = nullptr;             // AUX, cable loom
        std::array<GtkWidget*, 3> indicators{};  // AUX: 2, cable loom: 3
        std::array<bool, 3> lit{};
        GtkWidget* connect = nullptr;  // KQ001, KQ002
        GtkWidget* disconnect = nullptr;
        std::array<GtkWidget*, 6> entries{};   // KQ002
        GtkWidget* test_button = nullptr;      // KQ002
        std::array<GtkWidget*, 2> voltages{};  // KQ002
        GtkWidget* result = nullptr;
    };
    std::array<Slot, TEST_SLOTS> slots{};
    ModuleTests tests;

private:
    void show_result(const TestPollResult& r);
    void set_toggle_look(int slot);
    static void on_destroyed(GtkWidget* widget, gpointer self);

    Link& link_;
    Dialogs& dialogs_;
    std::function<PangoFontDescription*()> bold_;
};

}  // namespace qv
