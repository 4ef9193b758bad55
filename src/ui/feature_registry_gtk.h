// How a feature joins the running program. Each feature has one
// `void register_<feature>(Services&, FeatureRegistry&)` in its own folder;
// app/features_gtk.cpp calls them all, once, when the program starts. A
// feature registers what it adds to the shared places (menu items, tools
// panel buttons, its tool window's closer, its poll routine, main window
// keys, what it does when a unit is accepted or the connection goes) and
// keeps its own objects in the registry, which destroys them, newest first,
// before the services they use.
//
// Shared places have a fixed order that does not depend on the order of
// registration: the Tools menu items, the closers of close_tool_windows and
// the poll routines each run in the order of their enum below. Several
// entries in one place run in the order they were registered.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "ui/can_analyzer_state.h"
#include "ui/feature_interfaces.h"

namespace qv {

// The items of the Tools menu, in menu order.
enum class MenuItem {
    ChangeFirmware,         // "Change firmware"
    FirmwareFromFile,       // "Firmware update from file"
    DeviceReset,            // "Device reset"
    UpdateCheck,            // "Check for updates at start-up" / "... off"
    RadioFirmwareUpdate,    // radio module firmware update
    RadioFirmwareWireless,  // radio module firmware update over the air
    PrepareConfiguration,   // "Prepare configuration..." (settings pages without a unit)
    LoadConfigurationFile,  // "Load configuration from file"
    SaveConfigurationFile,  // "Save configuration to file"
    CompareConfiguration,   // "Compare configuration..."
    ChangePin,              // "Change PIN" (shown for firmware with a service PIN)
    RemoteAccess,           // "Enable remote access"
    UnitHistory,            // "Unit history"
};
inline constexpr std::size_t MENU_ITEM_COUNT = 13;

// The buttons of the tools panel.
enum class ToolButton {
    SignalMonitor,
    DefaultSettings,
    EventMemory,
    Load,
    Diagnostics,
    Save,
    AdditionalModules,
};
inline constexpr std::size_t TOOL_BUTTON_COUNT = 7;

// close_tool_windows closes in this order.
enum class ToolWindow {
    Message,
    Console,
    SignalMonitor,
    AdditionalModules,
    ModuleTests,
    EventMemory,
    Diagnostics,
    VevIvador,
    RadioMonitor,
    RadioModule,
    UnitHistory,
    CompareConfiguration,
};
inline constexpr std::size_t TOOL_WINDOW_COUNT = 12;

// The main loop calls the poll routines in this order. All but the last
// run in RUNNING while their window is open; the watched-folder flashing
// runs on every turn with an open programmer while a folder is watched.
enum class PollSlot {
    SignalMonitor,
    RadioMonitor,
    Diagnostics,
    EventMemory,
    RadioModule,
    VevIvador,
    ModuleTests,
    WatchedFolder,
};
inline constexpr std::size_t POLL_SLOT_COUNT = 8;

// Keys of the main window.
enum class Shortcut {
    Console,        // Control+S
    WatchedFolder,  // Control+Alt+F
};
inline constexpr std::size_t SHORTCUT_COUNT = 2;

// Flows started by the shell's own dialogs.
enum class Flow {
    ProgramInBootloader,  // bootloader dialog: "Program"
    ProgramFromFile,      // firmware dialog: "Change firmware"
    RemoteAccess,         // bootloader dialog: "Enable remote access"
};
inline constexpr std::size_t FLOW_COUNT = 3;

// The unit's CAN-analyzer firmware, which the main loop checks at start-up
// (serial/ supplies it): detect, the state, setting the state, sending
// bytes to it, closing it.
struct CanAnalyzerHooks {
    std::function<void()> detect;
    std::function<CanAnalyzerState()> state;
    std::function<void(CanAnalyzerState)> set_state;
    std::function<void(const std::string&)> write;
    std::function<void()> close;
};

// Receives each poll routine as it is registered: the main loop's list.
using PollSink =
    std::function<void(PollSlot slot, std::function<bool()> active, std::function<void()> poll)>;

class FeatureRegistry {
public:
    explicit FeatureRegistry(PollSink poll_sink = {}) : poll_sink_(std::move(poll_sink)) {}
    ~FeatureRegistry();
    FeatureRegistry(const FeatureRegistry&) = delete;
    FeatureRegistry& operator=(const FeatureRegistry&) = delete;

    // --- Registration (by the register_<feature> functions).

    // The action of a Tools menu item. `needs_unit`: the item is
    // insensitive while no unit is identified.
    void set_menu_action(MenuItem item, std::function<void()> action, bool needs_unit = false);
    // A rule of the item's own for when it may be chosen, in place of
    // `needs_unit`: `sensitive(unit_identified)`. The shell asks it again
    // when a unit comes or goes and when a feature calls Shell::update_menu.
    void set_menu_sensitivity(MenuItem item, std::function<bool(bool unit_identified)> sensitive);
    void set_tool_button(ToolButton button, std::function<void()> action);
    void add_tool_window_closer(ToolWindow window, std::function<void()> close);
    // `active`: whether the routine is due this turn (its window is open,
    // a folder is watched).
    void add_poll(PollSlot slot, std::function<bool()> active, std::function<void()> poll);
    void set_shortcut(Shortcut key, std::function<void()> action);
    void set_flow(Flow flow, std::function<void()> action);
    // The update check: nothing, or a message text to show.
    void set_update_check(std::function<std::string()> check);
    // Remote access: while its window exists the main loop does nothing
    // but call `pump` once per turn.
    void set_remote_access(std::function<bool()> window_open, std::function<void()> pump);
    void set_can_analyzer(CanAnalyzerHooks hooks);
    // A unit was accepted: build what belongs to it (pages, panel). Then,
    // once every feature has built and the shell has sized the window,
    // the "unit ready" actions run (the silent configuration load).
    void on_unit_accepted(std::function<void()> action);
    void on_unit_ready(std::function<void()> action);
    // The connection is gone: destroy what belongs to the unit.
    void on_tear_down(std::function<void()> action);
    // Settings pages were prepared without a unit (the configuration
    // feature runs these after building them): build what works without
    // one, below the pages. Identifying a unit replaces it (unit accepted).
    void on_pages_prepared(std::function<void()> action);

    // The registry owns a feature's objects for the life of the program.
    template <class T>
    T& keep(std::unique_ptr<T> object)
    {
        T& ref = *object;
        kept_.push_back({std::type_index(typeid(T)), std::shared_ptr<void>(std::move(object))});
        return ref;
    }
    // The first kept object of type T, or nullptr.
    template <class T>
    T* find() const
    {
        for (const Kept& k : kept_)
            if (k.type == std::type_index(typeid(T)))
                return static_cast<T*>(k.object.get());
        return nullptr;
    }

    // What features offer one another (ui/feature_interfaces.h): provided
    // and required at registration, resolved once every feature has
    // registered.
    FeatureInterfaces interfaces;

    // --- Use (by the shell).

    // Runs the item's action; false when none is registered.
    bool run_menu_action(MenuItem item) const;
    bool menu_needs_unit(MenuItem item) const;
    // Whether the item may be chosen now: its own rule, else not while it
    // needs a unit and none is identified.
    bool menu_sensitive(MenuItem item, bool unit_identified) const;
    // Whether the shell sets the item's sensitivity at all (it needs a
    // unit or has a rule).
    bool menu_has_sensitivity(MenuItem item) const;
    bool run_tool_button(ToolButton button) const;
    bool has_tool_button(ToolButton button) const;
    // Every closer, in the order of ToolWindow.
    void close_tool_windows() const;
    bool run_shortcut(Shortcut key) const;
    bool run_flow(Flow flow) const;
    // "" without an update check.
    std::string run_update_check() const;
    bool remote_window_open() const { return remote_open_ && remote_open_(); }
    void remote_pump() const
    {
        if (remote_pump_)
            remote_pump_();
    }
    // Empty hooks without a CAN analyzer.
    const CanAnalyzerHooks& can_analyzer() const { return can_analyzer_; }
    void unit_accepted() const;
    void unit_ready() const;
    void tear_down() const;
    void pages_prepared() const;

private:
    struct MenuEntry {
        std::function<void()> action;
        bool needs_unit = false;
        std::function<bool(bool)> sensitive;
    };
    struct Kept {
        std::type_index type;
        std::shared_ptr<void> object;
    };

    PollSink poll_sink_;
    std::array<MenuEntry, MENU_ITEM_COUNT> menu_{};
    std::array<std::function<void()>, TOOL_BUTTON_COUNT> buttons_{};
    std::array<std::vector<std::function<void()>>, TOOL_WINDOW_COUNT> closers_{};
    std::array<std::function<void()>, SHORTCUT_COUNT> shortcuts_{};
    std::array<std::function<void()>, FLOW_COUNT> flows_{};
    std::function<std::string()> update_check_;
    std::function<bool()> remote_open_;
    std::function<void()> remote_pump_;
    CanAnalyzerHooks can_analyzer_;
    std::vector<std::function<void()>> unit_accepted_;
    std::vector<std::function<void()>> unit_ready_;
    std::vector<std::function<void()>> tear_down_;
    std::vector<std::function<void()>> pages_prepared_;
    std::vector<Kept> kept_;
};

}  // namespace qv
