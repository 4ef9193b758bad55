// The main window: status header, menu bar, and the content box that the
// settings pages and the tools panel join after identification.
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace qv {

// The eight shared fonts, created once at start-up.
struct Fonts {
    PangoFontDescription* arial9 = nullptr;
    PangoFontDescription* arial8 = nullptr;
    PangoFontDescription* arial7 = nullptr;
    PangoFontDescription* arial18 = nullptr;
    PangoFontDescription* arial12 = nullptr;
    PangoFontDescription* arial10_bold = nullptr;
    PangoFontDescription* arial14 = nullptr;
    PangoFontDescription* courier10 = nullptr;

    void create();
    ~Fonts();
};

// What the menu items do. Empty actions do nothing yet.
struct MenuActions {
    std::function<void()> change_firmware;           // 207
    std::function<void()> firmware_from_file;        // 206
    std::function<void()> device_reset;              // 187
    std::function<void()> toggle_update_check;       // 212 / 213
    std::function<void()> radio_firmware_update;     // 246
    std::function<void()> radio_firmware_wireless;   // 379
    std::function<void()> load_configuration_file;   // 196
    std::function<void()> save_configuration_file;   // 195
    std::function<void()> change_pin;                // 198
    std::function<void()> enable_remote_access;      // 274
    std::function<bool(guint keyval, guint state)> auto_flash_key;  // Control+Alt+F
    std::function<bool(guint keyval, guint state)> console_key;     // Control+S
};

class MainWindow {
public:
    // Builds the window, its handlers, the scrolled area and content box.
    // maximized: start maximised and resizable; else fixed 1010 x 680.
    MainWindow(Fonts& fonts, bool maximized);
    ~MainWindow();

    // The menu bar with Tools, then the extra menus (Language, Themes).
    void build_menu_bar(const MenuActions& actions, bool update_check_on,
                        const std::vector<GtkWidget*>& extra_menus);
    // The header row with logo, status, serial, hardware and mode labels.
    void build_status_rows();
    void show();

    void set_status(const std::string& text);
    void set_serial(const std::string& text);
    void set_hardware(const std::string& text);
    void set_mode(const std::string& text);
    void set_update_check_label(bool update_check_on);
    void set_pin_item_visible(bool visible);
    // The scrolled area's size request (705 high after identification).
    void set_content_height(int height);

    // The window's delete handler: connected to "delete-event".
    std::function<void()> on_delete;

    GtkWidget* main_window = nullptr;
    GtkWidget* scrolled = nullptr;
    GtkWidget* content_box = nullptr;
    GtkWidget* status_label = nullptr;
    GtkWidget* serial_label = nullptr;
    GtkWidget* hardware_label = nullptr;
    GtkWidget* mode_label = nullptr;
    GtkWidget* tools_item = nullptr;
    GtkWidget* update_check_label = nullptr;
    GtkWidget* pin_item = nullptr;
    bool maximized;

private:
    Fonts& fonts_;
    MenuActions actions_;
};

}  // namespace qv
