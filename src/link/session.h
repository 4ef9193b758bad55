// How far the connection to the unit has come, shared by the main loop
// (which alone changes it) and every feature that must know whether a unit
// is identified.
#pragma once

namespace qv {

// No other value is stored; the loop compares by range (8 or more: a
// programmer is open; 9 or 10: the alternative identity request; at most 10:
// identification allowed).
enum SessionState : int {
    SEARCHING = 0,
    IDENTIFYING = 8,
    IDENTIFYING_ALT = 9,
    RUNNING = 16,
};

struct Session {
    int session_state = SEARCHING;
    // A unit has answered, was accepted and its pages exist.
    bool unit_identified() const { return session_state == RUNNING; }
};

}  // namespace qv
