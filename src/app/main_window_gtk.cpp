#include "app/main_window_gtk.h"

#include "i18n/ui_text.h"
#include "platform/screen.h"
#include "resources/logo_gtk.h"
#include "ui/widgets_gtk.h"

namespace qv {

void Fonts::create()
{
    arial9 = pango_font_description_from_string("Arial 9");
    arial8 = pango_font_description_from_string("Arial 8");
    arial7 = pango_font_description_from_string("Arial 7");
    arial18 = pango_font_description_from_string("Arial 18");
    arial12 = pango_font_description_from_string("Arial 12");
    arial10_bold = pango_font_description_from_string("Arial 10 Bold");
    arial14 = pango_font_description_from_string("Arial 14");
    courier10 = pango_font_description_from_string("Courier 10");
}

Fonts::~Fonts()
{
    for (PangoFontDescription* f :
         {arial9, arial8, arial7, arial18, arial12, arial10_bold, arial14, courier10})
        if (f)
            pango_font_description_free(f);
}

namespace {

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* w = static_cast<MainWindow*>(data);
    if (w->on_delete)
        w->on_delete();
    return TRUE;  // the exit handler decides; the window is never just hidden
}

void activate_action(GtkMenuItem*, gpointer data)
{
    auto* action = static_cast<std::function<void()>*>(data);
    if (*action)
        (*action)();
}

}  // namespace

MainWindow::MainWindow(Fonts& fonts, bool maximized_) : maximized(maximized_), fonts_(fonts)
{
    main_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    char title[128];
    g_snprintf(title, sizeof title, ui_text(272), 3, 76, 0);
    gtk_window_set_title(GTK_WINDOW(main_window), title);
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

void MainWindow::build_menu_bar(const MenuActions& actions, bool update_check_on,
                                const std::vector<GtkWidget*>& extra_menus)
{
    actions_ = actions;
    GtkWidget* bar = gtk_menu_bar_new();
    gtk_box_pack_start(GTK_BOX(content_box), bar, FALSE, FALSE, 0);

    tools_item = new_menu_item(ui_text(21));
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), tools_item);
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(tools_item), menu);

    struct Item {
        int text;
        std::function<void()>* action;
    };
    const Item items[] = {
        {207, &actions_.change_firmware},
        {206, &actions_.firmware_from_file},
        {187, &actions_.device_reset},
        {update_check_on ? 213 : 212, &actions_.toggle_update_check},
        {246, &actions_.radio_firmware_update},
        {379, &actions_.radio_firmware_wireless},
        {196, &actions_.load_configuration_file},
        {195, &actions_.save_configuration_file},
        {198, &actions_.change_pin},
        {274, &actions_.enable_remote_access},
    };
    for (const Item& it : items) {
        GtkWidget* mi = new_menu_item(ui_text(it.text));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), mi);
        g_signal_connect(mi, "activate", G_CALLBACK(activate_action), it.action);
        if (it.action == &actions_.toggle_update_check)
            update_check_label = child_label(mi);
        if (it.action == &actions_.change_pin)
            pin_item = mi;
    }
    // Shown by the settings pages for firmware that has a service PIN.
    gtk_widget_hide(pin_item);

    for (GtkWidget* m : extra_menus)
        if (m)
            gtk_menu_shell_append(GTK_MENU_SHELL(bar), m);
    gtk_widget_show(bar);

    // Control+Alt+F first, then Control+S.
    g_signal_connect(main_window, "key_press_event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* ev, gpointer d) -> gboolean {
                         auto* a = static_cast<MenuActions*>(d);
                         return a->auto_flash_key && a->auto_flash_key(ev->keyval, ev->state);
                     }),
                     &actions_);
    g_signal_connect(main_window, "key_press_event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* ev, gpointer d) -> gboolean {
                         auto* a = static_cast<MenuActions*>(d);
                         return a->console_key && a->console_key(ev->keyval, ev->state);
                     }),
                     &actions_);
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
        gtk_label_set_text(GTK_LABEL(update_check_label), ui_text(update_check_on ? 213 : 212));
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
    if (!maximized)
        gtk_widget_set_size_request(scrolled, MAIN_WIDTH, height);
}

}  // namespace qv
