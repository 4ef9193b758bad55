// Program entry: settings, language, GTK, the command line, the
// single-instance test, the HID bus, the main window, then the loop.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/application_gtk.h"
#include "app/command_line.h"
#include "app/startup_gtk.h"
#include "firmware/firmware_changes.h"
#include "i18n/ui_text.h"
#include "link/hid_device_server.h"
#include "link/hid_hidapi.h"
#include "link/programmer_bus.h"
#include "link/programmer_list.h"
#include "net/net_feature_gtk.h"
#include "platform/clock.h"
#include "platform/fatal_error.h"
#include "sim/sim_firmware.h"
#include "sim/sim_world.h"

int main(int argc, char** argv)
{
    using namespace qv;
    // The words are read once, before GTK takes its own options out. The
    // help needs no display, no settings and no GTK.
    const CommandLine cl = parse_command_line(argc, argv);
    if (cl.help) {
        std::fputs(command_line_help(argv[0]).c_str(), stdout);
        return 0;
    }
    if (cl.version) {
        std::fputs(command_line_version().c_str(), stdout);
        return 0;
    }
    if (const std::string error = command_line_error(cl); !error.empty()) {
        std::fprintf(stderr, "quorvelix: %s\n", error.c_str());
        return 2;
    }

    StartupEnvironment env = prepare_startup(cl);

    gtk_init(&argc, &argv);

    RealClock clock;
    GtkEventPump events;
    single_instance_test(argv[0], events, clock);
    // Before the HID bus and the main window; its message waits for the menu bar.
    std::string update_text;
    {
        Dialogs startup_dialogs(events, clock);
        update_text =
            startup_update_check(startup_dialogs, events, clock, env.settings.update_check);
    }

    std::unique_ptr<HidBus> bus;
    std::string server = cl.device_server;
    if (server.empty())
        if (const char* s = std::getenv("QUORVELIX_DEVICE_SERVER"))
            server = s;
    std::string firmware_folder;  // empty: the installation's
    if (cl.simulate) {
        auto world = std::make_unique<SimWorld>(clock);
        world->bus().plug_kind(SimKind::Wide);
        // Firmware the simulated unit can be changed to, in both CAN level groups.
        firmware_folder = create_sim_firmware_folder(world->unit().firmware_version());
        bus = std::move(world);
    } else if (!server.empty()) {
        bus = std::make_unique<DeviceServerBus>(server);
    } else {
        bus = std::make_unique<HidapiBus>();
    }
    if (bus->init() != 0)
        fatal_error("hid_init");
    // With --programmer the window works with that one alone, and waits for
    // it when it is not attached yet.
    std::unique_ptr<HidBus> picked;
    if (!cl.programmer.empty())
        picked = std::make_unique<PickedProgrammerBus>(
            *bus, programmer_by_name(list_programmers(*bus), cl.programmer));

    AppOptions options;
    options.skip_version_check = cl.skip_version_check;
    options.start_maximized = cl.start_maximized || main_window_too_small();
    Application app(picked ? *picked : *bus, clock, options, std::move(env.settings));
    // The simulator's firmware folder, for the changes of firmware.
    app.features.interfaces.require<FirmwareChanges>("main")->set_firmware_folder(firmware_folder);
    build_shell(app);
    // A failed check at start-up is told in the notice line: no window
    // waits for OK at every start without a network.
    app.set_notice(UPDATE_NOTICE, update_text);
    // For the start-up bench: say when the main window is on the screen.
    if (std::getenv("QUORVELIX_REPORT_MAPPED"))
        g_signal_connect(app.window.main_window, "map-event",
                         G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                             std::puts("mapped");
                             std::fflush(stdout);
                             return FALSE;
                         }),
                         nullptr);
    for (;;)
        app.turn();
}
