// "Let the user interface handle its pending events": one call. The GTK
// program drains gtk_events_pending/gtk_main_iteration; headless code and
// tests use the no-op pump.
#pragma once

namespace qv {

class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void pump() = 0;
};

class NoEventPump final : public EventPump {
public:
    void pump() override {}
};

}  // namespace qv
