/*
 * Installs recording handlers for the module test commands on the unit and clears them in the
 * destructor. Each handler logs the request and then answers from the replies map.
 */
#include "sim/sim_module_tests.h"

namespace qv {

namespace {
constexpr uint8_t COMMANDS[] = {0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAC};
}  // namespace

// The handlers capture this, and the destructor clears them, so the unit never calls into a
// destroyed object.
SimModuleTests::SimModuleTests(SimUnit& unit) : unit_(unit)
{
    // A unit that answers: switches succeed, inputs report, AUX responds.
    replies[0xA5] = {1, 0x39, 0x30, 0, 0, 0xCE, 0xFF, 0xFF, 0xFF};  // 12345 mV, -50 mV
    replies[0xA6] = {1};
    replies[0xA7] = {1};
    replies[0xA8] = {1};
    replies[0xA9] = {1, 0x00};
    for (uint8_t c : COMMANDS)
        unit_.set_handler(c, [this](SimUnit& u, const SimFrame& f) {
            requests.emplace_back(f.command, f.payload);
            auto it = replies.find(f.command);
            // Replies are looked up when each request arrives, so a change to replies applies from
            // the next request; 0xAC is recorded but never answered, even when a reply is set for
            // it.
            if (f.command != 0xAC && it != replies.end())
                u.reply(0x01, it->second);
            return true;
        });
}

SimModuleTests::~SimModuleTests()
{
    for (uint8_t c : COMMANDS)
        unit_.set_handler(c, nullptr);
}

unsigned SimModuleTests::count(uint8_t command) const
{
    unsigned n = 0;
    for (const auto& r : requests)
        n += r.first == command;
    return n;
}

}  // namespace qv
