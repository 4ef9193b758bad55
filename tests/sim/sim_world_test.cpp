// --simulate (in the window and in quorvelix-cli) and the unitsim program
// give one and the same unit: the same identity, the same modules on its
// one-wire bus (the radio module among them), the same configuration and
// the same events.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/commands.h"
#include "link/hid_device_server.h"
#include "link/link.h"
#include "platform/clock.h"
#include "settings/temp_dir.h"
#include "sim/sim_world.h"
#include "support/child_process.h"
#include "support/cli_json.h"

namespace qv::test {
namespace {

const std::string CLI = std::string(QV_BINARY_DIR) + "/quorvelix-cli";
const std::string UNITSIM = std::string(QV_BINARY_DIR) + "/unitsim";
constexpr int RUN_DEADLINE_MS = 30000;
// unitsim answers in real time while each empty turn waits one read time-out
// of its own; a generous count keeps a loaded machine from ending the wait
// before the answer (an answer that comes ends it at once).
constexpr int ANSWER_TURNS = 400;

// What the unit says about itself when asked over the link.
struct UnitView {
    std::vector<uint8_t> identity;  // payload of the identity reply
    std::vector<uint8_t> onewire;   // payload of the one-wire list reply
};

std::vector<uint8_t> payload_of(const RxFrame& frame)
{
    return std::vector<uint8_t>(frame.payload(), frame.payload() + frame.payload_len());
}

// Opens the programmer on `bus` and asks the unit for its identity and for
// the devices on its one-wire bus.
UnitView look_at(HidBus& bus)
{
    VirtualClock clock;
    UnitView view;
    EXPECT_EQ(bus.init(), 0);
    Link link(bus, clock);
    EXPECT_EQ(link.open_programmer(), OpenResult::Programmer);
    link.send_command(cmd::IDENTIFY, nullptr, 0);
    if (link.wait_for(cmd::IDENTITY, ANSWER_TURNS))
        view.identity = payload_of(link.rx_frame);
    link.send_command(cmd::ONEWIRE_LIST, nullptr, 0);
    if (link.wait_for(cmd::REPLY, ANSWER_TURNS))
        view.onewire = payload_of(link.rx_frame);
    link.close_link();
    return view;
}

class SimWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unlink(socket.c_str());
        server = std::make_unique<RunningChild>(
            UNITSIM, std::vector<std::string>{"--socket", socket, "--erase-ms", "0"});
        ASSERT_TRUE(server->started());
        ASSERT_TRUE(server->wait_for_file(socket, 10000)) << server->output();
    }

    // quorvelix-cli with --simulate (true) or against unitsim (false).
    ChildResult cli(bool simulate, std::vector<std::string> args)
    {
        if (simulate)
            args.insert(args.begin(), "--simulate");
        else
            args.insert(args.begin(), {"--device-server", socket});
        ChildResult r = run_program(CLI, args, RUN_DEADLINE_MS);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        return r;
    }

    TempDir dir;
    std::string socket = dir.file("unit.sock");
    std::unique_ptr<RunningChild> server;
};

TEST_F(SimWorldTest, SimulatedWorldAndUnitsimShowTheSameUnitAndModules)
{
    VirtualClock clock;
    SimWorld world(clock);
    world.bus().plug_kind(SimKind::Wide);
    const UnitView simulated = look_at(world);

    DeviceServerBus served_bus(socket);
    const UnitView served = look_at(served_bus);

    // The identity reply: device type, firmware, and what follows.
    ASSERT_GE(simulated.identity.size(), 4u);
    EXPECT_EQ(served.identity, simulated.identity);
    // The one-wire list: the count, 0x00, then 12 bytes per device; the
    // simulated unit has its accessory modules and the radio module on it.
    ASSERT_GE(simulated.onewire.size(), 2u);
    EXPECT_GT(simulated.onewire[0], 0);
    EXPECT_EQ(simulated.onewire.size(), 2u + 12u * simulated.onewire[0]);
    EXPECT_EQ(served.onewire, simulated.onewire);
}

TEST_F(SimWorldTest, CommandLineSimulationAndUnitsimAnswerAlike)
{
    for (const std::string command : {"identify", "events"}) {
        SCOPED_TRACE(command);
        const ChildResult simulated = cli(true, {"--json", command});
        const ChildResult served = cli(false, {"--json", command});
        const auto simulated_json = json_members(simulated.out);
        const auto served_json = json_members(served.out);
        ASSERT_TRUE(simulated_json) << simulated.out;
        ASSERT_TRUE(served_json) << served.out;
        EXPECT_FALSE(simulated_json->empty());
        EXPECT_EQ(*served_json, *simulated_json);
    }
    cli(true, {"read-config", dir.file("simulated.cfg")});
    cli(false, {"read-config", dir.file("served.cfg")});
    const std::string simulated_cfg = read_bytes(dir.file("simulated.cfg"));
    EXPECT_FALSE(simulated_cfg.empty());
    EXPECT_EQ(read_bytes(dir.file("served.cfg")), simulated_cfg);
}

}  // namespace
}  // namespace qv::test
