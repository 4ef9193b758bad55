// The "radio module" window: module information, the paired-device rows,
// pairing and removal buttons, the status and warning lines, and the name
// row. It draws RadioModule's data and forwards its buttons; all exchanges
// are RadioModule's.
#pragma once
#include <gtk/gtk.h>

#include <array>
#include <functional>
#include <vector>

#include "platform/screen.h"
#include "radio/radio_module.h"
#include "ui/busy_cursor_gtk.h"
#include "ui/dialogs_gtk.h"

namespace qv {

// The window keeps a fixed 1000 x 715 content unless the program runs
// maximised or the smallest screen is smaller than that.
constexpr int RADIO_CONTENT_WIDTH = 1000;
constexpr int RADIO_CONTENT_HEIGHT = 715;
bool radio_window_fixed_size(bool program_maximized, const ScreenMinima& minima);

class RadioModuleWindow final : public RadioModuleView {
public:
    RadioModuleWindow(Link& link, Clock& clock, EventPump& events, RadioShared& shared,
                      Dialogs& dialogs, BusyCursor& busy);
    ~RadioModuleWindow() override;
    RadioModuleWindow(const RadioModuleWindow&) = delete;
    RadioModuleWindow& operator=(const RadioModuleWindow&) = delete;

    void open() { module.open_radio_window(); }
    void close() { module.close_radio_window(); }
    bool is_open() const { return module.is_open(); }
    void poll() { module.radio_window_poll(); }

    // Whether the program runs maximised, and the screen minima; the
    // defaults: not maximised, the displays' work areas.
    std::function<bool()> program_maximized;
    std::function<ScreenMinima()> screen;

    // RadioModuleView
    void show_message(const std::string& text) override { dialogs_.show_message(text); }
    bool ask_question(const std::string& text) override;
    void busy_on() override { busy_.busy_on(); }
    void busy_off() override { busy_.busy_off(); }
    void build() override;
    void destroy() override;
    void present() override;
    void refresh() override;
    void set_name_entry(const std::string& text) override;

    RadioModule module;

    // Widgets, for the window's own handlers and tests.
    struct Row {
        GtkWidget* box = nullptr;
        GtkWidget* icons = nullptr;  // the button icons area
        GtkWidget* placeholder = nullptr;
        GtkWidget* name = nullptr;  // insensitive button, the device name
        GtkWidget* type_cell = nullptr;
        GtkWidget* level_cell = nullptr;
        GtkWidget* signal_cell = nullptr;
        GtkWidget* signal_label = nullptr;
        GtkWidget* erase = nullptr;
        // What is drawn, so unchanged rows are left alone.
        bool drawn_loaded = false;
        std::vector<IconImage> drawn_icons;
        int drawn_type = -2;
        int drawn_level = -2;
        int drawn_signal = -2;
        int drawn_heard = -1;
    };
    GtkWidget* radio_window = nullptr;
    GtkWidget* scrolled = nullptr;
    GtkWidget* info_label = nullptr;
    std::array<Row, RADIO_ROWS> rows{};
    GtkWidget* erase_all_button = nullptr;
    GtkWidget* pairing_button = nullptr;
    GtkWidget* reset_button = nullptr;
    GtkWidget* status_label = nullptr;
    GtkWidget* warning_label = nullptr;
    GtkWidget* name_label = nullptr;
    GtkWidget* name_entry = nullptr;
    GtkWidget* change_button = nullptr;
    GtkWidget* default_button = nullptr;
    GtkWidget* password_button = nullptr;
    GtkWidget* full_id_window = nullptr;

    // Control+Shift+A: the full-ID window.
    bool key_pressed(guint keyval, guint state);

private:
    void build_row(GtkWidget* box, int index);
    void draw_row(int index);
    static void on_destroyed(GtkWidget* widget, gpointer self);

    Dialogs& dialogs_;
    BusyCursor& busy_;
};

}  // namespace qv
