// Identification of the unit behind a freshly opened programmer, as the main
// loop sees it: called with rx_frame holding the identity reply (command 8).
#pragma once

namespace qv {

enum class IdentifyResult {
    NotFinished,  // the unit did not answer; the loop asks for the identity again
    Accepted,     // the unit is set up; the loop is SessionRunning
    Refused,      // the firmware dialog has been shown and closed
};

class UnitIdentifier {
public:
    virtual ~UnitIdentifier() = default;
    virtual IdentifyResult identify_unit() = 0;
};

}  // namespace qv
