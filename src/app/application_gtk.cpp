/*
 * Builds the running program in its constructor and wires the main loop, the window and the
 * feature registry to one another. The registry's poll declarations become main-loop polls. The
 * shell's own menu entries and dialog buttons are declared before the features register theirs. A
 * CAN-analyzer check is attached only when the features supplied every hook. The remaining methods
 * answer the loop's and the identification's calls by driving the window, the dialogs and the
 * features.
 */
#include "app/application_gtk.h"

#include "i18n/text_format.h"
#include "link/hid_hidapi.h"

#include <cstdlib>

#include "app/features_gtk.h"
#include "i18n/language.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "link/commands.h"

namespace qv {

namespace {

// The shell's places among the features' (ranks of its own entries).
constexpr int RANK_TOOLS_MENU = 10;
// Ranks place the shell's entries among the features' entries of the same menu, tool-window list
// or dialog.
constexpr int RANK_DEVICE_RESET = 30;
constexpr int RANK_UPDATE_CHECK = 40;
constexpr int RANK_MESSAGE_WINDOW = 0;
constexpr int RANK_FIRMWARE_ERROR_EXIT = 10;
constexpr int RANK_FIRMWARE_ERROR_TRY_AGAIN = 30;
constexpr int RANK_BOOTLOADER_EXIT = 30;

// The main loop's check of the CAN analyzer, on what serial/ registered.
class HookedCanAnalyzerCheck final : public CanAnalyzerCheck {
public:
    // Keeps its own copy of the hooks and forwards each call to the matching one, so the check
    // does not depend on the registry's storage.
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

// Members are initialised in their declaration order in the header. `options` is already set when
// identification reads skip_version_check. The comma expression runs fonts.create() before the
// window receives `fonts`.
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
      features([this](const PollDeclaration& p) { loop.add_poll(p.rank, p.name, p.due, p.poll); })
{
    busy.set_main_window(window.main_window);
    services.start_maximized = opts.start_maximized;

    // The shell's entries go first, then the features', whether those come from the options' list
    // or the program's own.
    declare_shell_entries();
    if (options.register_features)
        options.register_features(services, features);
    else
        register_features(services, features);
    const CanAnalyzerHooks& analyzer = features.can_analyzer();
    // The loop was built with no analyzer check, and it keeps none unless all five hooks are set.
    if (analyzer.detect && analyzer.state && analyzer.set_state && analyzer.write &&
        analyzer.close) {
        can_analyzer_check_ = std::make_unique<HookedCanAnalyzerCheck>(analyzer);
        loop.set_can_analyzer(can_analyzer_check_.get());
    }

    window.on_delete = [this] { close_window(); };
    // Keys go to the features, and their result is the window's answer to the key event.
    window.on_key = [this](guint key, guint state) { return features.run_key(key, state); };
}

Application::~Application() = default;

void Application::declare_shell_entries()
{
    // The reset item is marked as needing a unit. The update item's mark is read from the settings
    // through the `checked` getter.
    features.add_menu({TXT_TOOLS, RANK_TOOLS_MENU});
    features.add_menu_item({.menu = TXT_TOOLS,
                            .rank = RANK_DEVICE_RESET,
                            .text = TXT_DEVICE_RESET,
                            .action = [this] { device_reset(); },
                            .needs_unit = true});
    // A check item: its mark shows whether the check runs at start-up.
    features.add_menu_item({.menu = TXT_TOOLS,
                            .rank = RANK_UPDATE_CHECK,
                            .text = TXT_CHECK_UPDATES_AT_STARTUP,
                            .action = [this] { toggle_update_check(); },
                            .checked = [this] { return settings.update_check; }});
    features.add_tool_window(
        {RANK_MESSAGE_WINDOW, "message", [this] { dialogs.destroy_message_window(); }});
    // A firmware error offers Exit and Try again; Try again closes the link. A bootloader unit
    // offers Exit only. The numbers 170 and 180 are the button widths.
    features.add_dialog_choice({ShellDialog::FirmwareError, RANK_FIRMWARE_ERROR_EXIT,
                                TXT_EXIT_PROGRAM, 170, [this] { exit_program(); }});
    features.add_dialog_choice({ShellDialog::FirmwareError, RANK_FIRMWARE_ERROR_TRY_AGAIN,
                                TXT_TRY_AGAIN, 170, [this] { link.close_link(); }});
    features.add_dialog_choice({ShellDialog::Bootloader, RANK_BOOTLOADER_EXIT, TXT_EXIT_PROGRAM,
                                180, [this] { exit_program(); }});
}

void Application::run_shell_dialog(ShellDialog dialog, const std::string& text, bool bottom_spacer)
{
    const std::vector<const DialogChoiceDeclaration*> choices = features.dialog_choices(dialog);
    std::vector<DialogButton> buttons;
    // Buttons are built in the same order as the choices, so the index the dialog returns picks
    // the matching choice.
    for (const DialogChoiceDeclaration* c : choices)
        buttons.push_back({c->text, c->width});
    const int chosen = dialogs.run_button_dialog(text, buttons, bottom_spacer);
    // A negative or out-of-range index, such as from a window destroyed elsewhere, runs nothing.
    // So does a choice that has no action.
    if (chosen >= 0 && static_cast<std::size_t>(chosen) < choices.size() &&
        choices[static_cast<std::size_t>(chosen)]->action)
        choices[static_cast<std::size_t>(chosen)]->action();
}

void Application::build_window(const std::vector<GtkWidget*>& extra_menus)
{
    window.build_menu_bar(features, extra_menus);
    window.build_status_rows();
    window.show();
}

void Application::exit_program()
{
    // std::exit does not run the destructors of local objects, so the link is closed here first.
    link.close_link();
    std::exit(0);
}

void Application::close_window()
{
    // Any feature can veto leaving, for instance over unsaved edits; then the window stays open.
    if (!features.may_leave())
        return;
    if (options.end_program)
        options.end_program();
    else
        exit_program();
}

void Application::choose_language(std::string_view code)
{
    // The current language returns before the features are asked, so choosing it never prompts.
    if (code == lang_table[lang_index()].code || !features.may_leave())
        return;
    if (options.restart_in_language)
        options.restart_in_language(code);
    else
        select_language(code);
}

void Application::device_reset()
{
    if (!link.is_open())
        return;
    // The command carries no payload. The message is shown once the command has been sent.
    link.send_command(cmd::DEVICE_RESET, nullptr, 0);
    dialogs.show_message("Reset OK");
}

void Application::toggle_update_check()
{
    settings.update_check = !settings.update_check;
    // The new value is saved and the menu rebuilt, so the check mark matches the setting.
    settings.save_settings();
    window.update_menu();
    if (settings.update_check) {
        std::string text = features.run_update_check();
        // Asked for from the menu: the answer comes in its own window, and
        // the start-up check's notice has had its answer.
        set_notice(UPDATE_NOTICE, "");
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
    // A focused widget inside a combo box has the combo as its parent, so a type name starting
    // with "GtkComboBox" identifies it and its popup is closed.
    if (parent && g_str_has_prefix(G_OBJECT_TYPE_NAME(parent), "GtkComboBox"))
        gtk_combo_box_popdown(GTK_COMBO_BOX(parent));
}

void Application::tear_down()
{
    // The tools panel forgets its Save button before it goes, so nothing
    // marks a button that is going away; a panel below pages prepared
    // without a unit stays, and keeps its button and mark.
    features.tear_down();
    // The features go first, then the window drops the identified state, then the tool windows
    // close.
    window.set_unit_identified(false);
    close_tool_windows();
}

void Application::show_searching()
{
    // Only the first call of a search sets the start time, and show_please_wait clears it. If the
    // search began at 10000 ms, a call at 15000 ms is 5000 ms in, which reaches
    // SEARCH_HINT_AFTER_MS and adds the hint.
    if (!searching_since_)
        searching_since_ = clock.now_ms();
    // A programmer this user may not open: say what to install instead of
    // searching for ever. A search that finds nothing for a while says what
    // to check.
    std::string status = ui_text(TXT_SEARCHING);
    // A denied open replaces the searching text altogether and takes precedence over the hint.
    if (bus.open_denied())
        status = format_text(TXT_PROGRAMMER_NO_PERMISSION, {UDEV_RULE_PATH});
    else if (clock.now_ms() - *searching_since_ >= SEARCH_HINT_AFTER_MS)
        status += "\n" + format_text(TXT_NO_PROGRAMMER_HINT, {UDEV_RULE_PATH});
    window.set_status(status);
    window.set_serial("");
    window.set_variant("");
    window.set_hardware("");
}

void Application::show_please_wait()
{
    // Resetting here makes the next search count from zero again.
    searching_since_.reset();
    window.set_status(ui_text(TXT_PLEASE_WAIT));
}

void Application::bootloader_dialog()
{
    // The handle is released before the dialog, which blocks until a button is chosen.
    link.release_handle();
    run_shell_dialog(ShellDialog::Bootloader, ui_text(TXT_NOT_PROGRAMMED), false);
}

bool Application::ask_remove_can_analyzer()
{
    return dialogs.ask_question(GTK_WINDOW(window.main_window), ui_text(TXT_CAN_ANALYZER_DETECTED));
}

void Application::firmware_error_dialog(const std::string& text)
{
    run_shell_dialog(ShellDialog::FirmwareError, text, true);
}

void Application::unit_accepted()
{
    // Without a firmware variant the variant field is cleared. Otherwise it shows the caption, a
    // space and the variant.
    window.set_variant(facts.firmware_variant ? std::string(ui_text(TXT_PREPARE_VARIANT_CAPTION)) +
                                                    " " + facts.firmware_variant
                                              : std::string());
    // The features hear of the unit before the window marks it identified and grows to the page
    // height; unit_ready comes last.
    features.unit_accepted();
    window.set_unit_identified(true);
    window.set_content_height(CONTENT_HEIGHT_WITH_PAGES);
    features.unit_ready();
}

}  // namespace qv
