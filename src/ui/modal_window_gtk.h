// A modal window that ends in one answer, for the dialogs that run their
// own loop (the firmware version choice, the prepared configuration). The
// window's close button and its destruction from elsewhere (the program
// ending) count as Cancel.
#pragma once
#include <gtk/gtk.h>

#include <cstdint>

#include "platform/clock.h"
#include "platform/event_pump.h"

namespace qv {

class ModalWindow {
public:
    enum class Answer { None, Accept, Cancel };

    // A new modal toplevel, centred, titled `title`; not shown yet.
    explicit ModalWindow(const char* title);
    // Destroys the window if it is still there.
    ~ModalWindow();
    ModalWindow(const ModalWindow&) = delete;
    ModalWindow& operator=(const ModalWindow&) = delete;

    // nullptr once the window is gone.
    GtkWidget* window() const { return window_; }
    Answer answer() const { return answer_; }

    // The window's own accepting button ("Program", "OK"): the window stays
    // until the object goes, so its controls can still be read.
    void accept() { answer_ = Answer::Accept; }
    // Answer Cancel and destroy the window.
    void cancel();
    // A refused Accept: wait for another answer.
    void keep_open()
    {
        if (answer_ == Answer::Accept)
            answer_ = Answer::None;
    }
    // `signal` of `widget` answers Accept / Cancel.
    void accept_on(GtkWidget* widget, const char* signal = "clicked");
    void cancel_on(GtkWidget* widget, const char* signal = "clicked");

    // Handle events, sleeping `turn_ms` between rounds, until answered.
    Answer wait(EventPump& events, Clock& clock, uint32_t turn_ms);

private:
    void destroy_window();

    GtkWidget* window_ = nullptr;
    Answer answer_ = Answer::None;
};

}  // namespace qv
