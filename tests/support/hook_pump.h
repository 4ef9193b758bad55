// An event pump that runs a hook whenever the code under test lets events
// run, so a test can act in the middle of an exchange.
#pragma once
#include <functional>

#include "platform/event_pump.h"

namespace qv::test {

struct HookPump final : EventPump {
    std::function<void()> hook;
    void pump() override
    {
        if (hook)
            hook();
    }
};

}  // namespace qv::test
