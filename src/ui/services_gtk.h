// What every feature is handed: the program's shared objects. A feature
// keeps the references it needs; it never reaches the application object.
//
//   void register_event_memory(Services& s, FeatureRegistry& r)
//   {
//       auto& w = r.keep(std::make_unique<EventMemoryWindow>(s.link, s.dialogs));
//       r.add_tool_button({.rank = 30, .text = TXT_EVENT_MEMORY,
//                          .action = [&w] { w.open(); }});
//       r.add_tool_window({60, "event memory", [&w] { w.close(); }});
//       r.add_poll({40, "event_memory_poll", while_running(s.session, [&w] { return w.is_open();
//       }),
//                   [&w] { w.event_memory_poll(); }});
//   }
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "link/link.h"
#include "link/session.h"
#include "link/unit_facts.h"
#include "platform/clock.h"
#include "platform/console_log.h"
#include "platform/event_pump.h"
#include "settings/settings.h"
#include "ui/busy_cursor_gtk.h"
#include "ui/change_marks_gtk.h"
#include "ui/dialogs_gtk.h"
#include "ui/fonts_gtk.h"
#include "ui/widgets_gtk.h"

namespace qv {

// The scrolled area's height while it shows settings pages and the tools
// panel.
constexpr int CONTENT_HEIGHT_WITH_PAGES = 705;

// The main window's rows and menu as a feature may change them.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void set_status(const std::string& text) = 0;
    virtual void set_serial(const std::string& text) = 0;
    virtual void set_hardware(const std::string& text) = 0;
    virtual void set_mode(const std::string& text) = 0;
    // The box below the status rows that the settings pages and the tools
    // panel join after identification.
    virtual GtkWidget* content_box() = 0;
    // The scrolled area's height request (CONTENT_HEIGHT_WITH_PAGES once a
    // unit is identified or pages are prepared).
    virtual void set_content_height(int height) = 0;
    // The message window and every tool window, in their fixed order.
    virtual void close_tool_windows() = 0;
    // The menu items' rules (sensitivity, visibility, label) asked again,
    // after a feature changed what they depend on.
    virtual void update_menu() = 0;
    // A note after the program's name in the window title; "" for none.
    virtual void set_title_note(const std::string& note) = 0;
    // The notice line at the foot of the main window: what went wrong in
    // the background (a check at start-up, a server away) without a window
    // that waits for OK. Each `source` has at most one notice; "" takes it
    // away, and the line is hidden while no source has one.
    virtual void set_notice(const std::string& source, const std::string& text) = 0;
};

struct Services {
    Link& link;
    Clock& clock;
    EventPump& events;
    Dialogs& dialogs;
    UnitFacts& facts;
    Settings& settings;
    // The console's text log: every floor may append to it; remote access
    // empties it.
    ConsoleLog& console_log;
    Session& session;
    Fonts& fonts;
    WidgetKit& widget_kit;
    BusyCursor& busy;
    SaveMark& save_mark;
    Shell& shell;
    // The main window (the parent of questions and choosers).
    GtkWidget* main_window;
    // The program was started maximised ("maximized" on the command line,
    // or a screen too small for the main window); not whether the main
    // window is maximised now.
    bool start_maximized = false;
};

}  // namespace qv
