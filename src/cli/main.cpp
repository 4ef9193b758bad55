// quorvelix-cli: the program's engine without a window. The composition:
// the programmer on USB, a device server, or the built-in simulator.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_backup.h"
#include "cli/cli_program.h"
#include "link/hid_device_server.h"
#include "link/hid_hidapi.h"
#include "link/programmer_bus.h"
#include "platform/clock.h"
#include "platform/processes.h"
#include "safety/unit_store.h"
#include "sim/sim_firmware.h"
#include "sim/sim_world.h"

int main(int argc, char** argv)
{
    using namespace qv;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);

    RealClock clock;
    NoEventPump events;
    CliStreams streams;
    streams.out = [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    };
    streams.err = [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    };
    streams.err_terminal = isatty(STDERR_FILENO) == 1;

    auto make_bus = [&clock](const CliOptions& o) -> std::unique_ptr<HidBus> {
        if (o.simulate) {
            auto world = std::make_unique<SimWorld>(clock);
            world->bus().plug_kind(SimKind::Wide);
            return world;
        }
        std::vector<std::string> servers = o.device_servers;
        if (servers.empty())
            if (const char* s = std::getenv(DEVICE_SERVER_ENV); s && *s)
                servers.emplace_back(s);
        if (servers.size() == 1)
            return std::make_unique<DeviceServerBus>(servers.front());
        if (!servers.empty()) {
            // Each server one programmer, named by its socket.
            std::vector<std::unique_ptr<HidBus>> buses;
            for (const std::string& server : servers)
                buses.push_back(std::make_unique<DeviceServerBus>(server));
            return std::make_unique<HidBusSet>(std::move(buses));
        }
        return std::make_unique<HidapiBus>();
    };
    // The simulated unit brings its own firmware folder, in both CAN level
    // groups, so a change of firmware by CAN level completes.
    auto firmware_folder = [](const CliOptions& o) -> std::string {
        return o.simulate ? create_sim_firmware_folder(SimUnit().firmware_version())
                          : std::string();
    };
    // The same configuration backup before a flash as the window makes.
    auto before_flash = [&clock](Link& link, const UnitFacts& facts, CliReport& report) {
        UnitStore store(default_units_root(), clock);
        return cli_backup_before_flash(link, facts, store, report);
    };
    return cli_main(args, executable_path(), streams, clock, events, make_bus, before_flash,
                    firmware_folder);
}
