// Where the unit's CAN-analyzer firmware stands: serial/ finds and opens it,
// the main loop asks at start-up whether to remove it.
#pragma once

namespace qv {

enum class CanAnalyzerState {
    Absent,         // none found, or closed again
    Open,           // found, and its serial port is open
    DriverMissing,  // found without its driver (the message was shown)
};

}  // namespace qv
