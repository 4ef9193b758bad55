// How a feature joins the running program. Each feature has one
// `void register_<feature>(Services&, FeatureRegistry&)` in its own folder;
// app/features_gtk.cpp calls them all, once, when the program starts. A
// feature declares what it adds to the shared places: its menu items, its
// tools panel buttons, its tool windows' closers, its poll routines, its
// main window keys and its buttons in the shell's dialogs, and what it does
// when a unit is accepted or the connection goes. It keeps its own objects
// in the registry, which destroys them, newest first, before the services
// they use.
//
// The shell builds the menus, the tools panel, close_tool_windows and the
// main loop's poll list from these declarations. Every entry carries a
// rank: its place among the others of its kind, ascending, whatever the
// order of registration. Two entries of one kind with the same rank keep
// the order of their names (text numbers for menu items and buttons).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "i18n/text_ids.h"
#include "link/session.h"
#include "ui/can_analyzer_state.h"
#include "ui/feature_interfaces.h"
#include "ui/key_chord.h"

namespace qv {

// A menu of the menu bar that items join; menus stand in rank order, before
// the shell's own (Language, Themes).
struct MenuDeclaration {
    TextId title;
    int rank = 0;
};

// A key that chooses a menu item: a GDK key value and modifier mask (0: none).
struct Accelerator {
    uint32_t key = 0;
    uint32_t modifiers = 0;
};

struct MenuItemDeclaration {
    TextId menu;  // the title of the menu it joins
    int rank = 0;
    // Its label, and the item's name for the shell and for tests.
    TextId text;
    std::function<void()> action;
    // Insensitive while no unit is identified.
    bool needs_unit = false;
    // A rule of the item's own for when it may be chosen, in place of
    // `needs_unit`. The shell asks it again when a unit comes or goes and
    // when a feature calls Shell::update_menu.
    std::function<bool(bool unit_identified)> sensitive = {};
    // When the item is shown at all (always when empty); asked when the
    // sensitivity is.
    std::function<bool(bool unit_identified)> visible = {};
    // A label that follows a setting, in place of `text`; asked when the
    // sensitivity is.
    std::function<TextId()> label = {};
    // A setting the item switches: the item carries a check mark that
    // shows the setting's state; asked when the sensitivity is.
    std::function<bool()> checked = {};
    Accelerator accelerator = {};
};

// A button of the tools panel below the settings pages. The panel fills its
// columns top to bottom, two buttons each, in rank order.
struct ToolButtonDeclaration {
    int rank = 0;
    TextId text;
    std::function<void()> action;
    // Sensitive below settings pages prepared without a unit.
    bool works_without_unit = false;
    // The button whose label the change marks paint while edits are unsaved.
    bool carries_save_mark = false;
};

// A tool window: close_tool_windows closes them in rank order.
struct ToolWindowDeclaration {
    int rank = 0;
    std::string name;
    std::function<void()> close;
};

// A routine the main loop calls at the end of a turn, in rank order, while
// `due` says so (its window is open while a unit runs, a folder is
// watched...).
struct PollDeclaration {
    int rank = 0;
    std::string name;
    std::function<bool()> due;
    std::function<void()> poll;
};

// The `due` of a tool window's routine: while a unit runs and `open` says so.
std::function<bool()> while_running(const Session& session, std::function<bool()> open);

// A key of the main window; the first in rank order that matches takes it.
struct KeyDeclaration {
    int rank = 0;
    KeyChord chord;
    std::function<void()> action;
};

// The shell's dialogs that offer a feature's way out.
enum class ShellDialog {
    // The programmer is in its bootloader: "Device is not programmed
    // properly\nSelect firmware file."
    Bootloader,
    // The unit's firmware is not supported.
    FirmwareError,
};

// A button of a shell dialog, in rank order from the left.
struct DialogChoiceDeclaration {
    ShellDialog dialog;
    int rank = 0;
    TextId text;
    int width = 0;
    std::function<void()> action;
};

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

// Receives each poll routine as it is declared: the main loop's list.
using PollSink = std::function<void(const PollDeclaration&)>;

class FeatureRegistry {
public:
    explicit FeatureRegistry(PollSink poll_sink = {}) : poll_sink_(std::move(poll_sink)) {}
    ~FeatureRegistry();
    FeatureRegistry(const FeatureRegistry&) = delete;
    FeatureRegistry& operator=(const FeatureRegistry&) = delete;

    // --- Registration (by the register_<feature> functions).

    void add_menu(MenuDeclaration menu);
    // An item with the text of one already in its menu replaces it.
    void add_menu_item(MenuItemDeclaration item);
    // A button with the text of one already there replaces it.
    void add_tool_button(ToolButtonDeclaration button);
    void add_tool_window(ToolWindowDeclaration window);
    void add_poll(PollDeclaration poll);
    // A key with the chord of one already there replaces it.
    void add_key(KeyDeclaration key);
    // A choice with the text of one already in its dialog replaces it.
    void add_dialog_choice(DialogChoiceDeclaration choice);
    // The update check: nothing, or a message text to show.
    void set_update_check(std::function<std::string()> check);
    // Remote access: while its window exists the main loop does nothing
    // but call `pump` once per turn.
    void set_remote_access(std::function<bool()> window_open, std::function<void()> pump);
    void set_can_analyzer(CanAnalyzerHooks hooks);
    // A unit was accepted: build what belongs to it (pages, then the panel
    // below them). Then, once every feature has built and the shell has
    // sized the window, the "unit ready" actions run (the silent
    // configuration load, then what reads it). The actions of each of
    // these four run in rank order; give them distinct ranks.
    void on_unit_accepted(int rank, std::function<void()> action);
    void on_unit_ready(int rank, std::function<void()> action);
    // The connection is gone: destroy what belongs to the unit.
    void on_tear_down(int rank, std::function<void()> action);
    // Settings pages were prepared without a unit (the configuration
    // feature runs these after building them): build what works without
    // one, below the pages. Identifying a unit replaces it (unit accepted).
    void on_pages_prepared(int rank, std::function<void()> action);
    // Before the program goes (the window closed, a restart in another
    // language or theme): `may_leave` returns false to keep it running
    // (the user chose to stay). Asked in rank order until one says false.
    void on_leave(int rank, std::function<bool()> may_leave);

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

    // --- Use (by the shell), each list in rank order.

    std::vector<MenuDeclaration> menus() const;
    // The items of the menu titled `menu`.
    std::vector<const MenuItemDeclaration*> menu_items(TextId menu) const;
    // The item named `text` in any menu, or nullptr.
    const MenuItemDeclaration* menu_item(TextId text) const;
    // Runs the item's action; false when there is none.
    bool run_menu_action(TextId text) const;
    std::vector<const ToolButtonDeclaration*> tool_buttons() const;
    // Runs the action of the button named `text`; false when there is none.
    bool run_tool_button(TextId text) const;
    // Every closer.
    void close_tool_windows() const;
    std::vector<std::string> tool_window_names() const;
    std::vector<const DialogChoiceDeclaration*> dialog_choices(ShellDialog dialog) const;
    // The first key in rank order whose chord matches, or nullptr.
    const KeyDeclaration* key_for(uint32_t keyval, uint32_t state) const;
    // Runs that key's action; false when no key matches.
    bool run_key(uint32_t keyval, uint32_t state) const;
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
    // Every leave check in rank order; false as soon as one says so.
    bool may_leave() const;

private:
    struct Kept {
        std::type_index type;
        std::shared_ptr<void> object;
    };

    PollSink poll_sink_;
    std::vector<MenuDeclaration> menus_;
    std::vector<MenuItemDeclaration> menu_items_;
    std::vector<ToolButtonDeclaration> buttons_;
    std::vector<ToolWindowDeclaration> windows_;
    std::vector<KeyDeclaration> keys_;
    std::vector<DialogChoiceDeclaration> choices_;
    std::function<std::string()> update_check_;
    std::function<bool()> remote_open_;
    std::function<void()> remote_pump_;
    CanAnalyzerHooks can_analyzer_;
    struct Ranked {
        int rank;
        std::function<void()> action;
    };
    static void add_ranked(std::vector<Ranked>& list, int rank, std::function<void()> action);
    static void run_all(const std::vector<Ranked>& list);

    std::vector<Ranked> unit_accepted_;
    std::vector<Ranked> unit_ready_;
    std::vector<Ranked> tear_down_;
    std::vector<Ranked> pages_prepared_;
    struct RankedCheck {
        int rank;
        std::function<bool()> check;
    };
    std::vector<RankedCheck> leave_checks_;
    std::vector<Kept> kept_;
};

}  // namespace qv
