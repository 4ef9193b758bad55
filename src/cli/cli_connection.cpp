/*
 * Finds the programmer and waits for the unit's identity by turning the program's main loop one
 * step at a time. Each turn ends in one of the ConnectResult outcomes, read from the session state
 * and from flags that the host callbacks set.
 */
#include "cli/cli_connection.h"

namespace qv {

// Members are built in the order they are declared, so skip_version_check_ and identification_
// already exist when they are passed on. This object serves as both the loop's host and the
// identification's view.
CliConnection::CliConnection(Link& link, Clock& clock, EventPump& events, UnitFacts& facts)
    : link_(link),
      identification_(link, facts, *this, events, skip_version_check_),
      loop_(link, session, clock, events, *this, identification_, nullptr)
{
    // No CAN-analyzer check: the command line never asks questions.
    loop_.first_pass = false;
}

ConnectResult CliConnection::connect(int search_turns, int identify_turns)
{
    int searched = 0;
    int identifying = 0;
    // The checks come after each turn, and a running session wins over the flags. Search turns and
    // identify turns are counted apart and never reset, so with search_turns 10, the tenth
    // searching turn returns NoProgrammer.
    for (;;) {
        loop_.turn();
        if (session.session_state == SessionRunning)
            return ConnectResult::Accepted;
        if (refused_)
            return ConnectResult::Refused;
        if (bootloader_)
            return ConnectResult::Bootloader;
        if (session.session_state == SessionSearching) {
            if (++searched >= search_turns)
                return ConnectResult::NoProgrammer;
        } else if (++identifying >= identify_turns) {
            return ConnectResult::NoAnswer;
        }
    }
}

}  // namespace qv
