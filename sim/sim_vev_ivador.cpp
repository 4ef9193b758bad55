/*
 * Simulates the VEV-IVADOR module by installing two handlers on the unit it is given. The status
 * handler counts each request and emits the `status` vector unless `silent` is set. The command
 * handler records the first payload byte, turns a few codes into lamp or programming changes in
 * that same vector, and always acknowledges with the command byte. The destructor replaces both
 * handlers because the lambdas capture `this`.
 */
#include "sim/sim_vev_ivador.h"

#include "link/commands.h"

namespace qv {

namespace {
constexpr size_t STATUS_SIZE = 46;
constexpr size_t VALUES_FLAG = 0;
constexpr size_t PROGRAMMING = 1;
constexpr size_t INTERFACE = 44;
}  // namespace

SimVevIvador::SimVevIvador(SimUnit& unit) : status(STATUS_SIZE, 0), unit_(unit)
{
    status[VALUES_FLAG] = 1;  // not 0: the module answers (see the state rules)
    status[INTERFACE] = 1;
    unit_.set_handler(cmd::VEV_IVADOR_STATUS, [this](SimUnit& u, const SimFrame&) {
        ++status_requests;
        if (!silent)
            u.emit(cmd::VEV_IVADOR_STATUS, status);
        return true;
    });
    unit_.set_handler(cmd::VEV_IVADOR_COMMAND, [this](SimUnit& u, const SimFrame& f) {
        // An empty payload is recorded as code 0 and falls to the default case, so it is still
        // acknowledged.
        const uint8_t code = f.payload.empty() ? 0 : f.payload[0];
        commands.push_back(code);
        switch (code) {
        // set_lamp writes byte 16 + index, so lamp 2 is byte 18 and lamp 7 is byte 23.
        case 0x0A: set_lamp(2, true); break;
        case 0x16: set_lamp(2, false); break;
        case 0x19: set_lamp(4, true); break;
        case 0x12: set_lamp(7, true); break;
        case 0x13: set_lamp(7, false); break;
        case 0xFE: status[PROGRAMMING] = 1; break;
        default: break;
        }
        u.reply(cmd::REPLY, {f.command});
        return true;
    });
}

SimVevIvador::~SimVevIvador()
{
    unit_.set_handler(cmd::VEV_IVADOR_STATUS, nullptr);
    unit_.set_handler(cmd::VEV_IVADOR_COMMAND, nullptr);
}

}  // namespace qv
