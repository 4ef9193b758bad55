// The flashing's windows: the modal progress window, and the main window's
// labels, messages and file chooser as the run needs them.
#pragma once
#include <gtk/gtk.h>

#include "firmware/flasher.h"
#include "ui/services_gtk.h"

namespace qv {

class GtkFlashView final : public FlashView {
public:
    explicit GtkFlashView(Services& services) : s_(services) {}
    ~GtkFlashView() override;
    GtkFlashView(const GtkFlashView&) = delete;
    GtkFlashView& operator=(const GtkFlashView&) = delete;

    std::optional<std::string> choose_file() override;
    void show_message(const std::string& text) override;
    void wait_message_closed() override;
    void close_tool_windows() override;
    void empty_unit_labels() override;
    void open_progress() override;
    void set_progress_label(const std::string& text) override;
    void set_progress_text(const std::string& text) override;
    void set_progress_fraction(double fraction) override;
    void close_progress() override;

    // The progress window and its widgets while it is open.
    GtkWidget* progress_window = nullptr;
    GtkWidget* progress_label = nullptr;
    GtkWidget* progress_bar = nullptr;

private:
    Services& s_;
};

}  // namespace qv
