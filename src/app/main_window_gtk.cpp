#include "app/main_window_gtk.h"

#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "platform/screen.h"
#include "qv_version.h"
#include "resources/logo_gtk.h"
#include "ui/widgets_gtk.h"

namespace qv {

namespace {

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* w = static_cast<MainWindow*>(data);
    if (w->on_delete)
        w->on_delete();
    return TRUE;  // the exit handler decides; the window is never just hidden
}

struct MenuEntryText {
    MenuItem item;
    TextId text;
};

// The item says what choosing it does: switch the check off while it is on.
TextId update_check_text(bool update_check_on)
{
    return update_check_on ? TXT_NO_CHECK_UPDATES_AT_STARTUP : TXT_CHECK_UPDATES_AT_STARTUP;
}

// The Tools menu in menu order with each item's text (the update check's
// item is labelled by the setting).
constexpr MenuEntryText TOOLS_MENU[] = {
    {MenuItem::ChangeFirmware, TXT_MENU_CHANGE_FIRMWARE},
    {MenuItem::FirmwareFromFile, TXT_FIRMWARE_UPDATE_FROM_FILE},
    {MenuItem::DeviceReset, TXT_DEVICE_RESET},
    {MenuItem::UpdateCheck, TXT_CHECK_UPDATES_AT_STARTUP},
    {MenuItem::RadioFirmwareUpdate, TXT_RADIO_FIRMWARE_UPDATE},
    {MenuItem::RadioFirmwareWireless, TXT_RADIO_FIRMWARE_UPDATE_OTA},
    {MenuItem::PrepareConfiguration, TXT_PREPARE_CONFIGURATION},
    {MenuItem::LoadConfigurationFile, TXT_LOAD_CONFIG_FROM_FILE},
    {MenuItem::SaveConfigurationFile, TXT_SAVE_CONFIG_TO_FILE},
    {MenuItem::CompareConfiguration, TXT_MENU_COMPARE_CONFIG},
    {MenuItem::ChangePin, TXT_CHANGE_PIN},
    {MenuItem::RemoteAccess, TXT_ENABLE_REMOTE_ACCESS},
    {MenuItem::UnitHistory, TXT_MENU_UNIT_HISTORY},
};
static_assert(std::size(TOOLS_MENU) == MENU_ITEM_COUNT);

}  // namespace

MainWindow::MainWindow(Fonts& fonts, bool maximized_) : maximized(maximized_), fonts_(fonts)
{
    main_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    title_ = format_text(TXT_MAIN_TITLE, {VERSION_MAJOR, VERSION_MINOR, VERSION_PATCH});
    gtk_window_set_title(GTK_WINDOW(main_window), title_.c_str());
    g_signal_connect(main_window, "delete-event", G_CALLBACK(on_delete_event), this);
    gtk_container_set_border_width(GTK_CONTAINER(main_window), 4);

    scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(main_window), scrolled);
    content_box = gtk_vbox_new(FALSE, 0);
    gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(scrolled), content_box);

    if (maximized) {
        gtk_window_maximize(GTK_WINDOW(main_window));
    } else {
        gtk_widget_set_size_request(scrolled, MAIN_WIDTH, MAIN_HEIGHT);
        gtk_window_set_resizable(GTK_WINDOW(main_window), FALSE);
    }
}

MainWindow::~MainWindow()
{
    if (main_window)
        gtk_widget_destroy(main_window);
}

void MainWindow::build_menu_bar(const FeatureRegistry& features, bool update_check_on,
                                const std::vector<GtkWidget*>& extra_menus)
{
    features_ = &features;
    GtkWidget* bar = gtk_menu_bar_new();
    gtk_box_pack_start(GTK_BOX(content_box), bar, FALSE, FALSE, 0);

    tools_item = new_menu_item(ui_text(TXT_TOOLS));
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), tools_item);
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(tools_item), menu);

    for (std::size_t i = 0; i < MENU_ITEM_COUNT; ++i) {
        const MenuEntryText& entry = TOOLS_MENU[i];
        TextId text =
            entry.item == MenuItem::UpdateCheck ? update_check_text(update_check_on) : entry.text;
        GtkWidget* mi = new_menu_item(ui_text(text));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), mi);
        bindings_[i] = {&features, entry.item};
        g_signal_connect(mi, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                             auto* b = static_cast<ItemBinding*>(data);
                             b->features->run_menu_action(b->item);
                         }),
                         &bindings_[i]);
        menu_items[static_cast<std::size_t>(entry.item)] = mi;
    }
    update_check_label = child_label(menu_items[static_cast<std::size_t>(MenuItem::UpdateCheck)]);
    pin_item = menu_items[static_cast<std::size_t>(MenuItem::ChangePin)];
    // Shown by the settings pages for firmware that has a service PIN.
    gtk_widget_hide(pin_item);
    set_unit_identified(false);

    for (GtkWidget* m : extra_menus)
        if (m)
            gtk_menu_shell_append(GTK_MENU_SHELL(bar), m);
    gtk_widget_show(bar);

    g_signal_connect(main_window, "key_press_event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* ev, gpointer d) -> gboolean {
                         auto* w = static_cast<MainWindow*>(d);
                         return w->on_key && w->on_key(ev->keyval, ev->state);
                     }),
                     this);
}

void MainWindow::set_unit_identified(bool identified)
{
    unit_identified_ = identified;
    update_menu();
}

void MainWindow::update_menu()
{
    if (!features_)
        return;
    for (std::size_t i = 0; i < MENU_ITEM_COUNT; ++i) {
        const auto item = static_cast<MenuItem>(i);
        if (menu_items[i] && features_->menu_has_sensitivity(item))
            gtk_widget_set_sensitive(menu_items[i],
                                     features_->menu_sensitive(item, unit_identified_));
    }
}

void MainWindow::set_title_note(const std::string& note)
{
    const std::string title = note.empty() ? title_ : title_ + " - " + note;
    gtk_window_set_title(GTK_WINDOW(main_window), title.c_str());
}

void MainWindow::build_status_rows()
{
    GtkWidget* header = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content_box), header, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(header), sized_label("", 5, 5), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(header), new_logo_image(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(header), sized_label("", 10, 10), FALSE, FALSE, 0);
    GtkWidget* rows = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(header), rows, TRUE, TRUE, 0);

    GtkWidget* status_row = gtk_hbox_new(FALSE, 1);
    gtk_box_pack_start(GTK_BOX(rows), status_row, FALSE, FALSE, 1);
    gtk_box_pack_start(GTK_BOX(status_row), sized_label("", 10, 18), TRUE, FALSE, 0);
    status_label = font_label("", fonts_.arial18);
    gtk_misc_set_alignment(GTK_MISC(status_label), 0.5f, 0.5f);
    gtk_box_pack_start(GTK_BOX(status_row), status_label, TRUE, TRUE, 0);
    hardware_label = sized_label("", 300, 10);
    gtk_misc_set_alignment(GTK_MISC(hardware_label), 1.0f, 0.5f);
    gtk_box_pack_start(GTK_BOX(status_row), hardware_label, FALSE, FALSE, 0);

    GtkWidget* second = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(rows), second, FALSE, FALSE, 1);
    serial_label = font_label("", fonts_.arial12);
    gtk_misc_set_alignment(GTK_MISC(serial_label), 0.5f, 0.0f);
    gtk_box_pack_start(GTK_BOX(second), serial_label, TRUE, TRUE, 1);
    mode_label = font_label("", fonts_.arial18);
    GdkColor red = colour_from_rgb(0xFF0000);
    gtk_widget_modify_fg(mode_label, GTK_STATE_NORMAL, &red);
    gtk_box_pack_start(GTK_BOX(second), mode_label, FALSE, FALSE, 1);
    gtk_box_pack_start(GTK_BOX(second), sized_label("", 280, 10), FALSE, FALSE, 1);
    gtk_widget_show_all(header);
}

void MainWindow::show()
{
    gtk_widget_show(content_box);
    gtk_widget_show_all(scrolled);
    if (pin_item)
        gtk_widget_hide(pin_item);
    gtk_widget_show(main_window);
}

void MainWindow::set_status(const std::string& text)
{
    gtk_label_set_text(GTK_LABEL(status_label), text.c_str());
}
void MainWindow::set_serial(const std::string& text)
{
    gtk_label_set_text(GTK_LABEL(serial_label), text.c_str());
}
void MainWindow::set_hardware(const std::string& text)
{
    gtk_label_set_text(GTK_LABEL(hardware_label), text.c_str());
}
void MainWindow::set_mode(const std::string& text)
{
    gtk_label_set_text(GTK_LABEL(mode_label), text.c_str());
}

void MainWindow::set_update_check_label(bool update_check_on)
{
    if (update_check_label)
        gtk_label_set_text(GTK_LABEL(update_check_label),
                           ui_text(update_check_text(update_check_on)));
}

void MainWindow::set_pin_item_visible(bool visible)
{
    if (!pin_item)
        return;
    if (visible)
        gtk_widget_show(pin_item);
    else
        gtk_widget_hide(pin_item);
}

void MainWindow::set_content_height(int height)
{
    // Also when maximised: a window the user restores from maximised would
    // otherwise shrink the content to a sliver.
    gtk_widget_set_size_request(scrolled, MAIN_WIDTH, height);
}

}  // namespace qv
