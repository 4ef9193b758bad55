// The running program: the link, the main loop and the windows, owned by
// one object so a test can build a fresh one against the simulator.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/main_window_gtk.h"
#include "link/identification.h"
#include "link/link.h"
#include "link/unit_facts.h"
#include "config/settings_pages_gtk.h"
#include "settings/settings.h"
#include "tools/event_memory_window_gtk.h"
#include "tools/tools_panel_gtk.h"
#include "ui/busy_cursor_gtk.h"
#include "ui/change_marks_gtk.h"
#include "ui/dialogs_gtk.h"
#include "ui/gtk_event_pump_gtk.h"
#include "ui/widgets_gtk.h"

namespace qv {

struct AppOptions {
    bool start_maximized = false;
    bool skip_version_check = false;
};

class Application final : public LoopHost, public IdentificationView {
public:
    Application(HidBus& bus, Clock& clock, const AppOptions& options,
                Settings settings = Settings(""));
    ~Application() override;

    // Menu bar (Tools, then the extra menus), status rows, then the window
    // is shown.
    void build_window(const std::vector<GtkWidget*>& extra_menus = {});
    // One main-loop turn.
    void turn() { loop.turn(); }
    // The exit handler: close the link, exit with status 0.
    [[noreturn]] void exit_program();

    // Closes every tool window, in the fixed order, and the message window.
    void close_tool_windows();
    // Windows of later features register how they close, in order.
    void add_tool_window_closer(std::function<void()> close);

    // Device reset from the Tools menu.
    void device_reset();
    // Tools menu: check for updates at start-up, or not.
    void toggle_update_check();

    // LoopHost
    void pop_down_combo() override;
    void tear_down() override;
    void show_searching() override;
    void show_please_wait() override;
    void bootloader_dialog() override;
    bool ask_remove_can_analyzer() override;

    // IdentificationView
    void set_status(const std::string& text) override { window.set_status(text); }
    void set_serial(const std::string& text) override { window.set_serial(text); }
    void set_hardware(const std::string& text) override { window.set_hardware(text); }
    void firmware_error_dialog(const std::string& text) override;
    void unit_accepted() override;

    AppOptions options;
    Settings settings;
    Clock& clock;
    GtkEventPump events;
    Link link;
    UnitFacts facts;
    Fonts fonts;
    Dialogs dialogs;
    MainWindow window;
    UnitIdentification identification;
    MainLoop loop;
    MenuActions menu_actions;
    // The standard widget sizes, the watch cursor and the Save button's
    // change mark, shared by every window.
    WidgetKit widget_kit;
    BusyCursor busy;
    SaveMark save_mark;

    // Built for an identified unit, destroyed on disconnection.
    SettingsPages settings_pages{link, facts, dialogs, settings, widget_kit, save_mark};
    ToolsPanel tools_panel{save_mark};
    // Tool windows.
    EventMemoryWindow event_memory{link};

    // Flashing, reached from the bootloader and firmware dialogs once it exists.
    std::function<void()> flash_in_bootloader;
    std::function<void()> flash_choose_file;
    std::function<void()> open_remote_access;
    // The update check, once it exists: nothing or a message text to show.
    std::function<std::string()> update_check;
    // The console window (Control+S) and the watched-folder choice
    // (Control+Alt+F), once they exist.
    std::function<void()> open_console;
    std::function<void()> choose_watched_folder;

private:
    std::vector<std::function<void()>> tool_window_closers_;
};

}  // namespace qv
