// The "Console" window: a row of the command and data entries with "Send",
// "Autoscroll", "Response", "Filter" and the log-file button, above a
// fixed-pitch text view of the console log (through the filter). The log
// itself lives on without the window; the window only shows it.
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "console/command_history.h"
#include "console/console_filter.h"
#include "console/console_send.h"
#include "link/link.h"
#include "platform/clock.h"
#include "platform/console_log.h"
#include "settings/settings.h"
#include "ui/dialogs_gtk.h"

namespace qv {

class ConsoleWindow {
public:
    ConsoleWindow(Link& link, Clock& clock, Dialogs& dialogs, Settings& settings,
                  PangoFontDescription* mono_font, ConsoleLog& log);
    ~ConsoleWindow();
    ConsoleWindow(const ConsoleWindow&) = delete;
    ConsoleWindow& operator=(const ConsoleWindow&) = delete;

    // Shows the window, or presents it when it is open (Control+S).
    void open_console();
    // Destroys the window and forgets it; the log keeps growing.
    void close_console();
    bool is_open() const { return console_window != nullptr; }

    // The send action (the "Send" button, Return in an entry).
    void send();
    // Up (-1) or Down (+1) in an entry: browse the history.
    void browse_history(int step);
    // F8: empty the log and the view.
    void clear_console();
    // The "Filter" button switched on or off.
    void filter_toggled();
    // The log-file button.
    void log_file_clicked();
    // Redraws the view from the whole log through the filter.
    void rebuild_view();
    // The view's whole text.
    std::string view_text() const;

    // The save dialog of the log-file button: a path, or none when
    // cancelled. Starts in `folder`; `chosen_folder` receives the folder
    // the dialog ended in. Replaceable for tests.
    std::function<std::optional<std::string>(const std::string& folder, std::string& chosen_folder)>
        choose_log_file;
    // The filter dialog: true on "OK" with `filter` updated from it, false
    // on "Cancel" or when it was closed. Replaceable for tests.
    std::function<bool(ConsoleFilter& filter)> run_filter_dialog;
    // The capital "S" in the text view (the message sound's settings).
    std::function<void()> sound_settings_key;

    CommandHistory history;
    ConsoleFilter filter;
    ConsoleSender sender;

    GtkWidget* console_window = nullptr;
    GtkWidget* command_entry = nullptr;
    GtkWidget* data_entry = nullptr;
    GtkWidget* send_button = nullptr;
    GtkWidget* autoscroll_check = nullptr;
    GtkWidget* response_check = nullptr;
    GtkWidget* filter_button = nullptr;
    GtkWidget* log_button = nullptr;
    GtkWidget* text_view = nullptr;
    GtkTextBuffer* text_buffer = nullptr;

private:
    static void on_destroyed(GtkWidget* widget, gpointer self);
    void on_log_append(const LogAppend& added);
    void add_lines(std::string_view text, std::string_view continued_head);
    void scroll_to_end();
    void paint_filter_button(bool red);
    void label_log_button();

    Link& link_;
    Dialogs& dialogs_;
    Settings& settings_;
    PangoFontDescription* mono_font_;
    ConsoleLog& log_;
    // Set while the filter button is switched by the program, not the user.
    bool setting_filter_button_ = false;
};

// The filter dialog ("Filter settings"): "untagged", 25 slots of an enable
// check button and a tag entry, "OK" and "Cancel". Modal.
bool run_console_filter_dialog(GtkWindow* parent, ConsoleFilter& filter);

}  // namespace qv
