// quorvelix-cli run in-process against the simulated programmer, unit and
// bootloader on virtual time: the words in, the exit status and what went
// to stdout and stderr out. (HOME is a fresh folder for every test.)
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_program.h"
#include "config/config_record.h"
#include "firmware/firmware_file.h"
#include "settings/temp_dir.h"
#include "sim/sim_bootloader.h"
#include "sim/sim_bus.h"
#include "sim/sim_config.h"
#include "sim/sim_event_memory.h"
#include "sim/sim_firmware_image.h"
#include "support/cli_json.h"

namespace qv::test {

// Hands the test's bus to the program, which wants to own one.
class BorrowedBus final : public HidBus {
public:
    explicit BorrowedBus(HidBus& bus) : bus_(bus) {}
    int init() override { return bus_.init(); }
    std::unique_ptr<HidDevice> open(uint16_t vendor, uint16_t product) override
    {
        return bus_.open(vendor, product);
    }
    bool open_denied() const override { return bus_.open_denied(); }

private:
    HidBus& bus_;
};

struct CliRun {
    int code = -1;
    std::string out;
    std::string err;
    // The JSON members of `out` (when --json was given and it parsed).
    std::map<std::string, std::string> json;
    bool json_ok = false;

    std::string member(const std::string& key) const
    {
        const auto it = json.find(key);
        return it == json.end() ? std::string("<missing>") : it->second;
    }
    std::string text(const std::string& key) const { return json_unquote(member(key)); }
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bootloader = install_sim_bootloader(bus);
        bus.plug_kind(SimKind::Wide);
        sim_seed_events(bus.unit());
        sim_seed_config(bus.unit());
    }

    CliRun run(std::vector<std::string> args, bool terminal = false)
    {
        CliRun r;
        CliStreams streams;
        streams.out = [&r](std::string_view t) { r.out += t; };
        streams.err = [&r](std::string_view t) { r.err += t; };
        streams.err_terminal = terminal;
        NoEventPump events;
        r.code = cli_main(
            args, program_path, streams, clock, events,
            [this](const CliOptions&) { return std::make_unique<BorrowedBus>(bus); }, before_flash);
        if (auto members = json_members(r.out)) {
            r.json = *members;
            r.json_ok = true;
        }
        return r;
    }

    // A valid firmware file of `image_size` image bytes, written to `name`.
    // An image that reaches the application-valid marker's place leaves it
    // erased, as a release does.
    std::string firmware_file(const std::string& name, size_t image_size, uint32_t seed = 612)
    {
        image.assign(image_size, 0);
        uint32_t x = seed;
        for (uint8_t& b : image) {
            x = x * 1103515245u + 12345u;
            b = static_cast<uint8_t>(x >> 16);
        }
        for (size_t i = APP_VALID_ADDRESS - SIM_FLASH_START; i < image.size(); ++i)
            image[i] = 0xFF;
        const std::vector<uint8_t> file = make_firmware_file(image);
        const std::string path = dir.file(name);
        write_bytes(path, std::string(file.begin(), file.end()));
        return path;
    }

    bool flash_holds_image() const
    {
        const size_t below_marker =
            std::min<size_t>(image.size(), APP_VALID_ADDRESS - SIM_FLASH_START);
        for (size_t i = 0; i < below_marker; ++i)
            if (bootloader->flash.read(SIM_FLASH_START + static_cast<uint32_t>(i)) != image[i])
                return false;
        return true;
    }

    VirtualClock clock;
    SimBus bus{clock};
    std::shared_ptr<SimBootloaderState> bootloader;
    TempDir dir;
    std::vector<uint8_t> image;
    // The program's path: its installation's firmware folder is dir/firmware/.
    std::string program_path = dir.file("bin/quorvelix-cli");
    std::function<CliExit(Link&, const UnitFacts&, CliReport&)> before_flash;
};

}  // namespace qv::test
