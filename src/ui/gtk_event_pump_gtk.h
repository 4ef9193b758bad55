#pragma once
#include "platform/event_pump.h"

namespace qv {

// Handle GTK events until none is pending.
class GtkEventPump final : public EventPump {
public:
    void pump() override;
};

}  // namespace qv
