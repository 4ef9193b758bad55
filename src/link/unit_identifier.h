// Identification of the unit behind a freshly opened programmer, as the main
// loop sees it: called with rx_frame holding the identity reply (command 8).
#pragma once

namespace qv {

// 0 not finished (ask again), 1 unit accepted (the loop is RUNNING), 2 unit
// refused (dialog shown).
class UnitIdentifier {
public:
    virtual ~UnitIdentifier() = default;
    virtual int identify_unit() = 0;
};

}  // namespace qv
