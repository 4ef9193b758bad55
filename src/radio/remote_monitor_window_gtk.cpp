/*
 * Draws RemoteMonitor's data in a GTK window and forwards user actions back to it. RemoteMonitor
 * calls build, refresh, present and destroy through RemoteMonitorView. The widget pointers are
 * non-null only from build until the destroy signal, so those calls do nothing while no window
 * exists. The close box and the button clicks all go through the monitor, which owns the mode and
 * the closing frames.
 */
#include "radio/remote_monitor_window_gtk.h"

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "ui/escape_close_gtk.h"
#include "ui/widgets_gtk.h"

namespace qv {

namespace {

void pack(GtkWidget* box, GtkWidget* w)
{
    gtk_box_pack_start(GTK_BOX(box), w, FALSE, FALSE, 0);
}

}  // namespace

RemoteMonitorWindow::RemoteMonitorWindow(Link& link, Clock& clock, EventPump& events,
                                         RadioShared& shared, Dialogs& dialogs, BusyCursor& busy)
    : monitor(link, clock, events, shared, *this), dialogs_(dialogs), busy_(busy)
{
}

RemoteMonitorWindow::~RemoteMonitorWindow()
{
    if (monitor_window)
        gtk_widget_destroy(monitor_window);
}

void RemoteMonitorWindow::build()
{
    if (monitor_window)
        return;
    GtkWidget* window = fixed_window(ui_text(TXT_RADIO_MONITOR));
    close_on_escape(window);
    // Returning TRUE stops GTK from destroying the window itself; close_radio_monitor destroys it
    // through destroy().
    g_signal_connect(window, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                         static_cast<RemoteMonitorWindow*>(self)->monitor.close_radio_monitor();
                         return TRUE;
                     }),
                     this);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroyed), this);

    GtkWidget* row = gtk_hbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), row);
    gtk_widget_show(row);
    GtkWidget* column = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), column, FALSE, FALSE, SPACER_SIZE);
    gtk_widget_show(column);

    pack(column, sized_label("", SPACER_SIZE, SPACER_SIZE));
    pack(column, new_label(ui_text(TXT_ONEWIRE_ID)));
    // The ID is drawn once at build; an ID set later shows the next time the window is built.
    id_label = new_label(monitor.onewire_id_text().c_str());
    pack(column, id_label);
    program_button = new_button(ui_text(TXT_PROGRAM_REMOTES));
    // Always asks for programming, even while the button reads end of programming or cancel,
    // because set_remote_mode treats any request outside monitor mode as a return to monitor mode.
    g_signal_connect(
        program_button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
            static_cast<RemoteMonitorWindow*>(self)->monitor.set_remote_mode(REMOTE_PROGRAMMING);
        }),
        this);
    pack(column, program_button);
    erase_button = new_button(ui_text(TXT_ERASE_REMOTES));
    g_signal_connect(
        erase_button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
            static_cast<RemoteMonitorWindow*>(self)->monitor.set_remote_mode(REMOTE_ERASING);
        }),
        this);
    pack(column, erase_button);
    status_label = new_label("");
    pack(column, status_label);
    gtk_widget_hide(status_label);
    indicator = new_button(ui_text(TXT_RADIO_MONITOR));
    gtk_widget_set_size_request(indicator, INDICATOR_SIZE, INDICATOR_SIZE);
    pack(column, indicator);
    pack(column, sized_label("", SPACER_SIZE, SPACER_SIZE));

    // Stored before refresh, which returns at once while monitor_window is null.
    monitor_window = window;
    refresh();
    gtk_widget_show(window);
}

void RemoteMonitorWindow::refresh()
{
    if (!monitor_window)
        return;
    gtk_label_set_text(GTK_LABEL(child_label(program_button)), monitor.first_button.c_str());
    if (monitor.erase_visible)
        gtk_widget_show(erase_button);
    else
        gtk_widget_hide(erase_button);
    gtk_label_set_text(GTK_LABEL(status_label), monitor.status_text.c_str());
    if (monitor.status_visible)
        gtk_widget_show(status_label);
    else
        gtk_widget_hide(status_label);
    gtk_label_set_text(GTK_LABEL(child_label(indicator)), monitor.indicator_text.c_str());
    GdkColor red = colour_from_rgb(0xFF0000);
    GdkColor blue = colour_from_rgb(0x0000FF);
    // Theme maps to nullptr, which gtk_widget_modify_bg takes as undoing an earlier colour.
    const GdkColor* colour = monitor.colour == IndicatorColour::Red    ? &red
                             : monitor.colour == IndicatorColour::Blue ? &blue
                                                                       : nullptr;
    // Setting all three states keeps the colour while the button is hovered or pressed.
    for (GtkStateType state : {GTK_STATE_NORMAL, GTK_STATE_ACTIVE, GTK_STATE_PRELIGHT})
        gtk_widget_modify_bg(indicator, state, colour);
}

void RemoteMonitorWindow::present()
{
    if (monitor_window)
        gtk_window_present(GTK_WINDOW(monitor_window));
}

void RemoteMonitorWindow::destroy()
{
    if (monitor_window)
        gtk_widget_destroy(monitor_window);
}

void RemoteMonitorWindow::on_destroyed(GtkWidget* widget, gpointer self)
{
    auto* w = static_cast<RemoteMonitorWindow*>(self);
    // A destroy signal from a widget other than the current window is ignored.
    if (w->monitor_window != widget)
        return;
    w->monitor_window = nullptr;
    w->id_label = w->program_button = w->erase_button = w->status_label = w->indicator = nullptr;
    // The monitor is still open only when the window went away by another path than
    // close_radio_monitor, such as the destructor. Closing it then sends the closing frames, and
    // its destroy() call finds no window.
    if (w->monitor.is_open())
        w->monitor.close_radio_monitor();
}

}  // namespace qv
