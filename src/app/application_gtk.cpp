#include "app/application_gtk.h"

#include <cstdlib>

#include "app/bootloader_dialog_gtk.h"
#include "app/shortcuts.h"
#include "firmware/firmware_install_gtk.h"
#include "i18n/ui_text.h"
#include "link/commands.h"

namespace qv {

Application::Application(HidBus& bus, Clock& clock_, const AppOptions& opts, Settings settings_)
    : options(opts), settings(std::move(settings_)), clock(clock_), link(bus, clock_), fonts(), dialogs(events, clock_),
      window((fonts.create(), fonts), opts.start_maximized),
      identification(link, facts, *this, events, options.skip_version_check),
      loop(link, clock_, events, *this, identification, nullptr), busy(clock_, events)
{
    busy.set_main_window(window.main_window);

    settings_pages.set_pin_item_visible = [this](bool v) { window.set_pin_item_visible(v); };
    settings_pages.busy_on = [this] { busy.busy_on(); };
    settings_pages.busy_off = [this] { busy.busy_off(); };
    settings_pages.on_change_firmware = [this](int64_t level) {
        change_firmware(*this, CATALOGUE_MATCH_UNIT, level);
    };
    tools_panel.actions.load_defaults = [this] { settings_pages.restore_defaults(); };
    tools_panel.actions.load_configuration = [this] {
        settings_pages.load_configuration(LOAD_FROM_UNIT);
    };
    tools_panel.actions.write_configuration = [this] { settings_pages.write_configuration(); };
    menu_actions.load_configuration_file = [this] { settings_pages.load_configuration_file(); };
    menu_actions.save_configuration_file = [this] { settings_pages.save_configuration_file(); };
    tools_panel.actions.open_event_memory = [this] { event_memory.open(); };
    loop.add_poll_routine(4, "event_memory_poll", [this] { return event_memory.is_open(); },
                          [this] { event_memory.event_memory_poll(); });
    // close_tool_windows order: message window, console, signal monitor,
    // additional modules and module tests, event memory, diagnostics,
    // VEV-IVADOR, radio monitor, radio module.
    add_tool_window_closer([this] { event_memory.close(); });
    window.on_delete = [this] { exit_program(); };
    dialogs.exit_program = [this] { exit_program(); };
    dialogs.change_firmware = [this] {
        if (flash_choose_file)
            flash_choose_file();
    };
    dialogs.try_again = [this] { link.close_link(); };
    menu_actions.device_reset = [this] { device_reset(); };
    menu_actions.toggle_update_check = [this] { toggle_update_check(); };
    menu_actions.auto_flash_key = [this](guint key, guint state) {
        if (!is_auto_flash_key(key, state))
            return false;
        if (choose_watched_folder)
            choose_watched_folder();
        return true;
    };
    menu_actions.console_key = [this](guint key, guint state) {
        if (!is_console_key(key, state))
            return false;
        if (open_console)
            open_console();
        return true;
    };
}

Application::~Application() = default;

void Application::build_window(const std::vector<GtkWidget*>& extra_menus)
{
    window.build_menu_bar(menu_actions, settings.update_check, extra_menus);
    window.build_status_rows();
    window.show();
}

void Application::exit_program()
{
    link.close_link();
    std::exit(0);
}

void Application::add_tool_window_closer(std::function<void()> close)
{
    tool_window_closers_.push_back(std::move(close));
}

void Application::close_tool_windows()
{
    dialogs.destroy_message_window();
    for (auto& close : tool_window_closers_)
        close();
}

void Application::device_reset()
{
    if (!link.is_open())
        return;
    link.send_command(cmd::DEVICE_RESET, nullptr, 0);
    dialogs.show_message("Reset OK");
}

void Application::toggle_update_check()
{
    settings.update_check = !settings.update_check;
    settings.save_settings();
    window.set_update_check_label(settings.update_check);
    if (settings.update_check && update_check) {
        std::string text = update_check();
        if (!text.empty())
            dialogs.show_message(text);
    }
}

void Application::pop_down_combo()
{
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window.main_window));
    if (!focus)
        return;
    GtkWidget* parent = gtk_widget_get_parent(focus);
    if (parent && g_str_has_prefix(G_OBJECT_TYPE_NAME(parent), "GtkComboBox"))
        gtk_combo_box_popdown(GTK_COMBO_BOX(parent));
}

void Application::tear_down()
{
    // Nothing may mark unsaved changes on a Save button that is going away.
    save_mark.set_button(nullptr);
    settings_pages.destroy();
    tools_panel.destroy();
    window.set_pin_item_visible(false);
    close_tool_windows();
}

void Application::show_searching()
{
    window.set_status(ui_text(2));
    window.set_serial("");
    window.set_hardware("");
}

void Application::show_please_wait()
{
    window.set_status(ui_text(3));
}

void Application::bootloader_dialog()
{
    link.release_handle();
    BootloaderChoice choice = run_bootloader_dialog(dialogs);
    switch (choice) {
    case BootloaderChoice::Program:
        if (flash_in_bootloader)
            flash_in_bootloader();
        break;
    case BootloaderChoice::RemoteAccess:
        if (open_remote_access)
            open_remote_access();
        break;
    case BootloaderChoice::Exit:
        exit_program();
    case BootloaderChoice::Closed:
        break;
    }
}

bool Application::ask_remove_can_analyzer()
{
    return dialogs.ask_question(GTK_WINDOW(window.main_window), ui_text(345));
}

void Application::firmware_error_dialog(const std::string& text)
{
    dialogs.firmware_error_dialog(text);
}

void Application::unit_accepted()
{
    // The pages show the PIN item for firmware that has a service PIN.
    settings_pages.build(window.content_box);
    tools_panel.build(window.content_box);
    window.set_content_height(705);
    settings_pages.load_configuration(LOAD_SILENT);
}

}  // namespace qv
