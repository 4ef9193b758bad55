// The simulated radio module on the unit's one-wire bus, reached through the
// unit's radio tunnel:
//   0x85 suspend (0x00) / resume (0x01): reply 0x85 acknowledgement, or the
//        busy reply FE FF while the module serves remote commands
//   0x8C companion of 0x85: no reply
//   0x86 radio_write tag / channel / n / 0xFF / text: reply tag / channel /
//        n / 0x01. Channel 0xBB takes a request text (checked: CRC-8, line
//        feed), channel 0xC0 restarts the module.
//   0x87 radio_read tag / channel / maximum: reply tag / channel / maximum /
//        status / count / data. Channel 0xBC hands out the pending answer
//        text, at most `maximum` bytes per read (count 0 while none is
//        pending); channel 0xF0 the 16-byte one-wire version block.
// While `remote_commands` is set the module serves remote commands: 0x85 and
// 0x86 get FE FF, 0x87 gets status 0xFF.
//
// Text commands answered: 01 version, 02 device list, 03 MAC, 04 ID words,
// 05 name length, 06 name, 07 device record, 08 pairing state, 09 set
// name, 10/11 pairing on/off, 12/13 remove one/all, 15 event record, 18
// configuration slot, 1E password, 1F configuration request. A request with
// a bad CRC gets no answer; an unknown command or a bad argument gets
// status "6".
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "sim/sim_unit.h"

namespace qv {

struct SimRadioDevice {
    int type = 1;
    int subtype = 2;
    std::string name;
};

// One reception the module reports with command 0x15.
struct SimRadioEvent {
    unsigned buttons = 0;
    unsigned alternate = 0;
    unsigned index = 0;
    unsigned level_a = 0x00FF;
    unsigned level_b = 0;
    unsigned rssi = 60;
    bool long_form = false;
    unsigned fw_major = 0, fw_minor = 0, fw_patch = 0;
};

class SimRadio {
public:
    static constexpr size_t MAX_DEVICES = 12;

    // Installs the tunnel commands on the unit; the unit must outlive the
    // module (the destructor takes them back).
    explicit SimRadio(SimUnit& unit);
    ~SimRadio();
    SimRadio(const SimRadio&) = delete;
    SimRadio& operator=(const SimRadio&) = delete;

    // Module facts.
    std::string version = "1.5.6";
    std::string mac = "C4:7F:51:0A:12:34";
    uint32_t id_low = 123456789;
    uint32_t id_high = 0x00A1B2C3;
    bool id_one_word = false;
    unsigned max_name_length = 20;
    std::string default_name = "RADIO";
    std::string name = "RADIO";
    std::string onewire_version = "OW-2.1";
    char hardware_digit = '3';
    std::vector<SimRadioDevice> devices;

    // Pairing: 0xE7 while it runs, else the way it last ended.
    unsigned pairing_state = 0xE8;
    // Pairing adds `pairing_candidate` once this many state requests came
    // while it ran (the person pressing the device's button); a full
    // module ends pairing with 0xEA instead.
    unsigned pairing_after_requests = 3;
    SimRadioDevice pairing_candidate{3, 0, "NEW TAG"};
    // Devices the module has just heard (command 0x02).
    std::vector<unsigned> active;
    std::deque<SimRadioEvent> events;
    // Answer of 0x1F.
    unsigned config_slot = 0x05;
    unsigned config_kind = 0x0408;

    // Faults.
    bool remote_commands = false;         // the module serves remote commands
    int busy_after_requests = -1;         // go into remote_commands after N more texts
    unsigned answer_delay_reads = 0;      // reads that get count 0 before each answer
    unsigned corrupt_answers = 0;         // the next N answers carry a wrong CRC
    unsigned refuse_answers = 0;          // the next N answers carry status "6"
    int refuse_code = -1;                 // every answer to this command carries status "6"
    unsigned wrong_echo_answers = 0;      // the next N answers echo another command
    unsigned two_line_answers = 0;        // the next N answers follow a stale line
    unsigned ignore_writes = 0;           // the next N radio_writes are not acknowledged
    unsigned busy_writes = 0;             // the next N radio_writes get FE FF instead
    unsigned busy_write_delay_polls = 0;  // ... handed out after this many polls

    // What happened.
    std::vector<std::string> texts;         // request texts taken, CRC and line feed removed
    std::string password;                   // last password set
    std::vector<std::string> config_slots;  // arguments of 0x18
    unsigned bad_requests = 0;              // texts with a bad CRC or layout
    unsigned resets = 0;
    unsigned suspends = 0;
    unsigned resumes = 0;
    bool suspended = false;

    std::string event_text(const SimRadioEvent& e) const;

    // Firmware-update targets behind the module (sim_radio_flash.h): each
    // sees every radio_write / radio_read first and returns true when it
    // answered it.
    std::function<bool(SimUnit&, const SimFrame&)> write_hook;
    std::function<bool(SimUnit&, const SimFrame&)> read_hook;

private:
    bool on_control(SimUnit& unit, const SimFrame& frame);
    bool on_write(SimUnit& unit, const SimFrame& frame);
    bool on_read(SimUnit& unit, const SimFrame& frame);
    void take_text(const std::string& text);
    std::string answer(uint8_t code, const std::string& argument, char& status);
    void set_answer(uint8_t code, char status, const std::string& fields);

    SimUnit& unit_;
    std::string pending_;
    unsigned delay_left_ = 0;
    unsigned pairing_requests_ = 0;
};

// A module as an installer finds it: a remote, a tag and a door sensor
// paired, the remote just heard.
void sim_seed_radio(SimRadio& radio);

}  // namespace qv
