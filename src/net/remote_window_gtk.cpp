/*
 * Builds the "Remote access" GTK window and acts as the RemoteView of the RemoteSession it owns,
 * so the session's view calls land on the window's widgets. Opening closes the programmer link and
 * the tool windows, builds the widgets and hides the main window. Closing tells the session to
 * disconnect, destroys the window, shows the main window again and closes the link. After close
 * every widget pointer is null, so each view setter returns without effect. Toggle clicks reach
 * the session only when set_toggle is not the one changing the button.
 */
#include "net/remote_window_gtk.h"

#include <cstring>
#include <string>
#include <string_view>

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "platform/utf8.h"
#include "ui/escape_close_gtk.h"
#include "ui/widgets_gtk.h"

namespace qv {

namespace {

// An empty label with a size request, packed into boxes as fixed padding.
GtkWidget* spacer(int w, int h)
{
    GtkWidget* s = gtk_label_new("");
    gtk_widget_set_size_request(s, w, h);
    return s;
}

// The login line holds RELAY_PASSWORD_MAX bytes of password: text typed or
// pasted into the entry is cut to what still fits, between characters.
void keep_password_in_login_line(GtkEditable* editable, gchar* text, gint length, gint* position,
                                 gpointer)
{
    // A negative length means the inserted text ends with a NUL, so its length is measured with
    // strlen.
    const std::string_view incoming(text,
                                    length < 0 ? std::strlen(text) : static_cast<size_t>(length));
    const size_t held = std::strlen(gtk_entry_get_text(GTK_ENTRY(editable)));
    // If the entry already holds RELAY_PASSWORD_MAX bytes or more, room is 0 rather than an
    // unsigned wrap. For example, 36 bytes held leaves room 2, so pasting "abcd" keeps at most
    // "ab".
    const size_t room = held < RELAY_PASSWORD_MAX ? RELAY_PASSWORD_MAX - held : 0;
    const std::string fitting = cut_utf8(incoming, room);
    // Everything fits, so GTK's own insertion goes ahead unchanged.
    if (fitting.size() == incoming.size())
        return;
    // Stops GTK from inserting the full text. When nothing fits, the keystroke or paste is simply
    // dropped.
    g_signal_stop_emission_by_name(editable, "insert-text");
    if (fitting.empty())
        return;
    // This handler is blocked during the reinsertion, because the nested insert-text emission
    // would otherwise run it again on the shortened text. The insert also moves *position past the
    // new text.
    g_signal_handlers_block_by_func(
        editable, reinterpret_cast<gpointer>(keep_password_in_login_line), nullptr);
    gtk_editable_insert_text(editable, fitting.c_str(), static_cast<gint>(fitting.size()),
                             position);
    g_signal_handlers_unblock_by_func(
        editable, reinterpret_cast<gpointer>(keep_password_in_login_line), nullptr);
}

}  // namespace

RemoteWindow::RemoteWindow(Link& link, Clock& clock, EventPump& events, CanAnalyzer& can_analyzer,
                           Dialogs& dialogs, HostPort server)
    : session(link, clock, events, can_analyzer, *this, std::move(server)),
      link_(link),
      dialogs_(dialogs)
{
}

// The member is cleared before the destroy, so remote_window never points at a widget that is
// being torn down.
RemoteWindow::~RemoteWindow()
{
    if (remote_window) {
        GtkWidget* w = remote_window;
        remote_window = nullptr;
        gtk_widget_destroy(w);
    }
}

void RemoteWindow::open_remote_access()
{
    // A second open keeps the existing window and leaves the session state as it is.
    if (remote_window)
        return;
    if (close_tool_windows)
        close_tool_windows();
    link_.close_link();
    if (empty_console)
        empty_console();

    remote_window = fixed_window(ui_text(TXT_REMOTE_ACCESS), GTK_WIN_POS_NONE);
    close_on_escape(remote_window);
    g_signal_connect(remote_window, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer d) -> gboolean {
                         static_cast<RemoteWindow*>(d)->close();
                         return TRUE;
                     }),
                     this);

    GtkWidget* content = gtk_vbox_new(FALSE, 0);
    gtk_widget_set_size_request(content, 500, 160);
    gtk_container_add(GTK_CONTAINER(remote_window), content);
    gtk_box_pack_start(GTK_BOX(content), spacer(10, 10), FALSE, FALSE, 0);

    GtkWidget* row = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), row, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), spacer(10, 10), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new(ui_text(TXT_PASSWORD)), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), spacer(10, 10), FALSE, FALSE, 0);
    password_entry = gtk_entry_new();
    gtk_widget_set_size_request(password_entry, 300, 30);
    // GTK counts this maximum in characters, while the insert-text handler below caps the password
    // in bytes. Multibyte text can therefore reach the byte limit first.
    gtk_entry_set_max_length(GTK_ENTRY(password_entry), static_cast<gint>(RELAY_PASSWORD_MAX));
    g_signal_connect(password_entry, "insert-text", G_CALLBACK(keep_password_in_login_line),
                     nullptr);
    // The password is never shown.
    gtk_entry_set_visibility(GTK_ENTRY(password_entry), FALSE);
    gtk_box_pack_start(GTK_BOX(row), password_entry, FALSE, FALSE, 0);

    gtk_box_pack_start(GTK_BOX(content), spacer(10, 10), FALSE, FALSE, 0);
    row = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), row, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), spacer(10, 10), FALSE, FALSE, 0);
    toggle = gtk_toggle_button_new_with_label(ui_text(TXT_CONNECT));
    gtk_widget_set_size_request(toggle, 100, 100);
    // The toggled signal fires for programmatic changes as well. The setting_toggle_ flag keeps
    // set_toggle from re-entering session.toggled.
    g_signal_connect(toggle, "toggled", G_CALLBACK(+[](GtkToggleButton* b, gpointer d) {
                         auto* self = static_cast<RemoteWindow*>(d);
                         if (!self->setting_toggle_)
                             self->session.toggled(gtk_toggle_button_get_active(b));
                     }),
                     this);
    gtk_box_pack_start(GTK_BOX(row), toggle, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), spacer(10, 10), FALSE, FALSE, 0);
    GtkWidget* column = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), column, FALSE, FALSE, 0);
    connection_label = gtk_label_new("");
    gtk_misc_set_alignment(GTK_MISC(connection_label), 0, 0.5);
    gtk_box_pack_start(GTK_BOX(column), connection_label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), spacer(10, 10), FALSE, FALSE, 0);
    status_label = gtk_label_new("");
    gtk_misc_set_alignment(GTK_MISC(status_label), 0, 0.5);
    gtk_box_pack_start(GTK_BOX(column), status_label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), spacer(10, 30), FALSE, FALSE, 0);
    reconnect_check = gtk_check_button_new_with_label(ui_text(TXT_TRY_RECONNECT));
    gtk_box_pack_start(GTK_BOX(column), reconnect_check, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), spacer(10, 10), FALSE, FALSE, 0);

    gtk_widget_show_all(remote_window);
    if (main_window)
        gtk_widget_hide(main_window);
}

void RemoteWindow::close()
{
    if (!remote_window)
        return;
    // The session disconnects while the widgets still exist. Only after that are all the pointers
    // nulled, so any later view call finds null pointers and does nothing.
    session.remote_disconnect(DisconnectReason::User);
    GtkWidget* w = remote_window;
    remote_window = nullptr;
    password_entry = toggle = connection_label = status_label = reconnect_check = nullptr;
    gtk_widget_destroy(w);
    if (main_window)
        gtk_widget_show(main_window);
    link_.close_link();
}

std::string RemoteWindow::password()
{
    // Gives an empty password once the window is closed.
    return password_entry ? gtk_entry_get_text(GTK_ENTRY(password_entry)) : "";
}

void RemoteWindow::set_toggle(bool active)
{
    if (!toggle)
        return;
    // The flag is raised only around this one set_active call, so only the change it causes is
    // kept from the session.
    setting_toggle_ = true;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(toggle), active);
    setting_toggle_ = false;
}

void RemoteWindow::set_connected_look(bool connected)
{
    if (!toggle)
        return;
    gtk_button_set_label(GTK_BUTTON(toggle), ui_text(connected ? TXT_DISCONNECT : TXT_CONNECT));
    // Red covers the pressed (ACTIVE) and pointer-over (PRELIGHT) states of the toggle. Passing
    // nullptr restores the theme colours.
    if (connected) {
        GdkColor red;
        gdk_color_parse("red", &red);
        gtk_widget_modify_bg(toggle, GTK_STATE_ACTIVE, &red);
        gtk_widget_modify_bg(toggle, GTK_STATE_PRELIGHT, &red);
    } else {
        gtk_widget_modify_bg(toggle, GTK_STATE_ACTIVE, nullptr);
        gtk_widget_modify_bg(toggle, GTK_STATE_PRELIGHT, nullptr);
    }
}

void RemoteWindow::set_connection_label(const std::string& text)
{
    if (connection_label)
        gtk_label_set_text(GTK_LABEL(connection_label), text.c_str());
}

void RemoteWindow::set_status_label(const std::string& text)
{
    if (status_label)
        gtk_label_set_text(GTK_LABEL(status_label), text.c_str());
}

bool RemoteWindow::reconnect_ticked()
{
    // Reports unticked when there is no window, so no reconnection is asked for after close.
    return reconnect_check && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(reconnect_check));
}

void RemoteWindow::set_reconnect_ticked(bool ticked)
{
    if (reconnect_check)
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(reconnect_check), ticked);
}

}  // namespace qv
