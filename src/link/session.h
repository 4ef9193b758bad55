// How far the connection to the unit has come, shared by the main loop
// (which alone changes it) and every feature that must know whether a unit
// is identified.
#pragma once

namespace qv {

enum SessionState : int {
    SEARCHING,        // no programmer open: the loop looks for one
    IDENTIFYING,      // a programmer is open: the loop asks the unit who it is
    IDENTIFYING_ALT,  // the unit hinted at the alternative identity request
    RUNNING,          // a unit was accepted: the tool windows are polled
};

struct Session {
    SessionState session_state = SEARCHING;
    // A programmer is open and the loop reads the unit's frames.
    bool programmer_open() const { return session_state != SEARCHING; }
    // The loop still waits for the unit's identity.
    bool identifying() const
    {
        return session_state == IDENTIFYING || session_state == IDENTIFYING_ALT;
    }
    // A unit has answered, was accepted and its pages exist.
    bool unit_identified() const { return session_state == RUNNING; }
};

}  // namespace qv
