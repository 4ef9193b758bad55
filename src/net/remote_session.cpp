/*
 * Runs the remote-access session between a relay server over TCP and the local devices: the unit's
 * link, a HID programmer or bootloader, and the CAN analyzer's serial port. remote_connect logs in
 * with the password and expects "OK"; remote_pump then runs once per turn, splitting each received
 * chunk into plain bytes for the CAN analyzer and '@'-escaped commands that run_command
 * dispatches. Commands relay the unit's frames as '@R' records gathered in relay_buffer, exchange
 * frames, dump texts, stage and flash firmware and forward radio requests; each answer goes back
 * through reply, and a failed send ends the session as lost.
 */
#include "net/remote_session.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "firmware/bootloader_protocol.h"
#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "platform/utf8.h"

namespace qv {

namespace {

// Command byte of the unit's text frames, the only frames drain keeps in text-only mode.
constexpr uint8_t TEXT_FRAME = 0xFF;
constexpr uint8_t CMD_TEXT_DUMP = 0x57;
constexpr uint8_t CMD_TEXT_DUMP_END = 0x56;
constexpr uint8_t CMD_MEMORY_REPLY = 0x06;
constexpr uint8_t CMD_RELAYED = 0x66;
constexpr uint8_t CMD_RELAYED_REPLY = 0x07;
// Turns wait_for may spend on one memory reply during a text dump.
constexpr int TEXT_DUMP_TURNS = 199;
// frame_exchange reads in up to 20 rounds, each followed by a 50 ms pause, so it waits at least
// about 1 s before giving up.
constexpr int RELAYED_REPLY_ROUNDS = 20;
constexpr uint32_t RELAYED_REPLY_PAUSE_MS = 50;
constexpr uint32_t STATUS_PAUSE_MS = 3;
constexpr uint32_t SERIAL_SEND_WAIT_MS = 1;
// Fill for the unused tail of the last flash block.
constexpr uint8_t ERASED = 0xFF;
// The most a record's count byte holds: a frame of 253 payload bytes.
constexpr size_t RECORD_COUNT_MAX = 0xFF;

}  // namespace

// The bytes of one received chunk and the reading position in them.
struct RemoteSession::Chunk {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    // at never passes size, so this cannot wrap.
    size_t left() const { return size - at; }
    bool take(uint8_t& b)
    {
        if (at >= size)
            return false;
        b = data[at++];
        return true;
    }
    // n bytes, or nothing (and the rest of the chunk used up) when fewer
    // are there: a command whose parameters do not fit is dropped.
    bool take(size_t n, std::vector<uint8_t>& out)
    {
        // Example: with 3 bytes left and n = 5, the 3 are skipped and false comes back.
        if (left() < n) {
            at = size;
            return false;
        }
        out.assign(data + at, data + at + n);
        at += n;
        return true;
    }
};

HostPort relay_server_from_environment()
{
    // An unset or unparsable variable falls back to an empty host with the default port.
    if (const char* s = std::getenv("QUORVELIX_RELAY_SERVER"))
        if (auto hp = parse_host_port(s, RELAY_DEFAULT_PORT))
            return *hp;
    return HostPort{"", RELAY_DEFAULT_PORT};
}

RemoteSession::RemoteSession(Link& link, Clock& clock, EventPump& events, CanAnalyzer& can_analyzer,
                             RemoteView& view, HostPort server, uint32_t real_step_ms)
    : link_(link),
      clock_(clock),
      events_(events),
      can_analyzer_(can_analyzer),
      view_(view),
      server_(std::move(server)),
      real_step_ms_(real_step_ms)
{
    // Reserved once so appends up to RELAY_BUFFER_MAX do not reallocate; relay_frames reserves
    // again after swapping the buffer out.
    relay_buffer.reserve(RELAY_BUFFER_MAX);
}

RemoteSession::~RemoteSession() = default;

void RemoteSession::toggled(bool active)
{
    // Switching off counts as a user disconnect, which turns the reconnect countdown off.
    if (active)
        remote_connect(false);
    else
        remote_disconnect(DisconnectReason::User);
}

void RemoteSession::remote_connect(bool automatic)
{
    // Each failure switches the toggle off, drops any stream and restarts the reconnect countdown;
    // silent only hides the message, and only a failed lookup during an automatic attempt is
    // silent.
    auto fail = [&](TextId text, bool silent) {
        view_.set_toggle(false);
        if (stream_)
            stream_->close();
        stream_.reset();
        if (!silent)
            view_.show_message(ui_text(text));
        reconnect_countdown = RECONNECT_TURNS;
    };

    const auto address =
        resolve_ipv4(clock_, server_.host, RELAY_TIMEOUT_MS, real_step_ms_, name_lookup);
    if (!address) {
        fail(TXT_CANNOT_RESOLVE_SERVER, automatic);
        return;
    }
    stream_ = std::make_unique<Stream>(clock_, real_step_ms_);
    if (!stream_->connect_tcp(*address, server_.port, RELAY_TIMEOUT_MS)) {
        fail(TXT_CANNOT_CONNECT, false);
        return;
    }
    // The login line: the password (at most 38 bytes, cut between
    // characters) and a line feed.
    std::string line = cut_utf8(view_.password(), RELAY_PASSWORD_MAX);
    line.push_back('\n');
    const bool sent = stream_->send_all(line, RELAY_TIMEOUT_MS);
    // The password's copy in line is overwritten with zeros once sent.
    std::fill(line.begin(), line.end(), '\0');
    char answer[2];
    size_t got = 0;
    // The answer may arrive in pieces, so receive runs until two bytes are in or a receive gives
    // nothing.
    while (sent && got < sizeof answer) {
        const int n = stream_->receive(answer + got, sizeof answer - got, RELAY_TIMEOUT_MS);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    // Anything but exactly "OK" is a failed login; the reconnect tick is cleared, so when the
    // countdown runs out remote_pump finds it unticked and does not log in again.
    if (!sent || got != 2 || answer[0] != 'O' || answer[1] != 'K') {
        view_.set_reconnect_ticked(false);
        fail(TXT_LOGIN_FAILED, false);
        return;
    }
    view_.set_connection_label(ui_text(TXT_CONNECTED_TO_SERVER));
    view_.set_toggle(true);
    view_.set_connected_look(true);
    // A '@' left pending from an earlier session must not take this session's first byte.
    escape_pending = false;
}

void RemoteSession::remote_disconnect(DisconnectReason reason)
{
    // A call made while one is running returns at once.
    if (disconnecting_)
        return;
    disconnecting_ = true;
    // The countdown changes only when a session existed: a lost one arms it for RECONNECT_TURNS,
    // any other reason turns it off.
    if (stream_)
        reconnect_countdown = reason == DisconnectReason::Lost ? RECONNECT_TURNS : RECONNECT_OFF;
    link_.close_link();
    if (stream_) {
        // The relay is told with "@!" before the socket closes; a failed send here is ignored.
        stream_->send_all(std::string("@!"), RELAY_TIMEOUT_MS);
        stream_->close();
    }
    stream_.reset();
    activity_turns = 0;
    view_.set_toggle(false);
    view_.set_connected_look(false);
    view_.set_connection_label("");
    view_.set_status_label("");
    disconnecting_ = false;
}

void RemoteSession::remote_show_status()
{
    // RelayClosed is shown once as disconnected and turned back to None, so the next call reports
    // the real devices.
    if (link_.programmer_kind == KindRelayClosed) {
        view_.set_status_label(ui_text(TXT_DISCONNECTED));
        link_.programmer_kind = KindNone;
        return;
    }
    if (link_.programmer_kind == KindNone &&
        can_analyzer_.can_analyzer_state == CanAnalyzerState::Absent) {
        view_.set_status_label(ui_text(TXT_NO_USB_DEVICE));
        return;
    }
    const char* what;
    // An analyzer that is not absent wins over any programmer kind.
    if (can_analyzer_.can_analyzer_state != CanAnalyzerState::Absent)
        what = "CAN";
    else if (link_.programmer_kind == KindProgrammer)
        what = "M";
    else if (link_.programmer_kind == KindBootloader)
        what = "BOOT";
    else if (link_.programmer_kind == KindZizud)
        what = "A";
    else
        what = "???";
    view_.set_status_label(format_text(TXT_REMOTE_ACCESS_ACTIVE, {what}));
}

void RemoteSession::status_report()
{
    // Records still gathered for the relay are dropped with each status report.
    relay_buffer.clear();
    remote_show_status();
    char status;
    // remote_show_status ran first and turned RelayClosed into None. A kind above zero is sent as
    // its digit, e.g. 2 as '2'; otherwise '#' for an open analyzer, '$' for a missing driver,
    // which is reset to Absent so it is reported once, and '!' for nothing.
    if (link_.programmer_kind > 0) {
        status = static_cast<char>('0' + link_.programmer_kind);
    } else if (can_analyzer_.can_analyzer_state == CanAnalyzerState::Open) {
        status = '#';
    } else if (can_analyzer_.can_analyzer_state == CanAnalyzerState::DriverMissing) {
        status = '$';
        can_analyzer_.can_analyzer_state = CanAnalyzerState::Absent;
    } else {
        status = '!';
    }
    const char bytes[2] = {'@', status};
    if (!reply(std::string_view(bytes, 2)))
        return;
    // After a sent status the program pauses 3 ms and lets queued events run.
    clock_.sleep_ms(STATUS_PAUSE_MS);
    events_.pump();
}

void RemoteSession::close_interfaces()
{
    can_analyzer_.can_analyzer_close();
    if (link_.is_open())
        link_.close_link();
    // Marks the link as closed by the relay so the status line says so once.
    link_.programmer_kind = KindRelayClosed;
}

bool RemoteSession::reply(std::string_view bytes)
{
    if (!stream_)
        return false;
    // A failed send ends the session as lost; callers stop their work on false.
    if (!stream_->send_all(bytes.data(), bytes.size(), RELAY_TIMEOUT_MS)) {
        remote_disconnect(DisconnectReason::Lost);
        return false;
    }
    return true;
}

bool RemoteSession::reply(const std::vector<uint8_t>& bytes)
{
    return reply(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool RemoteSession::append_record()
{
    const RxFrame& f = link_.rx_frame;
    // Example: count 10 gives n = 9, and the record takes 3 + 9 = 12 bytes: '@', 'R', 9 and buf[1]
    // to buf[9].
    const size_t n = static_cast<size_t>(f.count - 1);  // command, payload, checksum
    if (n > RECORD_COUNT_MAX) {
        // The count byte cannot hold it (a 254-byte payload gives 256): the
        // frame is left out, since a wrong count would make the relay lose
        // step with every record after it.
        ++records_left_out;
        return true;
    }
    if (relay_buffer.size() + 3 + n > RELAY_BUFFER_MAX) {
        // More than the relay can be sent in one go: the session is lost
        // rather than a record cut or written past the buffer.
        remote_disconnect(DisconnectReason::Lost);
        return false;
    }
    relay_buffer.push_back('@');
    relay_buffer.push_back('R');
    relay_buffer.push_back(static_cast<uint8_t>(n));
    relay_buffer.insert(relay_buffer.end(), f.buf.begin() + 1,
                        f.buf.begin() + 1 + static_cast<std::ptrdiff_t>(n));
    return true;
}

bool RemoteSession::drain(bool text_only)
{
    // Reads at most RELAY_DRAIN_LIMIT frames and stops at the first turn without one; in text-only
    // mode other frames are consumed without being kept.
    for (int i = 0; i < RELAY_DRAIN_LIMIT && link_.wait_turn() == FrameResult::Frame; ++i) {
        if (text_only && link_.rx_frame.command() != TEXT_FRAME)
            continue;
        if (!append_record())
            return false;
    }
    return true;
}

void RemoteSession::remote_pump()
{
    if (!stream_) {
        // Nothing to wait on, but the turn still takes the pump's 10 ms: the
        // window does not spin a core, and the countdown's 300 turns last
        // about 3 s between two login attempts.
        clock_.sleep_ms(PUMP_WAIT_MS);
        idle_turns = 0;
        // RECONNECT_OFF holds the countdown; otherwise it steps down once per turn, and at 0 a
        // connect is tried only when the reconnect box is ticked. It is set to 0 before connecting
        // so a failing attempt re-arms it through fail, while an unticked box leaves it off.
        if (reconnect_countdown != RECONNECT_OFF) {
            if (reconnect_countdown == 0) {
                reconnect_countdown = RECONNECT_OFF;
                if (view_.reconnect_ticked()) {
                    reconnect_countdown = 0;
                    view_.set_toggle(true);
                    remote_connect(true);
                }
            } else {
                --reconnect_countdown;
            }
        }
        return;
    }
    // idle_turns counts turns since data last came, keep-alives included; past IDLE_TURN_LIMIT the
    // session counts as lost.
    if (++idle_turns > IDLE_TURN_LIMIT) {
        remote_disconnect(DisconnectReason::Lost);
        return;
    }
    // With nothing to read, the waiting text appears once activity_turns has run down, and input
    // from the analyzer is still passed on.
    if (!stream_->wait_readable(PUMP_WAIT_MS)) {
        if (activity_turns == 0)
            view_.set_status_label(ui_text(TXT_WAITING_FOR_REMOTE));
        else
            --activity_turns;
        relay_serial_input();
        return;
    }
    std::array<uint8_t, RELAY_CHUNK_MAX> buffer;
    const int n = stream_->receive(buffer.data(), buffer.size(), 0);
    // receive gives 0 or less when the relay closed or failed; both end the session.
    if (n <= 0) {
        remote_disconnect(DisconnectReason::Lost);
        return;
    }
    idle_turns = 0;
    // A lone space only resets idle_turns.
    if (n == 1 && buffer[0] == ' ')
        return;  // keep-alive
    // The status line is refreshed on the first chunk after a quiet spell; ACTIVITY_TURNS quiet
    // turns pass before the waiting text returns.
    if (activity_turns == 0)
        remote_show_status();
    activity_turns = ACTIVITY_TURNS;

    Chunk chunk{buffer.data(), static_cast<size_t>(n)};
    std::vector<uint8_t> serial;
    uint8_t b;
    while (chunk.take(b)) {
        // Escape rules: "@@" is one '@' byte, '@' with a command letter runs it, and '@' with any
        // other byte passes just that byte on. escape_pending is a member, so an '@' ending one
        // chunk pairs with the next chunk's first byte.
        if (!escape_pending) {
            if (b == '@')
                escape_pending = true;
            else
                serial.push_back(b);
            continue;
        }
        escape_pending = false;
        if (b == '@') {
            serial.push_back(b);
            continue;
        }
        bool known = true;
        const bool go_on = [&] {
            switch (b) {
            case '!':
            case '#':
            case 'H':
            case 'h':
            case 'i':
            case 'R':
            case 'E':
            case 'B':
            case 'C':
            case 'b':
            case 'c':
            case 'f':
            case 'F':
            case 'G': return run_command(b, chunk);
            default: known = false; return true;
            }
        }();
        if (!known)
            serial.push_back(b);
        // A command that asks to stop, or one that ended the session, ends the turn; bytes
        // gathered for the analyzer from this chunk are then not sent.
        if (!go_on || !stream_)
            return;
    }
    // Plain bytes go to the analyzer only while it is open; a failed send closes every interface
    // and reports the new status.
    if (!serial.empty() && can_analyzer_.can_analyzer_state == CanAnalyzerState::Open) {
        if (can_analyzer_.send(serial.data(), static_cast<int>(serial.size())) < 0) {
            close_interfaces();
            status_report();
        }
    }
}

void RemoteSession::relay_serial_input()
{
    // Runs only while the analyzer is open; the port's bytes go to the relay as they are.
    if (can_analyzer_.can_analyzer_state != CanAnalyzerState::Open)
        return;
    std::array<uint8_t, RELAY_CHUNK_MAX> buffer;
    const int n = can_analyzer_.ports.comport_poll(can_analyzer_.port, buffer.data(),
                                                   static_cast<int>(buffer.size()));
    if (n <= 0)
        return;
    // Bytes the relay cannot take within a millisecond are dropped.
    if (!stream_->wait_writable(SERIAL_SEND_WAIT_MS))
        return;
    if (!stream_->send_all(buffer.data(), static_cast<size_t>(n), RELAY_TIMEOUT_MS))
        remote_disconnect(DisconnectReason::Lost);
}

bool RemoteSession::run_command(uint8_t letter, Chunk& chunk)
{
    std::vector<uint8_t> head, bytes;
    switch (letter) {
    // The three device commands each answer with a status report and return false, which ends the
    // current chunk.
    case '!':
        close_interfaces();
        status_report();
        return false;
    case '#':
        can_analyzer_.can_analyzer_detect();
        status_report();
        return false;
    case 'H':
        // When any programmer kind is set, the link and the analyzer are closed before the
        // programmer opens.
        if (link_.programmer_kind != KindNone) {
            link_.close_link();
            can_analyzer_.can_analyzer_close();
        }
        link_.open_programmer();
        status_report();
        return false;
    case 'h':
    case 'i':
        // The head is the frame's command byte and payload length; 'i' first moves pending text
        // frames into relay_buffer. Neither sends an answer.
        if (!chunk.take(2, head) || !chunk.take(head[1], bytes))
            return false;
        if (letter == 'i' && !drain(true))
            return false;
        link_.send_frame(head[0], bytes.data(), head[1]);
        return true;
    case 'R': relay_frames(chunk); return true;
    case 'E': return command_e(chunk);
    case 'B':
    case 'C': {
        // The head's first byte is the radio code and its second the argument length.
        if (!chunk.take(3, head) || !chunk.take(head[1], bytes))
            return false;
        std::string answer;
        const bool ok = radio_request &&
                        radio_request(head[0],
                                      std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                       bytes.size()),
                                      answer);
        // A failed or missing radio hook answers with an empty '@A' record; a longer answer is cut
        // to 255 bytes so its length fits the count byte.
        if (!ok)
            answer.clear();
        answer.resize(std::min<size_t>(answer.size(), 255));
        std::vector<uint8_t> out{'@', 'A', static_cast<uint8_t>(answer.size())};
        out.insert(out.end(), answer.begin(), answer.end());
        return reply(out);
    }
    case 'b':
    case 'c': {
        if (!chunk.take(2, head) || !chunk.take(head[1], bytes))
            return false;
        const bool ok =
            radio_send &&
            radio_send(head[0],
                       std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        // '@a' carries 1 when the radio hook sent, else 0.
        return reply(std::vector<uint8_t>{'@', 'a', static_cast<uint8_t>(ok ? 1 : 0)});
    }
    // These return false when the session ended while they ran.
    case 'f': text_dump(); return stream_ != nullptr;
    case 'F': frame_exchange(chunk); return stream_ != nullptr;
    // Reports the flag frame_exchange sets when no reply came.
    case 'G': return reply(std::vector<uint8_t>{'@', 'G', no_reply_flag});
    default: return true;
    }
}

void RemoteSession::relay_frames(Chunk&)
{
    // Frames are relayed only for KindProgrammer and KindZizud; any other kind gets "@!".
    if (link_.programmer_kind != KindProgrammer && link_.programmer_kind != KindZizud) {
        reply(std::string_view("@!"));
        return;
    }
    // All waiting frames are appended behind any text records earlier commands left in
    // relay_buffer, and everything goes out as one reply; "@R" with a zero count means there were
    // none.
    if (!drain(false))
        return;
    if (relay_buffer.empty()) {
        reply(std::vector<uint8_t>{'@', 'R', 0x00});
        return;
    }
    std::vector<uint8_t> out;
    // Swapping hands the records over and leaves an empty buffer, reserved again for the next
    // round.
    out.swap(relay_buffer);
    relay_buffer.reserve(RELAY_BUFFER_MAX);
    reply(out);
}

bool RemoteSession::command_e(Chunk& chunk)
{
    uint8_t sub;
    if (!chunk.take(sub))
        return false;
    std::vector<uint8_t> head, bytes;
    HidDevice* device = link_.handle();
    switch (sub) {
    case '0': staged_firmware.clear(); return reply(std::string_view("@E0"));
    case '1': return stage_firmware(chunk);
    case '2':
        // '@E2' sets the HID handle blocking and sends no answer.
        if (device)
            device->set_nonblocking(0);
        return true;
    case '3': {
        uint8_t n;
        if (!chunk.take(n) || !chunk.take(n, bytes))
            return false;
        const int result = device ? device->write(bytes.data(), bytes.size()) : -1;
        // The result travels as one byte, so the -1 for no device arrives as 0xFF.
        return reply(std::vector<uint8_t>{'@', 'E', '3', static_cast<uint8_t>(result)});
    }
    case '4': {
        uint8_t n;
        if (!chunk.take(n))
            return false;
        std::vector<uint8_t> data(n);
        // The handle reads blocking (as opened, and as "@E2" sets it); a
        // programmer that sends nothing would hold the program without end,
        // so the read ends after RELAY_HID_READ_MS with a result of 0.
        const int result = device ? device->read_timeout(data.data(), data.size(),
                                                         static_cast<int>(RELAY_HID_READ_MS))
                                  : -1;
        std::vector<uint8_t> out{'@', 'E', '4', static_cast<uint8_t>(result)};
        // The bytes read follow the result byte; none follow a result of 0 or below.
        if (result > 0)
            out.insert(out.end(), data.begin(), data.begin() + std::min<int>(result, n));
        return reply(out);
    }
    case '5': return flash_staged(chunk);
    default: return true;  // another digit (or byte) after "@E" is ignored
    }
}

bool RemoteSession::stage_firmware(Chunk& chunk)
{
    std::vector<uint8_t> head;
    if (!chunk.take(2, head))
        return false;
    // The length is big-endian: 0x01 0x20 gives 288 bytes.
    const size_t length = static_cast<size_t>(head[0]) << 8 | head[1];
    // The limit is checked against everything staged so far, before any byte is kept.
    if (staged_firmware.size() + length > STAGED_FIRMWARE_MAX) {
        // Beyond the firmware buffer: nothing is written past it.
        remote_disconnect(DisconnectReason::Lost);
        return false;
    }
    // Bytes already in the chunk come first; the rest is read straight from the stream, outside
    // the escape rules, until length bytes are in.
    const size_t here = std::min(length, chunk.left());
    uint32_t sum = 0;
    for (size_t i = 0; i < here; ++i) {
        staged_firmware.push_back(chunk.data[chunk.at + i]);
        sum += chunk.data[chunk.at + i];
    }
    chunk.at += here;
    size_t missing = length - here;
    std::array<uint8_t, RELAY_CHUNK_MAX> more;
    while (missing > 0) {
        const int n =
            stream_->receive(more.data(), std::min(missing, more.size()), RELAY_TIMEOUT_MS);
        if (n <= 0) {
            remote_disconnect(DisconnectReason::Lost);
            return false;
        }
        for (int i = 0; i < n; ++i) {
            staged_firmware.push_back(more[static_cast<size_t>(i)]);
            sum += more[static_cast<size_t>(i)];
        }
        missing -= static_cast<size_t>(n);
    }
    // The sum of this piece's bytes, modulo 65535, goes back big-endian: bytes 0x10 and 0x20 give
    // 0x00 0x30.
    sum %= 65535;
    return reply(std::vector<uint8_t>{'@', 'E', '1', static_cast<uint8_t>(sum >> 8),
                                      static_cast<uint8_t>(sum & 0xFF)});
}

bool RemoteSession::flash_staged(Chunk& chunk)
{
    std::vector<uint8_t> a;
    if (!chunk.take(4, a))
        return false;
    // The address is little-endian: 00 10 00 08 gives 0x08001000.
    const uint32_t address = static_cast<uint32_t>(a[0]) | static_cast<uint32_t>(a[1]) << 8 |
                             static_cast<uint32_t>(a[2]) << 16 | static_cast<uint32_t>(a[3]) << 24;
    const size_t length = staged_firmware.size();
    std::array<uint8_t, RELAY_FLASH_BLOCK> block;
    for (size_t offset = 0; offset < length; offset += RELAY_FLASH_BLOCK) {
        // Progress goes out in permille at offsets that are multiples of RELAY_PROGRESS_EVERY,
        // e.g. offset 0 reports 0, and events are pumped at the same points.
        if (offset % RELAY_PROGRESS_EVERY == 0) {
            const uint32_t permille = static_cast<uint32_t>(offset * 1000 / length);
            if (!reply(std::vector<uint8_t>{'@', 'E', '5', static_cast<uint8_t>(permille >> 8),
                                            static_cast<uint8_t>(permille & 0xFF)}))
                return false;
            events_.pump();
        }
        // A short last block is padded with ERASED, so every write has the full RELAY_FLASH_BLOCK
        // size.
        const size_t n = std::min(RELAY_FLASH_BLOCK, length - offset);
        std::fill(block.begin(), block.end(), ERASED);
        std::copy_n(staged_firmware.begin() + static_cast<std::ptrdiff_t>(offset), n,
                    block.begin());
        HidDevice* device = link_.handle();
        const uint32_t at = address + static_cast<uint32_t>(offset);
        // Every block must be programmed and then read back; a missing handle or any failure ends
        // the session as lost.
        if (!device || !bl_program(*device, at, block.data(), block.size()) ||
            !bl_read_back(*device, at, block.data(), block.size())) {
            remote_disconnect(DisconnectReason::Lost);
            return false;
        }
    }
    // 0x03 0xE8 is 1000 permille, sent also when nothing was staged.
    return reply(std::vector<uint8_t>{'@', 'E', '5', 0x03, 0xE8});
}

void RemoteSession::text_dump()
{
    // Each request first gathers pending text frames, then sends; it gives false when gathering
    // ended the session.
    auto request = [&](uint8_t command, std::initializer_list<uint8_t> payload) {
        if (!drain(true))
            return false;
        const std::vector<uint8_t> p(payload);
        link_.send_frame(command, p.data(), static_cast<unsigned>(p.size()));
        return true;
    };
    if (!request(CMD_TEXT_DUMP, {0x01}))
        return;
    for (int line = 0; line < TEXT_DUMP_LINE_LIMIT; ++line) {
        const bool got = link_.wait_for(CMD_MEMORY_REPLY, TEXT_DUMP_TURNS);
        const RxFrame& f = link_.rx_frame;
        // The dump ends on a missing reply, a payload under 2 bytes or a length byte of 0.
        if (!got || f.payload_len() < 2 || f.payload()[1] == 0)
            break;
        // The text stands from payload byte 3 on; never past the frame.
        size_t count = f.payload()[1];
        // Example: payload_len 10 and length byte 20 give count min(20, 7) = 7; trailing CR and LF
        // are then stripped.
        count = std::min<size_t>(
            count, f.payload_len() > 3 ? static_cast<size_t>(f.payload_len() - 3) : 0);
        const uint8_t* text = f.payload() + 3;
        while (count > 0 && (text[count - 1] == '\n' || text[count - 1] == '\r'))
            --count;
        std::vector<uint8_t> out{'@', 'f', static_cast<uint8_t>(count)};
        out.insert(out.end(), text, text + count);
        if (!reply(out))
            return;
        if (!request(CMD_TEXT_DUMP, {0x00}))
            return;
    }
    // The end command goes out twice, then "@g" closes the dump for the relay.
    for (int i = 0; i < 2; ++i)
        if (!request(CMD_TEXT_DUMP_END, {0x01, 0x00}))
            return;
    reply(std::string_view("@g"));
}

void RemoteSession::frame_exchange(Chunk& chunk)
{
    uint8_t n;
    std::vector<uint8_t> bytes;
    // The frame payload is a count byte followed by that many bytes.
    if (!chunk.take(n) || !chunk.take(n, bytes))
        return;
    if (!drain(true))
        return;
    link_.send_frame(CMD_RELAYED, bytes.data(), n);
    for (int round = 0; round < RELAYED_REPLY_ROUNDS; ++round) {
        // Frames read while waiting, the reply included, are consumed here, not relayed.
        for (int i = 0; i < RELAY_DRAIN_LIMIT && link_.wait_turn() == FrameResult::Frame; ++i)
            if (link_.rx_frame.command() == CMD_RELAYED_REPLY)
                return;
        clock_.sleep_ms(RELAYED_REPLY_PAUSE_MS);
    }
    // When no 0x07 frame came in any round, the flag that '@G' reports is set.
    no_reply_flag = 1;
}

}  // namespace qv
