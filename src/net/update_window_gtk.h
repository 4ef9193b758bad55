// The update check with its real windows: the "Checking for updates..."
// window with its progress bar, the question and the message window.
#pragma once
#include <gtk/gtk.h>

#include "net/update_check.h"
#include "ui/dialogs_gtk.h"

namespace qv {

class GtkUpdateView final : public UpdateView {
public:
    explicit GtkUpdateView(Dialogs& dialogs) : dialogs_(dialogs) {}
    ~GtkUpdateView() override { destroy_window(); }

    void open_window() override;
    void set_fraction(double fraction) override;
    void set_text(const std::string& text) override;
    void hide_window() override;
    void show_window() override;
    void destroy_window() override;
    bool ask(const std::string& question) override;
    void show_message(const std::string& text) override { dialogs_.show_message(text); }
    void wait_message_closed() override { dialogs_.wait_message_closed(10); }

    GtkWidget* window = nullptr;
    GtkWidget* bar = nullptr;

private:
    Dialogs& dialogs_;
};

// The whole check with the real windows and this program's configuration.
UpdateResult run_update_check(Dialogs& dialogs, EventPump& events, Clock& clock, bool enabled,
                              UpdateConfig config = update_config_from_environment());

}  // namespace qv
