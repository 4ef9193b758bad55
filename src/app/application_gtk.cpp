#include "app/application_gtk.h"

#include "i18n/text_format.h"
#include "link/hid_hidapi.h"

#include <cstdlib>

#include "app/bootloader_dialog_gtk.h"
#include "app/features_gtk.h"
#include "app/shortcuts.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "link/commands.h"

namespace qv {

namespace {

const char* poll_name(PollSlot slot)
{
    switch (slot) {
    case PollSlot::SignalMonitor: return "signal_monitor_poll";
    case PollSlot::RadioMonitor: return "radio_monitor_poll";
    case PollSlot::Diagnostics: return "diagnostics_poll";
    case PollSlot::EventMemory: return "event_memory_poll";
    case PollSlot::RadioModule: return "radio_module_poll";
    case PollSlot::VevIvador: return "vev_ivador_poll";
    case PollSlot::ModuleTests: return "module_tests_poll";
    case PollSlot::WatchedFolder: return "auto_flash_poll";
    }
    return "";
}

// The main loop's check of the CAN analyzer, on what serial/ registered.
class HookedCanAnalyzerCheck final : public CanAnalyzerCheck {
public:
    explicit HookedCanAnalyzerCheck(const CanAnalyzerHooks& hooks) : hooks_(hooks) {}
    void can_analyzer_detect() override { hooks_.detect(); }
    CanAnalyzerState can_analyzer_state() const override { return hooks_.state(); }
    void set_can_analyzer_state(CanAnalyzerState state) override { hooks_.set_state(state); }
    void write(const std::string& bytes) override { hooks_.write(bytes); }
    void can_analyzer_close() override { hooks_.close(); }

private:
    CanAnalyzerHooks hooks_;
};

}  // namespace

Application::Application(HidBus& bus_, Clock& clock_, const AppOptions& opts, Settings settings_)
    : bus(bus_),
      options(opts),
      settings(std::move(settings_)),
      clock(clock_),
      link(bus_, clock_),
      fonts(),
      dialogs(events, clock_),
      window((fonts.create(), fonts), opts.start_maximized),
      identification(link, facts, *this, events, options.skip_version_check),
      loop(link, session, clock_, events, *this, identification, nullptr),
      busy(clock_, events),
      console_log(clock_),
      services{link,    clock_, events,     dialogs, facts,     settings, console_log,
               session, fonts,  widget_kit, busy,    save_mark, *this,    window.main_window},
      features([this](PollSlot slot, std::function<bool()> active, std::function<void()> poll) {
          if (slot == PollSlot::WatchedFolder) {
              loop.folder_watched = std::move(active);
              loop.auto_flash_poll = std::move(poll);
          } else {
              loop.add_poll_routine(static_cast<int>(slot), poll_name(slot), std::move(active),
                                    std::move(poll));
          }
      })
{
    busy.set_main_window(window.main_window);

    features.add_tool_window_closer(ToolWindow::Message,
                                    [this] { dialogs.destroy_message_window(); });
    features.set_menu_action(
        MenuItem::DeviceReset, [this] { device_reset(); }, true);
    features.set_menu_action(MenuItem::UpdateCheck, [this] { toggle_update_check(); });
    register_features(services, features);
    const CanAnalyzerHooks& analyzer = features.can_analyzer();
    if (analyzer.detect && analyzer.state && analyzer.set_state && analyzer.write &&
        analyzer.close) {
        can_analyzer_check_ = std::make_unique<HookedCanAnalyzerCheck>(analyzer);
        loop.set_can_analyzer(can_analyzer_check_.get());
    }

    window.on_delete = [this] { exit_program(); };
    window.on_key = [this](guint key, guint state) {
        // Control+Alt+F first: it holds Control too.
        if (is_auto_flash_key(key, state)) {
            features.run_shortcut(Shortcut::WatchedFolder);
            return true;
        }
        if (is_console_key(key, state)) {
            features.run_shortcut(Shortcut::Console);
            return true;
        }
        return false;
    };
    dialogs.exit_program = [this] { exit_program(); };
    dialogs.change_firmware = [this] { features.run_flow(Flow::ProgramFromFile); };
    dialogs.try_again = [this] { link.close_link(); };
}

Application::~Application() = default;

void Application::build_window(const std::vector<GtkWidget*>& extra_menus)
{
    window.build_menu_bar(features, settings.update_check, extra_menus);
    window.build_status_rows();
    window.show();
}

void Application::exit_program()
{
    link.close_link();
    std::exit(0);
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
    if (settings.update_check) {
        std::string text = features.run_update_check();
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
    // The tools panel forgets its Save button before it goes, so nothing
    // marks a button that is going away; a panel below pages prepared
    // without a unit stays, and keeps its button and mark.
    features.tear_down();
    window.set_pin_item_visible(false);
    window.set_unit_identified(false);
    close_tool_windows();
}

void Application::show_searching()
{
    // A programmer this user may not open: say what to install instead of
    // searching for ever.
    window.set_status(bus.open_denied()
                          ? format_text(TXT_PROGRAMMER_NO_PERMISSION, {UDEV_RULE_PATH})
                          : std::string(ui_text(TXT_SEARCHING)));
    window.set_serial("");
    window.set_hardware("");
}

void Application::show_please_wait()
{
    window.set_status(ui_text(TXT_PLEASE_WAIT));
}

void Application::bootloader_dialog()
{
    link.release_handle();
    switch (run_bootloader_dialog(dialogs)) {
    case BootloaderChoice::Program: features.run_flow(Flow::ProgramInBootloader); break;
    case BootloaderChoice::RemoteAccess: features.run_flow(Flow::RemoteAccess); break;
    case BootloaderChoice::Exit: exit_program();
    case BootloaderChoice::Closed: break;
    }
}

bool Application::ask_remove_can_analyzer()
{
    return dialogs.ask_question(GTK_WINDOW(window.main_window), ui_text(TXT_CAN_ANALYZER_DETECTED));
}

void Application::firmware_error_dialog(const std::string& text)
{
    dialogs.firmware_error_dialog(text);
}

void Application::unit_accepted()
{
    features.unit_accepted();
    window.set_unit_identified(true);
    window.set_content_height(CONTENT_HEIGHT_WITH_PAGES);
    features.unit_ready();
}

}  // namespace qv
