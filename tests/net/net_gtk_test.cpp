// Remote access and the update check in the real program window.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/application_gtk.h"
#include "i18n/ui_text.h"
#include "net/net_feature_gtk.h"
#include "settings/temp_dir.h"
#include "sim/sim_radio.h"
#include "support/gtk_helpers.h"
#include "support/loopback_server.h"
#include "support/program_rig_gtk.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// Runs the whole program through ProgramRig. SetUp gives it a temporary HOME, and start() points
// the USB device variable at an empty directory, starts the program with a settings file in that
// home and fetches the NetServices feature. Each test sets its server variable before start(), and
// TearDown stops the program before unsetting both server variables, so neither carries over to
// the next test in the same process.
class NetWindowTest : public ::testing::Test, protected test::ProgramRig {
protected:
    void SetUp() override { setenv("HOME", home.path().c_str(), 1); }
    void start()
    {
        setenv("QUORVELIX_USB_DEVICES", usb.path().c_str(), 1);
        start_program(Settings(home.file(".quorvelix")));
        net = app->features.find<NetServices>();
        ASSERT_NE(net, nullptr);
    }
    void TearDown() override
    {
        stop_program();
        unsetenv("QUORVELIX_RELAY_SERVER");
        unsetenv("QUORVELIX_UPDATE_SERVER");
    }
    std::string label(GtkWidget* l) { return gtk_label_get_text(GTK_LABEL(l)); }

    test::TempDir home;
    test::TempDir usb;  // no USB devices
    // The simulated radio sits on the rig's bus unit; the "@B" request in the first test is
    // answered through it.
    SimRadio radio{bus.unit()};
    NetServices* net = nullptr;
};

TEST_F(NetWindowTest, RemoteAccessWindowLogsInRelaysAndCloses)
{
    std::mutex mutex;
    std::string login_line;
    // The server thread and the test thread share these: login_line under the mutex, relay_fd and
    // done as atomics. relay_fd stays -1 until the login has been answered.
    std::atomic<int> relay_fd{-1};
    std::atomic<bool> done{false};
    // The server reads one login line, answers "OK", publishes its socket, then keeps the
    // connection open for up to 20000 × 1 ms until the test sets done.
    test::LoopbackServer relay([&](int fd, int) {
        std::string line = test::read_until(fd, "\n");
        {
            std::lock_guard<std::mutex> lock(mutex);
            login_line = line;
        }
        test::write_string(fd, "OK");
        relay_fd = fd;
        for (int i = 0; i < 20000 && !done; ++i)
            std::this_thread::sleep_for(1ms);
    });
    setenv("QUORVELIX_RELAY_SERVER", ("127.0.0.1:" + std::to_string(relay.port())).c_str(), 1);
    start();

    // A line is logged and a log file opened first, so the checks after the menu action show that
    // enabling remote access empties the console and closes its file.
    app->console_log.append_log(LogReceived, "a line before\n");
    ASSERT_TRUE(app->console_log.open_log_file(home.file("console.log")));
    ASSERT_TRUE(app->features.run_menu_action(TXT_ENABLE_REMOTE_ACCESS));
    // The console's log is emptied and its file closed.
    EXPECT_TRUE(app->console_log.text().empty());
    EXPECT_FALSE(app->console_log.log_file_open());
    RemoteWindow& w = net->remote;
    ASSERT_TRUE(w.exists());
    EXPECT_FALSE(gtk_widget_get_visible(app->window.main_window));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w.remote_window)), "Remote access");
    EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(w.password_entry)));
    EXPECT_EQ(gtk_entry_get_max_length(GTK_ENTRY(w.password_entry)), 38);

    gtk_entry_set_text(GTK_ENTRY(w.password_entry), "pw-123");
    gtk_button_clicked(GTK_BUTTON(w.toggle));
    // pump_events runs the click's GTK handlers; the loop then waits up to 3000 ms of real time
    // for the server thread to see the login.
    test::pump_events();
    for (int i = 0; i < 3000 && relay_fd < 0; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_GE(relay_fd.load(), 0);
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(login_line, "pw-123\n");
    }
    EXPECT_EQ(label(w.connection_label), "Connected to Brennik server.");
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(w.toggle)), "Disconnect");
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w.toggle)));

    // The main loop pumps the session: "@H" finds the programmer.
    bus.plug_kind(SimKind::Wide);
    ASSERT_TRUE(test::write_string(relay_fd, "@H"));
    std::string reply;
    // Each app->turn() pumps the session once. read_exactly with a 0 timeout takes only what has
    // already arrived, so the loop gathers the two reply bytes over as many as 3000 turns.
    for (int i = 0; i < 3000 && reply.size() < 2; ++i) {
        app->turn();
        reply += test::read_exactly(relay_fd, 2 - reply.size(), 0);
    }
    EXPECT_EQ(reply, "@1");
    EXPECT_EQ(label(w.status_label), "Remote access active: M.");
    EXPECT_TRUE(app->link.is_open());

    // The unit's text comes to the relay as a record of a 0xFF frame.
    bus.unit().send_text("hello relay");
    ASSERT_TRUE(test::write_string(relay_fd, "@R"));
    reply.clear();
    for (int i = 0; i < 3000 && reply.find("hello relay") == std::string::npos; ++i) {
        app->turn();
        reply += test::read_exactly(relay_fd, 64, 0);
    }
    // A record starts with "@R" and a count byte, so reply[3] is the command of the first record.
    ASSERT_GE(reply.size(), 4u);
    EXPECT_EQ(reply.substr(0, 2), "@R");
    EXPECT_EQ(static_cast<uint8_t>(reply[3]), 0xFF);
    EXPECT_NE(reply.find("hello relay"), std::string::npos);

    // "@B" asks the radio module through the unit's tunnel.
    ASSERT_TRUE(test::write_string(relay_fd, std::string("@B\x01\x00\x00", 5)));
    reply.clear();
    for (int i = 0; i < 3000 && reply.size() < 12; ++i) {
        app->turn();
        reply += test::read_exactly(relay_fd, 12 - reply.size(), 0);
    }
    EXPECT_EQ(reply, std::string("@A\x09", 3) + "01e01.5.6");

    // Closing the window says goodbye to the relay and gives the program back.
    GdkEvent* ev = gdk_event_new(GDK_DELETE);
    ev->any.window = GDK_WINDOW(g_object_ref(w.remote_window->window));
    gtk_main_do_event(ev);
    gdk_event_free(ev);
    EXPECT_FALSE(w.exists());
    EXPECT_TRUE(gtk_widget_get_visible(app->window.main_window));
    EXPECT_FALSE(app->link.is_open());
    EXPECT_EQ(test::read_exactly(relay_fd, 2), "@!");
    // Lets the server thread's wait loop end, so the connection is released.
    done = true;
}

std::string repeat(std::string_view piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The password entry takes what fits in the login line's 38 bytes, whole
// characters only, however the text comes in.
TEST_F(NetWindowTest, PasswordEntryHoldsAtMost38BytesOfWholeCharacters)
{
    start();
    ASSERT_TRUE(app->features.run_menu_action(TXT_ENABLE_REMOTE_ACCESS));
    RemoteWindow& w = net->remote;
    ASSERT_TRUE(w.exists());
    GtkEntry* entry = GTK_ENTRY(w.password_entry);
    GtkEditable* editable = GTK_EDITABLE(w.password_entry);

    struct Case {
        std::string before;  // already in the entry
        std::string typed;   // inserted at the end
        std::string after;
    };
    // Worked lengths: 50 'p' stop at 38. 25 two-byte sequences (50 bytes) keep 19 (38 bytes). "a"
    // plus 20 of them keeps 18, since a 19th would make 39. 13 three-byte sequences (39 bytes)
    // keep 12 (36). After 37 'p' no two-byte sequence fits, so nothing is added. After 36 'p' the
    // sequence fits and the "x" is dropped. A full 38 bytes refuses even one more.
    const Case cases[] = {
        {"", std::string(50, 'p'), std::string(38, 'p')},
        {"", repeat("\xC5\x82", 25), repeat("\xC5\x82", 19)},
        {"a", repeat("\xC5\x82", 20), "a" + repeat("\xC5\x82", 18)},
        {"", repeat("\xE2\x82\xAC", 13), repeat("\xE2\x82\xAC", 12)},
        {std::string(37, 'p'), "\xC5\x82", std::string(37, 'p')},
        {std::string(36, 'p'), "\xC5\x82x", std::string(36, 'p') + "\xC5\x82"},
        {repeat("\xC5\x82", 19), "q", repeat("\xC5\x82", 19)},
        {"pw", "-123", "pw-123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before + " + " + c.typed);
        gtk_entry_set_text(entry, c.before.c_str());
        ASSERT_EQ(std::string(gtk_entry_get_text(entry)), c.before);
        // The insert position counts characters, not bytes, hence g_utf8_strlen. insert_text moves
        // the position past what was actually inserted, and the check after the insert compares it
        // with the expected text's length.
        gint at = static_cast<gint>(g_utf8_strlen(c.before.c_str(), -1));
        gtk_editable_insert_text(editable, c.typed.c_str(), static_cast<gint>(c.typed.size()), &at);
        EXPECT_EQ(std::string(gtk_entry_get_text(entry)), c.after);
        EXPECT_EQ(at, static_cast<gint>(g_utf8_strlen(c.after.c_str(), -1)));
        // password() returns exactly the entry's text, so what is shown is what the login line
        // sends.
        EXPECT_EQ(w.password(), c.after);
    }
    // Text set as a whole is held to the same limit.
    gtk_entry_set_text(entry, repeat("\xC5\x82", 30).c_str());
    EXPECT_EQ(std::string(gtk_entry_get_text(entry)), repeat("\xC5\x82", 19));
}

TEST_F(NetWindowTest, MenuToggleRunsTheCheckAndSaysTheVersionIsCurrent)
{
    // The server reads the request up to the blank line that ends its header, then answers with a
    // 14-byte body, as its Content-Length says.
    test::LoopbackServer server([](int fd, int) {
        test::read_until(fd, "\r\n\r\n");
        test::write_string(fd, "HTTP/1.0 200 OK\r\nContent-Length: 14\r\n\r\nVERSION 3.76.5");
    });
    setenv("QUORVELIX_UPDATE_SERVER", ("127.0.0.1:" + std::to_string(server.port())).c_str(), 1);
    start();
    // Starting from false makes the toggle turn the check on, and the check then runs at once.
    app->settings.update_check = false;
    app->toggle_update_check();
    EXPECT_TRUE(app->settings.update_check);
    ASSERT_NE(app->dialogs.message_window, nullptr);
    auto texts = test::label_texts(app->dialogs.message_window);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "You have the latest version of program."),
              texts.end());
    // No check window is left behind.
    for (GtkWidget* t : test::visible_toplevels())
        EXPECT_STRNE(gtk_window_get_title(GTK_WINDOW(t)), "Checking for updates...");
}

TEST_F(NetWindowTest, StartupCheckFailureTextIsReturnedForLater)
{
    // A server is created and destroyed to get a loopback port with nothing listening, so the
    // connection fails. With true the failure text comes back as the result; with false the result
    // is an empty string.
    uint16_t closed;
    {
        test::LoopbackServer gone(nullptr, 0);
        closed = gone.port();
    }
    setenv("QUORVELIX_UPDATE_SERVER", ("127.0.0.1:" + std::to_string(closed)).c_str(), 1);
    NoEventPump events;
    Dialogs dialogs(events, clock);
    EXPECT_EQ(startup_update_check(dialogs, events, clock, true), "Cannot connect to server");
    EXPECT_EQ(startup_update_check(dialogs, events, clock, false), "");
}

}  // namespace
}  // namespace qv
