/*
 * Builds remote_learning payloads and runs the radio monitor over the link, with the window state
 * kept as plain fields for the view to draw. Opening takes the shared radio_busy flag, suspends
 * the radio with RADIO_CONTROL, takes every waiting frame, sends the companion and opening frames
 * and only then builds the view. After that, the main loop calls radio_monitor_poll each turn: it
 * repeats the learning request every fourth turn and reads the turn's four-byte reply to move the
 * mode, count taught remotes and colour the indicator. set_remote_mode switches between monitor
 * mode and programming or erasing, and closing sends the closing payload five times.
 */
#include "radio/remote_monitor.h"

#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "link/commands.h"
#include "platform/hex.h"
#include "radio/radio_protocol.h"

namespace qv {

namespace {

constexpr uint8_t MODE_FIRST_REMOTE = 0x81;
constexpr uint8_t MODE_ERASE = 0x80;
constexpr uint8_t MODE_OPENING = 0x30;
constexpr uint8_t CLOSING_SECOND = 0x01;
constexpr int CLOSING_REPEATS = 5;
constexpr uint32_t SUSPENDED_WAIT_MS = 200;
constexpr uint32_t LEARNING_WAIT_MS = 50;
constexpr int RECEIVE_ALL_LIMIT = 256;
constexpr unsigned POLL_EVERY = 4;
constexpr int HIGHEST_NUMBER = 31;
const std::array<uint8_t, 8> NO_ID{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

// Programming asks for the next transmitter by number, and next_remote 0 or 1 both give
// MODE_FIRST_REMOTE (next_remote 3 gives 0x03). Erasing gives MODE_ERASE, and monitor mode gives
// 0x00.
uint8_t remote_mode_byte(int remote_mode, int next_remote)
{
    switch (remote_mode) {
    case REMOTE_PROGRAMMING:
        return next_remote <= 1 ? MODE_FIRST_REMOTE : static_cast<uint8_t>(next_remote);
    case REMOTE_ERASING: return MODE_ERASE;
    default: return 0x00;
    }
}

std::array<uint8_t, 10> remote_learning_payload(uint8_t mode, uint8_t second,
                                                const std::array<uint8_t, 8>& id)
{
    // Bytes 0 and 1 are mode and second, and the copy fills bytes 2 to 9 with the ID.
    std::array<uint8_t, 10> p{mode, second};
    std::copy(id.begin(), id.end(), p.begin() + 2);
    return p;
}

RemoteMonitor::RemoteMonitor(Link& link, Clock& clock, EventPump& events, RadioShared& shared_,
                             RemoteMonitorView& view)
    : shared(shared_), link_(link), clock_(clock), events_(events), view_(view)
{
}

std::string RemoteMonitor::onewire_id_text() const
{
    return hex_text(shared.radio_onewire_id.data(), shared.radio_onewire_id.size());
}

void RemoteMonitor::send_learning(uint8_t mode, uint8_t second)
{
    // Uses the shared ID at each call, so an ID set through set_radio_onewire_id after opening
    // reaches later requests.
    const std::array<uint8_t, 10> p =
        remote_learning_payload(mode, second, shared.radio_onewire_id);
    // Sent as awaited and never marked taken here, so every later send through the guard drains
    // the link first.
    guard_.send(cmd::RADIO_RECEIVER, p.data(), static_cast<unsigned>(p.size()));
}

void RemoteMonitor::open_radio_monitor()
{
    if (open_) {
        view_.present();
        return;
    }
    if (!link_.is_open() || shared.radio_busy)
        return;
    // The module window is closed first, so both windows are never open at once.
    if (radio_window_open && radio_window_open() && close_radio_window)
        close_radio_window();

    // Set before the first send; each way out of the opening below clears it again.
    shared.radio_busy = true;
    view_.busy_on();
    const uint8_t suspend = 0x00;
    guard_.send(cmd::RADIO_CONTROL, &suspend, 1);
    // Each frame up to RECEIVE_ALL_LIMIT is routed on, unless it is a busy reply. That reply ends
    // the opening before anything is built.
    int frames = 0;
    for (; frames < RECEIVE_ALL_LIMIT && link_.wait_turn() == FrameResult::Frame; ++frames) {
        if (link_.rx_frame.command() == cmd::REPLY && is_radio_busy_reply(link_.rx_frame)) {
            view_.busy_off();
            shared.radio_busy = false;
            view_.show_message(ui_text(TXT_RADIO_IN_USE));
            return;
        }
        link_.route_frame();
    }
    // The pass ended on a read that found nothing: every reply so far was
    // taken, and the companion gets none, so neither it nor the opening
    // request needs a drain before it.
    if (frames < RECEIVE_ALL_LIMIT)
        guard_.taken();
    const uint8_t aux[2] = {0x00, 0x00};
    guard_.send(cmd::RADIO_AFTER_CONTROL, aux, 2, ReplyGuard::Reply::None);
    // Waits 200 ms after the companion frame before the opening request.
    clock_.sleep_ms(SUSPENDED_WAIT_MS);
    // Unlike the poll's requests, the opening request carries NO_ID rather than the shared ID.
    const std::array<uint8_t, 10> opening = remote_learning_payload(MODE_OPENING, 0x00, NO_ID);
    guard_.send(cmd::RADIO_RECEIVER, opening.data(), static_cast<unsigned>(opening.size()));
    clock_.sleep_ms(LEARNING_WAIT_MS);

    view_.busy_off();
    shared.radio_busy = false;
    // The fields are set before open_ and build, because build ends in refresh, which draws them.
    remote_mode = REMOTE_MONITOR;
    next_remote = 0;
    first_button = ui_text(TXT_PROGRAM_REMOTES);
    erase_visible = true;
    status_visible = false;
    status_text.clear();
    indicator_text = ui_text(TXT_RADIO_MONITOR);
    colour = IndicatorColour::Theme;
    open_ = true;
    view_.build();
    view_.refresh();
}

void RemoteMonitor::close_radio_monitor()
{
    if (!open_)
        return;
    // Cleared before destroy, because the window's destroy handler calls close_radio_monitor while
    // is_open() is true; the early return then stops a second closing.
    open_ = false;
    view_.destroy();
    const std::array<uint8_t, 10> closing = remote_learning_payload(0x00, CLOSING_SECOND, NO_ID);
    // These go straight through the link, without the guard.
    for (int i = 0; i < CLOSING_REPEATS; ++i)
        link_.send_frame(cmd::RADIO_RECEIVER, closing.data(),
                         static_cast<unsigned>(closing.size()));
}

void RemoteMonitor::set_remote_mode(int request)
{
    // From monitor mode the request becomes the mode. From any other mode, every request returns
    // to monitor mode and only picks the message.
    if (remote_mode == REMOTE_MONITOR) {
        remote_mode = request;
        erase_visible = false;
        status_visible = true;
        first_button = ui_text(request == REMOTE_PROGRAMMING ? TXT_END_OF_PROGRAMMING : TXT_CANCEL);
        if (request == REMOTE_PROGRAMMING) {
            next_remote = 1;
            status_text = format_text(TXT_PRESS_REMOTE_N, {next_remote});
        } else {
            status_text = ui_text(TXT_PRESS_REMOTE);
        }
    } else {
        erase_visible = true;
        status_visible = false;
        first_button = ui_text(TXT_PROGRAM_REMOTES);
        if (next_remote != 0) {
            // next_remote is one past the last remote taught: after three, it is 4 and the message
            // reports 3. If it was still 1, the message reports 0.
            view_.show_message(format_text(TXT_PROGRAMMED_REMOTES, {next_remote - 1}));
            next_remote = 0;
        } else if (request == REMOTE_ERASE_FINISHED) {
            view_.show_message(ui_text(TXT_REMOTES_ERASED));
        }
        remote_mode = REMOTE_MONITOR;
    }
    indicator_text = ui_text(TXT_RADIO_MONITOR);
    view_.refresh();
}

void RemoteMonitor::radio_monitor_poll()
{
    if (!open_)
        return;
    // The frame the main loop received this turn, taken before the request
    // below drains the link.
    const RxFrame frame = link_.rx_frame;
    // poll_counter 0, 4, 8 and so on send the request, followed by a 50 ms sleep.
    if (poll_counter % POLL_EVERY == 0) {
        send_learning(remote_mode_byte(remote_mode, next_remote), 0x00);
        clock_.sleep_ms(LEARNING_WAIT_MS);
    }
    ++poll_counter;

    if (frame.command() != cmd::REPLY || frame.payload_len() != 4)
        return;
    const uint8_t* b = frame.payload();
    std::string text = ui_text(TXT_RADIO_MONITOR);
    IndicatorColour chosen = IndicatorColour::Theme;
    if (remote_mode == REMOTE_PROGRAMMING) {
        if ((b[1] == 0x01 && b[2] == 0x10) || (b[1] == 0x02 && b[2] == 0x02)) {
            // A tenth taught remote sets next_remote to 11, so set_remote_mode reports 10 and
            // returns to monitor mode.
            if (next_remote == REMOTE_MOST) {
                next_remote = REMOTE_MOST + 1;
                set_remote_mode(REMOTE_TENTH_TAUGHT);
            } else {
                ++next_remote;
                status_text = format_text(TXT_PRESS_REMOTE_N, {next_remote});
            }
            chosen = IndicatorColour::Red;
        }
    } else if (remote_mode == REMOTE_ERASING) {
        if (b[0] > 0x1F)
            set_remote_mode(REMOTE_ERASE_FINISHED);
    } else if ((b[1] == 0x01 || b[1] == 0x02) && b[0] != 0) {
        text += '\n';
        int number;
        // With bit 4 set, the number is the low four bits: b0 0x13 gives 3 and 0x10 gives 0, which
        // counts as unregistered and shows blue. Without bit 4, b0 0x05 gives remote 5.
        if (b[0] & 0x10) {
            text += ui_text(TXT_ZELTO);
            number = b[0] & 0x0F;
        } else {
            text += format_text(TXT_REMOTE_NO, {static_cast<int>(b[0])});
            number = b[0];
        }
        // A number above 31, such as b0 0x20, leaves the text as it was and the colour on the
        // theme.
        if (number <= HIGHEST_NUMBER) {
            if (number == 0)
                text += ui_text(TXT_UNREGISTERED);
            indicator_text = text;
            chosen = number != 0 ? IndicatorColour::Red : IndicatorColour::Blue;
        }
    }
    // Each four-byte reply sets the colour, so a reply that matches nothing turns the indicator
    // back to the theme colour.
    colour = chosen;
    view_.refresh();
}

}  // namespace qv
