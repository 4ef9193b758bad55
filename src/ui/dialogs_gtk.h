// The standard dialogs: the one non-blocking message window, the blocking
// Yes/No question and the blocking message with a row of buttons.
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <span>
#include <string>

#include "i18n/text_ids.h"
#include "platform/clock.h"
#include "platform/event_pump.h"

namespace qv {

// A button of run_button_dialog: its text and width (25 high).
struct DialogButton {
    TextId text;
    int width;
};

class Dialogs {
public:
    Dialogs(EventPump& events, Clock& clock) : events_(events), clock_(clock) {}
    ~Dialogs();
    Dialogs(const Dialogs&) = delete;
    Dialogs& operator=(const Dialogs&) = delete;

    // Replaces the message window with a new one showing text; returns at once.
    void show_message(const std::string& text);
    // Blocking; true for Yes.
    bool ask_question(GtkWindow* parent, const std::string& text);
    // A question whose Yes destroys data: No is its default answer and has
    // the focus, so Enter answers No. Blocking; true for Yes.
    bool ask_destructive_question(GtkWindow* parent, const std::string& text);
    // A message-type window with `text` and a row of buttons; blocks until
    // one is pressed (its index is returned) or the window is destroyed
    // from elsewhere (-1). `bottom_spacer`: 10 pixels below the row.
    int run_button_dialog(const std::string& text, std::span<const DialogButton> buttons,
                          bool bottom_spacer);
    // Destroy the message window if it exists and empty the reference.
    void destroy_message_window();
    // Handle events, sleeping `sleep_ms` between rounds, until the message
    // window is gone.
    void wait_message_closed(uint32_t sleep_ms);
    // A new message-type window (modal, fixed, centred, not deletable,
    // titled "Message", kept above) that replaces the current one.
    GtkWidget* new_message_window();

    GtkWidget* message_window = nullptr;

    // The question dialog while it runs (so it can be answered from a
    // scripted event in tests).
    GtkWidget* question_dialog = nullptr;

private:
    bool ask(GtkWindow* parent, const std::string& text, bool default_no);

    EventPump& events_;
    Clock& clock_;
};

}  // namespace qv
