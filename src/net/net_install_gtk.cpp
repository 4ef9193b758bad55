/*
 * Wires the network and serial services into the Application object. NetServices owns the serial
 * backend, ports, lister, CAN analyzer, remote window and a LoopCanAnalyzerCheck that adapts the
 * analyzer for the main loop; install_net then sets the application's hooks to lambdas holding
 * pointers to app and services, so both must outlive those hooks.
 */
#include "net/net_install_gtk.h"

#include "app/application_gtk.h"
#include "app/main_loop.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "net/update_window_gtk.h"

namespace qv {

namespace {

// The main loop's start-up check of the CAN analyzer, on the serial module.
class LoopCanAnalyzerCheck final : public CanAnalyzerCheck {
public:
    // Adapts CanAnalyzer to the loop's CanAnalyzerCheck interface by forwarding each call; the
    // state passes as int.
    explicit LoopCanAnalyzerCheck(CanAnalyzer& analyzer) : analyzer_(analyzer) {}
    void can_analyzer_detect() override { analyzer_.can_analyzer_detect(); }
    int can_analyzer_state() const override { return analyzer_.can_analyzer_state; }
    void set_can_analyzer_state(int state) override { analyzer_.can_analyzer_state = state; }
    void write(const std::string& bytes) override
    {
        analyzer_.send(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    }
    void can_analyzer_close() override { analyzer_.can_analyzer_close(); }

private:
    CanAnalyzer& analyzer_;
};

}  // namespace

// loop_check is built last, after the analyzer it refers to, following the members' declared
// order.
NetServices::NetServices(Application& app, std::string usb_root)
    : serial_backend(make_libserialport_backend()), ports(*serial_backend), lister(std::move(usb_root)),
      can_analyzer(ports, lister),
      remote(app.link, app.clock, app.events, can_analyzer, app.dialogs),
      loop_check(std::make_unique<LoopCanAnalyzerCheck>(can_analyzer))
{
}

// Defined here, where CanAnalyzerCheck is complete: the header only declares it, and unique_ptr's
// deleter needs the full type.
NetServices::~NetServices() = default;

std::string startup_update_check(Dialogs& dialogs, EventPump& events, Clock& clock, bool enabled)
{
    const UpdateResult r = run_update_check(dialogs, events, clock, enabled);
    return r.outcome == UpdateOutcome::Failed ? r.text : std::string();
}

void install_net(Application& app, NetServices& services)
{
    Application* a = &app;
    NetServices* s = &services;
    services.can_analyzer.show_message = [a](const std::string& text) { a->dialogs.show_message(text); };
    services.remote.main_window = app.window.main_window;
    services.remote.close_tool_windows = [a] { a->close_tool_windows(); };
    // The loop gets a raw pointer; services keeps ownership of the check.
    app.loop.set_can_analyzer(services.loop_check.get());
    // The application's hook and the menu action both open remote access the same way.
    app.open_remote_access = [s] { s->remote.open_remote_access(); };
    app.menu_actions.enable_remote_access = [s] { s->remote.open_remote_access(); };
    app.remote_window_exists = [s] { return s->remote.exists(); };
    app.pump_remote = [s] { s->remote.pump(); };
    // The menu-started check: the failure text, the latest-version text when Current, else the
    // empty string.
    app.update_check = [a] {
        const UpdateResult r = run_update_check(a->dialogs, a->events, a->clock, true);
        if (r.outcome == UpdateOutcome::Failed)
            return r.text;
        if (r.outcome == UpdateOutcome::Current)
            return std::string(ui_text(TXT_LATEST_VERSION));
        return std::string();
    };
}

}  // namespace qv
