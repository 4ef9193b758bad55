// The main window: status header, menu bar, and the content box that the
// settings pages and the tools panel join after identification.
#pragma once
#include <gtk/gtk.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ui/feature_registry_gtk.h"
#include "ui/fonts_gtk.h"

namespace qv {

class MainWindow {
public:
    // Builds the window, its handlers, the scrolled area and content box.
    // maximized: start maximised and resizable; else fixed 1010 x 680.
    MainWindow(Fonts& fonts, bool maximized);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The menu bar with Tools, then the extra menus (Language, Themes). Each
    // Tools item runs the action registered for it when it is chosen;
    // `features` must outlive the window.
    void build_menu_bar(const FeatureRegistry& features, bool update_check_on,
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
    // Items registered as needing an identified unit are insensitive while
    // there is none; items with a rule of their own follow it.
    void set_unit_identified(bool identified);
    // The items' sensitivity again, for the unit as last set.
    void update_menu();
    // "<title> - <note>"; the plain title for "".
    void set_title_note(const std::string& note);
    // The scrolled area's size request (705 high after identification).
    void set_content_height(int height);

    // The window's delete handler: connected to "delete-event".
    std::function<void()> on_delete;
    // Key presses on the window; true when the key was taken.
    std::function<bool(guint keyval, guint state)> on_key;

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
    // The Tools menu's items, by MenuItem.
    std::array<GtkWidget*, MENU_ITEM_COUNT> menu_items{};
    bool maximized;

private:
    struct ItemBinding {
        const FeatureRegistry* features;
        MenuItem item;
    };

    Fonts& fonts_;
    const FeatureRegistry* features_ = nullptr;
    bool unit_identified_ = false;
    std::string title_;
    std::array<ItemBinding, MENU_ITEM_COUNT> bindings_{};
};

}  // namespace qv
