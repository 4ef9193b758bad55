// The radio module window's logic: opening (suspend handshake, module
// information, device list), the name, password and reset functions, the
// paired-device rows with pairing and removal, and the poll that shows what
// the module hears. Everything the window shows lives here as plain data;
// the window (radio_module_window_gtk) draws it and forwards its buttons.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/link.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "radio/radio_protocol.h"
#include "radio/radio_tunnel.h"

namespace qv {

// What the logic needs of the window and the standard dialogs.
class RadioModuleView {
public:
    virtual ~RadioModuleView() = default;
    virtual void show_message(const std::string& text) = 0;
    // Blocking Yes/No, parented to the radio window; true for Yes.
    virtual bool ask_question(const std::string& text) = 0;
    virtual void busy_on() = 0;
    virtual void busy_off() = 0;
    // Create the window (hidden name row) and show it.
    virtual void build() = 0;
    // Forget the row widgets and destroy the window.
    virtual void destroy() = 0;
    // Raise the existing window.
    virtual void present() {}
    // Show the model as it is now.
    virtual void refresh() = 0;
    virtual void set_name_entry(const std::string& text) = 0;
};

// One row of the device list.
struct RadioRow {
    bool loaded = false;
    int type = 0;
    int subtype = 0;
    std::string name;
    int icon_count = 0;
    TypeIcon type_icon = TypeIcon::Default;
    std::vector<IconImage> icons;  // icon_count long once drawn
    bool heard = false;            // name button green
    bool has_level = false;
    int level = LEVEL_NONE;
    bool has_signal = false;
    int signal = 0;
    std::string signal_text;
    std::string tooltip;  // device firmware version, empty when unknown
};

enum class RadioWindowState { Closed, Opening, Open };

class RadioModule {
public:
    RadioModule(Link& link, Clock& clock, EventPump& events, RadioShared& shared,
                RadioModuleView& view);

    // The Configure button of the radio module row.
    void open_radio_window();
    // The window's close button, close_tool_windows, the radio monitor.
    void close_radio_window();
    // A later exchange failed: message, resume, close.
    void radio_failure();
    bool is_open() const { return state == RadioWindowState::Open; }
    // Open or being opened: exchanges may run.
    bool present() const { return state != RadioWindowState::Closed; }

    // Paired devices.
    bool download_device_list();
    bool load_device_row(int index);
    void draw_row_buttons(int index, unsigned buttons, unsigned alternate);
    // Called by the main loop once per turn while the window is open.
    void radio_window_poll();

    // Buttons.
    void toggle_info();
    void toggle_pairing();
    void remove_all();
    void remove_device(int index);
    void change_name(const std::string& entry);
    void default_name();
    void set_password();
    void reset_module();

    // The rows a count touches: at most 12.
    int row_count() const { return std::min(device_count, RADIO_ROWS); }
    std::string info_text() const { return info_long ? long_info : short_info; }

    RadioTunnel tunnel;
    RadioShared& shared;
    RadioWindowState state = RadioWindowState::Closed;

    // Module information.
    std::string version;
    std::string mac;
    std::string display_id;
    std::string full_id;
    std::string onewire_version;
    int hardware_digit = 0;
    int max_name_length = 0;
    bool password_available = false;
    std::string short_info;
    std::string long_info;
    bool info_long = false;
    bool name_row_visible = false;

    // Paired devices.
    int device_count = 0;
    bool pairing = false;
    std::array<RadioRow, RADIO_ROWS> rows{};
    std::string status;
    bool zelto_warning = false;
    unsigned poll_counter = 0;

    // The secure random source for the password (getrandom by default);
    // nothing when the source fails.
    std::function<std::optional<uint32_t>()> random32;
    // Run just before the window is built (closes the VEV-IVADOR window).
    std::function<void()> before_build;
    // True while another feature uses the tunnel (remote access): its
    // exchanges go on without the window.
    std::function<bool()> tunnel_used_elsewhere;

private:
    void opening_failed();
    void clear_rows();
    void set_status(const std::string& text);
    void handle_event(const std::string& answer);
    // radio_request that ends in radio_failure when it fails.
    bool request_or_fail(uint8_t code, std::string_view argument, std::string& answer);

    Link& link_;
    Clock& clock_;
    EventPump& events_;
    RadioModuleView& view_;
};

// 32 bits from the system's secure random source (getrandom); nothing when
// the source cannot give all 32.
std::optional<uint32_t> secure_random32();

}  // namespace qv
