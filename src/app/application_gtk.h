// The running program: the shared services, the main window, the main loop
// and the registry of features, owned by one object so a test can build a
// fresh one against the simulator. Features never see this object: they
// get the Services and register through the FeatureRegistry
// (app/features_gtk.cpp lists them).
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_loop.h"
#include "app/main_window_gtk.h"
#include "link/identification.h"
#include "link/link.h"
#include "link/session.h"
#include "link/unit_facts.h"
#include "platform/console_log.h"
#include "settings/settings.h"
#include "ui/busy_cursor_gtk.h"
#include "ui/change_marks_gtk.h"
#include "ui/dialogs_gtk.h"
#include "ui/feature_registry_gtk.h"
#include "ui/fonts_gtk.h"
#include "ui/gtk_event_pump_gtk.h"
#include "ui/services_gtk.h"
#include "ui/widgets_gtk.h"

namespace qv {

// The notice line's source for the update check at start-up.
inline constexpr char UPDATE_NOTICE[] = "update";

// How long the search for a programmer goes on before the status line
// adds what to check.
constexpr uint64_t SEARCH_HINT_AFTER_MS = 5000;

struct AppOptions {
    bool start_maximized = false;
    bool skip_version_check = false;
    // Registers the features; empty: the program's own list
    // (app/features_gtk.cpp).
    std::function<void(Services&, FeatureRegistry&)> register_features = {};
    // Starts the program again in the language `code`; empty: select_language,
    // which replaces this process.
    std::function<void(std::string_view code)> restart_in_language = {};
    // Ends the program when its window is closed; empty: exit_program.
    std::function<void()> end_program = {};
};

class Application final : public LoopHost, public IdentificationView, public Shell {
public:
    Application(HidBus& bus, Clock& clock, const AppOptions& options,
                Settings settings = Settings(""));
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Menu bar (Tools, then the extra menus), status rows, then the window
    // is shown.
    void build_window(const std::vector<GtkWidget*>& extra_menus = {});
    // One main-loop turn.
    void turn() { loop.turn(); }
    // The exit handler: close the link, exit with status 0.
    [[noreturn]] void exit_program();

    // The main window's close: the program ends once every feature lets it
    // go (edits not saved to the unit are asked about first).
    void close_window();
    // The Language menu's choice: another language restarts the program in
    // it once every feature lets it go; the current one does nothing.
    void choose_language(std::string_view code);

    // Device reset from the Tools menu.
    void device_reset();
    // Tools menu: check for updates at start-up, or not.
    void toggle_update_check();
    // The shell dialog `dialog` with `text` and the buttons declared for
    // it; runs the chosen button's action. Blocks until a button is pressed
    // or the window is destroyed from elsewhere (nothing runs then).
    void run_shell_dialog(ShellDialog dialog, const std::string& text, bool bottom_spacer);

    // LoopHost
    void pop_down_combo() override;
    void tear_down() override;
    void show_searching() override;
    void show_please_wait() override;
    void bootloader_dialog() override;
    bool ask_remove_can_analyzer() override;
    bool remote_window_open() override { return features.remote_window_open(); }
    void remote_pump() override { features.remote_pump(); }

    // IdentificationView and Shell
    void set_status(const std::string& text) override { window.set_status(text); }
    // A cleared header forgets the unit's variant too.
    void set_serial(const std::string& text) override
    {
        window.set_serial(text);
        if (text.empty())
            window.set_variant("");
    }
    void set_hardware(const std::string& text) override { window.set_hardware(text); }
    void firmware_error_dialog(const std::string& text) override;
    void unit_accepted() override;

    // Shell
    void set_mode(const std::string& text) override { window.set_mode(text); }
    void set_notice(const std::string& source, const std::string& text) override
    {
        window.set_notice(source, text);
    }
    GtkWidget* content_box() override { return window.content_box; }
    void set_content_height(int height) override { window.set_content_height(height); }
    // Closes the message window and every tool window, in the fixed order.
    void close_tool_windows() override { features.close_tool_windows(); }
    void update_menu() override { window.update_menu(); }
    void set_title_note(const std::string& note) override { window.set_title_note(note); }

    HidBus& bus;  // what the link opens; it also says why an open failed
    AppOptions options;
    Settings settings;
    Clock& clock;
    GtkEventPump events;
    Link link;
    UnitFacts facts;
    Session session;
    Fonts fonts;
    Dialogs dialogs;
    MainWindow window;
    UnitIdentification identification;
    MainLoop loop;
    // The standard widget sizes, the watch cursor and the Save button's
    // change mark, shared by every window.
    WidgetKit widget_kit;
    BusyCursor busy;
    SaveMark save_mark;
    // The console's log, filled from the start whether or not the console
    // is open.
    ConsoleLog console_log;
    Services services;
    // Last: the features' objects go before the services they use.
    FeatureRegistry features;

private:
    // The shell's own menu, items, dialog buttons and closer.
    void declare_shell_entries();

    // The main loop's CAN-analyzer check over the registered hooks.
    std::unique_ptr<CanAnalyzerCheck> can_analyzer_check_;
    // When the search for a programmer began (the clock's milliseconds);
    // empty while a programmer is open.
    std::optional<uint64_t> searching_since_;
};

}  // namespace qv
