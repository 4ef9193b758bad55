// The version dialog of "Change firmware": one row "RU612 version 0105" per
// version in the catalogue, the highest preselected.
#pragma once
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/event_pump.h"

namespace qv {

// Runs the modal dialog until "Program", "Cancel" or its close button.
// "Program" gives the combo box's active row (-1 when the list is empty),
// "Cancel" and close give nothing.
std::optional<int> run_version_dialog(const std::vector<int>& versions, EventPump& events,
                                      Clock& clock);

}  // namespace qv
