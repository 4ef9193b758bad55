// The radio monitor's logic turn by turn against the simulated remote
// receiver: opening, mode bytes, teaching, erasing and what it shows.
#include "i18n/text_ids.h"
#include "link/commands.h"
#include "radio/radio_fixture.h"

namespace qv::test {
namespace {

// RadioWorld supplies the monitor, module, simulated receiver and radio, a view that counts
// builds, destroys and messages, and the loop that drives them turn by turn.
class RemoteMonitorTest : public RadioWorld {
protected:
    void open()
    {
        monitor.open_radio_monitor();
        ASSERT_TRUE(monitor.is_open());
    }
    // Turns until the monitor has sent n more requests (of any mode).
    void requests(size_t n)
    {
        const size_t target = receiver.modes.size() + n;
        for (int i = 0; i < 400 && receiver.modes.size() < target; ++i)
            loop.turn();
        ASSERT_GE(receiver.modes.size(), target);
    }
};

TEST(RemoteLearning, ModeBytesAndPayload)
{
    // Monitor mode is 0x00 and erasing 0x80; programming sends 0x81 while the first transmitter is
    // awaited and then its plain number from 2 to 10.
    EXPECT_EQ(remote_mode_byte(REMOTE_MONITOR, 0), 0x00);
    EXPECT_EQ(remote_mode_byte(REMOTE_PROGRAMMING, 1), 0x81);
    for (int n = 2; n <= 10; ++n)
        EXPECT_EQ(remote_mode_byte(REMOTE_PROGRAMMING, n), n);
    EXPECT_EQ(remote_mode_byte(REMOTE_ERASING, 0), 0x80);
    // The payload is the mode byte, the second byte, then the eight one-wire ID bytes unchanged.
    const auto p = remote_learning_payload(0x81, 0x00, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(p, (std::array<uint8_t, 10>{0x81, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(RemoteMonitorTest, OpeningSendsTheThreeRequestsAndShowsMonitorMode)
{
    // The frames the unit receives from this point on are compared in order, command and payload
    // both.
    const size_t before = received_count();
    open();
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> sent;
    for (size_t i = before; i < bus.unit().received.size(); ++i)
        sent.emplace_back(bus.unit().received[i].command, bus.unit().received[i].payload);
    const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> expected{
        {cmd::RADIO_CONTROL, {0x00}},
        {cmd::RADIO_AFTER_CONTROL, {0x00, 0x00}},
        {cmd::RADIO_RECEIVER, {0x30, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(monitor_view.builds, 1);
    EXPECT_FALSE(shared.radio_busy);
    EXPECT_EQ(monitor.remote_mode, REMOTE_MONITOR);
    EXPECT_EQ(monitor.onewire_id_text(), "1D0102030405069A");
    EXPECT_EQ(monitor.first_button, "Program remotes");
    EXPECT_TRUE(monitor.erase_visible);
    EXPECT_FALSE(monitor.status_visible);

    // Every fourth turn asks in monitor mode with the module's one-wire ID.
    turns(8);
    const auto asked = received(cmd::RADIO_RECEIVER);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1], (std::vector<uint8_t>{0x00, 0x00, 0x1D, 1, 2, 3, 4, 5, 6, 0x9A}));
}

// Each refusal must leave nothing sent and no window built: while another radio job holds
// radio_busy, while the module is in remote-command use (a message is shown and radio_busy is
// released), and after the unit is unplugged.
TEST_F(RemoteMonitorTest, RefusedWhileBusyOrRemoteCommands)
{
    shared.radio_busy = true;
    monitor.open_radio_monitor();
    EXPECT_FALSE(monitor.is_open());
    EXPECT_TRUE(received(cmd::RADIO_CONTROL).empty());
    shared.radio_busy = false;

    radio.remote_commands = true;
    monitor.open_radio_monitor();
    EXPECT_FALSE(monitor.is_open());
    EXPECT_EQ(monitor_view.builds, 0);
    EXPECT_EQ(monitor_view.messages,
              std::vector<std::string>{"Radio module used with remote commands."});
    EXPECT_FALSE(shared.radio_busy);

    bus.unplug();
    loop.turn();
    radio.remote_commands = false;
    monitor.open_radio_monitor();
    EXPECT_FALSE(monitor.is_open());
}

// The module window is destroyed once and the radio module resumed before the monitor takes the
// radio.
TEST_F(RemoteMonitorTest, OpeningClosesTheRadioModuleWindow)
{
    module.open_radio_window();
    ASSERT_TRUE(module.is_open());
    const unsigned resumes = radio.resumes;
    open();
    EXPECT_FALSE(module.present());
    EXPECT_EQ(view.destroys, 1);
    EXPECT_GT(radio.resumes, resumes);
}

TEST_F(RemoteMonitorTest, TeachingTenEndsByItself)
{
    open();
    monitor.set_remote_mode(REMOTE_PROGRAMMING);
    EXPECT_EQ(monitor.first_button, "End of programming");
    EXPECT_FALSE(monitor.erase_visible);
    EXPECT_TRUE(monitor.status_visible);
    EXPECT_EQ(monitor.status_text,
              "Press simultaneously\nlock and unlock button\nof remote transmitter 1");
    // Until a transmitter is taught, every request carries 0x81.
    requests(3);
    for (uint8_t m : receiver.modes)
        EXPECT_EQ(m, 0x81) << "the first transmitter is awaited";
    receiver.modes.clear();
    // Ten simulated presses let the receiver teach all ten transmitters; the loop waits, at most
    // 400 turns, for the monitor to leave programming without any click.
    receiver.presses = 10;
    for (int i = 0; i < 400 && monitor.remote_mode == REMOTE_PROGRAMMING; ++i)
        loop.turn();
    EXPECT_EQ(monitor.remote_mode, REMOTE_MONITOR);
    EXPECT_EQ(receiver.taught, 10u);
    EXPECT_EQ(monitor_view.messages, std::vector<std::string>{"Programmed 10 remotes."});
    EXPECT_EQ(monitor.first_button, "Program remotes");
    EXPECT_EQ(monitor.next_remote, 0);
    // Mode bytes: 0x81 until the first is taught, then 2..10.
    std::vector<uint8_t> distinct;
    // Repeats are collapsed, so each mode byte counts once in the order sent.
    for (uint8_t m : receiver.modes)
        if (distinct.empty() || distinct.back() != m)
            distinct.push_back(m);
    EXPECT_EQ(distinct, (std::vector<uint8_t>{0x81, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(monitor.colour, IndicatorColour::Red);
}

TEST_F(RemoteMonitorTest, EndingAtOnceAndAfterTwo)
{
    open();
    monitor.set_remote_mode(REMOTE_PROGRAMMING);
    // A second programming request while programming ends it, here with nothing taught.
    monitor.set_remote_mode(REMOTE_PROGRAMMING);
    EXPECT_EQ(monitor_view.messages, std::vector<std::string>{"Programmed 0 remotes."});

    monitor_view.messages.clear();
    monitor.set_remote_mode(REMOTE_PROGRAMMING);
    receiver.presses = 2;
    for (int i = 0; i < 400 && receiver.taught < 2; ++i)
        loop.turn();
    // Four more turns let the monitor move the prompt on to the third transmitter.
    turns(4);
    EXPECT_EQ(monitor.status_text,
              "Press simultaneously\nlock and unlock button\nof remote transmitter 3");
    monitor.set_remote_mode(REMOTE_PROGRAMMING);
    EXPECT_EQ(monitor_view.messages, std::vector<std::string>{"Programmed 2 remotes."});
}

TEST_F(RemoteMonitorTest, ErasingEndsOnCompletionOrCancel)
{
    open();
    monitor.set_remote_mode(REMOTE_ERASING);
    EXPECT_EQ(monitor.first_button, "Cancel");
    EXPECT_EQ(monitor.status_text,
              "Press simultaneously\nlock and unlock button\nof remote transmitter");
    // In erasing mode the programming request acts as Cancel: monitor mode returns and no message
    // is shown.
    monitor.set_remote_mode(REMOTE_PROGRAMMING);  // "Cancel"
    EXPECT_TRUE(monitor_view.messages.empty());
    EXPECT_EQ(monitor.remote_mode, REMOTE_MONITOR);

    monitor.set_remote_mode(REMOTE_ERASING);
    // Without a cancel, the loop waits up to 400 turns for the receiver to report the erase done.
    for (int i = 0; i < 400 && monitor.remote_mode == REMOTE_ERASING; ++i)
        loop.turn();
    EXPECT_TRUE(receiver.erased);
    EXPECT_EQ(monitor.remote_mode, REMOTE_MONITOR);
    EXPECT_EQ(monitor_view.messages,
              std::vector<std::string>{"All remote transmitters have been erased."});
    // Only monitor and erasing mode bytes may have been sent during the erase.
    for (uint8_t m : receiver.modes)
        EXPECT_TRUE(m == 0x00 || m == 0x80) << int(m);
}

TEST_F(RemoteMonitorTest, ReceptionsSetTheIndicatorTextAndColour)
{
    open();
    struct Case {
        uint8_t b0;
        std::string text;  // expected label afterwards
        IndicatorColour colour;
    };
    // The last case repeats the one before it, so an identical reception must give the same result
    // again.
    const Case cases[] = {
        {0x03, "Radio monitor\nRemote No. 3", IndicatorColour::Red},
        {0x10, "Radio monitor\nZELTOUNREGISTERED", IndicatorColour::Blue},
        {0x25, "Radio monitor\nZELTOUNREGISTERED", IndicatorColour::Theme},
        {0x1F, "Radio monitor\nZELTO", IndicatorColour::Red},
        {0x1F, "Radio monitor\nZELTO", IndicatorColour::Red},
    };
    for (const Case& c : cases) {
        receiver.receptions.push_back(c.b0);
        // The loop turns until the receiver has taken the reception, and the ASSERT stops the test
        // if it never does.
        for (int i = 0; i < 40 && !receiver.receptions.empty(); ++i)
            loop.turn();
        ASSERT_TRUE(receiver.receptions.empty());
        // The reply arrives with the next turns.
        for (int i = 0; i < 3; ++i)
            loop.turn();
        EXPECT_EQ(monitor.indicator_text, c.text) << int(c.b0);
        EXPECT_EQ(monitor.colour, c.colour) << int(c.b0);
    }
    // A quiet reply (b0 0) restores the theme colour and keeps the label.
    turns(8);
    EXPECT_EQ(monitor.colour, IndicatorColour::Theme);
    EXPECT_EQ(monitor.indicator_text, "Radio monitor\nZELTO");
}

// Closing must destroy the view once and queue five closing payloads, which reach the receiver
// only when the link is drained.
TEST_F(RemoteMonitorTest, ClosingSendsFiveClosingPayloads)
{
    open();
    monitor.close_radio_monitor();
    EXPECT_FALSE(monitor.is_open());
    EXPECT_EQ(monitor_view.destroys, 1);
    link.drain_link();
    EXPECT_EQ(receiver.closings, 5u);
    const size_t asked = receiver.modes.size();
    // Twelve turns without the window must add no request, and the module's resume must not be
    // sent, since the monitor did not suspend it.
    turns(12);
    EXPECT_EQ(receiver.modes.size(), asked) << "no poll without the window";
    EXPECT_EQ(radio.resumes, 0u) << "the radio module's resume pair is not sent";
}

}  // namespace
}  // namespace qv::test
