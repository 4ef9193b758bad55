/*
 * Builds and runs the console window: command and data entries with history browsing, the Send
 * button, Autoscroll and Response checks, the filter toggle and the log-file button above a
 * read-only view of the log. The window lives from open_console until its destroy signal, whose
 * handler nulls the widget pointers, so the methods that touch widgets check their pointer first.
 * Log appends arrive through the log's on_append hook and are either filtered and added line by
 * line or, when the log asks for a rebuild, merged into the view by rebuild_view; sends go through
 * the ConsoleSender, which shares this window's history.
 */
#include "console/console_window_gtk.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "ui/chooser_folder_gtk.h"
#include "ui/escape_close_gtk.h"

namespace qv {

namespace {

// Red as a GdkColor: pixel 0, then red, green and blue at 16 bits each; used for a bad command, an
// active filter and a running log file.
const GdkColor RED = {0, 0xFFFF, 0, 0};

std::string entry_text(GtkWidget* entry)
{
    return gtk_entry_get_text(GTK_ENTRY(entry));
}

gboolean on_window_key(GtkWidget*, GdkEventKey* ev, gpointer self)
{
    // F8 anywhere in the window clears the log and the view; TRUE keeps the key from reaching the
    // focused widget.
    if (ev->keyval != GDK_F8)
        return FALSE;
    static_cast<ConsoleWindow*>(self)->clear_console();
    return TRUE;
}

gboolean on_entry_key(GtkWidget*, GdkEventKey* ev, gpointer self)
{
    auto* w = static_cast<ConsoleWindow*>(self);
    // Returning TRUE keeps the entry from handling the arrow keys itself.
    switch (ev->keyval) {
    case GDK_Up:
    case GDK_KP_Up: w->browse_history(-1); return TRUE;
    case GDK_Down:
    case GDK_KP_Down: w->browse_history(+1); return TRUE;
    default: return FALSE;
    }
}

gboolean on_view_key(GtkWidget*, GdkEventKey* ev, gpointer self)
{
    // Only the capital letter (with Shift or Caps Lock) opens the sound
    // settings; every other key is the text view's.
    auto* w = static_cast<ConsoleWindow*>(self);
    if (ev->keyval != GDK_S)
        return FALSE;
    if (w->sound_settings_key)
        w->sound_settings_key();
    // TRUE is returned even when no handler is installed, so the capital "S" never reaches the
    // view.
    return TRUE;
}

void on_send(GtkWidget*, gpointer self)
{
    static_cast<ConsoleWindow*>(self)->send();
}

void on_filter_toggled(GtkToggleButton*, gpointer self)
{
    static_cast<ConsoleWindow*>(self)->filter_toggled();
}

void on_log_clicked(GtkButton*, gpointer self)
{
    static_cast<ConsoleWindow*>(self)->log_file_clicked();
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self)
{
    static_cast<ConsoleWindow*>(self)->close_console();
    // TRUE stops GTK's default delete handling; close_console destroys the window itself, which
    // runs on_destroyed.
    return TRUE;
}

// The save dialog titled "Select log file" with "Cancel" and "Save".
std::optional<std::string> run_log_file_dialog(GtkWindow* parent, const std::string& folder,
                                               std::string& chosen_folder)
{
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        ui_text(TXT_SELECT_LOG_FILE), parent, GTK_FILE_CHOOSER_ACTION_SAVE, ui_text(TXT_CANCEL),
        GTK_RESPONSE_CANCEL, ui_text(TXT_SAVE), GTK_RESPONSE_ACCEPT, nullptr);
    start_chooser_in(dialog, {folder});
    std::optional<std::string> path;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            path = name;
            g_free(name);
        }
        // The folder is handed back apart from the path so the caller can keep it for the next
        // dialog; both stay unchanged when the dialog is cancelled.
        if (gchar* dir = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog))) {
            chosen_folder = dir;
            g_free(dir);
        }
    }
    gtk_widget_destroy(dialog);
    return path;
}

}  // namespace

ConsoleWindow::ConsoleWindow(Link& link, Clock& clock, Dialogs& dialogs, Settings& settings,
                             PangoFontDescription* mono_font, ConsoleLog& log)
    : sender(link, clock, log, history),
      link_(link),
      dialogs_(dialogs),
      settings_(settings),
      mono_font_(mono_font),
      log_(log)
{
    // The dialogs are held as replaceable functions; both use the console window as parent only
    // while it is open.
    choose_log_file = [this](const std::string& folder, std::string& chosen) {
        return run_log_file_dialog(console_window ? GTK_WINDOW(console_window) : nullptr, folder,
                                   chosen);
    };
    run_filter_dialog = [this](ConsoleFilter& f) {
        return run_console_filter_dialog(console_window ? GTK_WINDOW(console_window) : nullptr, f);
    };
    // The log reports every append to this window, open or not; on_log_append ignores them while
    // no buffer exists.
    log_.on_append = [this](const LogAppend& added) { on_log_append(added); };
    // The tag texts persist through the settings file.
    for (int slot = 0; slot < FILTER_SLOTS; ++slot)
        filter.texts[slot] = settings_.filter_texts[static_cast<std::size_t>(slot)];
}

ConsoleWindow::~ConsoleWindow()
{
    // The hook is cleared first so the log cannot call into this object once it is gone.
    log_.on_append = nullptr;
    close_console();
}

void ConsoleWindow::on_destroyed(GtkWidget*, gpointer self)
{
    auto* w = static_cast<ConsoleWindow*>(self);
    // Runs whenever GTK destroys the window, through close_console or otherwise; the nulled
    // pointers mark the console closed, which open_console and the other methods test.
    w->console_window = nullptr;
    w->command_entry = w->data_entry = w->send_button = nullptr;
    w->autoscroll_check = w->response_check = w->filter_button = w->log_button = nullptr;
    w->text_view = nullptr;
    w->text_buffer = nullptr;
}

void ConsoleWindow::open_console()
{
    // A second open only raises the existing window.
    if (console_window) {
        gtk_window_present(GTK_WINDOW(console_window));
        return;
    }
    console_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    close_on_escape(console_window);
    gtk_window_set_title(GTK_WINDOW(console_window), ui_text(TXT_CONSOLE));
    gtk_window_set_default_size(GTK_WINDOW(console_window), 900, 500);
    g_signal_connect(console_window, "destroy", G_CALLBACK(on_destroyed), this);
    g_signal_connect(console_window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(console_window, "key_press_event", G_CALLBACK(on_window_key), this);

    GtkWidget* vbox = gtk_vbox_new(FALSE, 2);
    gtk_container_add(GTK_CONTAINER(console_window), vbox);
    GtkWidget* row = gtk_hbox_new(FALSE, 4);
    gtk_box_pack_start(GTK_BOX(vbox), row, FALSE, FALSE, 0);

    gtk_box_pack_start(GTK_BOX(row), gtk_label_new(ui_text(TXT_COMMAND_HEX)), FALSE, FALSE, 0);
    command_entry = gtk_entry_new();
    gtk_widget_set_size_request(command_entry, 30, 20);
    gtk_box_pack_start(GTK_BOX(row), command_entry, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new(ui_text(TXT_DATA)), FALSE, FALSE, 0);
    data_entry = gtk_entry_new();
    gtk_box_pack_start(GTK_BOX(row), data_entry, TRUE, TRUE, 0);
    for (GtkWidget* entry : {command_entry, data_entry}) {
        // Enter in either entry sends, the same as the Send button.
        g_signal_connect(entry, "activate", G_CALLBACK(on_send), this);
        g_signal_connect(entry, "key_press_event", G_CALLBACK(on_entry_key), this);
    }
    send_button = gtk_button_new_with_label(ui_text(TXT_SEND));
    g_signal_connect(send_button, "clicked", G_CALLBACK(on_send), this);
    gtk_box_pack_start(GTK_BOX(row), send_button, FALSE, FALSE, 0);
    autoscroll_check = gtk_check_button_new_with_label("Autoscroll");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(autoscroll_check), TRUE);
    gtk_box_pack_start(GTK_BOX(row), autoscroll_check, FALSE, FALSE, 0);
    response_check = gtk_check_button_new_with_label("Response");
    gtk_box_pack_start(GTK_BOX(row), response_check, FALSE, FALSE, 0);
    filter_button = gtk_toggle_button_new_with_label(ui_text(TXT_FILTER));
    // A filter left on when the window was closed shows as on.
    setting_filter_button_ = true;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(filter_button), filter.active);
    setting_filter_button_ = false;
    paint_filter_button(filter.active);
    g_signal_connect(filter_button, "toggled", G_CALLBACK(on_filter_toggled), this);
    gtk_box_pack_start(GTK_BOX(row), filter_button, FALSE, FALSE, 0);
    log_button = gtk_button_new_with_label("");
    g_signal_connect(log_button, "clicked", G_CALLBACK(on_log_clicked), this);
    gtk_box_pack_start(GTK_BOX(row), log_button, FALSE, FALSE, 0);
    // The label follows whether a log file is open, which can stay open while the window is
    // closed.
    label_log_button();

    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    gtk_box_pack_start(GTK_BOX(vbox), scrolled, TRUE, TRUE, 0);
    text_view = gtk_text_view_new();
    // The view shows the log; what is typed goes through the entries.
    gtk_text_view_set_editable(GTK_TEXT_VIEW(text_view), FALSE);
    if (mono_font_)
        gtk_widget_modify_font(text_view, mono_font_);
    g_signal_connect(text_view, "key_press_event", G_CALLBACK(on_view_key), this);
    gtk_container_add(GTK_CONTAINER(scrolled), text_view);
    text_buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text_view));
    // The view starts from the whole log through the filter, so lines logged while the window was
    // closed appear.
    rebuild_view();

    gtk_widget_show_all(console_window);
    scroll_to_end();
}

void ConsoleWindow::close_console()
{
    if (console_window)
        gtk_widget_destroy(console_window);
}

std::string ConsoleWindow::view_text() const
{
    if (!text_buffer)
        return {};
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(text_buffer, &start, &end);
    // TRUE includes hidden characters; the returned copy is freed once copied into out.
    gchar* text = gtk_text_buffer_get_text(text_buffer, &start, &end, TRUE);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

void ConsoleWindow::rebuild_view()
{
    if (!text_buffer)
        return;
    const std::string shown = filter.filter_log(log_.text());
    // Only the part that differs is replaced: after the oldest text was
    // dropped the view loses its first lines and keeps the rest, so the
    // text view need not lay out every line again (with 200 KB of text
    // that takes longer than a main-loop turn may). The log holds 7-bit
    // text only, but the view's text is counted in characters: the common
    // tail is the log's, so the cut falls between characters.
    const std::string current = view_text();
    // The common tail is counted from the end: a view "a\nb\nc\n" and new text "b\nc\n" share 4
    // bytes, so only the leading "a\n" is deleted and nothing is inserted.
    const std::size_t most = std::min(current.size(), shown.size());
    std::size_t common = 0;
    while (common < most &&
           current[current.size() - 1 - common] == shown[shown.size() - 1 - common])
        ++common;
    GtkTextIter start, cut;
    gtk_text_buffer_get_start_iter(text_buffer, &start);
    // The byte length of the differing head becomes a character offset, since text-buffer
    // iterators count characters.
    const glong differing =
        g_utf8_strlen(current.data(), static_cast<gssize>(current.size() - common));
    gtk_text_buffer_get_iter_at_offset(text_buffer, &cut, static_cast<gint>(differing));
    gtk_text_buffer_delete(text_buffer, &start, &cut);
    gtk_text_buffer_get_start_iter(text_buffer, &start);
    gtk_text_buffer_insert(text_buffer, &start, shown.data(),
                           static_cast<gint>(shown.size() - common));
}

void ConsoleWindow::on_log_append(const LogAppend& added)
{
    if (!text_buffer)
        return;
    // When the log flags a rebuild the view is merged with the whole filtered log; otherwise only
    // the appended text is filtered and added.
    if (added.rebuild)
        rebuild_view();
    else
        add_lines(added.text, added.continued_head);
    // Autoscroll is read from the check box, which open_console turns on.
    if (autoscroll_check && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(autoscroll_check)))
        scroll_to_end();
}

void ConsoleWindow::add_lines(std::string_view text, std::string_view continued_head)
{
    GtkTextIter end;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t stop = text.find('\n', at);
        // Each piece keeps its newline; the last piece may lack one and is added as an open line.
        stop = stop == std::string_view::npos ? text.size() : stop + 1;
        const std::string_view line = text.substr(at, stop - at);
        // A piece that continues an earlier line is judged by that line.
        const std::string_view judged =
            (at == 0 && !continued_head.empty()) ? continued_head : line;
        if (filter.accepts(judged)) {
            gtk_text_buffer_get_end_iter(text_buffer, &end);
            gtk_text_buffer_insert(text_buffer, &end, line.data(), static_cast<gint>(line.size()));
        }
        at = stop;
    }
}

void ConsoleWindow::scroll_to_end()
{
    // The scroll takes effect once the view has laid out its lines; events
    // are not handled here, as the link may be in the middle of a read.
    if (!text_view)
        return;
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(text_buffer, &end);
    // The insert mark is moved to the end and the view scrolled to it, with the end aligned to the
    // bottom edge (yalign 1.0).
    GtkTextMark* mark = gtk_text_buffer_get_insert(text_buffer);
    gtk_text_buffer_place_cursor(text_buffer, &end);
    gtk_text_view_scroll_to_mark(GTK_TEXT_VIEW(text_view), mark, 0.0, TRUE, 0.0, 1.0);
}

void ConsoleWindow::clear_console()
{
    // The log itself is cleared too, so a later rebuild does not bring the cleared lines back.
    log_.clear();
    if (text_buffer)
        gtk_text_buffer_set_text(text_buffer, "", 0);
}

void ConsoleWindow::send()
{
    if (!command_entry)
        return;
    const std::string command = entry_text(command_entry);
    const std::string data = entry_text(data_entry);
    const bool response = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(response_check));
    if (sender.send(command, data, response) == ConsoleSendResult::InvalidCommand) {
        // A command entry that does not start with two hex digits turns red, and nothing is sent
        // or logged.
        gtk_widget_modify_base(command_entry, GTK_STATE_NORMAL, &RED);
        return;
    }
    // The window may have been closed while the reply was awaited.
    if (command_entry)
        gtk_widget_modify_base(command_entry, GTK_STATE_NORMAL, nullptr);
}

void ConsoleWindow::browse_history(int step)
{
    if (!command_entry)
        return;
    // The entries as typed go into the slot at the cursor before it moves, so returning to that
    // slot restores an unsent edit.
    const HistorySlot& slot =
        history.browse(step, entry_text(command_entry), entry_text(data_entry));
    gtk_entry_set_text(GTK_ENTRY(command_entry), slot.command.c_str());
    gtk_entry_set_text(GTK_ENTRY(data_entry), slot.data.c_str());
}

void ConsoleWindow::paint_filter_button(bool red)
{
    if (!filter_button)
        return;
    // Both the pressed and the hover state are coloured, as a toggle button that is on is drawn in
    // the active state; null restores the theme colour.
    for (GtkStateType state : {GTK_STATE_ACTIVE, GTK_STATE_PRELIGHT})
        gtk_widget_modify_bg(filter_button, state, red ? &RED : nullptr);
}

void ConsoleWindow::filter_toggled()
{
    if (setting_filter_button_ || !filter_button)
        return;
    // Turning the filter off needs no dialog: the slots stay in filter for next time and the view
    // shows the whole log again.
    if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(filter_button))) {
        paint_filter_button(false);
        filter.active = false;
        rebuild_view();
        return;
    }
    // The dialog edits a copy, so a cancelled dialog leaves the filter as it was.
    ConsoleFilter chosen = filter;
    const bool ok = run_filter_dialog && run_filter_dialog(chosen);
    if (!filter_button)
        return;  // the console was closed meanwhile
    if (!ok) {
        // Cancel puts the button back off; the flag keeps this change from re-entering
        // filter_toggled and opening the dialog again.
        setting_filter_button_ = true;
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(filter_button), FALSE);
        setting_filter_button_ = false;
        paint_filter_button(false);
        filter.active = false;
        return;
    }
    paint_filter_button(true);
    filter.untagged = chosen.untagged;
    filter.mask = chosen.mask;
    for (int slot = 0; slot < FILTER_SLOTS; ++slot) {
        // Texts are cut to FILTER_TEXT_MAX and copied into the settings, which are saved below so
        // the tags persist.
        filter.texts[slot] = cut_utf8(chosen.texts[slot], FILTER_TEXT_MAX);
        settings_.filter_texts[static_cast<std::size_t>(slot)] = filter.texts[slot];
    }
    filter.active = true;
    settings_.save_settings();
    rebuild_view();
}

void ConsoleWindow::label_log_button()
{
    if (!log_button)
        return;
    const bool logging = log_.log_file_open();
    gtk_button_set_label(GTK_BUTTON(log_button),
                         ui_text(logging ? TXT_STOP_LOGGING : TXT_LOG_TO_FILE));
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(log_button));
    // While a log file is open the button offers to stop logging and its label is red in all three
    // states.
    for (GtkStateType state : {GTK_STATE_NORMAL, GTK_STATE_PRELIGHT, GTK_STATE_ACTIVE})
        gtk_widget_modify_fg(label, state, logging ? &RED : nullptr);
}

void ConsoleWindow::log_file_clicked()
{
    // The button toggles: with a file open it closes the file and relabels itself.
    if (log_.log_file_open()) {
        log_.close_log_file();
        label_log_button();
        return;
    }
    std::string folder;
    const std::optional<std::string> path =
        choose_log_file ? choose_log_file(settings_.log_folder, folder) : std::nullopt;
    if (!path)
        return;
    // The folder is stored only when the dialog reported one, and saved at once.
    if (!folder.empty()) {
        settings_.log_folder = folder;
        settings_.save_settings();
    }
    // On failure the log and the view are left as they were.
    if (!log_.open_log_file(*path)) {
        dialogs_.show_message(ui_text(TXT_CANNOT_OPEN_FILE));
        return;
    }
    // The file starts with what the view shows; the log starts afresh.
    log_.clear();
    // With the filter on, only the lines the view shows reach the file.
    log_.write_log_file(view_text());
    label_log_button();
}

}  // namespace qv
