/*
 * Implements the GTK test helpers: widget-tree searches, a capped event pump, and timer-driven
 * helpers that act while a modal dialog's own loop blocks. Each repeating helper is a
 * heap-allocated Repeating listed in pending(); its GLib timer calls repeat_tick every
 * WINDOW_TICK_MS until the step succeeds or the tick deadline passes. At the deadline it fails the
 * test and sends delete events to shown windows so the blocking call returns. wait_until runs its
 * own gtk_main_iteration loop on top of such a helper, and cancel_pending_helpers removes any
 * timer still alive after a test.
 */
#include "support/gtk_helpers.h"

#include <gtest/gtest.h>

#include <set>

#include "ui/change_marks_gtk.h"

namespace qv::test {

namespace {

// Pre-order walk; a menu item's submenu is not among its container children, so it is followed
// separately to make menu entries findable.
void collect(GtkWidget* w, std::vector<GtkWidget*>& out)
{
    out.push_back(w);
    if (GTK_IS_CONTAINER(w)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(w));
        for (GList* c = children; c; c = c->next)
            collect(GTK_WIDGET(c->data), out);
        g_list_free(children);
    }
    if (GTK_IS_MENU_ITEM(w)) {
        GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(w));
        if (sub)
            collect(sub, out);
    }
}

std::string button_label(GtkWidget* b)
{
    // A button made with a label reports it directly; otherwise a plain GtkLabel child is read,
    // and any other child gives an empty string.
    if (const char* l = gtk_button_get_label(GTK_BUTTON(b)))
        return l;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(b));
    if (child && GTK_IS_LABEL(child))
        return gtk_label_get_text(GTK_LABEL(child));
    return {};
}

}  // namespace

std::vector<GtkWidget*> all_widgets(GtkWidget* root)
{
    std::vector<GtkWidget*> out;
    if (root)
        collect(root, out);
    return out;
}

GtkWidget* find_button(GtkWidget* root, const std::string& label)
{
    // The first match in depth-first order wins.
    for (GtkWidget* w : all_widgets(root))
        if (GTK_IS_BUTTON(w) && button_label(w) == label)
            return w;
    return nullptr;
}

std::vector<std::string> label_texts(GtkWidget* root)
{
    std::vector<std::string> out;
    for (GtkWidget* w : all_widgets(root))
        if (GTK_IS_LABEL(w))
            out.push_back(gtk_label_get_text(GTK_LABEL(w)));
    return out;
}

std::vector<GtkWidget*> visible_toplevels()
{
    std::vector<GtkWidget*> out;
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t; t = t->next)
        if (gtk_widget_get_visible(GTK_WIDGET(t->data)))
            out.push_back(GTK_WIDGET(t->data));
    g_list_free(tops);
    return out;
}

void pump_events()
{
    // Far beyond what any window of the program queues at once.
    constexpr int limit = 100000;
    int handled = 0;
    while (gtk_events_pending()) {
        if (++handled > limit) {
            ADD_FAILURE() << "events kept coming: pump_events gave up after " << limit;
            return;
        }
        // Blocks only while events are pending, so this loop returns once the queue drains.
        gtk_main_iteration();
    }
}

namespace {

// `deadline` is the tick limit, `ticks` counts ticks so far, and `source` is the GLib timer id
// used to remove it.
struct Repeating {
    std::string what;
    std::function<bool()> step;
    int deadline = 0;
    int ticks = 0;
    guint source = 0;
    std::function<void()> on_deadline;
};

// The helpers whose timer is still running.
std::set<Repeating*>& pending()
{
    static std::set<Repeating*> helpers;
    return helpers;
}

// What a user does to get rid of a window: close it from the title bar.
// The modal windows go (a blocking call waits on one of them); only when
// there is none, every shown window.
void close_shown_windows()
{
    std::vector<GtkWidget*> targets;
    for (GtkWidget* top : visible_toplevels())
        if (GTK_IS_DIALOG(top) || gtk_window_get_modal(GTK_WINDOW(top)))
            targets.push_back(top);
    if (targets.empty())
        targets = visible_toplevels();
    for (GtkWidget* top : targets) {
        GdkWindow* window = gtk_widget_get_window(top);
        if (!window)
            continue;
        GdkEvent* event = gdk_event_new(GDK_DELETE);
        // The event takes its own reference, since gdk_event_free releases the window it holds.
        event->any.window = GDK_WINDOW(g_object_ref(window));
        event->any.send_event = TRUE;
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

gboolean repeat_tick(gpointer data)
{
    auto* r = static_cast<Repeating*>(data);
    // The step runs before the deadline test, so success on the last allowed tick still counts as
    // done.
    bool done = r->step();
    // With the default 2000 ticks of 5 ms, the failure comes after about ten seconds of
    // unsuccessful steps.
    if (!done && ++r->ticks >= r->deadline) {
        ADD_FAILURE() << r->what << ": not done within " << r->deadline << " ticks of "
                      << WINDOW_TICK_MS << " ms";
        done = true;
        pending().erase(r);
        // on_deadline runs before `r` is deleted because it is stored in `r`.
        if (r->on_deadline)
            r->on_deadline();
        delete r;
        close_shown_windows();
        // Returning FALSE makes GLib drop the timer, so `source` needs no separate removal.
        return FALSE;
    }
    if (done) {
        pending().erase(r);
        delete r;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

namespace {

Repeating* start_repeating(std::string what, std::function<bool()> step, int ticks)
{
    // Aggregate order sets `deadline` to `ticks`; the tick counter starts at 0.
    auto* r = new Repeating{std::move(what), std::move(step), ticks};
    pending().insert(r);
    // A timer, not an idle handler: an idle source that stays pending would
    // keep "events pending" true and never let an event pump return.
    r->source = g_timeout_add(WINDOW_TICK_MS, repeat_tick, r);
    return r;
}

}  // namespace

void repeat_until(std::string what, std::function<bool()> step, int ticks)
{
    start_repeating(std::move(what), std::move(step), ticks);
}

bool wait_until(std::string what, std::function<bool()> done, int ticks)
{
    // Checking once first returns at once, without a timer, when the condition already holds.
    if (done())
        return true;
    enum class Outcome { Waiting, Done, Deadline };
    Outcome outcome = Outcome::Waiting;
    Repeating* r = start_repeating(
        std::move(what),
        [&outcome, &done] {
            if (!done())
                return false;
            outcome = Outcome::Done;
            return true;
        },
        ticks);
    // Set before any tick can run, since the timer fires only from the loop below. Both lambdas
    // refer to this frame's locals; the loop leaves only after the helper has finished or hit its
    // deadline, each of which deletes it.
    r->on_deadline = [&outcome] { outcome = Outcome::Deadline; };
    // Blocks until the next event; the helper's own timer wakes it every tick.
    while (outcome == Outcome::Waiting)
        gtk_main_iteration();
    return outcome == Outcome::Done;
}

bool laid_out(GtkWidget* window)
{
    pump_events();
    GdkWindow* on_screen = gtk_widget_get_window(window);
    if (!gtk_widget_get_mapped(window) || !on_screen || !gdk_window_is_viewable(on_screen))
        return false;
    // A pending configure request means the server has not answered a resize, so children are not
    // allocated yet.
    if (GTK_WINDOW(window)->configure_request_count > 0)
        return false;
    GtkRequisition wanted{};
    gtk_widget_size_request(window, &wanted);
    GtkAllocation given{};
    gtk_widget_get_allocation(window, &given);
    return given.width >= wanted.width && given.height >= wanted.height && !gtk_events_pending();
}

bool wait_until_laid_out(GtkWidget* window, int ticks)
{
    const char* title = gtk_window_get_title(GTK_WINDOW(window));
    return wait_until(
        std::string("window \"") + (title ? title : "") + "\" laid out",
        [window] { return laid_out(window); }, ticks);
}

void click_later(const std::string& label, std::function<void(GtkWidget*)> seen, WindowKind kind)
{
    // `label` and `seen` are captured by value because the helper runs after click_later has
    // returned.
    repeat_until("click \"" + label + "\"", [label, seen = std::move(seen), kind] {
        for (GtkWidget* top : visible_toplevels()) {
            if (kind == WindowKind::Dialog && !GTK_IS_DIALOG(top))
                continue;
            if (GtkWidget* b = find_button(top, label)) {
                if (seen)
                    seen(top);
                // The click happens inside the timer callback, i.e. within whatever loop is
                // handling events at the time.
                gtk_button_clicked(GTK_BUTTON(b));
                return true;
            }
        }
        return false;  // not shown yet: look again
    });
}

std::vector<GtkWidget*> children(GtkWidget* container)
{
    std::vector<GtkWidget*> out;
    GList* list = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList* c = list; c; c = c->next)
        out.push_back(GTK_WIDGET(c->data));
    g_list_free(list);
    return out;
}

void cancel_pending_helpers()
{
    for (Repeating* r : pending()) {
        // The timer is removed before its Repeating is deleted, so repeat_tick never gets freed
        // data.
        g_source_remove(r->source);
        delete r;
    }
    pending().clear();
}

bool painted_red(GtkWidget* w, GtkRcFlags which, GtkStateType state)
{
    GtkRcStyle* rc = gtk_widget_get_modifier_style(w);
    // color_flags tells which colours the widget's own style overrides for that state; without the
    // flag the colour is not compared.
    if (!(rc->color_flags[state] & which))
        return false;
    const GdkColor& c = which == GTK_RC_FG ? rc->fg[state] : rc->text[state];
    const GdkColor red = change_colour();
    // Only the red, green and blue fields are compared; the pixel field is ignored.
    return c.red == red.red && c.green == red.green && c.blue == red.blue;
}

}  // namespace qv::test
