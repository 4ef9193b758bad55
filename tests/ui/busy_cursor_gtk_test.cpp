/*
 * Tests BusyCursor against real toplevel windows and a pump that records each call. busy_on sleeps
 * 10 ms of virtual time, pumps, sets the watch on the main window and on each added window, then
 * sleeps and pumps again; busy_off clears the cursors without sleeping. Windows destroyed after
 * being added, or never realized, lose only the cursor step, never the waits.
 */
#include "ui/busy_cursor_gtk.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/gtk_helpers.h"

namespace qv {
namespace {

// Called only on shown windows, whose GdkWindow exists.
bool has_watch(GtkWidget* w)
{
    GdkCursor* c = gdk_window_get_cursor(gtk_widget_get_window(w));
    return c && gdk_cursor_get_cursor_type(c) == GDK_WATCH;
}

// Notes, at each pump, the time and whether the main window shows the watch.
class RecordingPump final : public EventPump {
public:
    RecordingPump(VirtualClock& clock) : clock_(clock) {}
    // Records the virtual time and the main window's cursor before processing pending events, so
    // each entry shows the state as the pump was reached.
    void pump() override
    {
        times.push_back(clock_.now_ms());
        watch_seen.push_back(window && has_watch(window));
        test::pump_events();
    }
    GtkWidget* window = nullptr;
    std::vector<uint64_t> times;
    std::vector<bool> watch_seen;

private:
    VirtualClock& clock_;
};

class Busy : public ::testing::Test {
protected:
    // Both windows are shown and events pumped, so they are realized and have GdkWindows before
    // any cursor is set.
    void SetUp() override
    {
        main_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        modules_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_widget_show(main_window);
        gtk_widget_show(modules_window);
        test::pump_events();
        pump.window = main_window;
    }
    void TearDown() override
    {
        // Tests that destroy the modules window set it to null so it is not destroyed twice.
        if (modules_window)
            gtk_widget_destroy(modules_window);
        gtk_widget_destroy(main_window);
    }
    VirtualClock clock;
    RecordingPump pump{clock};
    GtkWidget* main_window = nullptr;
    GtkWidget* modules_window = nullptr;
};

TEST_F(Busy, OnSetsTheWatchBetweenTwoSleepsAndOffRemovesIt)
{
    BusyCursor busy(clock, pump);
    busy.set_main_window(main_window);
    busy.add_window(modules_window);
    busy.busy_on();
    // sleep 10, events, cursor, sleep 10, events.
    EXPECT_EQ(pump.times, (std::vector<uint64_t>{10, 20}));
    // At the first pump the cursor is not yet set; at the second it is.
    EXPECT_EQ(pump.watch_seen, (std::vector<bool>{false, true}));
    EXPECT_TRUE(has_watch(main_window));
    EXPECT_TRUE(has_watch(modules_window));

    busy.busy_off();
    EXPECT_EQ(gdk_window_get_cursor(gtk_widget_get_window(main_window)), nullptr);
    EXPECT_EQ(gdk_window_get_cursor(gtk_widget_get_window(modules_window)), nullptr);
    EXPECT_EQ(clock.now_ms(), 20u) << "busy_off does not sleep";

    // Twice in a row is harmless.
    busy.busy_on();
    busy.busy_on();
    EXPECT_TRUE(has_watch(main_window));
    busy.busy_off();
    EXPECT_EQ(gdk_window_get_cursor(gtk_widget_get_window(main_window)), nullptr);
}

TEST_F(Busy, ClosedFeatureWindowIsLeftOut)
{
    BusyCursor busy(clock, pump);
    busy.set_main_window(main_window);
    busy.add_window(modules_window);
    gtk_widget_destroy(modules_window);
    modules_window = nullptr;
    busy.busy_on();
    EXPECT_TRUE(has_watch(main_window));
    busy.busy_off();
    EXPECT_EQ(gdk_window_get_cursor(gtk_widget_get_window(main_window)), nullptr);
}

TEST_F(Busy, WithoutWindowsOrUnrealizedOnlyTheWaitsHappen)
{
    BusyCursor busy(clock, pump);
    busy.busy_on();
    busy.busy_off();
    // With no windows set, busy_on still sleeps and pumps twice.
    EXPECT_EQ(pump.times.size(), 2u);

    GtkWidget* hidden = gtk_window_new(GTK_WINDOW_TOPLEVEL);  // never realized
    busy.set_main_window(hidden);
    busy.busy_on();
    busy.busy_off();
    EXPECT_EQ(gtk_widget_get_window(hidden), nullptr);
    gtk_widget_destroy(hidden);
    busy.busy_on();  // the destroyed window is forgotten
    // Three busy_on calls at 20 virtual milliseconds each give 60, whether or not a window could
    // take the cursor.
    EXPECT_EQ(clock.now_ms(), 60u);
}

TEST_F(Busy, EveryAddedWindowShowsTheWatchWhileItLives)
{
    GtkWidget* second = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(second);
    test::pump_events();
    BusyCursor busy(clock, pump);
    busy.set_main_window(main_window);
    busy.add_window(modules_window);
    busy.add_window(second);
    busy.add_window(second);  // once is enough
    busy.busy_on();
    EXPECT_TRUE(has_watch(main_window));
    EXPECT_TRUE(has_watch(modules_window));
    EXPECT_TRUE(has_watch(second));
    busy.busy_off();
    EXPECT_EQ(gdk_window_get_cursor(gtk_widget_get_window(second)), nullptr);

    // One goes; the other still shows it, and a new one takes its place.
    gtk_widget_destroy(modules_window);
    modules_window = nullptr;
    GtkWidget* third = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(third);
    test::pump_events();
    busy.add_window(third);
    busy.busy_on();
    EXPECT_TRUE(has_watch(second));
    EXPECT_TRUE(has_watch(third));
    busy.busy_off();
    EXPECT_EQ(gdk_window_get_cursor(gtk_widget_get_window(third)), nullptr);
    gtk_widget_destroy(third);
    gtk_widget_destroy(second);
}

}  // namespace
}  // namespace qv
