/*
 * Runs the start-up steps around the main window: settings and language are loaded and the theme
 * file registered before GTK starts, then a second running copy is refused with a message and exit
 * status 1, the screen is checked, and the menus are built against the application.
 */
#include "app/startup_gtk.h"

#include <gtk/gtk.h>

#include <cstdlib>

#include "app/application_gtk.h"
#include "app/language_choice.h"
#include "app/shell_menus_gtk.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "platform/processes.h"
#include "platform/screen.h"
#include "settings/themes.h"
#include "ui/dialogs_gtk.h"
#include "ui/work_areas_gtk.h"

namespace qv {

StartupEnvironment prepare_startup(const CommandLine& cl)
{
    StartupEnvironment env;
    env.settings.load_settings();
    choose_language(cl, env.settings);
    // A theme chosen from the Themes menu takes effect from this start on.
    std::string theme_file = theme_file_path();
    if (!theme_file.empty())
        gtk_rc_add_default_file(theme_file.c_str());
    return env;
}

void single_instance_test(const char* program_path, EventPump& events, Clock& clock)
{
    // A null path becomes an empty name for the process count.
    std::string name = program_file_name(program_path ? program_path : "");
    // This instance is one match; a second one is another running copy.
    if (count_window_processes(name) < 2)
        return;
    refuse_second_instance(events, clock);
}

void refuse_second_instance(EventPump& events, Clock& clock)
{
    Dialogs dialogs(events, clock);
    dialogs.show_message(ui_text(TXT_RUN_ONLY_ONCE));
    dialogs.wait_message_closed(50);
    std::exit(1);
}

bool main_window_too_small()
{
    // Without a default screen the window counts as fitting.
    if (!gdk_screen_get_default())
        return false;
    return screen_too_small(display_screen_minima());
}

void build_shell(Application& app)
{
    // Both menu callbacks hold app by reference, so it must outlive the menus.
    app.build_window(
        {build_language_menu([&app](std::string_view code) { app.choose_language(code); }),
         build_themes_menu(executable_path(), [&app] { return app.features.may_leave(); })});
}

}  // namespace qv
