// The main window: status header, menu bar, and the content box that the
// settings pages and the tools panel join after identification.
#pragma once
#include <gtk/gtk.h>

#include <deque>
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

    // The menu bar with the menus the features declared, each with its
    // items in rank order, then the extra menus (Language, Themes). Each
    // item runs the action declared for it when it is chosen; `features`
    // must outlive the window.
    void build_menu_bar(const FeatureRegistry& features,
                        const std::vector<GtkWidget*>& extra_menus);
    // The header row with logo, status, serial, hardware and mode labels.
    void build_status_rows();
    void show();

    void set_status(const std::string& text);
    void set_serial(const std::string& text);
    void set_hardware(const std::string& text);
    void set_mode(const std::string& text);
    // "Firmware variant: A" beside the firmware version; "" hides it.
    void set_variant(const std::string& text);
    // One notice per source, shown one per line at the window's foot; ""
    // takes the source's notice away. Hidden while there is none.
    void set_notice(const std::string& source, const std::string& text);
    // Items declared as needing an identified unit are insensitive while
    // there is none; items with rules of their own (sensitivity,
    // visibility, label) follow them.
    void set_unit_identified(bool identified);
    // The items' rules again, for the unit as last set.
    void update_menu();
    // The menu item declared with `text`, or nullptr.
    GtkWidget* menu_item(TextId text) const;
    // The menu bar's item of the declared menu titled `title`, or nullptr.
    GtkWidget* menu(TextId title) const;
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
    GtkWidget* variant_label = nullptr;
    GtkWidget* notice_label = nullptr;
    bool maximized;

private:
    // A built item and the declaration it stands for.
    struct ItemBinding {
        const FeatureRegistry* features;
        TextId text;
        GtkWidget* widget;
    };

    Fonts& fonts_;
    const FeatureRegistry* features_ = nullptr;
    bool unit_identified_ = false;
    std::string title_;
    GtkAccelGroup* accelerators_ = nullptr;
    GtkWidget* menu_bar_ = nullptr;
    // A deque: the signal handlers hold pointers to its elements.
    std::deque<ItemBinding> bindings_;
    std::vector<std::pair<TextId, GtkWidget*>> menus_;
    std::vector<std::pair<std::string, std::string>> notices_;  // source, text
};

}  // namespace qv
