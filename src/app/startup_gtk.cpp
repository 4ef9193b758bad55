#include "app/startup_gtk.h"

#include <gtk/gtk.h>

#include <cstdlib>

#include "app/application_gtk.h"
#include "app/shell_menus_gtk.h"
#include "app/language_choice.h"
#include "settings/themes.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "platform/processes.h"
#include "platform/screen.h"
#include "ui/dialogs_gtk.h"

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
    std::string name = program_file_name(program_path ? program_path : "");
    // This instance is one match; a second one is another running copy.
    if (count_processes_named(name) < 2)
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

namespace {

// The desktop's work area (_NET_WORKAREA of the first desktop), if the
// window manager publishes one.
bool desktop_work_area(GdkScreen* screen, GdkRectangle& out)
{
    GdkWindow* root = gdk_screen_get_root_window(screen);
    GdkAtom type = GDK_NONE;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    if (!gdk_property_get(root, gdk_atom_intern("_NET_WORKAREA", FALSE),
                          gdk_atom_intern("CARDINAL", FALSE), 0, 4, FALSE, &type, &format,
                          &length, &data))
        return false;
    bool ok = format == 32 && length >= static_cast<gint>(4 * sizeof(long));
    if (ok) {
        // 32-bit properties arrive as longs.
        const long* v = reinterpret_cast<const long*>(data);
        out = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
               static_cast<int>(v[3])};
    }
    g_free(data);
    return ok;
}

}  // namespace

bool main_window_too_small()
{
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen)
        return false;
    GdkRectangle work{};
    bool have_work = desktop_work_area(screen, work);
    std::vector<WorkArea> areas;
    for (int i = 0; i < gdk_screen_get_n_monitors(screen); ++i) {
        GdkRectangle mon{};
        gdk_screen_get_monitor_geometry(screen, i, &mon);
        GdkRectangle area = mon;
        if (have_work && !gdk_rectangle_intersect(&mon, &work, &area))
            area = mon;
        areas.push_back({area.width, area.height});
    }
    return screen_too_small(screen_minima(areas));
}

void build_shell(Application& app)
{
    app.build_window({build_language_menu(), build_themes_menu(executable_path())});
}

}  // namespace qv
