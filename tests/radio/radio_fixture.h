// The simulated unit with its radio module and remote receiver behind a real
// link and main loop on virtual time, and views that record what the radio
// windows would show.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "radio/radio_loop.h"
#include "radio/radio_module.h"
#include "radio/remote_monitor.h"
#include "support/hook_pump.h"

namespace qv::test {

struct RecordingRadioView : RadioModuleView {
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::deque<bool> answers;  // empty: No
    int builds = 0;
    int destroys = 0;
    int busy = 0;
    std::string name_entry;
    // Called on every refresh, so a test can act in the middle of an exchange.
    std::function<void()> on_refresh;

    void show_message(const std::string& text) override { messages.push_back(text); }
    bool ask_question(const std::string& text) override
    {
        questions.push_back(text);
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void busy_on() override { ++busy; }
    void busy_off() override { busy = 0; }
    void build() override { ++builds; }
    void destroy() override { ++destroys; }
    void refresh() override
    {
        if (on_refresh)
            on_refresh();
    }
    void set_name_entry(const std::string& text) override { name_entry = text; }
};

struct RecordingMonitorView : RemoteMonitorView {
    std::vector<std::string> messages;
    int builds = 0;
    int destroys = 0;
    void show_message(const std::string& text) override { messages.push_back(text); }
    void busy_on() override {}
    void busy_off() override {}
    void build() override { ++builds; }
    void destroy() override { ++destroys; }
    void refresh() override {}
};

class RadioWorld : public ::testing::Test, protected RadioLoop<HookPump> {
protected:
    RadioShared shared;
    RecordingRadioView view;
    RadioModule module{link, clock, events, shared, view};
    RecordingMonitorView monitor_view;
    RemoteMonitor monitor{link, clock, events, shared, monitor_view};

    void SetUp() override
    {
        set_language(0);
        shared.radio_onewire_id = {0x1D, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x9A};
        host.on_tear_down = [this] {
            monitor.close_radio_monitor();
            module.close_radio_window();
        };
        monitor.radio_window_open = [this] { return module.present(); };
        monitor.close_radio_window = [this] { module.close_radio_window(); };
        loop.add_poll(
            2, "radio_monitor_poll",
            [this] { return loop.session.unit_identified() && monitor.is_open(); },
            [this] { monitor.radio_monitor_poll(); });
        loop.add_poll(
            5, "radio_window_poll",
            [this] { return loop.session.unit_identified() && module.is_open(); },
            [this] { module.radio_window_poll(); });
        ASSERT_TRUE(plug_and_identify());
    }
    void TearDown() override { set_language(saved_language); }

    void add_devices(int n)
    {
        for (int i = 0; i < n; ++i)
            radio.devices.push_back({1 + i % 6, 2, "DEV " + std::to_string(i)});
    }

    // Payloads of the frames with this command that the unit received.
    std::vector<std::vector<uint8_t>> received(uint8_t command)
    {
        std::vector<std::vector<uint8_t>> out;
        for (const SimFrame& f : bus.unit().received)
            if (f.command == command)
                out.push_back(f.payload);
        return out;
    }
    // Commands of every frame the unit received since `from`.
    size_t received_count() { return bus.unit().received.size(); }
};

}  // namespace qv::test
