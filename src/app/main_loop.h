// The hand-written main loop: one turn lets the user interface handle its
// events, then services the programmer link by session state. A turn is
// callable on its own so tests drive turns under the virtual clock.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "link/link.h"
#include "link/session.h"
#include "link/unit_identifier.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "ui/can_analyzer_state.h"

namespace qv {

// What the loop needs of the windows. The GTK program implements it with
// the main window; tests implement it with a recorder.
class LoopHost {
public:
    virtual ~LoopHost() = default;
    // Remote access owns the link while its window exists.
    virtual bool remote_window_open() { return false; }
    virtual void remote_pump() {}
    // Close an open combo-box list whose data are about to vanish.
    virtual void pop_down_combo() {}
    // Forget the Save button, destroy the settings pages and tools panel,
    // hide the PIN menu item, close the signal monitor and every tool window.
    virtual void tear_down() = 0;
    // Status text 2 "Searching for device...", serial and hardware emptied.
    virtual void show_searching() = 0;
    // Status text 3 "Please wait...".
    virtual void show_please_wait() = 0;
    // The blocking bootloader dialog (Program / Enable remote access / Exit).
    virtual void bootloader_dialog() = 0;
    // Yes/No to "Can analyzer firmware detected in device.\nDo you want to remove it?"
    virtual bool ask_remove_can_analyzer() = 0;
};

// The unit's CAN-analyzer firmware, checked once at start-up while searching.
class CanAnalyzerCheck {
public:
    virtual ~CanAnalyzerCheck() = default;
    virtual void can_analyzer_detect() = 0;
    virtual CanAnalyzerState can_analyzer_state() const = 0;
    virtual void set_can_analyzer_state(CanAnalyzerState state) = 0;
    virtual void write(const std::string& bytes) = 0;
    virtual void can_analyzer_close() = 0;
};

class MainLoop {
public:
    MainLoop(Link& link, Session& session, Clock& clock, EventPump& events, LoopHost& host,
             UnitIdentifier& identifier, CanAnalyzerCheck* can_analyzer);

    // One turn of the loop.
    void turn();
    // The CAN-analyzer check, when the serial services are there.
    void set_can_analyzer(CanAnalyzerCheck* can_analyzer) { can_analyzer_ = can_analyzer; }

    // The routines the features declared, called at the end of each turn
    // that goes on to its end, in ascending rank (equal ranks by name),
    // each while its `due` says so: a tool window's while a unit runs and
    // the window is open, the watched folder's while one is watched.
    void add_poll(int rank, std::string name, std::function<bool()> due,
                  std::function<void()> poll);
    // The routines' names in the order they are called.
    std::vector<std::string> poll_names() const;

    // Changed only by the loop.
    Session& session;
    bool first_pass = true;      // the CAN-analyzer check runs while set
    bool combo_popdown = false;  // an open combo list was closed already
    uint64_t turns = 0;

private:
    struct PollRoutine {
        int rank;
        std::string name;
        std::function<bool()> due;
        std::function<void()> poll;
    };

    // 1 when the turn must end at once (identification finished).
    bool receive_step();
    void searching_step();
    void run_polls();

    Link& link_;
    Clock& clock_;
    EventPump& events_;
    LoopHost& host_;
    UnitIdentifier& identifier_;
    CanAnalyzerCheck* can_analyzer_;
    std::vector<PollRoutine> polls_;
};

}  // namespace qv
