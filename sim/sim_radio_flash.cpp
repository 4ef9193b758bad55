/*
 * Plays the radio module's firmware-update side by taking over SimRadio's write and read hooks. A
 * write on the flash-mode channel enters flash mode. In flash mode, input-channel writes carry
 * fixed-size blocks or two-byte finishing commands. Writes on the two half channels are joined
 * into a byte stream that take_stream cuts at SLIP END bytes and passes to handle, which fills the
 * init packet or the image and queues framed responses in out_ for output-channel reads. A write
 * or read this code does not claim returns false and falls through to SimRadio's own handling.
 */
#include "sim/sim_radio_flash.h"

#include <algorithm>

#include "link/commands.h"
#include "sim/sim_ble.h"
#include "sim/sim_checksums.h"
#include "sim/sim_slip.h"

namespace qv {

namespace {

constexpr uint8_t CH_FLASH_MODE = 0xC1;
constexpr uint8_t CH_STATUS = 0xBD;
constexpr uint8_t CH_RESET = 0xC0;
constexpr uint8_t CH_IN = 0xBB;
constexpr uint8_t CH_OUT = 0xBC;
constexpr uint8_t CH_FIRST = 0xCB;
constexpr uint8_t CH_SECOND = 0xCF;
// A response frame on 0xBC starts with this byte ahead of its SLIP frame.
constexpr uint8_t RESPONSE_MARK = 0x60;
// A read reply always carries at least 8 payload bytes.
constexpr size_t READ_REPLY_MIN = 8;

// Appends the least significant byte first; e.g. 0x1000 gives 00 10 00 00.
void put_le32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads four bytes starting at `at`, least significant first; create checks the request length
// before calling this.
uint32_t le32(const std::vector<uint8_t>& r, size_t at)
{
    return uint32_t{r[at]} | (uint32_t{r[at + 1]} << 8) | (uint32_t{r[at + 2]} << 16) |
           (uint32_t{r[at + 3]} << 24);
}

}  // namespace

SimRadioFlash::SimRadioFlash(SimRadio& radio) : radio_(radio)
{
    radio_.write_hook = [this](SimUnit& u, const SimFrame& f) { return on_write(u, f); };
    radio_.read_hook = [this](SimUnit& u, const SimFrame& f) { return on_read(u, f); };
}

SimRadioFlash::~SimRadioFlash()
{
    radio_.write_hook = nullptr;
    radio_.read_hook = nullptr;
}

bool SimRadioFlash::on_write(SimUnit& unit, const SimFrame& frame)
{
    const std::vector<uint8_t>& p = frame.payload;  // tag channel n 0xFF data
    // The acknowledgement echoes tag, channel and n with status 0x01, as SimRadio does.
    const std::vector<uint8_t> ack{p[0], p[1], p[2], 0x01};
    const std::vector<uint8_t> data(p.begin() + 4, p.end());
    // Claimed even outside flash mode. With never_flash_mode the request is counted and
    // acknowledged, but flash_mode stays false.
    if (p[1] == CH_FLASH_MODE) {
        ++flash_requests;
        if (!data.empty())
            mode = data[0];
        if (!never_flash_mode)
            flash_mode = true;
        unit.reply(cmd::REPLY, ack);
        return true;
    }
    // Returning false lets SimRadio count the restart and drop its pending answer, while flash
    // mode ends here.
    if (p[1] == CH_RESET) {
        flash_mode = false;
        return false;  // the module restarts as always
    }
    if (!flash_mode)
        return false;
    if (p[1] != CH_IN && p[1] != CH_FIRST && p[1] != CH_SECOND)
        return false;
    // Only claimed flash-mode writes are counted, so with lose_every_nth_write = 3 the 3rd, 6th
    // and so on are dropped with no acknowledgement and no effect.
    ++flash_writes_;
    if (lose_every_nth_write != 0 && flash_writes_ % lose_every_nth_write == 0) {
        ++writes_lost;
        return true;
    }
    // A block is recognised by its total payload size. A block that fails to decode is counted and
    // not acknowledged. Otherwise the image grows with zeros to cover the block's offset, and the
    // block's sum is kept for the next block check.
    if (p[1] == CH_IN && p.size() == SIM_BLE_BLOCK_SIZE) {
        uint32_t offset = 0;
        std::array<uint8_t, SIM_BLE_BLOCK_DATA> block{};
        if (!decode_ble_block(p.data(), p.size(), offset, block)) {
            ++bad_blocks;
            return true;
        }
        if (ble_image.size() < offset + SIM_BLE_BLOCK_DATA)
            ble_image.resize(offset + SIM_BLE_BLOCK_DATA, 0);
        std::copy(block.begin(), block.end(), ble_image.begin() + offset);
        last_sum_ = sim_ble_data_sum(block);
        block_offsets.push_back(offset);
    } else if (p[1] == CH_IN && data.size() == 2) {
        // The store command counts only after the erase command.
        if (data[0] == 0x60 && data[1] == 0xE0)
            erased = true;
        else if (data[0] == 0x00 && data[1] == 0x80 && erased)
            stored = true;
    } else if (p[1] == CH_FIRST) {
        // A first half waits for its second half; a newer first half replaces it. The second half
        // appends both to the stream.
        first_half_ = data;
    } else if (p[1] == CH_SECOND) {
        stream_.insert(stream_.end(), first_half_.begin(), first_half_.end());
        stream_.insert(stream_.end(), data.begin(), data.end());
        first_half_.clear();
        take_stream();
    }
    unit.reply(cmd::REPLY, ack);
    return true;
}

bool SimRadioFlash::on_read(SimUnit& unit, const SimFrame& frame)
{
    const std::vector<uint8_t>& p = frame.payload;  // tag channel maximum
    std::vector<uint8_t> reply{p[0], p[1], p[2], 0x01};
    // The status read is answered in and out of flash mode; data byte 2 is 0x80 only in flash
    // mode.
    if (p[1] == CH_STATUS) {
        const std::vector<uint8_t> status{0x01, 0x00, uint8_t(flash_mode ? 0x80 : 0x00), 0x00, 0x00,
                                          0x00, 0x00};
        reply.push_back(static_cast<uint8_t>(status.size()));
        reply.insert(reply.end(), status.begin(), status.end());
        unit.reply(cmd::REPLY, reply);
        return true;
    }
    if (!flash_mode || p[1] != CH_OUT)
        return false;
    std::vector<uint8_t> data;
    // Maximum 4 is the block check: the sum shifted right by 7, then its low 7 bits, then "OK";
    // e.g. a sum of 300 gives 2 and 44.
    if (p[2] == 0x04) {
        unsigned sum = last_sum_;
        if (wrong_block_sums > 0) {
            --wrong_block_sums;
            ++sum;
        }
        data = {static_cast<uint8_t>(sum >> 7), static_cast<uint8_t>(sum & 0x7F), 'O', 'K'};
    } else if (p[2] == 0x02) {
        data = {'O', 'K'};
    } else {
        // Any other maximum drains up to that many queued response bytes, or gives count 0 if none
        // are queued.
        const size_t n = std::min<size_t>(p[2], out_.size());
        data.assign(out_.begin(), out_.begin() + static_cast<long>(n));
        out_.erase(out_.begin(), out_.begin() + static_cast<long>(n));
    }
    reply.push_back(static_cast<uint8_t>(data.size()));
    reply.insert(reply.end(), data.begin(), data.end());
    // E.g. "OK" makes tag, channel, maximum, status, count 2, 'O', 'K', 7 bytes, padded with one
    // zero.
    if (reply.size() < READ_REPLY_MIN)
        reply.resize(READ_REPLY_MIN, 0);
    unit.reply(cmd::REPLY, reply);
    return true;
}

void SimRadioFlash::take_stream()
{
    for (;;) {
        // Each END closes one request. The bytes before it are decoded and erased together with
        // the END, while a partial frame stays for the next write. Frames that fail to decode or
        // come out empty are dropped without a response.
        const auto end = std::find(stream_.begin(), stream_.end(), SIM_SLIP_END);
        if (end == stream_.end())
            return;
        const std::optional<std::vector<uint8_t>> request =
            sim_slip_decode(stream_.data(), static_cast<size_t>(end - stream_.begin()));
        stream_.erase(stream_.begin(), end + 1);
        if (request && !request->empty())
            handle(*request);
    }
}

void SimRadioFlash::respond(const std::vector<uint8_t>& response)
{
    // Each response goes out as RESPONSE_MARK followed by its SLIP frame.
    out_.push_back(RESPONSE_MARK);
    const std::vector<uint8_t> framed = sim_slip_frame(response);
    out_.insert(out_.end(), framed.begin(), framed.end());
}

void SimRadioFlash::handle(const std::vector<uint8_t>& r)
{
    const uint8_t op = r[0];
    // Before any create this is image, but write and execute check object_type_ first.
    std::vector<uint8_t>& object = object_type_ == 1 ? init_packet : image;
    switch (op) {
    case 0x09:  // ping
        ++pings;
        // Echoes the ping's second byte, or 0 if there is none.
        respond({0x09, 0x01, r.size() > 1 ? r[1] : uint8_t{0}});
        return;
    case 0x02:  // receipt notification
        respond({0x02, 0x01});
        return;
    case 0x01: {  // create
        // Needs type 1 or 2 and a four-byte size: a bad layout answers 0x03, an oversize object
        // 0x04.
        if (r.size() < 6 || (r[1] != 1 && r[1] != 2)) {
            respond({0x01, 0x03});
            return;
        }
        const uint32_t size = le32(r, 2);
        if (size > (r[1] == 1 ? INIT_MAX_SIZE : DATA_MAX_SIZE)) {
            respond({0x01, 0x04});
            return;
        }
        object_type_ = r[1];
        object_size_ = size;
        if (r[1] == 1) {
            init_packet.clear();
            object_start_ = 0;
        } else {
            // A data object restarts at committed and discards bytes written after the last
            // execute; e.g. with 4096 committed and 1000 more written, the image is cut back to
            // 4096.
            image.resize(committed);
            object_start_ = committed;
        }
        respond({0x01, 0x01});
        return;
    }
    case 0x06: {  // select
        if (r.size() < 2 || (r[1] != 1 && r[1] != 2)) {
            respond({0x06, 0x03});
            return;
        }
        // Reports the maximum size, the length and the CRC-32 of the whole buffer, so for data
        // this covers the entire image so far.
        const std::vector<uint8_t>& o = r[1] == 1 ? init_packet : image;
        std::vector<uint8_t> resp{0x06, 0x01};
        put_le32(resp, r[1] == 1 ? INIT_MAX_SIZE : DATA_MAX_SIZE);
        put_le32(resp, static_cast<uint32_t>(o.size()));
        put_le32(resp, sim_crc32(o.data(), o.size()));
        respond(resp);
        return;
    }
    case 0x08:  // write: no response
        // Bytes after the opcode are appended with no size check; with no object created they are
        // dropped.
        if (object_type_ != 0)
            object.insert(object.end(), r.begin() + 1, r.end());
        return;
    case 0x03: {  // checksum
        uint32_t crc = sim_crc32(object.data(), object.size());
        if (wrong_checksums > 0) {
            --wrong_checksums;
            // XOR with a nonzero pattern, so the reported CRC always differs from the true one.
            crc ^= 0x5A5A5A5A;
        }
        std::vector<uint8_t> resp{0x03, 0x01};
        put_le32(resp, static_cast<uint32_t>(object.size()));
        put_le32(resp, crc);
        respond(resp);
        return;
    }
    case 0x04:  // execute
        ++executes;
        if (refuse_execute) {
            respond({0x04, 0x0B, 0x0C});
            return;
        }
        // The object must end exactly at start plus its declared size; e.g. a data object created
        // at committed 4096 with size 4096 needs an image of 8192 bytes, which then becomes
        // committed.
        if (object_type_ == 0 || object.size() != object_start_ + object_size_) {
            respond({0x04, 0x08});
            return;
        }
        if (object_type_ == 2)
            committed = static_cast<uint32_t>(image.size());
        respond({0x04, 0x01});
        return;
    default:
        // An unknown opcode is echoed with result 0x02.
        ++unknown_requests;
        respond({op, 0x02});
        return;
    }
}

}  // namespace qv
