// Writes PNG pictures of windows for the documentation, taken from the
// program running over the simulated unit on a virtual clock:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/qv_screenshots docs/screenshots
//
// main-window-el.png (the Greek main window with the unit read),
// additional-modules-ru.png and additional-modules-bg.png (the accessory
// modules, every mode selector live), signal-monitor.png (some tiles lit),
// and for README's guide main-window-en.png (the unit read, one setting
// changed and not yet saved) and compare-window.png (the unit compared
// with the defaults).
// Runs in a fresh HOME of its own, so no settings file is touched.
#include <gtk/gtk.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/application_gtk.h"
#include "config/settings_pages_gtk.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "modules/additional_modules_window_gtk.h"
#include "safety/compare_window_gtk.h"
#include "sim/sim_signals.h"
#include "sim/sim_world.h"
#include "support/gtk_helpers.h"
#include "support/program_rig_gtk.h"
#include "tools/signal_monitor_window_gtk.h"

namespace qv {
namespace {

void settle()
{
    for (int i = 0; i < 20; ++i) {
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        gdk_window_process_all_updates();
        usleep(20 * 1000);
    }
}

bool save_window(GtkWidget* window, const std::string& path)
{
    gtk_window_present(GTK_WINDOW(window));
    settle();
    GdkWindow* w = gtk_widget_get_window(window);
    if (!w)
        return false;
    const int width = gdk_window_get_width(w), height = gdk_window_get_height(w);
    GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(nullptr, w, nullptr, 0, 0, 0, 0, width, height);
    if (!shot)
        return false;
    GError* error = nullptr;
    const bool ok = gdk_pixbuf_save(shot, path.c_str(), "png", &error, nullptr);
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error ? error->message : "?");
        g_clear_error(&error);
    } else {
        std::printf("%s %dx%d\n", path.c_str(), width, height);
    }
    g_object_unref(shot);
    return ok;
}

int language_index(const char* code)
{
    for (int i = 0; i < LANGUAGE_COUNT; ++i)
        if (std::strcmp(lang_table[i].code, code) == 0)
            return i;
    return 0;
}

// The program in `language` over a fresh simulated world, the unit read.
struct Running {
    VirtualClock clock;
    SimWorld world{clock};
    std::unique_ptr<Application> app;

    explicit Running(const char* language)
    {
        set_language(language_index(language));
        // Every accessory row registered with a mode, so every selector is live.
        for (uint16_t a = 0x3AB; a <= 0x3B0; ++a)
            world.unit().memory[a] = 0x81;
        world.bus().plug_kind(SimKind::Wide);
        app = test::make_program(world, clock);
        test::turn_until(*app, SessionRunning);
        settle();
    }
    ~Running() { test::close_program(app); }
};

int take(const std::string& folder)
{
    int failures = 0;
    {
        Running p("el");
        failures += !save_window(p.app->window.main_window, folder + "/main-window-el.png");
    }
    for (const char* language : {"ru", "bg"}) {
        Running p(language);
        auto* w = p.app->features.find<AdditionalModulesWindow>();
        if (!w || !p.app->features.run_tool_button(TXT_ADDITIONAL_MODULES) || !w->is_open()) {
            ++failures;
            continue;
        }
        failures += !save_window(w->modules_window,
                                 folder + "/additional-modules-" + std::string(language) + ".png");
    }
    {
        Running p("en");
        // One setting changed on the pages: its row and Save turn red.
        if (auto* pages = p.app->features.find<SettingsPages>()) {
            for (GtkWidget* w : test::all_widgets(pages->settings_notebook))
                if (GTK_IS_COMBO_BOX(w) && gtk_widget_get_mapped(w)) {
                    GtkComboBox* box = GTK_COMBO_BOX(w);
                    const int n =
                        gtk_tree_model_iter_n_children(gtk_combo_box_get_model(box), nullptr);
                    if (n < 2)
                        continue;
                    gtk_combo_box_set_active(box, (gtk_combo_box_get_active(box) + 1) % n);
                    break;
                }
        }
        settle();
        failures += !save_window(p.app->window.main_window, folder + "/main-window-en.png");
    }
    {
        Running p("en");
        // Two settings that differ from the defaults.
        p.world.unit().memory[0x200] = 5;
        p.world.unit().memory[0x201] = 1;
        auto* w = p.app->features.find<CompareWindow>();
        if (!w || !p.app->features.run_menu_action(TXT_MENU_COMPARE_CONFIG) || !w->is_open() ||
            !w->compare_with_defaults()) {
            ++failures;
        } else {
            failures += !save_window(w->compare_window, folder + "/compare-window.png");
        }
    }
    {
        Running p("en");
        auto signals = install_sim_signals(p.world.unit(), p.clock);
        signals->state = {0x09, 0x15, 0x05, 0, 0x11, 0x01, 0, 0, 0, 0x14, 0, 0};
        auto* w = p.app->features.find<SignalMonitorWindow>();
        if (!w || !p.app->features.run_tool_button(TXT_SIGNAL_MONITOR) || !w->is_open()) {
            ++failures;
        } else {
            for (int i = 0; i < 20; ++i)
                p.app->turn();
            failures += !save_window(w->signal_monitor_window, folder + "/signal-monitor.png");
        }
    }
    return failures;
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    char home[] = "/tmp/qv-screenshots-XXXXXX";
    if (!mkdtemp(home))
        return 1;
    setenv("HOME", home, 1);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "no display (run under xvfb-run)\n");
        return 1;
    }
    const int failures = qv::take(argv[1]);
    return failures == 0 ? 0 : 1;
}
