// The frames a radio firmware update puts on the wire, from the flash-mode
// request to the module's restart: a ".ble" image and a package, clean and
// with the module's faults that cause re-sends. Each case's fingerprint was
// taken from the transfer as it first worked; a change to what is sent, to
// its order or to the retries changes it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "radio/radio_tunnel.h"
#include "radio_firmware/radio_firmware.h"
#include "radio_firmware/zip_builder.h"
#include "sim/sim_radio.h"
#include "sim/sim_radio_flash.h"
#include "support/frame_digest.h"
#include "support/link_rig.h"

namespace qv {
namespace {

using test::build_package;
using test::FrameDigest;
using test::pattern_bytes;

// Serves one fixed path and content and ignores every progress and wait call; the waiting message
// is never open and the radio window stays closed. Only the frames sent can differ between cases.
struct FileView final : RadioFirmwareView {
    std::string path;
    std::string content;
    std::vector<std::string> messages;
    std::optional<std::string> choose_file() override { return path; }
    void show_message(const std::string& text) override { messages.push_back(text); }
    std::optional<std::string> read_file(const std::string&) override { return content; }
    void open_progress() override {}
    void close_progress() override {}
    void set_progress(const std::string&, double) override {}
    void show_wait_message(const std::string&) override {}
    bool wait_message_open() override { return false; }
    void close_wait_message() override {}
    bool radio_window_open() override { return false; }
};

// The fault is applied to the target before the update runs; wire is the expected FrameDigest of
// what the unit receives during the update.
struct WireCase {
    const char* name;
    char hardware_digit;
    std::string path;
    std::string content;
    std::function<void(SimRadioFlash&)> fault;
    RadioUpdateResult result;
    FrameDigest wire;
};

TEST(RadioFirmwareWire, UpdatesSendTheSameFramesInTheSameOrder)
{
    const std::string ble = "BLERADIo" + pattern_bytes(1000, 3);
    const std::string package = build_package(pattern_bytes(150, 1), pattern_bytes(6000, 2));
    const auto none = [](SimRadioFlash&) {};
    // Package cases use digit '3', because packages are refused with '0'. A wrong init-packet
    // checksum fails the whole update, although a data object with a wrong checksum is retried.
    const WireCase cases[] = {
        {"ble",
         '0',
         "/fw/radio.ble",
         ble,
         none,
         RadioUpdateResult::Programmed,
         {78, 0x3C35885E7D1FDBFDULL}},
        {"ble, wrong sums and lost writes",
         '0',
         "/fw/radio.ble",
         ble,
         [](SimRadioFlash& t) {
             t.wrong_block_sums = 2;
             t.lose_every_nth_write = 5;
         },
         RadioUpdateResult::Programmed,
         {90, 0xF6AF5280E6857B5DULL}},
        {"package",
         '3',
         "/fw/radio.zip",
         package,
         none,
         RadioUpdateResult::Programmed,
         {225, 0x5907E4E9F75848C8ULL}},
        {"package, lost writes",
         '3',
         "/fw/radio.zip",
         package,
         [](SimRadioFlash& t) { t.lose_every_nth_write = 11; },
         RadioUpdateResult::Programmed,
         {245, 0x39BB1B94542BE635ULL}},
        {"package, init packet's checksum wrong",
         '3',
         "/fw/radio.zip",
         package,
         [](SimRadioFlash& t) { t.wrong_checksums = 1; },
         RadioUpdateResult::TransferFailed,
         {30, 0xCF75D31F71642B6ULL}},
        {"package, execute refused",
         '3',
         "/fw/radio.zip",
         package,
         [](SimRadioFlash& t) { t.refuse_execute = true; },
         RadioUpdateResult::TransferFailed,
         {33, 0x395D104F5BEDE756ULL}},
    };
    for (const WireCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::SimLinkRig rig;
        SimRadio radio{rig.unit()};
        radio.hardware_digit = c.hardware_digit;
        SimRadioFlash target{radio};
        c.fault(target);
        NoEventPump events;
        RadioTunnel tunnel{rig.link, rig.clock, events};
        FileView view;
        view.path = c.path;
        view.content = c.content;
        RadioFirmwareUpdate update{rig.link, rig.clock, events, tunnel, view};

        // The mark is taken after the rig, tunnel and update are built, so only frames caused by
        // update_radio_firmware enter the digest.
        const uint64_t mark = test::received_mark(rig.unit());
        EXPECT_EQ(update.update_radio_firmware(), c.result);
        EXPECT_EQ(test::received_since(rig.unit(), mark), c.wire);
    }
}

}  // namespace
}  // namespace qv
