// The radio windows as a person sees them: real GTK widgets against the
// simulated unit and radio module, main-loop turns on virtual time.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "radio/radio_loop.h"
#include "radio/radio_windows_gtk.h"
#include "support/gtk_helpers.h"
#include "ui/gtk_event_pump_gtk.h"
#include "ui/widgets_gtk.h"

namespace qv::test {
namespace {

// Returns the text of w itself when it is a label, otherwise the text of the label child_label
// finds inside it (such as a button's caption), and an empty string when there is none, so callers
// can compare labels and buttons alike.
std::string label_of(GtkWidget* w)
{
    if (GTK_IS_LABEL(w))
        return gtk_label_get_text(GTK_LABEL(w));
    GtkWidget* l = child_label(w);
    return l && GTK_IS_LABEL(l) ? gtk_label_get_text(GTK_LABEL(l)) : "";
}

// gtk_container_get_children hands back a newly allocated list, so its length is read before the
// list itself is freed; the children are not unreferenced.
size_t child_count(GtkWidget* box)
{
    GList* list = gtk_container_get_children(GTK_CONTAINER(box));
    const size_t n = g_list_length(list);
    g_list_free(list);
    return n;
}

// Where a shown label's text is wider than the room GTK gave the label.
std::vector<std::string> clipped_labels(GtkWidget* root)
{
    // Unmapped labels and empty texts are skipped, since their allocation says nothing about what
    // a person sees; each entry reads like "Stop pairing (130x17 in 120x17)", with the text's
    // logical pixel size first and the allocation second.
    std::vector<std::string> out;
    for (GtkWidget* w : all_widgets(root)) {
        if (!GTK_IS_LABEL(w) || !gtk_widget_get_mapped(w))
            continue;
        const char* text = gtk_label_get_text(GTK_LABEL(w));
        if (!text || !*text)
            continue;
        PangoRectangle logical{};
        pango_layout_get_pixel_extents(gtk_label_get_layout(GTK_LABEL(w)), nullptr, &logical);
        GtkAllocation a{};
        gtk_widget_get_allocation(w, &a);
        if (logical.width > a.width || logical.height > a.height)
            out.push_back(std::string(text) + " (" + std::to_string(logical.width) + "x" +
                          std::to_string(logical.height) + " in " + std::to_string(a.width) + "x" +
                          std::to_string(a.height) + ")");
    }
    return out;
}

// The fixture brings the simulated link, clock, events, loop, radio and bus from RadioLoop;
// members are built in declaration order, so dialogs and busy must come before radio_windows, and
// the references w and m must come after it.
class RadioWindowsTest : public ::testing::Test, protected RadioLoop<GtkEventPump> {
protected:
    Dialogs dialogs{events, clock};
    BusyCursor busy{clock, events};
    RadioWindows radio_windows{link, clock, events, dialogs, busy};
    RadioModuleWindow& w = radio_windows.module_window;
    RemoteMonitorWindow& m = radio_windows.monitor_window;

    // Language 0 gives the English texts every expectation below compares with, and the one-wire
    // ID set here is what the monitor's ID label shows.
    void SetUp() override
    {
        set_language(0);
        radio_windows.shared.radio_onewire_id = {0x1D, 1, 2, 3, 4, 5, 6, 0x9A};
        // A 1280x944 screen meets radio_window_fixed_size's minimum, so the module window opens at
        // fixed size.
        w.screen = [] { return ScreenMinima{1280, 944}; };
        // The host's tear-down hook closes every window, so a session that drops the unit takes
        // the windows with it.
        host.on_tear_down = [this] {
            dialogs.destroy_message_window();
            m.close();
            w.close();
        };
        // Each poll runs only while the unit is identified and its window is open, so closing a
        // window or losing the unit stops its traffic.
        loop.add_poll(
            2, "radio_monitor_poll",
            [this] { return loop.session.unit_identified() && m.is_open(); }, [this] { m.poll(); });
        loop.add_poll(
            5, "radio_window_poll",
            [this] { return loop.session.unit_identified() && w.is_open(); }, [this] { w.poll(); });
        // An ASSERT in SetUp stops the test before its body runs when the simulated unit cannot be
        // plugged and identified.
        ASSERT_TRUE(plug_and_identify());
    }
    // Windows are closed and pending GTK events pumped before the language is restored, so destroy
    // handlers still run under the test's language and no widget outlives the test.
    void TearDown() override
    {
        m.close();
        w.close();
        dialogs.destroy_message_window();
        pump_events();
        set_language(saved_language);
    }
    // All label texts of the message window are joined with nothing between them, so a message and
    // its button caption read as one string such as "Name changed.OK"; with no message window the
    // result is empty.
    std::string message() const
    {
        return dialogs.message_window ? [&] {
            std::string all;
            for (const std::string& t : label_texts(dialogs.message_window))
                all += t;
            return all;
        }()
                                      : "";
    }
};

TEST_F(RadioWindowsTest, WindowShowsModuleAndDevices)
{
    // Six devices fill the first six rows; the rest of the rows must stay hidden.
    radio.devices = {{1, 2, "REMOTE A"}, {2, 1, "TAG"}, {5, 0, "SENSOR"},
                     {1, 3, "REMOTE B"}, {3, 0, "X"},   {6, 0, "Y"}};
    radio.name = "GARAGE";
    w.open();
    ASSERT_NE(w.radio_window, nullptr);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w.radio_window)), "radio module");
    EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(w.radio_window)));
    EXPECT_EQ(label_of(w.info_label), "radio module ID 220123456789");
    // A click on the information toggles the long text.
    GdkEventButton press{};
    press.type = GDK_BUTTON_PRESS;
    press.button = 1;
    gboolean handled = FALSE;
    g_signal_emit_by_name(gtk_widget_get_parent(w.info_label), "button-press-event", &press,
                          &handled);
    EXPECT_EQ(label_of(w.info_label).substr(0, 22), "radio module v.1.5.6, ");
    g_signal_emit_by_name(gtk_widget_get_parent(w.info_label), "button-press-event", &press,
                          &handled);
    EXPECT_EQ(label_of(w.info_label), "radio module ID 220123456789");

    // Device names are shown but insensitive, so they cannot be edited in place.
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(gtk_widget_get_visible(w.rows[i].name)) << i;
        EXPECT_FALSE(gtk_widget_get_sensitive(w.rows[i].name));
        EXPECT_TRUE(gtk_widget_get_visible(w.rows[i].erase)) << i;
    }
    EXPECT_EQ(label_of(w.rows[0].name), "REMOTE A");
    EXPECT_EQ(label_of(w.rows[5].name), "Y");
    EXPECT_FALSE(gtk_widget_get_visible(w.rows[6].name));
    EXPECT_FALSE(gtk_widget_get_visible(w.rows[11].erase));
    // Two icons after a spacer, for a two-button remote.
    EXPECT_EQ(child_count(w.rows[0].icons), 3u);
    EXPECT_EQ(child_count(w.rows[2].icons), 4u) << "a sensor: spacer and three icons";
    // The warning's count follows the number of paired devices, six here.
    EXPECT_EQ(label_of(w.warning_label),
              "WARNING: If 6 zeltos will be in range, other devices will not work.");
    EXPECT_EQ(gtk_entry_get_text(GTK_ENTRY(w.name_entry)), std::string("GARAGE"));
    EXPECT_TRUE(gtk_widget_get_visible(w.name_entry));
    EXPECT_TRUE(gtk_widget_get_visible(w.password_button));
    EXPECT_EQ(label_of(w.name_label), "radio module name (max 20 bytes):");
    EXPECT_EQ(label_of(w.pairing_button), "Enable pairing");
}

TEST_F(RadioWindowsTest, PasswordButtonFromVersion156)
{
    // The same window is opened and closed once per version; close must null radio_window so the
    // next open builds the window anew with the new version.
    for (const char* version : {"1.5.5", "1.5.6"}) {
        radio.version = version;
        w.open();
        ASSERT_NE(w.radio_window, nullptr);
        EXPECT_EQ(gtk_widget_get_visible(w.password_button), std::string(version) == "1.5.6")
            << version;
        w.close();
        EXPECT_EQ(w.radio_window, nullptr);
    }
}

TEST_F(RadioWindowsTest, LiveEventsAndButtons)
{
    radio.devices = {{1, 2, "REMOTE A"}, {2, 1, "TAG"}};
    w.open();
    ASSERT_NE(w.radio_window, nullptr);
    // The loop is turned at most 16 times, until the radio has been asked for text "15" since the
    // mark, so the test cannot hang when the event is never read.
    radio.events.push_back({0x01, 0, 0, 0x8000 | 100, 0, 60});
    const size_t asked = radio.texts.size();
    for (int i = 0; i < 16 && std::count(radio.texts.begin() + static_cast<long>(asked),
                                         radio.texts.end(), std::string("15")) == 0;
         ++i)
        loop.turn();
    EXPECT_EQ(label_of(w.status_label), "Central lock opening.");
    EXPECT_EQ(label_of(w.rows[0].signal_label), "-60");
    EXPECT_EQ(child_count(w.rows[0].level_cell), 1u);

    // Pairing toggles the button's text.
    gtk_button_clicked(GTK_BUTTON(w.pairing_button));
    EXPECT_EQ(label_of(w.pairing_button), "Stop pairing");
    gtk_button_clicked(GTK_BUTTON(w.pairing_button));
    EXPECT_EQ(label_of(w.pairing_button), "Enable pairing");

    // "Erase" on the second row, answered Yes.
    click_later(ui_text(TXT_YES));
    gtk_button_clicked(GTK_BUTTON(w.rows[1].erase));
    EXPECT_EQ(radio.devices.size(), 1u);
    ASSERT_NE(w.radio_window, nullptr);
    EXPECT_FALSE(gtk_widget_get_visible(w.rows[1].name));

    // Name change from the entry.
    gtk_entry_set_text(GTK_ENTRY(w.name_entry), "  HOUSE ");
    gtk_button_clicked(GTK_BUTTON(w.change_button));
    EXPECT_EQ(radio.name, "HOUSE");
    EXPECT_EQ(gtk_entry_get_text(GTK_ENTRY(w.name_entry)), std::string("HOUSE"));
    EXPECT_EQ(message(), "Name changed.OK") << "message and its button";
}

TEST_F(RadioWindowsTest, FullIdWindowOnControlShiftA)
{
    w.open();
    ASSERT_NE(w.radio_window, nullptr);
    // Control or Shift alone is not enough: key_pressed returns false, meaning the key was not
    // handled.
    EXPECT_FALSE(w.key_pressed(GDK_a, GDK_CONTROL_MASK));
    EXPECT_FALSE(w.key_pressed(GDK_A, GDK_SHIFT_MASK));
    EXPECT_EQ(w.full_id_window, nullptr);
    EXPECT_TRUE(w.key_pressed(GDK_A, GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    ASSERT_NE(w.full_id_window, nullptr);
    GtkWidget* first = w.full_id_window;
    // Caps Lock in place of Shift still opens the window, and a second request reuses the open one
    // instead of building another.
    EXPECT_TRUE(w.key_pressed(GDK_A, GDK_CONTROL_MASK | GDK_LOCK_MASK));
    EXPECT_EQ(w.full_id_window, first) << "opened once";
    GtkWidget* entry = gtk_bin_get_child(GTK_BIN(first));
    EXPECT_EQ(gtk_entry_get_text(GTK_ENTRY(entry)), std::string("00A1B2C3075BCD15"));
    // Destroying the window from outside must clear the pointer, so the window is tracked through
    // its destroy signal.
    gtk_widget_destroy(first);
    EXPECT_EQ(w.full_id_window, nullptr);
}

TEST_F(RadioWindowsTest, ProgrammerUnpluggedWhileOpen)
{
    radio.devices = {{1, 2, "REMOTE A"}};
    w.open();
    ASSERT_NE(w.radio_window, nullptr);
    // After unplugging, the loop turns up to 20 times for the session to fall back to searching,
    // and the module window must be gone, not merely hidden.
    bus.unplug();
    for (int i = 0; i < 20 && session.session_state != SessionSearching; ++i)
        loop.turn();
    EXPECT_EQ(session.session_state, SessionSearching);
    EXPECT_EQ(w.radio_window, nullptr);
    EXPECT_FALSE(w.module.present());
    for (GtkWidget* top : visible_toplevels())
        EXPECT_STRNE(gtk_window_get_title(GTK_WINDOW(top)), "radio module");
    // Replugging must let the session reach the running state again within 50 turns.
    bus.replug();
    for (int i = 0; i < 50 && session.session_state != SessionRunning; ++i)
        loop.turn();
    EXPECT_EQ(session.session_state, SessionRunning);
}

TEST_F(RadioWindowsTest, CloseButtonResumesTheModule)
{
    w.open();
    ASSERT_NE(w.radio_window, nullptr);
    // Opening the module window suspends the radio module; closing must resume it.
    ASSERT_TRUE(radio.suspended);
    // A delete event goes through gtk_main_do_event as a window manager's close would; the window
    // is referenced because gdk_event_free unreferences the event's window.
    GdkEvent* e = gdk_event_new(GDK_DELETE);
    e->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w.radio_window)));
    gtk_main_do_event(e);
    gdk_event_free(e);
    EXPECT_EQ(w.radio_window, nullptr);
    // The resume is queued on the link and reaches the simulated radio only once the link is
    // drained.
    link.drain_link();
    EXPECT_FALSE(radio.suspended);
}

TEST_F(RadioWindowsTest, FixedSizeNeedsAScreenOf1000By715AndNoMaximisedStart)
{
    struct Case {
        bool maximized;
        ScreenMinima minima;
        bool fixed;
    };
    // 1000x715 is the exact limit; one pixel less in either width (999) or height (714) gives a
    // resizable window, and a maximised start never gets the fixed size even on a large screen.
    const Case cases[] = {
        {false, {1000, 715}, true}, {false, {1280, 944}, true},  {true, {1280, 944}, false},
        {false, {999, 800}, false}, {false, {1200, 714}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(radio_window_fixed_size(c.maximized, c.minima), c.fixed)
            << c.minima.width << "x" << c.minima.height;
}

TEST_F(RadioWindowsTest, MonitorWindowShowsTheModuleProgramsAndPaintsTheIndicator)
{
    m.open();
    ASSERT_NE(m.monitor_window, nullptr);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(m.monitor_window)), "Radio monitor");
    // The label shows the ID bytes set in SetUp, two hex digits per byte in their given order.
    EXPECT_EQ(label_of(m.id_label), "1D0102030405069A");
    EXPECT_FALSE(gtk_widget_get_visible(m.status_label));
    int width = 0, height = 0;
    // The indicator asks for a fixed 120x120 pixel square.
    gtk_widget_get_size_request(m.indicator, &width, &height);
    EXPECT_EQ(width, 120);
    EXPECT_EQ(height, 120);

    gtk_button_clicked(GTK_BUTTON(m.program_button));
    EXPECT_EQ(label_of(m.program_button), "End of programming");
    EXPECT_FALSE(gtk_widget_get_visible(m.erase_button));
    EXPECT_TRUE(gtk_widget_get_visible(m.status_label));
    // The second click ends programming and reports the count, here 0, and brings the erase button
    // back.
    gtk_button_clicked(GTK_BUTTON(m.program_button));
    EXPECT_EQ(message(), "Programmed 0 remotes.OK");
    EXPECT_TRUE(gtk_widget_get_visible(m.erase_button));

    // The loop turns until the simulated receiver has taken the reception, and two more turns let
    // the reply be read back and painted.
    receiver.receptions.push_back(0x10);
    for (int i = 0; i < 40 && !receiver.receptions.empty(); ++i)
        loop.turn();
    turns(2);
    EXPECT_EQ(label_of(m.indicator), "Radio monitor\nZELTOUNREGISTERED");
    GtkRcStyle* style = gtk_widget_get_modifier_style(m.indicator);
    // The colour is set as a modifier style on the normal state; blue full and red zero show a
    // blue background.
    ASSERT_TRUE(style->color_flags[GTK_STATE_NORMAL] & GTK_RC_BG);
    EXPECT_EQ(style->bg[GTK_STATE_NORMAL].blue, 0xFFFF);
    EXPECT_EQ(style->bg[GTK_STATE_NORMAL].red, 0);

    // Closing sends the five closing requests; opening the monitor while
    // the radio module window is open closes that window first.
    m.close();
    EXPECT_EQ(m.monitor_window, nullptr);
    link.drain_link();
    EXPECT_EQ(receiver.closings, 5u);
    w.open();
    ASSERT_NE(w.radio_window, nullptr);
    m.open();
    EXPECT_EQ(w.radio_window, nullptr) << "the monitor closes the radio module window";
    EXPECT_NE(m.monitor_window, nullptr);
}

// Each language is checked with the longest texts on screen: pairing enabled in the module window
// and programming started in the monitor.
TEST_F(RadioWindowsTest, TextsFitInEveryLanguage)
{
    radio.devices = {{1, 2, "REMOTE A"}, {2, 1, "TAG"}, {5, 0, "SENSOR"},
                     {4, 0, "DOOR"},     {3, 0, "X"},   {6, 0, "Y"}};
    for (int lang = 0; lang < LANGUAGE_COUNT; ++lang) {
        set_language(lang);
        SCOPED_TRACE(lang_table[lang].code);
        w.open();
        ASSERT_NE(w.radio_window, nullptr);
        // The longest texts: the pairing instruction and "Stop pairing".
        gtk_button_clicked(GTK_BUTTON(w.pairing_button));
        // Allocations exist only after GTK has laid the window out, so clipping is measured only
        // once that has happened.
        ASSERT_TRUE(wait_until_laid_out(w.radio_window));
        for (const std::string& c : clipped_labels(w.radio_window))
            ADD_FAILURE() << "radio module window: " << c;
        w.close();

        m.open();
        ASSERT_NE(m.monitor_window, nullptr);
        gtk_button_clicked(GTK_BUTTON(m.program_button));
        ASSERT_TRUE(wait_until_laid_out(m.monitor_window));
        for (const std::string& c : clipped_labels(m.monitor_window))
            ADD_FAILURE() << "radio monitor: " << c;
        m.close();
        // Any message window left over is destroyed so it cannot carry into the next language.
        dialogs.destroy_message_window();
    }
}

}  // namespace
}  // namespace qv::test
