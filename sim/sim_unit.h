// The simulated alarm unit behind the programmer. It takes decoded link
// frames and answers with frame text, which the programmer it is attached to
// hands out on the next poll requests.
//
// What the unit answers (a "reply" is a frame with command 1):
//   1      identity frame 8: device type LE16, firmware major, minor.
//          With identify_hint set the unit answers frame 7 with hint_payload
//          (02 01 by default) instead, and gives its identity to command 4
//          only, as units do that want the alternative identity request.
//   4      identity frame 8, always.
//   5      old-form read (address - 0x200, length): frame 6 with address -
//          0x200, length and the bytes from 0x200 + address on.
//   6      old-form write (address - 0x200, length, data): stores the data
//          at 0x200 + address, acknowledges.
//   7      reply: variant (1 'A', 2 'B', 0 none).
//   0x13   extended read (high, low, length): frame 6 with high, low,
//          length and the bytes.
//   0x14   extended write (high, low, length, data): stores, acknowledges.
//          Firmware up to 0x344 predates the extended form and treats 0x13
//          and 0x14 like any command it does not know.
//   0xF4   reply: hardware family, hardware version.
//   0xF6   reply: serial number LE32 (0xFFFFFFFF: none).
//   0x10   restart into the bootloader: counted, acknowledged, and
//          on_enter_bootloader is called when set.
//   0x09, 0xFA and any other command: the acknowledgement, a reply whose one
//          payload byte is the command that was received.
// Memory addresses wrap at 64 KiB. A request whose payload does not have the
// layout of its command (a read without exactly its two or three bytes, a
// write whose data count differs from its length byte, a read whose reply
// would not fit a frame) is counted in malformed_requests and not answered.
//
// Handlers set with set_handler take precedence over the built-in answers;
// later parts of the simulator add commands this way.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_frame.h"

namespace qv {

// A frame the unit sends, as text, and how many poll requests the programmer
// lets pass before handing it out.
struct SimReply {
    std::string text;
    unsigned delay_polls = 0;
};

class SimUnit {
public:
    // Identity and facts.
    uint16_t device_type = 612;
    uint8_t firmware_major = 4;
    uint8_t firmware_minor = 30;  // 0x41E: extended memory protocol, variant asked
    uint8_t variant = 1;          // 1 'A', 2 'B', anything else none
    uint32_t serial = 1234;       // 0xFFFFFFFF: no serial number
    uint8_t hardware_family = 6;
    uint8_t hardware_version = 20;
    bool identify_hint = false;
    std::vector<uint8_t> hint_payload{0x02, 0x01};

    // Faults. Counters count down with each reply they affect.
    unsigned drop_replies = 0;       // the next N replies are lost
    unsigned reply_delay_polls = 0;  // every reply waits N poll requests
    unsigned corrupt_checksums = 0;  // the next N replies carry checksum + 1
    unsigned wrong_lengths = 0;      // the next N replies carry length byte + 1
                                     // (checksum consistent with it)
    unsigned busy_replies = 0;       // the next N requests are not carried out
                                     // and get the busy reply FE FF
    bool silent = false;             // requests are neither carried out nor answered
    bool memory_unreadable = false;  // memory reads (both forms) go unanswered: the
                                     // configuration cannot be read; writes still work

    // The last firmware without the extended memory commands.
    static constexpr uint16_t LAST_OLD_MEMORY_FIRMWARE = 0x344;
    static constexpr size_t MEMORY_SIZE = 0x10000;
    static constexpr uint16_t OLD_WINDOW = 0x200;
    // Non-volatile memory reads back erased (0xFF) until written.
    std::array<uint8_t, MEMORY_SIZE> memory;

    SimUnit() { memory.fill(0xFF); }

    uint16_t firmware_version() const
    {
        return static_cast<uint16_t>(firmware_major << 8 | firmware_minor);
    }
    void set_firmware_version(uint16_t version)
    {
        firmware_major = static_cast<uint8_t>(version >> 8);
        firmware_minor = static_cast<uint8_t>(version & 0xFF);
    }

    // A frame from the programmer.
    void receive(const SimFrame& frame);

    // Send an answer: the reply faults (drop, delay, corrupt, wrong length)
    // apply. Frames with a payload over SIM_MAX_PAYLOAD are not sent.
    void reply(uint8_t command, const std::vector<uint8_t>& payload);
    // Send a frame of the unit's own (text, diagnostics): no fault applies.
    void emit(uint8_t command, const std::vector<uint8_t>& payload);
    // One console line as text frames (command 0xFF), cut at the frame limit.
    void send_text(std::string_view line);

    // A handler returns true when it took the frame.
    using Handler = std::function<bool(SimUnit& unit, const SimFrame& frame)>;
    void set_handler(uint8_t command, Handler handler) { handlers_[command] = std::move(handler); }

    // The programmer plugged in front of the unit; frames sent while none is
    // attached are lost, as on the real serial line.
    void attach(const void* owner, std::function<void(SimReply)> uplink)
    {
        uplink_owner_ = owner;
        uplink_ = std::move(uplink);
    }
    void detach(const void* owner)
    {
        if (uplink_owner_ == owner) {
            uplink_owner_ = nullptr;
            uplink_ = nullptr;
        }
    }

    std::function<void()> on_enter_bootloader;
    // Called by the programmer at each poll request, before it hands out
    // frames: the unit's own activity (a stream of text lines) runs here.
    std::function<void()> on_poll;

    // Frames the unit sends of its own accord on a schedule: each listener
    // runs whenever the programmer asks for frames, which is the only moment
    // a frame sent by then could matter.
    using PollListener = std::function<void(SimUnit& unit)>;
    void add_poll_listener(PollListener listener)
    {
        poll_listeners_.push_back(std::move(listener));
    }
    void polled()
    {
        for (PollListener& listener : poll_listeners_)
            listener(*this);
    }

    // What happened, for tests and benches.
    static constexpr size_t RECEIVED_KEPT = 4096;
    std::deque<SimFrame> received;  // the last RECEIVED_KEPT frames, oldest first
    uint64_t frames_received = 0;
    uint64_t malformed_requests = 0;
    unsigned bootloader_requests = 0;
    unsigned config_applies = 0;
    unsigned resets = 0;

private:
    void answer(const SimFrame& frame);
    void send(SimReply reply);
    void read_reply(uint16_t address, size_t length, std::vector<uint8_t> header);
    void store(uint16_t address, const uint8_t* data, size_t length);
    void acknowledge(uint8_t command) { reply(0x01, {command}); }

    std::map<uint8_t, Handler> handlers_;
    std::vector<PollListener> poll_listeners_;
    std::function<void(SimReply)> uplink_;
    const void* uplink_owner_ = nullptr;
};

}  // namespace qv
