// How far the connection to the unit has come. No other value is stored;
// the loop compares by range (8 or more: a programmer is open; 9 or 10: the
// alternative identity request; at most 10: identification allowed).
#pragma once

namespace qv {

enum SessionState : int {
    SEARCHING = 0,
    IDENTIFYING = 8,
    IDENTIFYING_ALT = 9,
    RUNNING = 16,
};

}  // namespace qv
