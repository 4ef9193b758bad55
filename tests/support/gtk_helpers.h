// Finding and pressing widgets in real GTK windows from tests.
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace qv::test {

// Every descendant of `root` (depth first), root included.
std::vector<GtkWidget*> all_widgets(GtkWidget* root);
// The first button under root whose label (or child label) reads `label`.
GtkWidget* find_button(GtkWidget* root, const std::string& label);
// The texts of all labels under root, in order.
std::vector<std::string> label_texts(GtkWidget* root);
// Toplevel windows that are currently shown.
std::vector<GtkWidget*> visible_toplevels();
// Handle pending events; a test fails when they never stop coming.
void pump_events();
// Whether the widget's own style overrides the colour `which` (GTK_RC_FG or
// GTK_RC_TEXT) of `state` with the change marks' red.
bool painted_red(GtkWidget* w, GtkRcFlags which, GtkStateType state = GTK_STATE_NORMAL);

// Timer-driven helpers for tests that call something blocking (a modal
// dialog's own loop): they act from a timer while that call handles events.
// Each has a deadline of WINDOW_DEADLINE_TICKS timer ticks (at least ten
// seconds): when it passes, the test fails naming what never happened, and
// every shown window gets a delete event so that the blocking call returns.
constexpr int WINDOW_DEADLINE_TICKS = 2000;
constexpr unsigned WINDOW_TICK_MS = 5;

// Call `step` every tick until it returns true (deadline: `ticks` ticks).
void repeat_until(std::string what, std::function<bool()> step, int ticks = WINDOW_DEADLINE_TICKS);

// Handles events until `done` returns true, asking it every tick; at the
// deadline the test fails as with repeat_until. True when done.
bool wait_until(std::string what, std::function<bool()> done, int ticks = WINDOW_DEADLINE_TICKS);

// Whether the shown `window` is laid out: mapped on the X server, no size it
// asked the server for still unanswered (GTK allocates a toplevel's
// children only after the server's answer), at least as large as it asks to
// be, and no event or idle work left for it. Handles pending events first.
bool laid_out(GtkWidget* window);
// Handles events until `window` is laid out; fails the test at the
// deadline. True when laid out.
bool wait_until_laid_out(GtkWidget* window, int ticks = WINDOW_DEADLINE_TICKS);

// Which windows click_later looks in.
enum class WindowKind {
    Any,
    Dialog,  // GtkDialog only (not the pages behind it, whose buttons may share a label)
};

// Press the button labelled `label` in whatever window shows it. `seen`
// gets the window holding the button just before the click.
void click_later(const std::string& label, std::function<void(GtkWidget*)> seen = {},
                 WindowKind kind = WindowKind::Any);

// The children of a container, in packing order.
std::vector<GtkWidget*> children(GtkWidget* container);

// Drop the helpers still waiting (the test is over); the GUI test main calls
// it after every test so that none acts in the next one.
void cancel_pending_helpers();

}  // namespace qv::test
