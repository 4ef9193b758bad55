/*
 * Shows incoming diagnostic frames in a window of seven read-only caption and value rows. While
 * the window is open it holds a link subscription whose callback only stores the latest decoded
 * frame. The main loop's poll routine later renders that frame, so frames that arrive between
 * turns overwrite each other and only the last is shown. Destroying the window drops the
 * subscription and the pending frame together.
 */
#include "tools/diagnostics_window_gtk.h"

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "link/commands.h"
#include "ui/escape_close_gtk.h"
#include "ui/widgets_gtk.h"

namespace qv {

namespace {

constexpr int CAPTION_ENTRY_WIDTH = 200;
constexpr int VALUE_ENTRY_WIDTH = 230;

}  // namespace

DiagnosticsWindow::~DiagnosticsWindow()
{
    close();
}

void DiagnosticsWindow::open()
{
    if (diagnostics_window) {
        gtk_window_present(GTK_WINDOW(diagnostics_window));
        return;
    }
    // No window is created while the link is closed.
    if (!link_.is_open())
        return;

    GtkWidget* window = fixed_window(ui_text(TXT_DIAGNOSTICS), GTK_WIN_POS_CENTER_ALWAYS);
    close_on_escape(window);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroyed), this);

    GtkWidget* rows = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), rows);
    gtk_widget_show(rows);
    for (int i = 0; i < DIAGNOSTIC_ROWS; ++i) {
        ReadonlyPair pair =
            readonly_pair(rows, DIAGNOSTIC_CAPTIONS[i], CAPTION_ENTRY_WIDTH, VALUE_ENTRY_WIDTH);
        captions[i] = pair.caption;
        values[i] = pair.value;
    }

    diagnostics_window = window;
    // Drops any stored frame, so the first frame shown is one that arrives after opening.
    pending_.reset();
    // A cut frame is dropped: showing it would put bytes on screen that
    // never arrived.
    frames_ = link_.subscribe(cmd::DIAGNOSTIC, [this](const RxFrame& frame) {
        if (std::optional<DiagnosticValues> values = diagnostic_frame(frame))
            pending_ = values;
    });
    gtk_widget_show(window);
}

void DiagnosticsWindow::close()
{
    if (diagnostics_window)
        gtk_widget_destroy(diagnostics_window);  // on_destroyed forgets it
}

void DiagnosticsWindow::diagnostics_poll()
{
    if (!diagnostics_window || !pending_)
        return;
    show_rows(diagnostic_rows(*pending_));
    pending_.reset();
}

void DiagnosticsWindow::show_rows(const DiagnosticRows& rows)
{
    for (int i = 0; i < DIAGNOSTIC_ROWS; ++i) {
        gtk_entry_set_text(GTK_ENTRY(values[i]), rows[i].text.c_str());
        // Rows without a light keep whatever base colour they had; only their text changes.
        if (rows[i].light == Light::None)
            continue;
        const LightColour c = light_colour(rows[i].light);
        // The first GdkColor field is the pixel value, left at 0; the three 16-bit components
        // follow.
        GdkColor colour{0, c.red, c.green, c.blue};
        gtk_widget_modify_base(values[i], GTK_STATE_NORMAL, &colour);
    }
    ++frames_shown;
}

void DiagnosticsWindow::on_destroyed(GtkWidget* widget, gpointer self)
{
    auto* w = static_cast<DiagnosticsWindow*>(self);
    // Only the destroy of the window currently held clears the state.
    if (w->diagnostics_window != widget)
        return;
    w->diagnostics_window = nullptr;
    // Releasing the subscription stops frames from reaching pending_ once the widgets are gone.
    w->frames_.reset();
    w->pending_.reset();
    w->captions.fill(nullptr);
    w->values.fill(nullptr);
}

void register_diagnostics(Services& s, FeatureRegistry& r)
{
    // The registry takes the unique_ptr, so the reference the lambdas capture stays valid for as
    // long as the registry keeps the window.
    DiagnosticsWindow& w = r.keep(std::make_unique<DiagnosticsWindow>(s.link));
    r.add_tool_button({.rank = 50, .text = TXT_DIAGNOSTICS, .action = [&w] { w.open(); }});
    r.add_tool_window({60, "diagnostics", [&w] { w.close(); }});
    r.add_poll({30, "diagnostics_poll", while_running(s.session, [&w] { return w.is_open(); }),
                [&w] { w.diagnostics_poll(); }});
}

}  // namespace qv
