/*
 * Drives the radio module's flash programming over the unit's link. Every exchange is a RADIO_SEND
 * write or a RADIO_RECEIVE read; the reply is picked out of incoming frames by a FrameTest, and
 * other frames are routed on. enter_radio_flash_mode comes first: it suspends the radio, reads the
 * hardware digit and asks for flash mode. flash_ble then sends acknowledged and checked 46-byte
 * blocks and finishes with erase, store and reset. flash_package instead runs an object protocol
 * over SLIP-encoded pieces split across two channels, sending the init object and then the binary
 * in chunks, each checked by offset and CRC.
 */
#include "radio_firmware/radio_flasher.h"

#include <algorithm>
#include <cmath>

#include "i18n/text_format.h"
#include "i18n/ui_text.h"
#include "link/commands.h"
#include "platform/crc.h"
#include "radio/radio_protocol.h"

namespace qv {

namespace {

// Frames one receive pass takes at most; the unit never sends this many
// at one go.
constexpr int PASS_FRAME_LIMIT = 256;

constexpr uint8_t CHANNEL_FLASH_MODE = 0xC1;
constexpr uint8_t CHANNEL_STATUS = 0xBD;
constexpr uint8_t STATUS_LENGTH = 0x07;
constexpr uint8_t STATUS_IN_FLASH_MODE = 0x80;
constexpr uint8_t CHANNEL_SLIP_FIRST = 0xCB;
constexpr uint8_t CHANNEL_SLIP_SECOND = 0xCF;
constexpr uint8_t BLE_CHECK_LENGTH = 0x04;
constexpr uint8_t BLE_RESULT_LENGTH = 0x02;
constexpr uint32_t SUSPEND_WAIT_MS = 50;
constexpr uint32_t FLASH_REQUEST_WAIT_MS = 150;
constexpr uint32_t RESET_WAIT_MS = 3000;
constexpr uint32_t RESPONSE_RETRY_MS = 5;
constexpr uint32_t PACKAGE_START_WAIT_MS = 500;
constexpr uint32_t CHECKSUM_WAIT_MS = 500;
constexpr uint32_t PACKAGE_END_WAIT_MS = 100;
constexpr int PING_ATTEMPTS = 5;
constexpr int OBJECT_ATTEMPTS = 3;

// Object protocol opcodes.
constexpr uint8_t OP_CREATE = 0x01;
constexpr uint8_t OP_RECEIPT = 0x02;
constexpr uint8_t OP_CHECKSUM = 0x03;
constexpr uint8_t OP_EXECUTE = 0x04;
constexpr uint8_t OP_SELECT = 0x06;
constexpr uint8_t OP_WRITE = 0x08;
constexpr uint8_t OP_PING = 0x09;
constexpr uint8_t RESULT_SUCCESS = 0x01;

const std::vector<uint8_t> BLE_ERASE{0x00, 0xBB, 0x02, 0xFF, 0x60, 0xE0};
const std::vector<uint8_t> BLE_STORE{0x00, 0xBB, 0x02, 0xFF, 0x00, 0x80};

// Accepts a REPLY frame whose payload starts with head. With skip_tag the first byte is not
// compared, so head {0, 0xBB, 0x2A, OK} matches any tag. A payload shorter than head never
// matches.
bool is_reply(const RxFrame& f, std::initializer_list<uint8_t> head, bool skip_tag)
{
    if (f.command() != cmd::REPLY || f.payload_len() < static_cast<int>(head.size()))
        return false;
    const uint8_t* p = f.payload();
    size_t i = 0;
    for (uint8_t b : head) {
        if (!(skip_tag && i == 0) && p[i] != b)
            return false;
        ++i;
    }
    return true;
}

// Little-endian read of r[at..at+3]; callers rely on request's min_size, e.g. 14 for select, whose
// fields sit at 2, 6 and 10.
uint32_t le32(const std::vector<uint8_t>& r, size_t at)
{
    return uint32_t{r[at]} | (uint32_t{r[at + 1]} << 8) | (uint32_t{r[at + 2]} << 16) |
           (uint32_t{r[at + 3]} << 24);
}

void put_le32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

bool RadioFlasher::receive_pass(const Link::FrameTest& accept)
{
    // Stops at the first accepted frame, at any turn that yields no frame, or after 256 frames.
    // The accepted frame stays unrouted in rx_frame, where callers read it.
    for (int i = 0; i < PASS_FRAME_LIMIT && link_.wait_turn() == FrameResult::Frame; ++i) {
        if (accept(link_.rx_frame))
            return true;
        link_.route_frame();
    }
    return false;
}

// The awaited reply taken, nothing of ours is left on the way; when none
// came, the guard keeps the reply outstanding, so the next write or read
// drains the link first.
bool RadioFlasher::receive_passes(int passes, const Link::FrameTest& accept)
{
    for (int pass = 0; pass < passes && link_.is_open(); ++pass)
        if (receive_pass(accept)) {
            guard_.taken();
            return true;
        }
    return false;
}

void RadioFlasher::write(const std::vector<uint8_t>& payload, Drain drain)
{
    const auto size = static_cast<unsigned>(payload.size());
    // Drain::Never bypasses the guard entirely; finish_ble sends that way and reads its own
    // acknowledge.
    if (drain == Drain::Guarded)
        guard_.send(cmd::RADIO_SEND, payload.data(), size);
    else
        link_.send_frame(cmd::RADIO_SEND, payload.data(), size);
}

void RadioFlasher::read(uint8_t tag, uint8_t channel, uint8_t maximum, Drain drain)
{
    const uint8_t payload[3] = {tag, channel, maximum};
    if (drain == Drain::Guarded)
        guard_.send(cmd::RADIO_RECEIVE, payload, 3);
    else
        link_.send_frame(cmd::RADIO_RECEIVE, payload, 3);
}

// ---- Flash mode ----

bool RadioFlasher::enter_radio_flash_mode(FlashModeRequest mode)
{
    // The suspend control goes twice, 50 ms apart, followed by the after-control, before the
    // version is read.
    const uint8_t suspend = 0x02;
    const uint8_t aux[2] = {0x00, 0x00};
    for (int i = 0; i < 2; ++i) {
        link_.send_command(cmd::RADIO_CONTROL, &suspend, 1);
        clock_.sleep_ms(SUSPEND_WAIT_MS);
    }
    link_.send_command(cmd::RADIO_AFTER_CONTROL, aux, 2);
    clock_.sleep_ms(SUSPEND_WAIT_MS);

    std::array<uint8_t, 16> block{};
    if (!tunnel_.read_onewire_version(block))
        return false;
    // If the version read fails, the method returns first and hardware_digit keeps its earlier
    // value.
    hardware_digit = parse_onewire_version(block).hardware_digit;

    // The last byte is the FlashModeRequest value, so the same request serves the unit and
    // over-the-air modes.
    const std::vector<uint8_t> request{RADIO_TAG_REPEAT, CHANNEL_FLASH_MODE, 0x01, 0xFF,
                                       static_cast<uint8_t>(mode)};
    const Link::FrameTest status = [](const RxFrame& f) {
        // The status reply must echo the length 7 twice and carry at least 5 + 7 bytes, so byte 5
        // + 2, the third status byte, is present.
        return is_reply(f, {0, CHANNEL_STATUS, STATUS_LENGTH, RADIO_STATUS_OK, STATUS_LENGTH},
                        true) &&
               f.payload_len() >= 5 + STATUS_LENGTH;
    };
    // Each cycle resends the request and waits 150 ms before reading. A status without the
    // flash-mode value ends that cycle's reads and starts the next cycle.
    for (int cycle = 0; cycle < FLASH_MODE_CYCLES; ++cycle) {
        if (!link_.is_open())
            return false;
        write(request);
        clock_.sleep_ms(FLASH_REQUEST_WAIT_MS);
        for (int i = 0; i < FLASH_STATUS_READS; ++i) {
            // The request's acknowledge is never awaited: the guard drains
            // it before the first status read.
            read(RADIO_TAG_REPEAT, CHANNEL_STATUS, STATUS_LENGTH);
            if (receive_pass(status)) {
                guard_.taken();
                // This is an equality test against 0x80, not a bit test.
                if (link_.rx_frame.payload()[5 + 2] == STATUS_IN_FLASH_MODE)
                    return true;
                break;
            }
        }
    }
    return false;
}

// ---- ".ble" images ----

bool RadioFlasher::send_ble_block(const BleImage& image, uint32_t offset)
{
    // The offset counts from the first byte after the header. Example: with length 262144, the
    // last offset is 262112, which reads bytes 262120..262151 of a buffer of 262184.
    const uint8_t* data = image.buffer.data() + BLE_HEADER + offset;
    const auto block = ble_block(offset, data);
    const std::vector<uint8_t> payload(block.begin(), block.end());
    const unsigned sum = ble_block_sum(data);
    const Link::FrameTest acknowledge = [](const RxFrame& f) {
        return is_reply(f, {0, 0xBB, 0x2A, RADIO_STATUS_OK}, true);
    };
    const Link::FrameTest checked = [sum](const RxFrame& f) {
        if (!is_reply(f, {0, RADIO_CHANNEL_TEXT_OUT, BLE_CHECK_LENGTH, RADIO_STATUS_OK}, true) ||
            f.payload_len() < 9)
            return false;
        const uint8_t* p = f.payload();
        // The module echoes the plain sum as two 7-bit groups, then "OK". Example: a sum of 300
        // must arrive as 2 and 44.
        return p[4] > 3 && p[5] == (sum >> 7) && p[6] == (sum & 0x7F) && p[7] == 'O' && p[8] == 'K';
    };
    // A missing acknowledge resends without a check read; a failed check also resends the whole
    // block.
    for (int send = 0; send < BLE_BLOCK_SENDS; ++send) {
        if (!link_.is_open())
            return false;
        write(payload);
        if (!receive_passes(BLE_ACK_PASSES, acknowledge))
            continue;
        read(RADIO_TAG_FIRST, RADIO_CHANNEL_TEXT_OUT, BLE_CHECK_LENGTH);
        if (receive_passes(BLE_CHECK_PASSES, checked))
            return true;
    }
    return false;
}

bool RadioFlasher::finish_ble(const std::vector<uint8_t>& command)
{
    const Link::FrameTest acknowledge = [](const RxFrame& f) {
        return is_reply(f, {0, 0xBB, 0x02, RADIO_STATUS_OK}, true);
    };
    const Link::FrameTest ok = [](const RxFrame& f) {
        if (!is_reply(f, {0, RADIO_CHANNEL_TEXT_OUT, BLE_RESULT_LENGTH, RADIO_STATUS_OK}, true) ||
            f.payload_len() < 7)
            return false;
        const uint8_t* p = f.payload();
        return p[4] >= 2 && p[5] == 'O' && p[6] == 'K';
    };
    for (int attempt = 0; attempt < BLE_FINISH_ATTEMPTS; ++attempt) {
        if (!link_.is_open())
            return false;
        // Unlike the block loop, a turn without a frame does not end the acknowledge wait. The
        // result reads follow whether or not the acknowledge came.
        write(command, Drain::Never);
        for (int turn = 0; turn < BLE_FINISH_TURNS; ++turn) {
            if (link_.wait_turn() != FrameResult::Frame)
                continue;
            if (acknowledge(link_.rx_frame))
                break;
            link_.route_frame();
        }
        for (int r = 0; r < BLE_RESULT_READS; ++r) {
            // Each read waits until a turn brings no frame or BLE_FINISH_TURNS frames have passed;
            // only "OK" with a count of at least 2 succeeds.
            read(RADIO_TAG_FIRST, RADIO_CHANNEL_TEXT_OUT, BLE_RESULT_LENGTH, Drain::Never);
            for (int turn = 0; turn < BLE_FINISH_TURNS && link_.wait_turn() == FrameResult::Frame;
                 ++turn) {
                if (ok(link_.rx_frame))
                    return true;
                link_.route_frame();
            }
        }
    }
    return false;
}

bool RadioFlasher::flash_ble(const BleImage& image, RadioProgress& bar)
{
    for (size_t o = 0; o < image.length; o += BLE_BLOCK_DATA) {
        // Runs from 2 to 99 percent. Example: with length 1000, offset 0 shows 2% and the last
        // offset, 992, shows 992 * 98 / 1000 + 2 = 99%.
        const int p = static_cast<int>(o * 98 / image.length + 2);
        bar.set_progress(format_text("%d%%", {p}), p / 100.0);
        events_.pump();
        if (!send_ble_block(image, static_cast<uint32_t>(o)))
            return false;
    }
    bar.set_progress(ui_text(TXT_ERASING_FLASH), 1.0);
    events_.pump();
    // Erase and store must each report OK, in this order.
    if (!finish_ble(BLE_ERASE))
        return false;
    bar.set_progress(ui_text(TXT_SAVE_TO_FLASH), 1.0);
    events_.pump();
    if (!finish_ble(BLE_STORE))
        return false;
    bar.set_progress(ui_text(TXT_DEVICE_RESET), 1.0);
    events_.pump();
    // The reset is written but no reply is awaited; the fixed 3 s wait follows.
    write({RADIO_TAG_REPEAT, RADIO_CHANNEL_RESET, 0x00, 0xFF});
    clock_.sleep_ms(RESET_WAIT_MS);
    return true;
}

// ---- Packages: the object protocol over SLIP ----

bool RadioFlasher::send_stream(const std::vector<uint8_t>& stream)
{
    // Bytes left from an earlier exchange are dropped here, so await_response sees only the answer
    // to this stream.
    received_.clear();
    for (size_t at = 0; at < stream.size(); at += SLIP_PIECE) {
        const size_t piece = std::min(SLIP_PIECE, stream.size() - at);
        // The first half takes the odd byte: a 33-byte piece goes as 17 bytes on 0xCB and 16 on
        // 0xCF.
        const size_t first = (piece + 1) / 2;
        const uint8_t* bytes = stream.data() + at;
        const uint64_t first_sent = clock_.now_ms();
        // A piece is resent whole, both halves, until both are acknowledged. It gives up after
        // SLIP_PIECE_SENDS sends or SLIP_PIECE_RESEND_MS from the first send. pieces_sent counts
        // every send; pieces_repeated counts only the resends.
        for (int send = 0;; ++send) {
            if (!link_.is_open())
                return false;
            if (send > 0) {
                if (send >= SLIP_PIECE_SENDS ||
                    clock_.now_ms() - first_sent >= SLIP_PIECE_RESEND_MS)
                    return false;
                ++pieces_repeated;
                // Keep the progress window drawn.
                events_.pump();
            }
            ++pieces_sent;
            bool acknowledged = true;
            // The second half goes only once the first is acknowledged.
            for (int half = 0; half < 2 && acknowledged; ++half) {
                const uint8_t channel = half == 0 ? CHANNEL_SLIP_FIRST : CHANNEL_SLIP_SECOND;
                const uint8_t* from = half == 0 ? bytes : bytes + first;
                const auto n = static_cast<uint8_t>(half == 0 ? first : piece - first);
                std::vector<uint8_t> payload{RADIO_TAG_FIRST, channel, n, 0xFF};
                payload.insert(payload.end(), from, from + n);
                write(payload);
                acknowledged = receive_passes(SLIP_ACK_PASSES, [channel, n](const RxFrame& f) {
                    // Here the tag is compared, and the count must echo n.
                    return is_reply(f, {RADIO_TAG_FIRST, channel, n, RADIO_STATUS_OK}, false);
                });
            }
            if (acknowledged)
                break;
        }
    }
    return true;
}

bool RadioFlasher::send_message(const std::vector<uint8_t>& message)
{
    // Messages that start with OP_WRITE are framed with the write limit; the empty check keeps
    // message[0] in range.
    const size_t limit = !message.empty() && message[0] == OP_WRITE ? SLIP_WRITE_FRAME : SLIP_FRAME;
    return send_stream(slip_encode(message.data(), message.size(), limit));
}

std::optional<std::vector<uint8_t>> RadioFlasher::await_response()
{
    const uint64_t began = clock_.now_ms();
    const Link::FrameTest data = [](const RxFrame& f) {
        return is_reply(f, {RADIO_TAG_FIRST, RADIO_CHANNEL_TEXT_OUT, RADIO_READ_MAX}, false);
    };
    for (;;) {
        // A response already complete is returned before any further read. The timeout runs from
        // the start of this call, not from the last data.
        if (std::optional<std::vector<uint8_t>> r = received_.take_response())
            return r;
        if (!link_.is_open() || clock_.now_ms() - began >= RESPONSE_TIMEOUT_MS)
            return std::nullopt;
        clock_.sleep_ms(RESPONSE_RETRY_MS);
        read(RADIO_TAG_FIRST, RADIO_CHANNEL_TEXT_OUT, RADIO_READ_MAX);
        if (receive_passes(SLIP_ACK_PASSES, data)) {
            const RxFrame& f = link_.rx_frame;
            // Byte 3 is the status and byte 4 the count of data bytes that start at byte 5.
            if (f.payload_len() >= 8 && f.payload()[3] == RADIO_STATUS_OK) {
                // Never past what arrived, whatever the count says.
                const int count = std::min<int>(f.payload()[4], f.payload_len() - 5);
                received_.append(f.payload() + 5, static_cast<size_t>(count));
            }
        }
    }
}

std::optional<std::vector<uint8_t>> RadioFlasher::request(const std::vector<uint8_t>& message,
                                                          int attempts, size_t min_size)
{
    // Every attempt resends the whole message. A response shorter than min_size counts as a failed
    // attempt, while a failed send ends the request at once.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (!send_message(message))
            return std::nullopt;
        std::optional<std::vector<uint8_t>> r = await_response();
        if (r && r->size() >= min_size)
            return r;
    }
    return std::nullopt;
}

void RadioFlasher::show_object_progress(uint32_t done, uint32_t total, RadioProgress& bar)
{
    if (total != 0) {
        const double fraction = static_cast<double>(done) / total;
        // Example: 1234 of 5000 gives 0.2468, rounded to 247 tenths, shown as "24.7%". With total
        // 0 nothing is shown, but events are still pumped.
        const long long tenths = std::llround(fraction * 1000.0);
        bar.set_progress(format_text("%d.%d%%", {tenths / 10, tenths % 10}), fraction);
    }
    events_.pump();
}

ObjectResult RadioFlasher::send_object(uint8_t type, const uint8_t* data, size_t size,
                                       uint32_t offset, bool is_init, uint32_t total,
                                       RadioProgress& bar)
{
    show_object_progress(offset, total, bar);

    std::vector<uint8_t> create{OP_CREATE, type};
    put_le32(create, static_cast<uint32_t>(size));
    const auto created = request(create, OBJECT_ATTEMPTS, 2);
    if (!created || (*created)[0] != OP_CREATE || (*created)[1] != RESULT_SUCCESS)
        return ObjectResult::Failed;

    const auto selected = request({OP_SELECT, type}, 1, 14);
    if (!selected || (*selected)[0] != OP_SELECT || (*selected)[1] != RESULT_SUCCESS)
        return ObjectResult::Failed;
    // The select reply carries the module's maximum size, offset and CRC at bytes 2, 6 and 10. For
    // the init object these are not checked. For data, a smaller maximum or a different offset
    // returns Retry, and the caller sends the chunk again from create.
    const uint32_t max_size = le32(*selected, 2);
    const uint32_t module_offset = le32(*selected, 6);
    const uint32_t module_crc = le32(*selected, 10);
    if (!is_init && (max_size < size || module_offset != offset))
        return ObjectResult::Retry;

    // The CRC continues from the module's reported value over this chunk, so it covers everything
    // sent before as well.
    const uint32_t crc = crc32_step(module_crc, data, size);

    // Each WRITE_PIECE is split into OP_WRITE messages of up to WRITE_FIRST bytes, SLIP-encoded
    // into one stream, and progress is shown after each piece.
    for (size_t at = 0; at < size; at += WRITE_PIECE) {
        const size_t piece = std::min(WRITE_PIECE, size - at);
        std::vector<uint8_t> stream;
        for (size_t part = 0; part < piece; part += WRITE_FIRST) {
            std::vector<uint8_t> message{OP_WRITE};
            const size_t n = std::min(WRITE_FIRST, piece - part);
            message.insert(message.end(), data + at + part, data + at + part + n);
            slip_encode_append(stream, message.data(), message.size(), SLIP_WRITE_FRAME);
        }
        if (!send_stream(stream))
            return ObjectResult::Failed;
        show_object_progress(offset + static_cast<uint32_t>(at + piece), total, bar);
    }

    clock_.sleep_ms(CHECKSUM_WAIT_MS);
    const auto checksum = request({OP_CHECKSUM}, OBJECT_ATTEMPTS, 10);
    if (!checksum || (*checksum)[0] != OP_CHECKSUM || (*checksum)[1] != RESULT_SUCCESS)
        return ObjectResult::Failed;
    // The module must report the end offset and the running CRC; a mismatch returns Retry instead
    // of Failed.
    if (le32(*checksum, 2) != offset + size || le32(*checksum, 6) != crc)
        return ObjectResult::Retry;

    const auto executed = request({OP_EXECUTE}, OBJECT_ATTEMPTS, 2);
    if (!executed)
        return ObjectResult::Failed;
    if ((*executed)[0] == OP_EXECUTE && (*executed)[1] == RESULT_SUCCESS)
        return ObjectResult::Success;
    // An execute answer of 0x0B 0x0C is told apart as ExecuteRefused; flash_package treats it as
    // failure like any other result but Success.
    if (executed->size() >= 3 && (*executed)[0] == OP_EXECUTE && (*executed)[1] == 0x0B &&
        (*executed)[2] == 0x0C)
        return ObjectResult::ExecuteRefused;
    return ObjectResult::Failed;
}

bool RadioFlasher::flash_package(const RadioPackage& package, RadioProgress& bar)
{
    bar.set_progress("INIT", 0.0);
    events_.pump();
    clock_.sleep_ms(PACKAGE_START_WAIT_MS);

    bool pinged = false;
    // Up to five pings, one request each; the reply must carry 0x01 in its third byte.
    for (int attempt = 0; attempt < PING_ATTEMPTS && !pinged; ++attempt) {
        const auto r = request({OP_PING, 0x01}, 1, 3);
        pinged = r && (*r)[0] == OP_PING && (*r)[1] == RESULT_SUCCESS && (*r)[2] == 0x01;
    }
    if (!pinged)
        return false;

    // The receipt must succeed before any object is sent.
    const auto receipt = request({OP_RECEIPT, 0x00, 0x00}, 1, 2);
    if (!receipt || (*receipt)[0] != OP_RECEIPT || (*receipt)[1] != RESULT_SUCCESS)
        return false;

    const auto* dat = reinterpret_cast<const uint8_t*>(package.dat.data());
    // The init object goes at offset 0 with total 0, so no percentage is shown and select's size
    // and offset go unchecked.
    if (send_object(OBJECT_INIT, dat, package.dat.size(), 0, true, 0, bar) != ObjectResult::Success)
        return false;

    const auto* bin = reinterpret_cast<const uint8_t*>(package.bin.data());
    const auto total = static_cast<uint32_t>(package.bin.size());
    // Each chunk's offset is its position in the binary. It is tried up to three times while the
    // result is Retry; Failed or ExecuteRefused ends the update at once.
    for (size_t at = 0; at < package.bin.size(); at += OBJECT_CHUNK) {
        const size_t chunk = std::min(OBJECT_CHUNK, package.bin.size() - at);
        ObjectResult result = ObjectResult::Retry;
        for (int attempt = 0; attempt < OBJECT_ATTEMPTS && result == ObjectResult::Retry;
             ++attempt) {
            if (!link_.is_open())
                return false;
            result = send_object(OBJECT_DATA, bin + at, chunk, static_cast<uint32_t>(at), false,
                                 total, bar);
        }
        if (result != ObjectResult::Success)
            return false;
    }

    // This is shown only after the last chunk has executed.
    bar.set_progress("100.0%", 1.0);
    events_.pump();
    clock_.sleep_ms(PACKAGE_END_WAIT_MS);
    return true;
}

}  // namespace qv
