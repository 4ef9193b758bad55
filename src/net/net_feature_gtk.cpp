/*
 * Joins the network and serial services to the program through the feature registry. The registry
 * keeps one NetServices, and register_net then fills its hooks and the registry's: messages,
 * remote access on the Tools menu and in the bootloader dialog, the update check, the radio tunnel
 * for the relay's commands and the CAN analyzer hooks. Every hook captures a reference or pointer
 * into the kept NetServices or into s, so it stays usable only while those live.
 */
#include "net/net_feature_gtk.h"

#include <cstdlib>

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "net/update_window_gtk.h"

namespace qv {

std::string usb_devices_folder()
{
    const char* folder = std::getenv("QUORVELIX_USB_DEVICES");
    // An unset or empty variable both fall back to the sysfs folder.
    return folder && *folder ? folder : "/sys/bus/usb/devices";
}

// Members start in their declared order, which this list follows: the ports need the backend, the
// analyzer needs the ports and lister, and remote needs the analyzer.
NetServices::NetServices(Services& s, std::string usb_root)
    : serial_backend(make_libserialport_backend()),
      ports(*serial_backend),
      lister(std::move(usb_root)),
      can_analyzer(ports, lister),
      remote(s.link, s.clock, s.events, can_analyzer, s.dialogs)
{
}

std::string startup_update_check(Dialogs& dialogs, EventPump& events, Clock& clock, bool enabled)
{
    const UpdateResult r = run_update_check(dialogs, events, clock, enabled);
    // Only a failed check leaves text to show; any other outcome gives the empty string.
    return r.outcome == UpdateOutcome::Failed ? r.text : std::string();
}

void register_net(Services& s, FeatureRegistry& r)
{
    // keep takes ownership and returns a reference to the kept object, which the hooks below
    // capture.
    auto& net = r.keep(std::make_unique<NetServices>(s, usb_devices_folder()));
    Services* sp = &s;
    net.can_analyzer.show_message = [sp](const std::string& text) {
        sp->dialogs.show_message(text);
    };
    net.remote.main_window = s.main_window;
    net.remote.close_tool_windows = [sp] { sp->shell.close_tool_windows(); };
    // The console's log is emptied and its log file closed when remote
    // access takes the devices over.
    net.remote.empty_console = [sp] {
        sp->console_log.clear();
        sp->console_log.close_log_file();
    };
    // While remote access runs the unit's text frames go to the relay too.
    s.link.remote_open = [&net] { return net.remote.exists(); };

    auto open = [&net] { net.remote.open_remote_access(); };
    r.add_menu_item(
        {.menu = TXT_TOOLS, .rank = 120, .text = TXT_ENABLE_REMOTE_ACCESS, .action = open});
    r.add_dialog_choice({ShellDialog::Bootloader, 20, TXT_ENABLE_REMOTE_ACCESS, 180, open});
    // The first hook reports whether remote access runs, the second calls its pump.
    r.set_remote_access([&net] { return net.remote.exists(); }, [&net] { net.remote.pump(); });
    // The menu's check runs with checking enabled: a failure gives its text, Current gives the
    // latest-version text, any other outcome the empty string.
    r.set_update_check([sp] {
        const UpdateResult result = run_update_check(sp->dialogs, sp->events, sp->clock, true);
        if (result.outcome == UpdateOutcome::Failed)
            return result.text;
        if (result.outcome == UpdateOutcome::Current)
            return std::string(ui_text(TXT_LATEST_VERSION));
        return std::string();
    });
    // The relay's radio commands go through the radio feature's tunnel,
    // which serves them while remote access runs.
    r.interfaces.provide<RadioTunnelUser>("net", net);
    // Required is copied by value into both lambdas below, so each radio command goes through the
    // RadioRequests the registry supplies for "net".
    const Required<RadioRequests> radio = r.interfaces.require<RadioRequests>("net");
    net.remote.session.radio_request = [radio](uint8_t code, std::string_view argument,
                                               std::string& answer) {
        return radio->radio_request(code, argument, answer);
    };
    net.remote.session.radio_send = [radio](uint8_t code, std::string_view argument) {
        return radio->radio_send(code, argument);
    };
    CanAnalyzer* analyzer = &net.can_analyzer;
    // Five hooks in order: detect, read state, set state, write bytes, close; the write passes the
    // string's bytes and their count as int.
    r.set_can_analyzer(CanAnalyzerHooks{
        [analyzer] { analyzer->can_analyzer_detect(); },
        [analyzer] { return analyzer->can_analyzer_state; },
        [analyzer](CanAnalyzerState state) { analyzer->can_analyzer_state = state; },
        [analyzer](const std::string& bytes) {
            analyzer->send(reinterpret_cast<const uint8_t*>(bytes.data()),
                           static_cast<int>(bytes.size()));
        },
        [analyzer] { analyzer->can_analyzer_close(); },
    });
}

}  // namespace qv
