/*
 * Runs the radio module window's logic over the tunnel built on the link. It opens the window with
 * a handshake and a chain of requests, polls the module for heard devices and events, and carries
 * out the user's actions on pairing, removal, the name, the password and a reset. The view shows
 * the fields this code fills; it is built partway through opening and destroyed on close. state
 * goes from Closed to Opening to Open, and shared.radio_busy keeps a second opening out during the
 * handshake. Failures end in opening_failed or radio_failure, which show the message that
 * radio_in_use selects and resume the tunnel.
 */
#include "radio/radio_module.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>

#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"

namespace qv {

namespace {

// Pauses on the program clock used below; ROW_LOAD_ATTEMPTS is how many times one device row is
// asked for before it is left empty.
constexpr uint32_t STATUS_WAIT_MS = 10;
constexpr uint32_t LIST_WAIT_MS = 20;
constexpr uint32_t REMOVAL_WAIT_MS = 1000;
constexpr uint32_t RESET_WAIT_MS = 20;
constexpr int ROW_LOAD_ATTEMPTS = 3;

}  // namespace

std::optional<uint32_t> secure_random32()
{
    uint32_t value = 0;
    uint8_t* at = reinterpret_cast<uint8_t*>(&value);
    size_t left = sizeof value;
    // getrandom hands out at most what was asked; a signal may cut it short.
    for (int tries = 0; left > 0 && tries < 100; ++tries) {
        const ssize_t n = getrandom(at, left, 0);
        if (n > 0) {
            at += n;
            left -= static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            break;
        }
    }
    // All four bytes must have arrived; a failure other than EINTR, or 100 tries, leaves no value.
    if (left > 0)
        return std::nullopt;
    return value;
}

RadioModule::RadioModule(Link& link, Clock& clock, EventPump& events, RadioShared& shared_,
                         RadioModuleView& view)
    : tunnel(link, clock, events),
      shared(shared_),
      random32(secure_random32),
      link_(link),
      clock_(clock),
      events_(events),
      view_(view)
{
    // The tunnel may exchange while present() holds, or while the tunnel_used_elsewhere hook, when
    // it is set, reports another user.
    tunnel.exchange_allowed = [this] {
        return present() || (tunnel_used_elsewhere && tunnel_used_elsewhere());
    };
}

void RadioModule::open_radio_window()
{
    if (state == RadioWindowState::Open) {
        view_.present();
        return;
    }
    // A call in the Opening state, with the link closed, or while radio_busy is set does nothing.
    if (state != RadioWindowState::Closed || !link_.is_open() || shared.radio_busy)
        return;

    shared.radio_busy = true;
    view_.busy_on();
    // The pump lets the busy state show before the handshake blocks.
    events_.pump();
    // A true result is treated as the module being in use, and the window is not opened.
    if (tunnel.radio_suspend_handshake()) {
        view_.show_message(ui_text(TXT_RADIO_IN_USE));
        view_.busy_off();
        shared.radio_busy = false;
        return;
    }

    state = RadioWindowState::Opening;
    std::array<uint8_t, 16> block{};
    const OnewireVersion ow =
        tunnel.read_onewire_version(block) ? parse_onewire_version(block) : OnewireVersion{};
    onewire_version = ow.text;
    hardware_digit = ow.hardware_digit;
    std::string answer;
    if (!tunnel.radio_request(radio_cmd::VERSION, "", answer)) {
        opening_failed();
        return;
    }
    // The answer's fields begin at RADIO_FIELDS_AT; the same offset is cut from the answers below.
    version = answer.substr(RADIO_FIELDS_AT);

    shared.radio_busy = false;
    if (before_build)
        before_build();
    // Fields left from an earlier opening are reset before the view is built from them.
    password_available = false;
    name_row_visible = false;
    info_long = false;
    short_info.clear();
    long_info.clear();
    clear_rows();
    device_count = 0;
    pairing = false;
    zelto_warning = false;
    view_.build();
    // Open is set only if state is still Opening after build returns.
    if (state == RadioWindowState::Opening)
        state = RadioWindowState::Open;
    password_available = radio_version_value(version) > RADIO_PASSWORD_AFTER;

    // Steps after the window exists: any failure closes it first.
    auto fail = [this] {
        // close_radio_window destroys the built view and sets Closed before opening_failed shows
        // the message.
        close_radio_window();
        opening_failed();
    };
    set_status(ui_text(TXT_DOWNLOADING_RADIO_CONFIG));
    clock_.sleep_ms(STATUS_WAIT_MS);
    events_.pump();
    if (!tunnel.radio_request(radio_cmd::MAC, "", answer))
        return fail();
    mac = answer.substr(RADIO_FIELDS_AT);
    if (!tunnel.radio_request(radio_cmd::ID_WORDS, "", answer))
        return fail();
    const std::optional<RadioIdWords> id = parse_id_words(answer);
    if (!id)
        return fail();
    display_id = radio_display_id(*id);
    full_id = radio_full_id(*id);

    short_info = format_text(TXT_RADIO_ID_SHORT, {display_id});
    const auto& ow_id = shared.radio_onewire_id;
    std::vector<TextArg> long_args{version, mac, display_id};
    // Each one-wire ID byte becomes its own integer argument, after the version, the MAC and the
    // display ID.
    for (uint8_t b : ow_id)
        long_args.emplace_back(static_cast<int>(b));
    long_info = format_text(TXT_RADIO_ID_LONG, long_args);
    if (!onewire_version.empty())
        long_info += std::string(ui_text(TXT_OW_VER)) + onewire_version;
    view_.refresh();

    clock_.sleep_ms(STATUS_WAIT_MS);
    events_.pump();
    if (!tunnel.radio_request(radio_cmd::NAME_LENGTH, "", answer))
        return fail();
    const std::optional<unsigned> length = hex_field(answer, RADIO_FIELDS_AT, 2);
    if (!length)
        return fail();
    max_name_length = static_cast<int>(*length);
    name_row_visible = true;
    view_.refresh();

    if (!download_device_list())
        return fail();
    view_.busy_off();
    view_.refresh();
}

void RadioModule::opening_failed()
{
    state = RadioWindowState::Closed;
    shared.radio_busy = false;
    view_.busy_off();
    // radio_in_use picks between the in-use message and the communication message, and it is then
    // cleared for the next exchange.
    view_.show_message(ui_text(tunnel.radio_in_use ? TXT_RADIO_IN_USE : TXT_RADIO_COMM_ERROR));
    tunnel.radio_in_use = false;
    tunnel.radio_resume();
}

void RadioModule::radio_failure()
{
    // Only an open window shows a message here; in every state the tunnel resumes and the window
    // closes.
    if (state == RadioWindowState::Open) {
        view_.show_message(ui_text(tunnel.radio_in_use ? TXT_RADIO_IN_USE : TXT_RADIO_COMM_ERROR));
        tunnel.radio_in_use = false;
    }
    tunnel.radio_resume();
    close_radio_window();
}

void RadioModule::close_radio_window()
{
    if (state == RadioWindowState::Closed)
        return;
    // Only an Open window has a built view; one that failed while Opening has nothing to destroy.
    const bool built = state == RadioWindowState::Open;
    state = RadioWindowState::Closed;
    if (built)
        view_.destroy();
    tunnel.radio_resume();
}

void RadioModule::set_status(const std::string& text)
{
    status = text;
    view_.refresh();
}

void RadioModule::clear_rows()
{
    for (RadioRow& row : rows)
        row = RadioRow{};
}

bool RadioModule::request_or_fail(uint8_t code, std::string_view argument, std::string& answer)
{
    if (tunnel.radio_request(code, argument, answer))
        return true;
    radio_failure();
    return false;
}

bool RadioModule::download_device_list()
{
    view_.busy_on();
    clear_rows();
    set_status(ui_text(TXT_DOWNLOADING_DEVICE_LIST));
    clock_.sleep_ms(LIST_WAIT_MS);
    events_.pump();

    std::string answer;
    std::optional<PairingStatus> st;
    if (!tunnel.radio_request(radio_cmd::PAIRING_STATE, "", answer) ||
        !(st = parse_pairing_status(answer))) {
        view_.busy_off();
        return false;
    }
    device_count = st->count;
    // ZELTO_WARNING_COUNT or more paired devices set the warning.
    zelto_warning = device_count >= ZELTO_WARNING_COUNT;
    pairing = st->state == PAIRING_RUNNING;
    status = ui_text(pairing ? TXT_PAIRING_INSTRUCTION : TXT_DOWNLOADING_DEVICE_LIST);
    view_.refresh();

    if (!tunnel.radio_request(radio_cmd::NAME, "", answer)) {
        view_.busy_off();
        return false;
    }
    view_.set_name_entry(drop_trailing_spaces(std::string_view(answer).substr(RADIO_FIELDS_AT)));

    // Clearing loaded makes draw_row_buttons reload any row it is later asked to draw.
    for (RadioRow& row : rows)
        row.loaded = false;
    // Rows are asked for only while present() holds; load_device_row pumps events between rows.
    for (int i = 0; i < row_count() && present(); ++i) {
        for (int attempt = 0; attempt < ROW_LOAD_ATTEMPTS; ++attempt) {
            if (load_device_row(i))
                break;
            // A row that cannot be read stays empty, but a module that has
            // turned to remote commands answers no further row either:
            // asking on would hold the window for minutes.
            if (tunnel.radio_in_use) {
                view_.busy_off();
                return false;
            }
        }
    }
    view_.busy_off();
    view_.refresh();
    // The result is false when the window went away during the download.
    return present();
}

bool RadioModule::load_device_row(int index)
{
    if (index < 0 || index >= RADIO_ROWS)
        return false;
    std::string answer;
    if (!tunnel.radio_request(radio_cmd::DEVICE_RECORD, hex2(static_cast<unsigned>(index)), answer))
        return false;
    events_.pump();
    const std::optional<DeviceRecord> record = parse_device_record(answer);
    if (!record)
        return false;
    RadioRow& row = rows[static_cast<size_t>(index)];
    // The type icon and the icon count come from device_kind, and the buttons are then drawn idle.
    const DeviceKind kind = device_kind(record->type, record->subtype);
    row.type = record->type;
    row.subtype = record->subtype;
    row.name = record->name;
    row.icon_count = kind.icon_count;
    row.type_icon = kind.icon;
    row.loaded = true;
    // loaded is set before drawing, so draw_row_buttons does not call back into load_device_row.
    draw_row_buttons(index, 0, 0);
    return true;
}

void RadioModule::draw_row_buttons(int index, unsigned buttons, unsigned alternate)
{
    if (index < 0 || index >= RADIO_ROWS)
        return;
    RadioRow& row = rows[static_cast<size_t>(index)];
    // A row that is not loaded is asked for up to ROW_LOAD_ATTEMPTS times; if it still is not
    // loaded, nothing is drawn.
    for (int attempt = 0; !row.loaded && attempt < ROW_LOAD_ATTEMPTS && present(); ++attempt)
        load_device_row(index);  // draws the idle icons itself
    if (!row.loaded)
        return;
    const RowIcons icons = row_icons(row.type, row.icon_count, buttons, alternate);
    row.icons = icons.images;
    // row_icons may also set the status line, for the central-lock states, or clear it.
    switch (icons.status) {
    case StatusEffect::Keep: break;
    case StatusEffect::CentralLockOpening: status = ui_text(TXT_CENTRAL_LOCK_OPENING); break;
    case StatusEffect::CentralLockClosing: status = ui_text(TXT_CENTRAL_LOCK_CLOSING); break;
    case StatusEffect::Clear: status.clear(); break;
    }
}

void RadioModule::radio_window_poll()
{
    if (state != RadioWindowState::Open)
        return;
    ++poll_counter;
    // Outside pairing each poll makes at most one request: on counter values 8, 16 and so on it
    // reads the device list, on 2, 10 and so on the next event. During pairing only every eighth
    // poll asks the pairing state.
    const unsigned p = poll_counter % 8;
    std::string answer;
    if (!pairing) {
        // A status set by an event lasts only until the next poll.
        if (!status.empty())
            set_status("");
        if (p == 0) {
            if (!request_or_fail(radio_cmd::DEVICE_LIST, "", answer))
                return;
            // Only the first row_count() rows take their heard flags from the list.
            const std::array<bool, RADIO_ROWS> active = parse_active_devices(answer);
            for (int i = 0; i < row_count(); ++i)
                rows[static_cast<size_t>(i)].heard = active[static_cast<size_t>(i)];
            view_.refresh();
        } else if (p == 2 && device_count > 0) {
            if (!request_or_fail(radio_cmd::EVENT_RECORD, "", answer))
                return;
            handle_event(answer);
        }
        return;
    }
    if (p != 0)
        return;
    if (!request_or_fail(radio_cmd::PAIRING_STATE, "", answer))
        return;
    const PairingEnd end = pairing_end(answer);
    if (end == PairingEnd::None)
        return;
    // An end reported as Full shows the maximum-devices message; any end stops pairing and reloads
    // the list.
    if (end == PairingEnd::Full)
        view_.show_message(ui_text(TXT_MAX_DEVICES_PAIRED));
    pairing = false;
    view_.refresh();
    // A failed reload while the window is still present counts as a radio failure.
    if (!download_device_list() && present())
        radio_failure();
}

void RadioModule::handle_event(const std::string& answer)
{
    const std::optional<EventRecord> e = parse_event_record(answer);
    if (!e)
        return;
    std::string reply;
    // A configuration request is answered, and a filled slot is then sent its argument; no row
    // changes.
    if (is_configuration_request(*e)) {
        if (!request_or_fail(radio_cmd::CONFIG_REQUEST, "", reply))
            return;
        const std::optional<ConfigRequest> c = parse_config_request(reply);
        if (c && c->kind == CONFIG_KIND_FILLED)
            request_or_fail(radio_cmd::CONFIG_SLOT, config_slot_argument(c->slot), reply);
        return;
    }
    // An index beyond the rows is ignored.
    if (e->index >= static_cast<unsigned>(row_count()))
        return;
    // With no buttons pressed index 0 is used, so every row is redrawn idle with the event's
    // alternate bits.
    const int index = e->buttons == 0 ? 0 : static_cast<int>(e->index);
    if (e->buttons != 0) {
        RadioRow& row = rows[static_cast<size_t>(index)];
        if (e->fw_major != 0)
            row.tooltip =
                format_text(TXT_DEVICE_FIRMWARE_VER, {e->fw_major, e->fw_minor, e->fw_patch});
        else
            row.tooltip.clear();
        row.has_level = true;
        row.level = level_step(e->level_a, e->level_b);
        row.heard = true;
        row.has_signal = true;
        row.signal = signal_step(e->rssi);
        // The RSSI is shown as a negative number: 67 becomes "-67".
        row.signal_text = "-" + std::to_string(e->rssi);
    }
    for (int i = 0; i < row_count() && present(); ++i)
        draw_row_buttons(i, i == index ? e->buttons : 0, e->alternate);
    view_.refresh();
}

void RadioModule::toggle_info()
{
    info_long = !info_long;
    view_.refresh();
}

void RadioModule::toggle_pairing()
{
    std::string answer;
    // The pairing state flips only after the module has taken the command.
    if (!request_or_fail(pairing ? radio_cmd::PAIRING_OFF : radio_cmd::PAIRING_ON, "", answer))
        return;
    pairing = !pairing;
    if (pairing) {
        status = ui_text(TXT_PAIRING_INSTRUCTION);
        // A new pairing clears every heard flag.
        for (RadioRow& row : rows)
            row.heard = false;
    } else {
        status.clear();
    }
    view_.refresh();
}

void RadioModule::remove_all()
{
    if (device_count == 0)
        return;
    remove_device(-1);
}

void RadioModule::remove_device(int index)
{
    if (state != RadioWindowState::Open)
        return;
    // Removal stops pairing first, and that step may itself fail and close the window.
    if (pairing) {
        toggle_pairing();
        if (state != RadioWindowState::Open)
            return;
    }
    if (!view_.ask_question(ui_text(index < 0 ? TXT_REMOVE_ALL_DEVICES : TXT_REMOVE_DEVICE)))
        return;
    // Index -1 removes every device; any other index removes that one row.
    const bool acknowledged =
        index < 0 ? tunnel.radio_send(radio_cmd::REMOVE_ALL, "")
                  : tunnel.radio_send(radio_cmd::REMOVE_ONE, hex2(static_cast<unsigned>(index)));
    if (!acknowledged) {
        close_radio_window();
        return;
    }
    // The module gets a pause before the list is read again; a failed reload closes the window.
    clock_.sleep_ms(REMOVAL_WAIT_MS);
    if (!download_device_list())
        close_radio_window();
}

void RadioModule::change_name(const std::string& entry)
{
    const std::string name = trim_radio_name(entry);
    if (name.empty()) {
        view_.show_message(ui_text(TXT_NAME_EMPTY));
        return;
    }
    // The limit is counted in bytes, against the length the module reported.
    if (name.size() > static_cast<size_t>(max_name_length)) {
        view_.show_message(ui_text(TXT_NAME_TOO_LONG));
        return;
    }
    view_.set_name_entry(name);
    std::string answer;
    // The argument is the name's length in hex2 form followed by the name.
    if (request_or_fail(radio_cmd::SET_NAME, hex2(static_cast<unsigned>(name.size())) + name,
                        answer))
        view_.show_message(ui_text(TXT_NAME_CHANGED));
}

void RadioModule::default_name()
{
    std::string answer;
    // SET_NAME is sent with length "00" and no name, then NAME reads back what the module now
    // holds for the entry.
    if (!request_or_fail(radio_cmd::SET_NAME, "00", answer) ||
        !request_or_fail(radio_cmd::NAME, "", answer))
        return;
    view_.set_name_entry(answer.substr(RADIO_FIELDS_AT));
    view_.show_message(ui_text(TXT_NAME_CHANGED));
}

void RadioModule::set_password()
{
    // Without a random value there is no new password to send.
    const std::optional<uint32_t> random = random32();
    if (!random) {
        view_.show_message(ui_text(TXT_REQUEST_FAILED));
        return;
    }
    // Only the low 24 bits are used: 0x12ABCDEF gives 0xABCDEF.
    const uint32_t value = *random & 0xFFFFFF;
    const std::string digits = format_text("%06X", {value});
    std::string answer;
    // The new password is shown only once the module has accepted it.
    if (request_or_fail(radio_cmd::SET_PASSWORD, digits, answer))
        view_.show_message(format_text(TXT_NEW_PASSWORD, {value}));
}

void RadioModule::reset_module()
{
    view_.busy_on();
    // A short pause and a pump let the busy state show before the reset.
    clock_.sleep_ms(RESET_WAIT_MS);
    events_.pump();
    tunnel.reset_module();
    view_.busy_off();
}

}  // namespace qv
