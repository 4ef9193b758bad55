// Remote access: the program logs in to a relay server and then executes the
// relay's "@" commands against the local programmer, the unit's bootloader
// or the CAN analyzer, sending back what they answer.
//
// Relay stream (relay to program): bytes are serial data for the CAN
// analyzer, except "@" followed by a command letter; "@@" is one "@" of
// serial data, "@" and a letter that is no command give that letter. An
// "@" at the end of one chunk takes its letter from the next. Commands read
// their parameters from the chunk that carries the letter ("@E1" alone
// takes missing data from the socket). A chunk of one blank is a
// keep-alive.
//
// Unit frame record, appended to relay_buffer per received link frame:
//   "@" "R" / 1 count byte n = payload length + 2 / command, payload, checksum
// A frame whose n does not fit in the count byte is left out and counted.
//
// Free of GTK: the window is behind RemoteView; one pump call is one turn
// of the main loop while the window is open.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/link.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/name_lookup.h"
#include "platform/stream.h"
#include "serial/can_analyzer.h"

namespace qv {

constexpr uint16_t RELAY_DEFAULT_PORT = 55555;
constexpr uint32_t RELAY_TIMEOUT_MS = 10000;
// Bytes of password in the login line (its buffer holds 40 with the line
// feed).
constexpr size_t RELAY_PASSWORD_MAX = 38;
constexpr uint16_t RECONNECT_OFF = 0xFFFF;
constexpr uint16_t RECONNECT_TURNS = 300;
constexpr int IDLE_TURN_LIMIT = 2000;
constexpr int ACTIVITY_TURNS = 50;
constexpr uint32_t PUMP_WAIT_MS = 10;
// The longest "@E4" waits for a report from the programmer.
constexpr uint32_t RELAY_HID_READ_MS = 5000;
constexpr size_t RELAY_CHUNK_MAX = 8192;
constexpr size_t RELAY_BUFFER_MAX = 32768;
constexpr size_t STAGED_FIRMWARE_MAX = 525296;
constexpr size_t RELAY_FLASH_BLOCK = 56;
constexpr size_t RELAY_PROGRESS_EVERY = 448;
// Frames taken by one "until no frame arrives" drain: far above what a unit
// sends, only there so a unit that never stops cannot hold the program.
constexpr int RELAY_DRAIN_LIMIT = 1024;
// Lines of one text dump, for the same reason.
constexpr int TEXT_DUMP_LINE_LIMIT = 65536;

enum class DisconnectReason { Lost, User };

// The "Remote access" window.
class RemoteView {
public:
    virtual ~RemoteView() = default;
    virtual std::string password() = 0;
    // Set the "Connect" toggle without running its handler.
    virtual void set_toggle(bool active) = 0;
    // Label "Disconnect" with a red background when connected, else
    // "Connect" with the normal colours.
    virtual void set_connected_look(bool connected) = 0;
    virtual void set_connection_label(const std::string& text) = 0;
    virtual void set_status_label(const std::string& text) = 0;
    virtual bool reconnect_ticked() = 0;
    virtual void set_reconnect_ticked(bool ticked) = 0;
    virtual void show_message(const std::string& text) = 0;
};

// Where the relay server is: QUORVELIX_RELAY_SERVER ("host" or
// "host:port", port 55555 by default); an empty host when unset.
HostPort relay_server_from_environment();

class RemoteSession {
public:
    RemoteSession(Link& link, Clock& clock, EventPump& events, CanAnalyzer& can_analyzer,
                  RemoteView& view, HostPort server, uint32_t real_step_ms = STREAM_STEP_MS);
    ~RemoteSession();

    // The toggle was switched by the user.
    void toggled(bool active);
    // Log in; `automatic` for the reconnection (a failed lookup is silent).
    void remote_connect(bool automatic = false);
    void remote_disconnect(DisconnectReason reason);
    // One turn.
    void remote_pump();
    void remote_show_status();
    bool connected() const { return stream_ != nullptr; }
    // A session on a stream that is already logged in (fuzzing).
    void attach_stream(std::unique_ptr<Stream> stream)
    {
        stream_ = std::move(stream);
        escape_pending = false;
    }

    // The radio module through the unit, when that feature is there.
    std::function<bool(uint8_t code, std::string_view argument, std::string& answer)> radio_request;
    std::function<bool(uint8_t code, std::string_view argument)> radio_send;
    // How the relay server's name is looked up.
    NameLookupMaker name_lookup = make_system_name_lookup;

    uint16_t reconnect_countdown = RECONNECT_OFF;
    int idle_turns = 0;
    int activity_turns = 0;
    bool escape_pending = false;
    std::vector<uint8_t> relay_buffer;
    // Frames left out of relay_buffer because their record's count byte
    // cannot hold them (a payload of 254 bytes gives a count of 256).
    uint32_t records_left_out = 0;
    uint8_t no_reply_flag = 0;
    std::vector<uint8_t> staged_firmware;

private:
    struct Chunk;
    // Each returns false when the rest of the chunk is not examined.
    bool run_command(uint8_t letter, Chunk& chunk);
    bool command_e(Chunk& chunk);
    bool stage_firmware(Chunk& chunk);
    bool flash_staged(Chunk& chunk);
    void text_dump();
    void frame_exchange(Chunk& chunk);
    void relay_frames(Chunk& chunk);
    void status_report();
    void close_interfaces();
    // wait_turn until no frame arrives; records of every frame, or of the
    // unit text frames only. False when relay_buffer would overflow (the
    // session is then lost).
    bool drain(bool text_only);
    bool append_record();
    // Sends a reply; false (and the session lost) on a short send.
    bool reply(const std::vector<uint8_t>& bytes);
    bool reply(std::string_view bytes);
    void relay_serial_input();

    Link& link_;
    Clock& clock_;
    EventPump& events_;
    CanAnalyzer& can_analyzer_;
    RemoteView& view_;
    HostPort server_;
    uint32_t real_step_ms_;
    std::unique_ptr<Stream> stream_;
    bool disconnecting_ = false;
};

}  // namespace qv
