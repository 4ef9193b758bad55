// The console window with real widgets, against the simulated unit.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console_env.h"
#include "console/console_feature_gtk.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "link/link.h"
#include "platform/clock.h"
#include "sim/sim_bus.h"
#include "sim/sim_unit.h"
#include "support/gtk_helpers.h"
#include "ui/gtk_event_pump_gtk.h"

namespace qv {
namespace {

// Prefix that the log and the view put before each line received from the unit; OUT is the prefix
// for lines sent to it. Every expected log or view text in this file is built from these two, so a
// change to the line format shows up here first.
const std::string IN = "[2026.01.01 00:00:00]> ";
const std::string OUT = "[2026.01.01 00:00:00]< ";

// Sound player that plays nothing. It only records each path it is asked to play, so a test can
// check which sound file the console trigger fired and how many times.
class RecordingPlayer final : public SoundPlayer {
public:
    // The vector is held by reference and must outlive the player. The fixture's `played` member
    // does, because TearDown resets the feature that owns the player before the fixture's members
    // are destroyed.
    explicit RecordingPlayer(std::vector<std::string>& played) : played_(played) {}
    bool play_file(const std::string& path) override
    {
        played_.push_back(path);
        // Reports success for every path, so the caller never sees a failed play in these tests.
        return true;
    }

private:
    std::vector<std::string>& played_;
};

// Linear search for an exact match. It is used on label texts collected from a window, so a label
// that is only similar does not count.
bool has_text(const std::vector<std::string>& texts, const std::string& t)
{
    return std::find(texts.begin(), texts.end(), t) != texts.end();
}

// Sends one key press to a shown widget, as the keyboard would.
gboolean press_key(GtkWidget* widget, guint keyval, guint state = 0)
{
    GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
    // The event takes its own reference to the widget's GdkWindow, and gdk_event_free releases it.
    // The widget must already be realized so that it has a window; that is why key tests pump
    // events after opening the console.
    ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    ev->key.keyval = keyval;
    ev->key.state = state;
    // Marks the event as synthesized rather than coming from the keyboard device.
    ev->key.send_event = TRUE;
    // Returns the handler chain's answer: TRUE when some handler consumed the key. Tests use this
    // to tell a bound key such as F8 or Up from an unbound one such as F7.
    const gboolean handled = gtk_widget_event(widget, ev);
    gdk_event_free(ev);
    return handled;
}

// Checks whether the widget's modifier style sets the colour chosen by `which` for `state` to pure
// red, meaning a full red channel with zero green and blue. It returns false when that colour was
// never modified, so a widget set back to its theme colours reads as not red.
bool modified_colour_is_red(GtkWidget* w, GtkStateType state, GtkRcFlags which)
{
    GtkRcStyle* rc = gtk_widget_get_modifier_style(w);
    // color_flags records, per state, which of bg, fg and base were overridden. Without this check
    // the colour array would be read even where no colour was set.
    if (!(rc->color_flags[state] & which))
        return false;
    // Anything other than BG or FG is read from the base colours, which is how an entry's red
    // background is tested.
    const GdkColor& c = which == GTK_RC_BG   ? rc->bg[state]
                        : which == GTK_RC_FG ? rc->fg[state]
                                             : rc->base[state];
    return c.red == 0xFFFF && c.green == 0 && c.blue == 0;
}

// Test fixture: a wide simulated unit behind an opened programmer link, a real ConsoleFeature on
// GTK widgets, settings in the test home folder, and a RecordingPlayer. Members are built in
// declaration order, so the clock, bus, link, dialogs, settings and log all exist before SetUp
// creates the feature that uses them.
class ConsoleWindowTest : public ::testing::Test {
protected:
    test::ConsoleEnv env;
    VirtualClock clock;
    SimBus bus{clock};
    Link link{bus, clock};
    GtkEventPump events;
    Dialogs dialogs{events, clock};
    // The settings file sits in the temporary home. A second Settings object on the same path can
    // therefore read back what the console saved.
    Settings settings{env.home.file(".quorvelix")};
    // Owned by the fixture and freed in TearDown, only after the feature that was given it is
    // gone.
    PangoFontDescription* courier = pango_font_description_from_string("Courier 10");
    // The log shared by the view, the log file and the tests. Tests read it directly through
    // text() and compare it with the view.
    ConsoleLog log{clock};
    std::vector<std::string> played;
    std::unique_ptr<ConsoleFeature> feature;
    ConsoleWindow* console = nullptr;
    // Kept as a member so the attachment lasts the whole test. It feeds each chunk of unit text
    // into the log as received text, and the view then shows it from there.
    Subscription unit_text;

    void SetUp() override
    {
        // The player is handed over through unique_ptr, but it writes into `played`, which stays
        // with the fixture.
        feature = std::make_unique<ConsoleFeature>(link, clock, dialogs, settings, courier, log,
                                                   std::make_unique<RecordingPlayer>(played));
        console = &feature->console;
        unit_text = link.unit_text.attach(
            [this](const uint8_t* text, size_t n) { log.append_log(LogReceived, text, n); });
        // Plugs a wide unit and opens it as a programmer. If opening fails, the assertion stops
        // SetUp and the test does not run.
        bus.plug_kind(SimKind::Wide);
        ASSERT_EQ(link.open_programmer(), OpenResult::Programmer);
    }
    void TearDown() override
    {
        // Order matters: the feature and its windows go first, then any message window a dialog
        // left open, then the font they used. The final pump lets GTK finish destroying the
        // widgets.
        feature.reset();
        dialogs.destroy_message_window();
        pango_font_description_free(courier);
        test::pump_events();
    }
    // The unit sends text; the link takes it in.
    void unit_says(const std::string& text)
    {
        // The text is queued on the simulated unit, and the link takes it in only during its
        // turns. Several turns are therefore run before anything is checked.
        bus.unit().send_text(text);
        for (int i = 0; i < 5; ++i)
            link.wait_turn();
    }
    // Fills both entries directly, without key events, as a user would before pressing Send or
    // Return.
    void set_entries(const std::string& command, const std::string& data)
    {
        gtk_entry_set_text(GTK_ENTRY(console->command_entry), command.c_str());
        gtk_entry_set_text(GTK_ENTRY(console->data_entry), data.c_str());
    }
    std::string command_text() { return gtk_entry_get_text(GTK_ENTRY(console->command_entry)); }
    std::string data_text() { return gtk_entry_get_text(GTK_ENTRY(console->data_entry)); }
};

TEST_F(ConsoleWindowTest, OpensWithTheWholeLogAndItsRowOfControls)
{
    // Text that arrives before the window exists must still appear, because opening builds the
    // view from the whole log.
    unit_says("before\n");
    console->open_console();
    ASSERT_TRUE(console->is_open());
    EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(console->console_window)),
              std::string(ui_text(TXT_CONSOLE)));
    const auto labels = test::label_texts(console->console_window);
    EXPECT_TRUE(has_text(labels, ui_text(TXT_COMMAND_HEX)));
    EXPECT_TRUE(has_text(labels, ui_text(TXT_DATA)));
    // Buttons are found by their labels. Two of these labels are literal strings and the others
    // come from ui_text.
    for (const char* b : {ui_text(TXT_SEND), "Autoscroll", "Response", ui_text(TXT_FILTER),
                          ui_text(TXT_LOG_TO_FILE)})
        EXPECT_NE(test::find_button(console->console_window, b), nullptr) << b;
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(console->autoscroll_check)));
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(console->response_check)));
    // A lone "\n" from the unit is stored and shown as CR LF after the prefix.
    EXPECT_EQ(console->view_text(), IN + "before\r\n");
    GtkWidget* window = console->console_window;
    // Opening again presents the existing window rather than creating a second one.
    console->open_console();
    EXPECT_EQ(console->console_window, window) << "one window, presented again";
}

TEST_F(ConsoleWindowTest, UnitTextIsShownAsItArrivesAndFormFeedEmptiesTheView)
{
    console->open_console();
    // The unterminated "def" is shown at once with its prefix. The later "\n" only completes that
    // line and adds no second prefix.
    unit_says("abc\r\ndef");
    EXPECT_EQ(console->view_text(), IN + "abc\r\n" + IN + "def");
    unit_says("\n");
    EXPECT_EQ(console->view_text(), IN + "abc\r\n" + IN + "def\r\n");
    // Form feed (0x0C) empties both the log and the view, so only the text after it remains.
    unit_says(
        "\x0C"
        "fresh\n");
    EXPECT_EQ(console->view_text(), IN + "fresh\r\n");
    EXPECT_EQ(log.text(), IN + "fresh\r\n");
}

// The drop of the oldest 100,000 bytes redraws the whole view through the
// filter: the view is then exactly what the filter takes of the log.
TEST_F(ConsoleWindowTest, DropOfTheOldestTextRedrawsTheViewThroughTheFilter)
{
    // Runs once unfiltered and once with the filter on, so the redraw after a drop is checked both
    // ways.
    for (bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "filter on" : "filter off");
        log.clear();
        console->open_console();
        if (filtered) {
            // Stands in for the modal dialog. It sets mask bit 0 and slot 0's text to "gps" and
            // answers as if OK was pressed.
            console->run_filter_dialog = [](ConsoleFilter& f) {
                f.mask = 1;
                f.texts[0] = "gps";
                return true;
            };
            // Toggling the button runs the replacement dialog. The filter becomes active only
            // because it returned true.
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(console->filter_button), TRUE);
            ASSERT_TRUE(console->filter.active);
        }
        // 100-byte lines, every third one tagged, up to 2,000 bytes free.
        for (int n = 0; log.text().size() <= CONSOLE_LOG_SIZE - CONSOLE_LOG_KEEP_FREE; ++n) {
            // Lines with n divisible by 3 get the "* gps " tag. The number 100000+n keeps every
            // text at 12 characters, so each line pads to 75 characters plus "\n". With the
            // 23-character prefix and CR LF, each line takes exactly 100 bytes in the log.
            const std::string text = (n % 3 ? "state " : "* gps ") + std::to_string(100000 + n);
            log.append_log(LogReceived, text + std::string(75 - text.size(), '.') + "\n");
        }
        const std::string before = log.text();
        EXPECT_EQ(console->view_text(), console->filter.filter_log(before));
        // This append pushes the log over its limit. The oldest CONSOLE_LOG_DROP bytes go before
        // the new line is added, as the next assertion spells out.
        log.append_log(LogReceived, "* gps last\n");
        ASSERT_EQ(log.text(), before.substr(CONSOLE_LOG_DROP) + IN + "* gps last\r\n");
        // After the drop, the view must equal a fresh filtering of the whole remaining log, not
        // the old view with one line appended.
        EXPECT_EQ(console->view_text(), console->filter.filter_log(log.text()));
        EXPECT_NE(console->view_text().find(IN + "* gps last\r\n"), std::string::npos);
        // Closed so that the next round's open_console builds a new view from the cleared log.
        console->close_console();
    }
}

// The view shows the log and takes no typing; and should text that is not
// the log's be in it (non-ASCII, several bytes a character), a rebuild
// still replaces exactly the part that differs.
TEST_F(ConsoleWindowTest, RebuildCountsCharactersOfTextThatIsNotTheLogs)
{
    unit_says("first line\n");
    unit_says("second line\n");
    console->open_console();
    const std::string shown = IN + "first line\r\n" + IN + "second line\r\n";
    ASSERT_EQ(console->view_text(), shown);

    // Typing into the view changes nothing.
    EXPECT_FALSE(gtk_text_view_get_editable(GTK_TEXT_VIEW(console->text_view)));
    GtkTextIter at;
    gtk_text_buffer_get_start_iter(console->text_buffer, &at);
    // insert_interactive honours the editable flag passed last. Because the view is not editable,
    // nothing is inserted and the text stays as shown.
    gtk_text_buffer_insert_interactive(
        console->text_buffer, &at, "\xC5\x82", -1,
        gtk_text_view_get_editable(GTK_TEXT_VIEW(console->text_view)));
    EXPECT_EQ(console->view_text(), shown);

    // Each case inserts bytes straight into the buffer, at a position counted in characters,
    // bypassing the editable check.
    struct Case {
        int offset;  // characters from the start of the view
        std::string text;
    };
    const Case cases[] = {
        {0, "\xC5\x82"},
        {0, "\xE2\x82\xAC\xC5\x82\xC3\xB3"},
        {5, "\xC5\x82\xC5\x82"},
        {static_cast<int>(IN.size() + 3), "\xF0\x9F\x94\x91"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " " + c.text);
        gtk_text_buffer_get_iter_at_offset(console->text_buffer, &at, c.offset);
        // The length is given in bytes, while GTK positions count characters. For these inserts
        // the two counts differ, so a rebuild that mixed them up would replace the wrong range.
        gtk_text_buffer_insert(console->text_buffer, &at, c.text.data(),
                               static_cast<gint>(c.text.size()));
        ASSERT_NE(console->view_text(), shown);
        // rebuild_view must bring the buffer back to exactly the log's text, removing every
        // inserted character.
        console->rebuild_view();
        EXPECT_EQ(console->view_text(), shown);
    }
}

TEST_F(ConsoleWindowTest, ClosedConsoleLeavesTheLogGrowing)
{
    console->open_console();
    console->close_console();
    EXPECT_FALSE(console->is_open());
    // Closing drops the text buffer. The log keeps collecting unit text while no view exists.
    EXPECT_EQ(console->text_buffer, nullptr);
    unit_says("while closed\n");
    EXPECT_EQ(log.text(), IN + "while closed\r\n");
    console->open_console();
    // Reopening rebuilds the view from the log, so nothing that arrived while the window was
    // closed is lost.
    EXPECT_EQ(console->view_text(), IN + "while closed\r\n");
}

TEST_F(ConsoleWindowTest, SendButtonSendsTheEscapedBytesAsCommandFive)
{
    console->open_console();
    // The command entry takes two hex digits. The data entry takes backslash escapes, here the
    // three bytes 02, 00 and 09.
    set_entries("05", "\\x02\\x00\\x09");
    gtk_button_clicked(GTK_BUTTON(console->send_button));
    // Sending goes out over the link, so turns are needed before the simulated unit holds the
    // frame.
    for (int i = 0; i < 5; ++i)
        link.wait_turn();
    ASSERT_FALSE(bus.unit().received.empty());
    EXPECT_EQ(bus.unit().received.back().command, 0x05);
    EXPECT_EQ(bus.unit().received.back().payload, (std::vector<uint8_t>{0x02, 0x00, 0x09}));
    // The sent line is echoed with OUT: the command written as an escape, a space, then the data
    // escapes as typed.
    EXPECT_NE(console->view_text().find(OUT + "\\x05 \\x02\\x00\\x09\r\n"), std::string::npos);
}

TEST_F(ConsoleWindowTest, ReturnWithResponseShowsTheDecodedReply)
{
    console->open_console();
    // With Response checked, the reply to the command is read back and shown in the view.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(console->response_check), TRUE);
    set_entries("fa", "");
    // Return in the data entry sends just as the Send button does.
    g_signal_emit_by_name(console->data_entry, "activate");
    // The expected line is the simulated unit's reply to command FA, in the form the console
    // decodes and shows it.
    EXPECT_NE(console->view_text().find(IN + "01 - FA - \"z\"\r\n"), std::string::npos)
        << console->view_text();
}

TEST_F(ConsoleWindowTest, InvalidCommandTurnsTheEntryRedAndSendsNothing)
{
    console->open_console();
    const uint64_t before = bus.unit().frames_received;
    // "5" has only one hex digit, so it is rejected. The entry turns red, nothing is sent, and
    // nothing is echoed into the view.
    set_entries("5", "x");
    gtk_button_clicked(GTK_BUTTON(console->send_button));
    EXPECT_TRUE(modified_colour_is_red(console->command_entry, GTK_STATE_NORMAL, GTK_RC_BASE));
    EXPECT_EQ(console->view_text(), "");
    // A valid command clears the red background and sends exactly one frame, as the frame count
    // shows after the turns.
    set_entries("07", "");
    gtk_button_clicked(GTK_BUTTON(console->send_button));
    EXPECT_FALSE(modified_colour_is_red(console->command_entry, GTK_STATE_NORMAL, GTK_RC_BASE));
    for (int i = 0; i < 5; ++i)
        link.wait_turn();
    EXPECT_EQ(bus.unit().frames_received, before + 1);
}

TEST_F(ConsoleWindowTest, UpAndDownBrowseTheHistoryWithWrapAround)
{
    console->open_console();
    // Pumps so that the window is realized before key events are sent to it.
    test::pump_events();
    set_entries("07", "first");
    // Each send stores its pair in the next history slot; the trailing comments give the slot
    // used.
    gtk_button_clicked(GTK_BUTTON(console->send_button));  // slot 1
    set_entries("09", "second");
    gtk_button_clicked(GTK_BUTTON(console->send_button));  // slot 2
    set_entries("0A", "typing");
    // Up first stores what is typed in the cursor's slot, then shows the previous slot, here slot
    // 1.
    EXPECT_TRUE(press_key(console->command_entry, GDK_Up));
    EXPECT_EQ(command_text(), "07");
    EXPECT_EQ(data_text(), "first");
    // Slot 0 was never written, so both entries come out empty.
    EXPECT_TRUE(press_key(console->data_entry, GDK_Up));  // slot 0: empty
    EXPECT_EQ(console->history.cursor(), 0);
    // The history has 100 slots, 0 to 99. Up from slot 0 wraps to 99.
    EXPECT_TRUE(press_key(console->data_entry, GDK_Up));  // wraps to 99
    EXPECT_EQ(console->history.cursor(), 99);
    EXPECT_EQ(command_text(), "");
    // Three presses of Down go 99 → 0 → 1 → 2. Slot 2 was overwritten with the typed pair by the
    // first Up.
    EXPECT_TRUE(press_key(console->command_entry, GDK_Down));
    EXPECT_TRUE(press_key(console->command_entry, GDK_Down));
    EXPECT_TRUE(press_key(console->command_entry, GDK_Down));
    // What was typed went into the cursor's slot (the last written) on Up.
    EXPECT_EQ(command_text(), "0A");
    EXPECT_EQ(data_text(), "typing");
}

TEST_F(ConsoleWindowTest, F8EmptiesTheLogAndTheView)
{
    unit_says("one\ntwo\n");
    console->open_console();
    test::pump_events();
    // F7 is not bound, so the key is reported unhandled and the log keeps its text.
    EXPECT_FALSE(press_key(console->console_window, GDK_F7));
    EXPECT_EQ(log.text().empty(), false);
    // F8 is handled at the window and clears both the log and the view.
    EXPECT_TRUE(press_key(console->console_window, GDK_F8));
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(console->view_text(), "");
}

TEST_F(ConsoleWindowTest, FilterShowsTaggedLinesOfEnabledSlotsAndIsSaved)
{
    unit_says("* gps fix\nhello\n* gsm up\n");
    console->open_console();
    std::string title;
    // The callback inspects and edits the real filter dialog while it is shown; "OK" names the
    // button that then closes it.
    test::click_later("OK", [&](GtkWidget* dialog) {
        title = gtk_window_get_title(GTK_WINDOW(dialog));
        std::vector<GtkWidget*> checks, entries;
        for (GtkWidget* w : test::all_widgets(dialog)) {
            if (GTK_IS_CHECK_BUTTON(w))
                checks.push_back(w);
            if (GTK_IS_ENTRY(w))
                entries.push_back(w);
        }
        // There is one check box for untagged lines, then one per slot, and the entries hold the
        // slot texts. Check box i+1 therefore belongs to entry i.
        ASSERT_EQ(checks.size(), 26u);  // "untagged" and 25 slots
        ASSERT_EQ(entries.size(), 25u);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(checks[1]), TRUE);
        // Enables slot 0 with "gps". Slot 3 gets 60 characters but stays disabled, so it only
        // tests how much is saved.
        gtk_entry_set_text(GTK_ENTRY(entries[0]), "gps");
        gtk_entry_set_text(GTK_ENTRY(entries[3]), std::string(60, 'k').c_str());
    });
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(console->filter_button), TRUE);
    EXPECT_EQ(title, ui_text(TXT_FILTER_SETTINGS));
    EXPECT_TRUE(console->filter.active);
    // Only the line tagged "* gps" passes. The untagged "hello" and the "gsm" line are hidden.
    EXPECT_EQ(console->view_text(), IN + "* gps fix\r\n");
    // While filtering, the button's background is red both when pressed and when under the
    // pointer.
    EXPECT_TRUE(modified_colour_is_red(console->filter_button, GTK_STATE_ACTIVE, GTK_RC_BG));
    EXPECT_TRUE(modified_colour_is_red(console->filter_button, GTK_STATE_PRELIGHT, GTK_RC_BG));

    // New lines pass the same test, also when a line arrives in pieces.
    unit_says("hello again\n* gps ");
    unit_says("second\n");
    EXPECT_EQ(console->view_text(), IN + "* gps fix\r\n" + IN + "* gps second\r\n");

    Settings saved(settings.path);
    ASSERT_TRUE(saved.load_settings());
    EXPECT_EQ(saved.filter_texts[0], "gps");
    // Slot texts are saved cut to 49 characters, so the 60 that were typed come back as 49.
    EXPECT_EQ(saved.filter_texts[3], std::string(49, 'k'));

    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(console->filter_button), FALSE);
    EXPECT_FALSE(console->filter.active);
    EXPECT_FALSE(modified_colour_is_red(console->filter_button, GTK_STATE_ACTIVE, GTK_RC_BG));
    // With the filter off, the view is the whole log again and the red background is gone.
    EXPECT_EQ(console->view_text(), log.text());
}

TEST_F(ConsoleWindowTest, FilterUntaggedAndCancel)
{
    unit_says("* gps fix\nhello\n");
    console->open_console();
    test::click_later("OK", [&](GtkWidget* dialog) {
        // Only "untagged" is checked, so the tagged line is hidden and "hello" is shown.
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(test::find_button(dialog, "untagged")),
                                     TRUE);
    });
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(console->filter_button), TRUE);
    EXPECT_EQ(console->view_text(), IN + "hello\r\n");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(console->filter_button), FALSE);

    // Cancel leaves the filter off and the toggle button released, as the next checks show.
    test::click_later(ui_text(TXT_CANCEL));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(console->filter_button), TRUE);
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(console->filter_button)));
    EXPECT_FALSE(console->filter.active);
    EXPECT_EQ(console->view_text(), log.text());
}

TEST_F(ConsoleWindowTest, LogFileTakesTheViewThenEveryLineWithCarriageReturnLineFeed)
{
    unit_says("shown\n");
    console->open_console();
    const std::string path = env.home.file("unit.log");
    // Stands in for the file chooser. It is passed the saved folder, which is still empty here,
    // fills in the folder chosen, and returns the file path.
    console->choose_log_file = [&](const std::string& folder, std::string& chosen) {
        EXPECT_EQ(folder, "");
        chosen = env.home.path();
        return std::optional<std::string>(path);
    };
    // Starting to log turns the button into a stop button with red text. The log is emptied, and
    // the text already in the view goes to the file first.
    gtk_button_clicked(GTK_BUTTON(console->log_button));
    EXPECT_EQ(gtk_button_get_label(GTK_BUTTON(console->log_button)),
              std::string(ui_text(TXT_STOP_LOGGING)));
    EXPECT_TRUE(modified_colour_is_red(gtk_bin_get_child(GTK_BIN(console->log_button)),
                                       GTK_STATE_NORMAL, GTK_RC_FG));
    EXPECT_EQ(log.text(), "") << "the log starts afresh";
    EXPECT_EQ(console->view_text(), IN + "shown\r\n") << "the view keeps its text";
    unit_says("abc\r\ndef");
    unit_says("\n");
    // A second click stops logging and restores the label and colour. Text arriving afterwards
    // ("after") does not reach the file.
    gtk_button_clicked(GTK_BUTTON(console->log_button));
    EXPECT_EQ(gtk_button_get_label(GTK_BUTTON(console->log_button)),
              std::string(ui_text(TXT_LOG_TO_FILE)));
    EXPECT_FALSE(modified_colour_is_red(gtk_bin_get_child(GTK_BIN(console->log_button)),
                                        GTK_STATE_NORMAL, GTK_RC_FG));
    unit_says("after\n");
    EXPECT_EQ(test::read_bytes(path), IN + "shown\r\n" + IN + "abc\r\n" + IN + "def\r\n");
    Settings saved(settings.path);
    ASSERT_TRUE(saved.load_settings());
    // The chosen folder is saved as the start folder for the next time.
    EXPECT_EQ(saved.log_folder, env.home.path());
}

TEST_F(ConsoleWindowTest, LogFileThatCannotBeOpenedSaysSo)
{
    console->open_console();
    console->choose_log_file = [&](const std::string&, std::string& chosen) {
        chosen = env.home.path();
        // The "missing" folder does not exist, so the file cannot be created.
        return std::optional<std::string>(env.home.file("missing/unit.log"));
    };
    gtk_button_clicked(GTK_BUTTON(console->log_button));
    // A message window reports the failure. No log file is open, and the button keeps its start
    // label.
    ASSERT_NE(dialogs.message_window, nullptr);
    EXPECT_TRUE(has_text(test::label_texts(dialogs.message_window), ui_text(TXT_CANNOT_OPEN_FILE)));
    EXPECT_FALSE(log.log_file_open());
    EXPECT_EQ(gtk_button_get_label(GTK_BUTTON(console->log_button)),
              std::string(ui_text(TXT_LOG_TO_FILE)));
}

TEST_F(ConsoleWindowTest, LogFileDialogIsTheSaveDialogStartingInTheLogFolder)
{
    // The folder that the real save dialog should open in.
    settings.log_folder = env.home.path();
    console->open_console();
    std::string title;
    bool has_save = false;
    // Here the real dialog runs. The callback records its title and whether it has a Save button,
    // and then Cancel closes it.
    test::click_later(ui_text(TXT_CANCEL), [&](GtkWidget* dialog) {
        title = gtk_window_get_title(GTK_WINDOW(dialog));
        has_save = test::find_button(dialog, ui_text(TXT_SAVE)) != nullptr;
    });
    gtk_button_clicked(GTK_BUTTON(console->log_button));
    EXPECT_EQ(title, ui_text(TXT_SELECT_LOG_FILE));
    EXPECT_TRUE(has_save);
    // Cancelling the dialog opens no log file.
    EXPECT_FALSE(log.log_file_open());
}

TEST_F(ConsoleWindowTest, CapitalSInTheViewOpensTheSoundSettings)
{
    console->open_console();
    test::pump_events();
    // For a plain s, only that the sound window stays closed is checked, not whether the view
    // handled the key.
    EXPECT_FALSE(press_key(console->text_view, GDK_s) && feature->sound_window.is_open());
    EXPECT_FALSE(feature->sound_window.is_open());
    // Shift+S on the view is handled and opens the modal, fixed-size sound settings window.
    EXPECT_TRUE(press_key(console->text_view, GDK_S, GDK_SHIFT_MASK));
    ASSERT_TRUE(feature->sound_window.is_open());
    SoundSettingsWindow& w = feature->sound_window;
    EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(w.window)), std::string("Dźwięk na komunikat"));
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(w.window)));
    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(w.window)));
    const auto labels = test::label_texts(w.window);
    EXPECT_TRUE(has_text(labels, "Tekst w konsoli (puste - wyłącz):"));
    EXPECT_TRUE(has_text(labels, "Nazwa pliku dźwięku:"));

    gtk_entry_set_text(GTK_ENTRY(w.trigger_entry), "ALARM");
    // The trigger text is taken as the entry changes, with no OK step.
    EXPECT_EQ(feature->sound.sound_trigger(), "ALARM");
    // Stands in for the file chooser, so the change button sets the path without a dialog.
    w.choose_sound_file = [] { return std::optional<std::string>("/sounds/alarm.wav"); };
    gtk_button_clicked(GTK_BUTTON(test::find_button(w.window, "ZMIEŃ")));
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(w.file_label)), std::string("/sounds/alarm.wav"));
    // A chooser that returns nothing leaves the earlier file in place.
    w.choose_sound_file = [] { return std::optional<std::string>(); };  // cancelled
    gtk_button_clicked(GTK_BUTTON(w.change_button));
    EXPECT_EQ(feature->sound.sound_file(), "/sounds/alarm.wav");

    // Matching is case-sensitive. Only the upper-case line fires, so the file plays exactly once.
    unit_says("ALARM 3\nalarm 3\n");
    EXPECT_EQ(played, std::vector<std::string>{"/sounds/alarm.wav"});
    GtkWidget* first = w.window;
    // Pressing Shift+S again presents the same window instead of opening another.
    press_key(console->text_view, GDK_S, GDK_SHIFT_MASK);
    EXPECT_EQ(w.window, first) << "brought to the front, not opened twice";
}

TEST_F(ConsoleWindowTest, SoundFileChooserOffersWaveFiles)
{
    std::string title;
    std::string filter_name;
    // The real chooser runs. The callback records its title and current filter and checks the
    // select button, then "Cancel" closes it.
    test::click_later("Cancel", [&](GtkWidget* dialog) {
        title = gtk_window_get_title(GTK_WINDOW(dialog));
        if (GtkFileFilter* f = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog)))
            filter_name = gtk_file_filter_get_name(f);
        EXPECT_NE(test::find_button(dialog, "Wybierz"), nullptr);
    });
    // A cancelled chooser yields no path. The parent passed here is nullptr.
    EXPECT_FALSE(run_sound_file_dialog(nullptr).has_value());
    EXPECT_EQ(title, "Wybór dźwięku");
    EXPECT_EQ(filter_name, "*.wav");
}

}  // namespace
}  // namespace qv
