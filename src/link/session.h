// How far the connection to the unit has come, shared by the main loop
// (which alone changes it) and every feature that must know whether a unit
// is identified.
#pragma once

namespace qv {

enum SessionState : int {
    SessionSearching,       // no programmer open: the loop looks for one
    SessionIdentifying,     // a programmer is open: the loop asks the unit who it is
    SessionIdentifyingAlt,  // the unit hinted at the alternative identity request
    SessionRunning,         // a unit was accepted: the tool windows are polled
};

struct Session {
    SessionState session_state = SessionSearching;
    // A programmer is open and the loop reads the unit's frames.
    bool programmer_open() const { return session_state != SessionSearching; }
    // The loop still waits for the unit's identity.
    bool identifying() const
    {
        return session_state == SessionIdentifying || session_state == SessionIdentifyingAlt;
    }
    // A unit has answered, was accepted and its pages exist.
    bool unit_identified() const { return session_state == SessionRunning; }
};

}  // namespace qv
