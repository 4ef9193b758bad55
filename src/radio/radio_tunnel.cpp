/*
 * Carries radio module text exchanges over the link. A request is sent as a RADIO_SEND write,
 * wait_acknowledge waits for the echo of that write, and fetch_answer repeats RADIO_RECEIVE reads
 * until text arrives for radio_answer_line to check. radio_request repeats this write, acknowledge
 * and fetch sequence per attempt, while radio_send waits only for the acknowledge. Most sends go
 * through guard_, and guard_.taken() follows each expected reply that was consumed. The exchange
 * loops recheck allowed(), other frames are passed on through route_frame, and a late busy reply
 * or a refused read sets radio_in_use.
 */
#include "radio/radio_tunnel.h"

#include <algorithm>

#include "link/commands.h"
#include "radio/radio_protocol.h"

namespace qv {

namespace {

bool is_reply(const RxFrame& f, std::initializer_list<uint8_t> head)
{
    // A payload shorter than head is rejected first, so std::equal never reads past it.
    if (f.command() != cmd::REPLY || f.payload_len() < static_cast<int>(head.size()))
        return false;
    return std::equal(head.begin(), head.end(), f.payload());
}

// Frames a drain or receive loop takes at most at one go; the unit sends a
// few replies at a time, never this many.
constexpr int RECEIVE_ALL_LIMIT = 256;

}  // namespace

bool RadioTunnel::allowed() const
{
    // An unset exchange_allowed hook lets every exchange through while the link is open.
    return link_.is_open() && (!exchange_allowed || exchange_allowed());
}

void RadioTunnel::send(uint8_t command, const std::vector<uint8_t>& payload)
{
    guard_.send(command, payload);
}

// The acknowledge and fetch waits look at every frame themselves rather than
// through Link::wait_for: a busy reply of any command counts, and where in
// the wait it comes decides what happens. Frames they pass over are routed
// on, as wait_for does.
RadioTunnel::Step RadioTunnel::wait_acknowledge(const std::vector<uint8_t>& payload)
{
    // Turns count from 1 so they compare directly with RADIO_BUSY_FATAL_TURN. A wait that brings
    // no frame still uses up a turn.
    for (int turn = 1; turn <= RADIO_ACK_TURNS; ++turn) {
        if (!allowed())
            return Step::Failed;
        if (link_.wait_turn() != FrameResult::Frame)
            continue;
        const RxFrame& f = link_.rx_frame;
        if (is_radio_busy_reply(f)) {
            if (turn >= RADIO_BUSY_FATAL_TURN) {
                radio_in_use = true;
                return Step::Failed;
            }
            // The module may be free again in a moment: same text again.
            send(cmd::RADIO_SEND, payload);
            clock_.sleep_ms(RADIO_BUSY_WAIT_MS);
            continue;
        }
        // The echo must match the write's tag and length byte, so an acknowledge left over from a
        // text of another length or tag does not count.
        if (is_reply(f, {payload[0], RADIO_CHANNEL_TEXT_IN, payload[2], RADIO_STATUS_OK})) {
            guard_.taken();
            return Step::Done;
        }
        link_.route_frame();
    }
    // The acknowledge may still come: the next send drains it first.
    return Step::Nothing;
}

RadioTunnel::Step RadioTunnel::fetch_answer(std::string& data)
{
    const std::vector<uint8_t> read{RADIO_TAG_FIRST, RADIO_CHANNEL_TEXT_OUT, RADIO_READ_MAX};
    for (int cycle = 0; cycle < RADIO_FETCH_CYCLES; ++cycle) {
        if (!allowed())
            return Step::Failed;
        send(cmd::RADIO_RECEIVE, read);
        for (int turn = 0; turn < RADIO_FETCH_TURNS; ++turn) {
            if (!allowed())
                return Step::Failed;
            if (link_.wait_turn() != FrameResult::Frame)
                continue;
            const RxFrame& f = link_.rx_frame;
            // Any frame whose fourth payload byte is 0xFF ends the fetch as refused, whatever it
            // replies to.
            if (f.payload_len() > 3 && f.payload()[3] == RADIO_STATUS_REFUSED) {
                radio_in_use = true;
                return Step::Failed;
            }
            if (!is_reply(f, {RADIO_TAG_FIRST, RADIO_CHANNEL_TEXT_OUT, RADIO_READ_MAX,
                              RADIO_STATUS_OK}) ||
                f.payload_len() < 5) {
                link_.route_frame();
                continue;
            }
            guard_.taken();
            // Never read past what arrived, whatever the count says.
            const int count = std::min<int>(f.payload()[4], f.payload_len() - 5);
            if (count <= 0)
                break;  // nothing yet: the next cycle asks again
            data.assign(reinterpret_cast<const char*>(f.payload() + 5), static_cast<size_t>(count));
            return Step::Done;
        }
    }
    return Step::Nothing;
}

bool RadioTunnel::radio_request(uint8_t code, std::string_view argument, std::string& answer)
{
    // requests counts calls and attempts counts writes; answer is cleared first so every false
    // return leaves it empty.
    ++requests;
    answer.clear();
    if (!link_.is_open())
        return false;
    const std::string text = radio_request_text(code, argument);
    for (int attempt = 1; attempt <= RADIO_ATTEMPTS; ++attempt) {
        if (!allowed())
            return false;
        ++attempts;
        events_.pump();
        // Only the first write uses the first-attempt tag; the acknowledge check echoes whichever
        // tag was sent.
        const uint8_t tag = attempt == 1 ? RADIO_TAG_FIRST : RADIO_TAG_REPEAT;
        const std::vector<uint8_t> payload = radio_write_payload(tag, text);
        send(cmd::RADIO_SEND, payload);
        clock_.sleep_ms(RADIO_WRITE_WAIT_MS);

        const Step ack = wait_acknowledge(payload);
        if (ack == Step::Failed)
            return false;
        // A missing acknowledge or answer moves on to a fresh write; only Failed, meaning
        // disallowed, refused or fatally busy, ends the request at once.
        if (ack == Step::Nothing)
            continue;
        std::string data;
        const Step fetched = fetch_answer(data);
        if (fetched == Step::Failed)
            return false;
        if (fetched == Step::Nothing)
            continue;
        if (code == radio_cmd::RAW) {
            answer = std::move(data);
            return true;
        }
        // A line with a bad CRC, echo or status is treated like no answer and costs one attempt.
        if (std::optional<std::string> line = radio_answer_line(data, code)) {
            answer = std::move(*line);
            return true;
        }
    }
    return false;
}

bool RadioTunnel::radio_send(uint8_t code, std::string_view argument)
{
    ++requests;
    if (!allowed())
        return false;
    // One write with the first-attempt tag and no retry: a missing acknowledge simply returns
    // false.
    const std::vector<uint8_t> payload =
        radio_write_payload(RADIO_TAG_FIRST, radio_request_text(code, argument));
    send(cmd::RADIO_SEND, payload);
    const Link::FrameTest acknowledge = [&payload](const RxFrame& f) {
        return is_reply(f, {RADIO_TAG_FIRST, RADIO_CHANNEL_TEXT_IN, payload[2], RADIO_STATUS_OK});
    };
    // One turn at a time: the window may close meanwhile.
    for (int turn = 0; turn < RADIO_SEND_TURNS; ++turn) {
        if (!allowed())
            return false;
        if (link_.wait_for(cmd::REPLY, 1, acknowledge)) {
            guard_.taken();
            return true;
        }
    }
    return false;
}

bool RadioTunnel::radio_suspend_handshake()
{
    const uint8_t suspend = 0x00;
    const uint8_t aux[2] = {0x00, 0x00};
    for (int cycle = 1; cycle <= RADIO_SUSPEND_CYCLES; ++cycle) {
        guard_.send(cmd::RADIO_CONTROL, &suspend, 1);
        bool busy = false;
        int frames = 0;
        // Every frame is drained until a read finds nothing. Busy replies are noted and swallowed,
        // and the rest are routed.
        for (; frames < RECEIVE_ALL_LIMIT && link_.wait_turn() == FrameResult::Frame; ++frames) {
            if (link_.rx_frame.command() == cmd::REPLY && is_radio_busy_reply(link_.rx_frame))
                busy = true;
            else
                link_.route_frame();
        }
        // The pass ended on a read that found nothing: every reply so far
        // was taken, and the companion below gets none.
        if (frames < RECEIVE_ALL_LIMIT)
            guard_.taken();
        // The companion is sent with Reply::None, so the guard expects nothing back.
        guard_.send(cmd::RADIO_AFTER_CONTROL, aux, 2, ReplyGuard::Reply::None);
        // A busy cycle before the last just waits and tries again; a quiet cycle does not end the
        // loop early, so all cycles run unless the last one is busy.
        if (busy) {
            if (cycle == RADIO_SUSPEND_CYCLES)
                return true;
            clock_.sleep_ms(RADIO_BUSY_WAIT_MS);
        }
    }
    clock_.sleep_ms(RADIO_SUSPENDED_WAIT_MS);
    return false;
}

void RadioTunnel::radio_resume()
{
    // Reset write on the reset channel, then control 0x01 and its companion, with fixed pauses and
    // no replies awaited.
    send(cmd::RADIO_SEND, {RADIO_TAG_REPEAT, RADIO_CHANNEL_RESET, 0x00, 0xFF});
    clock_.sleep_ms(500);
    send(cmd::RADIO_CONTROL, {0x01});
    clock_.sleep_ms(100);
    send(cmd::RADIO_AFTER_CONTROL, {0x01, 0x00});
    clock_.sleep_ms(100);
}

void RadioTunnel::reset_module()
{
    const uint8_t reset[4] = {RADIO_TAG_REPEAT, RADIO_CHANNEL_RESET, 0x00, 0xFF};
    // Three reset writes go straight to the link, bypassing guard_ and without pauses.
    for (int i = 0; i < 3; ++i)
        link_.send_frame(cmd::RADIO_SEND, reset, 4);
}

bool RadioTunnel::read_onewire_version(std::array<uint8_t, 16>& block)
{
    for (int cycle = 0; cycle < RADIO_VERSION_CYCLES; ++cycle) {
        // Only link closure stops the reads here; exchange_allowed is not consulted.
        if (!link_.is_open())
            return false;
        send(cmd::RADIO_RECEIVE, {RADIO_TAG_REPEAT, RADIO_CHANNEL_VERSION, RADIO_VERSION_BLOCK});
        // A reply must carry the 5-byte header plus all 16 block bytes, so a short one waits for
        // the next cycle.
        const bool got = link_.wait_for(cmd::REPLY, RADIO_VERSION_TURNS, [](const RxFrame& f) {
            return is_reply(f, {RADIO_TAG_REPEAT, RADIO_CHANNEL_VERSION, RADIO_VERSION_BLOCK,
                                RADIO_STATUS_OK}) &&
                   f.payload_len() >= 5 + 16;
        });
        if (got) {
            guard_.taken();
            const uint8_t* data = link_.rx_frame.payload() + 5;
            std::copy(data, data + 16, block.begin());
            return true;
        }
    }
    return false;
}

}  // namespace qv
