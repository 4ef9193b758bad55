// The diagnostics window, the signal monitor and the service PIN dialog in
// the real program, opened from its tools panel and menu and driven by main
// loop turns against the simulated unit on virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/application_gtk.h"
#include "i18n/ui_text.h"
#include "link/commands.h"
#include "link/unit_memory.h"
#include "sim/sim_bus.h"
#include "sim/sim_diagnostics.h"
#include "sim/sim_service_pin.h"
#include "sim/sim_signals.h"
#include "support/gtk_helpers.h"
#include "support/program_rig_gtk.h"
#include "tool_test_support.h"
#include "tools/diagnostics_window_gtk.h"
#include "tools/service_pin_dialog_gtk.h"
#include "tools/signal_monitor_window_gtk.h"
#include "tools/tools_panel_gtk.h"

namespace qv {
namespace {

using test::children;

// Returns the explicit size request set on a widget as (width, height), so the layout tests can
// compare it against the exact pixel sizes the windows asked for, such as 200 or 230 for the
// diagnostic cells.
std::pair<int, int> size_request(GtkWidget* w)
{
    gint width = 0, height = 0;
    gtk_widget_get_size_request(w, &width, &height);
    return {width, height};
}

// A colour that a test set on a widget through its modifier style, if any.
std::optional<GdkColor> modified(GtkWidget* w, GtkRcFlags what, GtkStateType state)
{
    // The modifier style holds only the colours set on the widget itself through the
    // gtk_widget_modify calls, not theme colours. A cleared flag therefore means the widget still
    // shows its default.
    GtkRcStyle* rc = gtk_widget_get_modifier_style(w);
    // color_flags is indexed by state and holds one bit per kind of colour; while that bit is
    // clear, the matching array entry carries no meaning, so nothing is returned.
    if (!(rc->color_flags[state] & what))
        return std::nullopt;
    // Each flag picks its own colour array. Any other flag falls through to the text array.
    switch (what) {
    case GTK_RC_BASE: return rc->base[state];
    case GTK_RC_BG: return rc->bg[state];
    case GTK_RC_FG: return rc->fg[state];
    default: return rc->text[state];
    }
}

// Prints the three 16-bit channels as four hex digits each; for example, pure red (65535, 0, 0)
// gives "FFFF 0000 0000". An absent colour gives "default", so a single string comparison covers
// both cases.
std::string rgb_of(const std::optional<GdkColor>& c)
{
    if (!c)
        return "default";
    char text[32];
    std::snprintf(text, sizeof text, "%04X %04X %04X", c->red, c->green, c->blue);
    return text;
}

// Base fixture for the GTK tool tests. The diagnostics and signal simulators are installed on the
// simulated unit as the fixture is built, so they are in place before any test calls start().
class ServiceToolsTest : public ::testing::Test, protected test::ProgramRig {
protected:
    test::TempHome home;
    std::shared_ptr<SimDiagnostics> diagnostics_sim = install_sim_diagnostics(bus.unit(), clock);
    std::shared_ptr<SimSignals> signals_sim = install_sim_signals(bus.unit(), clock);
    // Saved at construction because SetUp and some tests switch the program-wide language;
    // TearDown puts it back so a later test does not inherit the switch.
    int saved_language = lang_index();

    void SetUp() override
    {
        // Language 0 is the one the expected English captions, titles and messages below are
        // written in.
        set_language(0);
        diagnostics_sim->period_ms = 0;  // frames only when a test sends one
        // A known stored PIN lets the dialog tests expect "1234" on opening and check that it is
        // unchanged after Cancel or a refused text.
        sim_set_pin(bus.unit(), {1, 2, 3, 4});
    }

    // Plugs the programmer and runs the program until the unit is accepted.
    void start(uint16_t firmware = 0x041E)
    {
        // Set before plugging in, so the session starts with this version. The default 0x041E lies
        // above 0x0412, the lowest version these tests expect to show the PIN menu item.
        bus.unit().set_firmware_version(firmware);
        bus.plug_kind(SimKind::Wide);
        start_program();
        ASSERT_TRUE(run_until(SessionRunning));
        // The tools panel exists only once the session runs, so it is checked after run_until.
        ASSERT_NE(app->features.find<ToolsPanel>()->tools_panel, nullptr);
    }

    void TearDown() override
    {
        stop_program();
        set_language(saved_language);
    }

    // Each call to app->turn() is one pass of the program's loop. The tests count turns because
    // the signal monitor sends one request per turn and a sent frame needs a few turns to arrive.
    void turns(int n)
    {
        for (int i = 0; i < n; ++i)
            app->turn();
    }

    // Finds the panel button by its label in the current language and clicks it, the same way a
    // user opens a tool; on failure the assertion prints the label it looked for.
    void click_tool(TextId text)
    {
        GtkWidget* button =
            test::find_button(app->features.find<ToolsPanel>()->tools_panel, ui_text(text));
        ASSERT_NE(button, nullptr) << ui_text(text);
        gtk_button_clicked(GTK_BUTTON(button));
    }

    // The text of the message window (its first label that is not an empty
    // spacer; its button's label comes after it), empty when none is shown.
    std::string message_shown()
    {
        if (!app->dialogs.message_window)
            return "";
        for (const std::string& text : test::label_texts(app->dialogs.message_window))
            if (!text.empty())
                return text;
        return "";
    }

    // Losing the programmer must take the program back to searching, with 5 passed to run_until as
    // its limit; the close-on-disconnect checks run only after this.
    void unplug_and_search()
    {
        bus.unplug();
        ASSERT_TRUE(run_until(SessionSearching, 5));
    }
};

// ---------------------------------------------------------------- diagnostics

class DiagnosticsWindowTest : public ServiceToolsTest {
protected:
    DiagnosticsWindow* window = nullptr;

    // The base SetUp sets the language, the diagnostic period and the PIN before start() launches
    // the program. app is used only after start().
    void SetUp() override
    {
        ServiceToolsTest::SetUp();
        start();
        window = app->features.find<DiagnosticsWindow>();
        ASSERT_NE(window, nullptr);
        click_tool(TXT_DIAGNOSTICS);
        ASSERT_TRUE(window->is_open());
    }

    // Texts of the value entries in the order of window->values, with row 0 first.
    std::vector<std::string> shown()
    {
        std::vector<std::string> out;
        for (GtkWidget* v : window->values)
            out.push_back(gtk_entry_get_text(GTK_ENTRY(v)));
        return out;
    }

    // The frame goes out now and arrives within a few turns.
    void unit_sends(const SimDiagnosticValues& values)
    {
        // send_now sends one frame at once, whatever the period is; the three turns let the
        // program poll for the frame and show it.
        diagnostics_sim->values = values;
        diagnostics_sim->send_now(bus.unit());
        turns(3);
    }
};

// The window is a vbox of seven row hboxes. Each row holds a read-only caption entry 200 wide and
// a read-only value entry 230 wide, matched to window->captions and window->values by index.
TEST_F(DiagnosticsWindowTest, SevenCaptionedRows)
{
    GtkWidget* w = window->diagnostics_window;
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w)), "Diagnostics");
    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(w)));
    const char* captions[DIAGNOSTIC_ROWS] = {
        "GSM Registered 0/1", "GSM CSQ [20-31 ok]", "GNSS HDOP [<35 ok]", "GNSS longitude",
        "GNSS latitude",      "Supply voltage",     "Connection status"};
    GtkWidget* rows = gtk_bin_get_child(GTK_BIN(w));
    ASSERT_TRUE(GTK_IS_VBOX(rows));
    std::vector<GtkWidget*> row_boxes = children(rows);
    ASSERT_EQ(row_boxes.size(), 7u);
    for (int i = 0; i < DIAGNOSTIC_ROWS; ++i) {
        std::vector<GtkWidget*> cells = children(row_boxes[i]);
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(cells[0], window->captions[i]);
        EXPECT_EQ(cells[1], window->values[i]);
        EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(cells[0])), captions[i]);
        EXPECT_EQ(size_request(cells[0]).first, 200);
        EXPECT_EQ(size_request(cells[1]).first, 230);
        EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(cells[0])));
        EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(cells[1])));
        EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(cells[1])), "") << "empty until a frame comes";
    }

    // The captions stay English in every language.
    set_language(find_language("pl"));
    // Guards the check below: if Polish used the same button text, seeing English captions after
    // the switch would prove nothing.
    ASSERT_NE(std::string(ui_text(TXT_DIAGNOSTICS)), "Diagnostics")
        << "a language whose button text differs";
    // Closed and reopened so the captions are read from a window built while Polish is the current
    // language.
    window->close();
    window->open();
    ASSERT_TRUE(window->is_open());
    for (int i = 0; i < DIAGNOSTIC_ROWS; ++i)
        EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(window->captions[i])), captions[i]);
}

// Each case sends one frame that differs from the SimDiagnosticValues defaults in a single field,
// then checks that row's text and its base colour in the normal state.
TEST_F(DiagnosticsWindowTest, ValuesAndColoursOfEachFrame)
{
    struct Case {
        const char* what;
        SimDiagnosticValues values;
        int row;  // 0-based
        const char* text;
        const char* colour;  // "default" for rows without a light
    };
    const char* RED = "FFFF 0000 0000";
    const char* GREEN = "0000 FFFF 0000";
    const char* YELLOW = "FFFF FFFF 0000";
    auto with = [](auto change) {
        SimDiagnosticValues v;
        change(v);
        return v;
    };
    // The cases sit on the boundaries. CSQ 19 is already green although the caption says 20-31,
    // and 99 is red. HDOP 0 and 35 are red while 34 is green. Status 2 is yellow and 3 is green,
    // while 0 and 7 are red. Coordinates show six decimals and voltage shows two, rounded, so
    // 12.345 becomes "12.35".
    const Case cases[] = {
        {"not registered", with([](auto& v) { v.registered = 0; }), 0, "0", RED},
        {"registered", with([](auto& v) { v.registered = 1; }), 0, "1", GREEN},
        {"CSQ 18", with([](auto& v) { v.csq = 18; }), 1, "18", RED},
        {"CSQ 19", with([](auto& v) { v.csq = 19; }), 1, "19", GREEN},
        {"CSQ 20", with([](auto& v) { v.csq = 20; }), 1, "20", GREEN},
        {"CSQ 31", with([](auto& v) { v.csq = 31; }), 1, "31", GREEN},
        {"CSQ 99", with([](auto& v) { v.csq = 99; }), 1, "99", RED},
        {"HDOP 0", with([](auto& v) { v.hdop = 0; }), 2, "0", RED},
        {"HDOP 34", with([](auto& v) { v.hdop = 34; }), 2, "34", GREEN},
        {"HDOP 35", with([](auto& v) { v.hdop = 35; }), 2, "35", RED},
        {"longitude", with([](auto& v) { v.longitude = 19.5f; }), 3, "19.500000", "default"},
        {"latitude", with([](auto& v) { v.latitude = -33.875f; }), 4, "-33.875000", "default"},
        {"voltage", with([](auto& v) { v.voltage = 12.345f; }), 5, "12.35", "default"},
        {"status 0", with([](auto& v) { v.status = 0; }), 6, "Fail", RED},
        {"status 2", with([](auto& v) { v.status = 2; }), 6, "Waiting", YELLOW},
        {"status 3", with([](auto& v) { v.status = 3; }), 6, "Ok", GREEN},
        {"status 7", with([](auto& v) { v.status = 7; }), 6, "Fail", RED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // frames_shown must rise by exactly one, which shows the frame was both received and
        // displayed once, not left waiting and not shown twice.
        const uint64_t before = window->frames_shown;
        unit_sends(c.values);
        ASSERT_EQ(window->frames_shown, before + 1);
        EXPECT_EQ(shown()[c.row], c.text);
        // A row without a light must carry no modified base colour at all, which rgb_of reports as
        // "default".
        EXPECT_EQ(rgb_of(modified(window->values[c.row], GTK_RC_BASE, GTK_STATE_NORMAL)), c.colour);
    }
}

// The window only listens. While the unit sends every 500 ms on its own, 300 turns add no frame to
// what the unit received, yet at least two frames are shown.
TEST_F(DiagnosticsWindowTest, SendsNothingAndShowsFramesAsTheyCome)
{
    const uint64_t received = bus.unit().frames_received;
    diagnostics_sim->period_ms = 500;
    diagnostics_sim->values.csq = 25;
    turns(300);
    EXPECT_EQ(bus.unit().frames_received, received) << "the window asks for nothing";
    EXPECT_GE(window->frames_shown, 2u) << "frames the unit sent on its own were shown";
    EXPECT_EQ(shown()[1], "25");
}

TEST_F(DiagnosticsWindowTest, FrameArrivingDuringAnotherExchangeIsShown)
{
    SimDiagnosticValues v;
    v.csq = 27;
    diagnostics_sim->values = v;
    // The read below gives the link another exchange while the diagnostic frame waits; the frame
    // must survive it.
    diagnostics_sim->send_now(bus.unit());  // waits in the programmer for the next poll
    // Another exchange passes over the diagnostic frame while it waits for
    // its own reply.
    ASSERT_EQ(read_unit_memory(app->link, app->facts.firmware_version, 0x280, 3), MemoryResult::Ok);
    EXPECT_EQ(shown()[1], "") << "shown in the poll routine, not in the middle of the read";
    // One turn is enough, because the frame is already in the program and only needs the poll
    // routine to show it.
    turns(1);
    EXPECT_EQ(shown()[1], "27");
    EXPECT_EQ(window->frames_shown, 1u);
}

// A frame cut to 16 bytes is dropped whole. Row 1 keeps "25" on green instead of showing 5, and
// the status row does not turn red.
TEST_F(DiagnosticsWindowTest, CutFrameLeavesTheWindowUnchanged)
{
    SimDiagnosticValues v;
    v.csq = 25;
    v.status = 3;
    unit_sends(v);
    const std::vector<std::string> before = shown();
    ASSERT_EQ(before[1], "25");

    diagnostics_sim->frame_length = 16;
    v.csq = 5;
    v.status = 0;
    unit_sends(v);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(rgb_of(modified(window->values[1], GTK_RC_BASE, GTK_STATE_NORMAL)), "0000 FFFF 0000");
}

// There is at most one window: a second click raises it. Destroying it directly, rather than
// through close(), must still clear is_open. Losing the programmer closes it and resets the stored
// widgets, and open() without a programmer does nothing.
TEST_F(DiagnosticsWindowTest, OneWindowClosedWithTheConnection)
{
    GtkWidget* first = window->diagnostics_window;
    click_tool(TXT_DIAGNOSTICS);
    EXPECT_EQ(window->diagnostics_window, first) << "raised, not created again";
    gtk_widget_destroy(first);
    EXPECT_FALSE(window->is_open());

    click_tool(TXT_DIAGNOSTICS);
    ASSERT_TRUE(window->is_open());
    unplug_and_search();
    EXPECT_FALSE(window->is_open());
    // The stored entry pointers are reset with the window rather than left pointing at destroyed
    // widgets.
    EXPECT_EQ(window->values[0], nullptr);
    window->open();
    EXPECT_FALSE(window->is_open()) << "no programmer: nothing opens";
}

// ------------------------------------------------------------- signal monitor

class SignalMonitorWindowTest : public ServiceToolsTest {
protected:
    SignalMonitorWindow* window = nullptr;

    void SetUp() override
    {
        ServiceToolsTest::SetUp();
        start();
        window = app->features.find<SignalMonitorWindow>();
        ASSERT_NE(window, nullptr);
        click_tool(TXT_SIGNAL_MONITOR);
        ASSERT_TRUE(window->is_open());
    }

    // Returns the bits, in ascending order, whose tile carries a modified background; a dark tile
    // keeps its default background.
    std::vector<int> lit()
    {
        std::vector<int> out;
        for (int n = 0; n < SIGNAL_BITS; ++n)
            if (modified(window->tiles[n], GTK_RC_BG, GTK_STATE_NORMAL))
                out.push_back(n);
        return out;
    }

    // Replaces the whole simulated state with zeros plus the given (byte index, value) pairs. The
    // three turns then let a request and its reply pass and be shown.
    void unit_state(std::initializer_list<std::pair<int, uint8_t>> bytes)
    {
        signals_sim->state = {};
        for (auto [at, value] : bytes)
            signals_sim->state[at] = value;
        turns(3);
    }
};

TEST_F(SignalMonitorWindowTest, NinetySixTilesInTwoGrids)
{
    GtkWidget* w = window->signal_monitor_window;
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w)), "Signal monitor");
    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(w)));
    std::vector<GtkWidget*> parts = children(gtk_bin_get_child(GTK_BIN(w)));
    ASSERT_EQ(parts.size(), 3u);
    // The middle part is a label that serves as a 10 by 10 gap between the two grids.
    EXPECT_TRUE(GTK_IS_LABEL(parts[1]));
    EXPECT_EQ(size_request(parts[1]), (std::pair<int, int>{10, 10}));
    for (int g = 0; g < 2; ++g) {
        GtkWidget* grid = parts[g == 0 ? 0 : 2];
        ASSERT_TRUE(GTK_IS_HBOX(grid));
        EXPECT_EQ(gtk_box_get_spacing(GTK_BOX(grid)), 3);
        std::vector<GtkWidget*> columns = children(grid);
        ASSERT_EQ(columns.size(), 6u);
        for (int c = 0; c < 6; ++c) {
            std::vector<GtkWidget*> column = children(columns[c]);
            ASSERT_EQ(column.size(), 8u);
            for (int r = 0; r < 8; ++r) {
                // Bits run down each column and then across, for example grid 1, column 2, row 3
                // gives 48 + 16 + 3 = 67.
                const int bit = 48 * g + 8 * c + r;
                GtkWidget* tile = column[r];
                SCOPED_TRACE("bit " + std::to_string(bit));
                EXPECT_EQ(tile, window->tiles[bit]);
                // A framed box that takes no clicks, its name in black: an
                // insensitive label would be drawn embossed in grey.
                ASSERT_TRUE(GTK_IS_EVENT_BOX(tile));
                EXPECT_EQ(size_request(tile), (std::pair<int, int>{160, 25}));
                GtkWidget* frame = gtk_bin_get_child(GTK_BIN(tile));
                ASSERT_TRUE(GTK_IS_FRAME(frame));
                GtkWidget* label = gtk_bin_get_child(GTK_BIN(frame));
                ASSERT_TRUE(GTK_IS_LABEL(label));
                const char* name = signal_table[bit].name;
                // signal_table entries without a name give an empty label.
                EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), name ? name : "");
                EXPECT_TRUE(gtk_widget_is_sensitive(label));
                EXPECT_EQ(rgb_of(modified(label, GTK_RC_FG, GTK_STATE_NORMAL)), "0000 0000 0000");
            }
        }
    }
    EXPECT_TRUE(lit().empty()) << "every tile dark when the window is built";
}

// The monitor polls with one SIGNAL_STATE request carrying payload 0x00 per turn, counted among
// all the frames the unit received.
TEST_F(SignalMonitorWindowTest, RequestOnEveryTurn)
{
    auto requests = [this] {
        return std::count_if(
            bus.unit().received.begin(), bus.unit().received.end(), [](const SimFrame& f) {
                return f.command == cmd::SIGNAL_STATE && f.payload == std::vector<uint8_t>{0x00};
            });
    };
    const auto before = requests();
    turns(10);
    EXPECT_EQ(requests() - before, 10);
    // Even when no reply comes.
    bus.unit().silent = true;
    turns(5);
    EXPECT_EQ(requests() - before, 15);
}

// Bit n is bit n%8 of byte n/8. Byte 0 = 0x09 therefore lights bits 0 and 3, and byte 11 = 0x01
// lights bit 88. Each bit has its own colour: bit 0 uses CDCD red and bit 3 uses FFFF red.
TEST_F(SignalMonitorWindowTest, TilesFollowTheBitsAndRepaintOnlyChanges)
{
    unit_state({{0, 0x09}});
    EXPECT_EQ(lit(), (std::vector<int>{0, 3})) << "LOCK and ALARM";
    EXPECT_EQ(rgb_of(modified(window->tiles[0], GTK_RC_BG, GTK_STATE_NORMAL)), "CDCD 0000 0000");
    EXPECT_EQ(rgb_of(modified(window->tiles[3], GTK_RC_BG, GTK_STATE_NORMAL)), "FFFF 0000 0000");
    // Both tiles changed from dark, so the count is two.
    EXPECT_EQ(window->tile_repaints, 2u);

    turns(10);  // identical replies
    EXPECT_EQ(window->tile_repaints, 2u) << "identical replies repaint nothing";

    // Bit 0 stays on, bit 3 goes off and bit 88 comes on. That is two more repaints for a total of
    // 4; the unchanged bit 0 is not repainted.
    unit_state({{0, 0x01}, {11, 0x01}});
    EXPECT_EQ(lit(), (std::vector<int>{0, 88}));
    EXPECT_EQ(rgb_of(modified(window->tiles[3], GTK_RC_BG, GTK_STATE_NORMAL)), "default")
        << "1 -> 0 gives the tile its default back";
    EXPECT_EQ(rgb_of(modified(window->tiles[88], GTK_RC_BG, GTK_STATE_NORMAL)), "EEEE 0000 0000");
    EXPECT_EQ(window->tile_repaints, 4u) << "ALARM off and FORTIN_LED on";
}

// A 2-byte reply covers only bits 0-15. Byte 0 becomes 0 and byte 1 = 0x01 lights bit 8, while bit
// 88 keeps its earlier state because the reply did not reach byte 11.
TEST_F(SignalMonitorWindowTest, ShortReplyChangesOnlyItsBits)
{
    unit_state({{0, 0x01}, {11, 0x01}});
    ASSERT_EQ(lit(), (std::vector<int>{0, 88}));
    signals_sim->reply_length = 2;
    unit_state({{1, 0x01}});
    EXPECT_EQ(lit(), (std::vector<int>{8, 88})) << "bit 0 went off, bit 88 was not in the reply";
}

// A reopened window starts dark even though the unit is unchanged. The next reply lights the same
// two tiles, which adds exactly two repaints.
TEST_F(SignalMonitorWindowTest, ReopeningStartsDarkAndUnplugCloses)
{
    unit_state({{0, 0x09}});
    ASSERT_EQ(lit().size(), 2u);
    GtkWidget* first = window->signal_monitor_window;
    click_tool(TXT_SIGNAL_MONITOR);
    EXPECT_EQ(window->signal_monitor_window, first) << "raised, not created again";

    // Here the window is closed through close() rather than destroyed; either way is_open must
    // turn false.
    window->close();
    EXPECT_FALSE(window->is_open());
    const uint64_t repaints = window->tile_repaints;
    click_tool(TXT_SIGNAL_MONITOR);
    ASSERT_TRUE(window->is_open());
    EXPECT_TRUE(lit().empty());
    turns(3);
    EXPECT_EQ(lit(), (std::vector<int>{0, 3})) << "the unchanged unit lights its tiles again";
    EXPECT_EQ(window->tile_repaints, repaints + 2);

    unplug_and_search();
    EXPECT_FALSE(window->is_open());
    EXPECT_EQ(window->tiles[0], nullptr);
    window->open();
    EXPECT_FALSE(window->is_open()) << "no programmer: nothing opens";
}

// ----------------------------------------------------------------- service PIN

class PinDialogTest : public ServiceToolsTest {
protected:
    PinDialog* dialog = nullptr;

    // The dialog is not opened here: each test opens it from the menu, and opening reads the PIN
    // from the unit.
    void SetUp() override
    {
        ServiceToolsTest::SetUp();
        start();
        dialog = app->features.find<PinDialog>();
        ASSERT_NE(dialog, nullptr);
    }

    // The item can be missing (null) or present but hidden; both count as not visible.
    bool pin_item_visible()
    {
        return app->window.menu_item(TXT_CHANGE_PIN) &&
               gtk_widget_get_visible(app->window.menu_item(TXT_CHANGE_PIN));
    }

    void open_from_menu()
    {
        ASSERT_TRUE(pin_item_visible());
        gtk_menu_item_activate(GTK_MENU_ITEM(app->window.menu_item(TXT_CHANGE_PIN)));
    }

    std::string entry_text() { return gtk_entry_get_text(GTK_ENTRY(dialog->entry)); }
};

// The PIN 1 2 3 4 stored by SetUp shows as "1234" in an entry limited to four characters. A second
// activation raises the same window, and Cancel closes it without writing.
TEST_F(PinDialogTest, ShowsTheStoredPin)
{
    open_from_menu();
    ASSERT_TRUE(dialog->is_open());
    GtkWidget* w = dialog->pin_dialog;
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w)), "Change emergency/service PIN");
    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(w)));
    EXPECT_EQ(entry_text(), "1234");
    EXPECT_EQ(gtk_entry_get_max_length(GTK_ENTRY(dialog->entry)), 4);
    EXPECT_EQ(size_request(dialog->entry), (std::pair<int, int>{80, 40}));
    EXPECT_EQ(size_request(dialog->save_button), (std::pair<int, int>{120, 30}));
    EXPECT_EQ(size_request(dialog->cancel_button), (std::pair<int, int>{120, 30}));
    const std::vector<std::string> labels = test::label_texts(w);
    for (const char* text : {"PIN:", "Save", "Cancel"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), text), labels.end()) << text;
    EXPECT_EQ(message_shown(), "");

    GtkWidget* first = dialog->pin_dialog;
    open_from_menu();
    EXPECT_EQ(dialog->pin_dialog, first) << "raised, not created again";
    gtk_button_clicked(GTK_BUTTON(dialog->cancel_button));
    EXPECT_FALSE(dialog->is_open());
    EXPECT_EQ(sim_pin(bus.unit()), (SimPin{1, 2, 3, 4}));
}

TEST_F(PinDialogTest, BytesAboveNineShowQuestionMarksAndMustBeCorrected)
{
    sim_set_pin(bus.unit(), {3, 10, 0xFF, 7});
    open_from_menu();
    ASSERT_TRUE(dialog->is_open());
    EXPECT_EQ(entry_text(), "3??7");
    gtk_button_clicked(GTK_BUTTON(dialog->save_button));
    EXPECT_EQ(message_shown(), "PIN must have four digits 0-9");
    EXPECT_TRUE(dialog->is_open());
    EXPECT_EQ(sim_pin(bus.unit()), (SimPin{3, 10, 0xFF, 7}));
}

// Each case resets the unit to 1 2 3 4 with 0xEE after it, so the byte after the PIN shows whether
// a write happened. A refused text leaves 0xEE and adds no apply; a saved text writes 0 there and
// adds one apply.
TEST_F(PinDialogTest, SaveWritesFourDigitsAndOtherTextsKeepTheDialogOpen)
{
    struct Case {
        const char* text;
        const char* message;
        SimPin stored;  // what the unit holds afterwards
        bool stays_open;
    };
    const Case cases[] = {
        {"5678", "PIN is saved", {5, 6, 7, 8}, false},
        {"0000", "PIN is saved", {0, 0, 0, 0}, false},
        {"123", "PIN must have four digits 0-9", {1, 2, 3, 4}, true},
        {"12a4", "PIN must have four digits 0-9", {1, 2, 3, 4}, true},
        {"", "PIN must have four digits 0-9", {1, 2, 3, 4}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        sim_set_pin(bus.unit(), {1, 2, 3, 4});
        bus.unit().memory[SIM_PIN_ADDRESS + 4] = 0xEE;
        // Removes the previous case's message, so message_shown reports only this case's outcome.
        app->dialogs.destroy_message_window();
        const unsigned applies = bus.unit().config_applies;
        open_from_menu();
        ASSERT_TRUE(dialog->is_open());
        gtk_entry_set_text(GTK_ENTRY(dialog->entry), c.text);
        gtk_button_clicked(GTK_BUTTON(dialog->save_button));
        EXPECT_EQ(message_shown(), c.message);
        EXPECT_EQ(sim_pin(bus.unit()), c.stored);
        EXPECT_EQ(dialog->is_open(), c.stays_open);
        if (c.stays_open) {
            EXPECT_EQ(sim_pin_terminator(bus.unit()), 0xEE);
            EXPECT_EQ(bus.unit().config_applies, applies);
            // A refused text leaves the dialog open, so it is closed here and the next case opens
            // it afresh.
            dialog->close();
        } else {
            EXPECT_EQ(sim_pin_terminator(bus.unit()), 0)
                << "the byte after the PIN is written as 0";
            EXPECT_EQ(bus.unit().config_applies, applies + 1) << "the unit is told to take it";
        }
    }
}

// A silent unit makes the write fail. Unlike a refused text, the failure closes the dialog, shows
// "Write error!" and sends no apply.
TEST_F(PinDialogTest, WriteFailureClosesWithWriteError)
{
    open_from_menu();
    ASSERT_TRUE(dialog->is_open());
    gtk_entry_set_text(GTK_ENTRY(dialog->entry), "2468");
    const unsigned applies = bus.unit().config_applies;
    bus.unit().silent = true;
    gtk_button_clicked(GTK_BUTTON(dialog->save_button));
    EXPECT_EQ(message_shown(), "Write error!");
    EXPECT_FALSE(dialog->is_open());
    EXPECT_EQ(bus.unit().config_applies, applies);
}

// The PIN is read before any dialog is built, so a silent unit leaves no dialog open and only the
// configuration load error is shown.
TEST_F(PinDialogTest, ReadFailureOpensNothing)
{
    bus.unit().silent = true;
    open_from_menu();
    EXPECT_FALSE(dialog->is_open());
    EXPECT_EQ(message_shown(), "Configuration load error.");
}

// The item is visible only while a programmer session runs. After unplugging it is hidden, and
// open() does nothing.
TEST_F(PinDialogTest, MenuItemGoesWithTheProgrammer)
{
    EXPECT_TRUE(pin_item_visible());
    unplug_and_search();
    EXPECT_FALSE(pin_item_visible());
    dialog->open();
    EXPECT_FALSE(dialog->is_open()) << "no programmer: nothing opens";
}

// 0x0411 is below 0x0412, so the item exists but stays hidden, also after 20 turns of the running
// session.
TEST_F(ServiceToolsTest, Firmware417NeverShowsThePinItem)
{
    start(0x0411);
    ASSERT_NE(app->window.menu_item(TXT_CHANGE_PIN), nullptr);
    EXPECT_FALSE(gtk_widget_get_visible(app->window.menu_item(TXT_CHANGE_PIN)));
    turns(20);
    EXPECT_FALSE(gtk_widget_get_visible(app->window.menu_item(TXT_CHANGE_PIN)));
}

TEST_F(ServiceToolsTest, Firmware418ShowsThePinItem)
{
    // 0x0412 is the lowest version that shows the item.
    start(0x0412);
    EXPECT_TRUE(gtk_widget_get_visible(app->window.menu_item(TXT_CHANGE_PIN)));
}

}  // namespace
}  // namespace qv
