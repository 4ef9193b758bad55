// Finding the programmer and identifying the unit behind it without a
// window: the program's own main loop turns, with a host that records what
// the window would show instead of showing it.
#pragma once
#include <string>

#include "app/main_loop.h"
#include "link/identification.h"
#include "link/link.h"
#include "link/session.h"
#include "link/unit_facts.h"
#include "platform/clock.h"
#include "platform/event_pump.h"

namespace qv {

enum class ConnectResult {
    Accepted,      // a unit the program works with; the session is SessionRunning
    Refused,       // the unit answered, its firmware or hardware is not supported
    Bootloader,    // only the unit's bootloader is on the bus (its handle was let go)
    NoProgrammer,  // nothing usable on the bus within the search turns
    NoAnswer,      // a programmer, but no unit answered the identity request
};

// Turns of the main loop spent looking for a programmer (each about 150 ms
// on the real clock), and spent waiting for the identity reply once one is
// open (each at most one poll and a 25 ms read).
constexpr int CLI_SEARCH_TURNS = 10;
constexpr int CLI_IDENTIFY_TURNS = 100;

class CliConnection final : private LoopHost, private IdentificationView {
public:
    CliConnection(Link& link, Clock& clock, EventPump& events, UnitFacts& facts);

    ConnectResult connect(int search_turns = CLI_SEARCH_TURNS,
                          int identify_turns = CLI_IDENTIFY_TURNS);

    Session session;
    // What the window's labels would show.
    std::string status;    // "RU612 firmware 0430"
    std::string hardware;  // "(ORVIK GPS ALARM)  "
    std::string serial;    // the serial label's text, empty without one
    // The text of the firmware dialog for a refused unit.
    std::string refusal;

private:
    // LoopHost
    void tear_down() override {}
    void show_searching() override {}
    void show_please_wait() override {}
    void bootloader_dialog() override { bootloader_ = true; }
    bool ask_remove_can_analyzer() override { return false; }
    // IdentificationView
    void set_status(const std::string& text) override { status = text; }
    void set_serial(const std::string& text) override { serial = text; }
    void set_hardware(const std::string& text) override { hardware = text; }
    void firmware_error_dialog(const std::string& text) override
    {
        refusal = text;
        refused_ = true;
    }
    void unit_accepted() override {}

    Link& link_;
    const bool skip_version_check_ = false;
    UnitIdentification identification_;
    MainLoop loop_;
    bool bootloader_ = false;
    bool refused_ = false;
};

}  // namespace qv
