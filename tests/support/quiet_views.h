// The main loop's host and the identification's view for tests that drive
// real turns but look at neither: every call does nothing, except that a
// tear-down is counted and may run a test's own action.
#pragma once
#include <functional>
#include <string>

#include "app/main_loop.h"
#include "link/identification.h"

namespace qv::test {

struct QuietLoopHost final : LoopHost {
    std::function<void()> on_tear_down;
    int tear_downs = 0;
    void tear_down() override
    {
        ++tear_downs;
        if (on_tear_down)
            on_tear_down();
    }
    void show_searching() override {}
    void show_please_wait() override {}
    void bootloader_dialog() override {}
    bool ask_remove_can_analyzer() override { return false; }
};

struct QuietIdentificationView final : IdentificationView {
    void set_status(const std::string&) override {}
    void set_serial(const std::string&) override {}
    void set_hardware(const std::string&) override {}
    void firmware_error_dialog(const std::string&) override {}
    void unit_accepted() override {}
};

}  // namespace qv::test
