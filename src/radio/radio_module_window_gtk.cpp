/*
 * Connects a RadioModule to a GTK window. RadioModuleWindow builds the module with itself as the
 * module's view. Buttons, the info label and the row Erase buttons call module methods. The module
 * changes its plain data and calls back into build, refresh, destroy and the dialogs. refresh
 * repaints everything from that data, and draw_row keeps a per-row record of what is on screen so
 * only changed cells are rebuilt. When the window is destroyed by any path, on_destroyed forgets
 * every widget pointer and closes the module if it still counts as present, so later view calls
 * find no window and do nothing.
 */
#include "radio/radio_module_window_gtk.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <string>

#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "radio/radio_icons_gtk.h"
#include "ui/escape_close_gtk.h"
#include "ui/key_modifiers_gtk.h"
#include "ui/widgets_gtk.h"
#include "ui/work_areas_gtk.h"

namespace qv {

namespace {

// Used by both the name button and the empty-row placeholder, so a row keeps its column layout
// whether or not it holds a device.
constexpr int NAME_BUTTON_WIDTH = 147;
constexpr int STATUS_WIDTH = 900, STATUS_HEIGHT = 50;
constexpr int SIGNAL_LABEL_WIDTH = 50;
constexpr unsigned HEARD_GREEN = 0x00D000;  // red 0, green 0xD000, blue 0
constexpr unsigned WARNING_RED = 0xFF0000;

// Paints the label's text red in its normal state; used for the red-Zelto warning and the fixed
// warning line under the status.
void set_red(GtkWidget* label)
{
    GdkColor red = colour_from_rgb(WARNING_RED);
    gtk_widget_modify_fg(label, GTK_STATE_NORMAL, &red);
}

// Makes a fixed-size box inside a row and shows it. Its height is RADIO_ICON_SIZE, so all cells
// line up with the icons that put places in them.
GtkWidget* cell(GtkWidget* row, int width)
{
    GtkWidget* box = gtk_hbox_new(FALSE, 0);
    gtk_widget_set_size_request(box, width, RADIO_ICON_SIZE);
    gtk_box_pack_start(GTK_BOX(row), box, FALSE, FALSE, 0);
    gtk_widget_show(box);
    return box;
}

// The list from gtk_container_get_children is a separate copy, so destroying children while
// walking it is fine; the list itself must still be freed.
void clear_box(GtkWidget* box)
{
    GList* children = gtk_container_get_children(GTK_CONTAINER(box));
    for (GList* c = children; c; c = c->next)
        gtk_widget_destroy(GTK_WIDGET(c->data));
    g_list_free(children);
}

// Replaces whatever the cell held with the one child.
void put(GtkWidget* box, GtkWidget* child)
{
    clear_box(box);
    gtk_box_pack_start(GTK_BOX(box), child, FALSE, FALSE, 0);
}

// The buttons are 200 x 30; one whose translated text is wider grows to
// show it whole.
void widen_to_label(GtkWidget* button)
{
    GtkRequisition label{};
    gtk_widget_size_request(child_label(button), &label);
    // The button's border, focus line and inner padding around its label.
    constexpr int BUTTON_FRAME = 14;
    // Buttons only grow, never shrink. For example, with a 200 px button, a 190 px label needs 190
    // + 14 = 204 > 200, so the request becomes 204 x the wide height.
    if (label.width + BUTTON_FRAME > WIDE_BUTTON_WIDTH)
        gtk_widget_set_size_request(button, label.width + BUTTON_FRAME, WIDE_BUTTON_HEIGHT);
}

// The status line is 900 x 50; a translation longer than its two lines
// wraps within the width and the line grows to show it whole.
void set_status_text(GtkWidget* label, const std::string& text)
{
    // refresh calls this on every redraw. Returning on unchanged text avoids a new layout and size
    // request each time.
    if (text == gtk_label_get_text(GTK_LABEL(label)))
        return;
    gtk_label_set_text(GTK_LABEL(label), text.c_str());
    PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(label));
    // Giving the layout the status width in Pango units makes the measured height that of the
    // wrapped text. Three wrapped lines of about 20 px give 60 > 50, so 60 px is requested.
    pango_layout_set_width(layout, STATUS_WIDTH * PANGO_SCALE);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    gtk_widget_set_size_request(label, STATUS_WIDTH, std::max(STATUS_HEIGHT, height));
}

// Adapts any no-argument RadioModule member to a "clicked" callback. The user data must be the
// RadioModuleWindow, whose module the member is called on.
template <void (RadioModule::*action)()>
void call(GtkButton*, gpointer self)
{
    (static_cast<RadioModuleWindow*>(self)->module.*action)();
}

}  // namespace

// True means a fixed, non-resizable window at the content size. This needs a program that is not
// maximized and a smallest screen that holds the content in both directions. Otherwise build
// maximizes the window and the scroller handles overflow.
bool radio_window_fixed_size(bool program_maximized, const ScreenMinima& minima)
{
    return !program_maximized && minima.width >= RADIO_CONTENT_WIDTH &&
           minima.height >= RADIO_CONTENT_HEIGHT;
}

RadioModuleWindow::RadioModuleWindow(Link& link, Clock& clock, EventPump& events,
                                     RadioShared& shared, Dialogs& dialogs, BusyCursor& busy)
    : module(link, clock, events, shared, *this), dialogs_(dialogs), busy_(busy)
{
}

// The module member outlives this body, so destroying radio_window here can still run on_destroyed
// and the module's close path safely.
RadioModuleWindow::~RadioModuleWindow()
{
    if (full_id_window)
        gtk_widget_destroy(full_id_window);
    if (radio_window)
        gtk_widget_destroy(radio_window);
}

// With no window the question has no parent.
bool RadioModuleWindow::ask_question(const std::string& text)
{
    // The window's questions remove paired devices.
    return dialogs_.ask_destructive_question(radio_window ? GTK_WINDOW(radio_window) : nullptr,
                                             text);
}

void RadioModuleWindow::build()
{
    // Building twice is a no-op; the existing window and its widgets stay.
    if (radio_window)
        return;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), ui_text(TXT_RADIO_MODULE));
    close_on_escape(window);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    // Returning TRUE stops GTK's own destruction; closing goes through the module's close path
    // instead.
    g_signal_connect(window, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                         static_cast<RadioModuleWindow*>(self)->module.close_radio_window();
                         return TRUE;
                     }),
                     this);
    // Catches destruction by any route, including the module's own destroy call.
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroyed), this);

    scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(window), scrolled);
    gtk_widget_show(scrolled);
    // Keys reach key_pressed through the scroller, which takes the focus at the end of build.
    g_signal_connect(scrolled, "key_press_event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* e, gpointer self) -> gboolean {
                         return static_cast<RadioModuleWindow*>(self)->key_pressed(
                             e->keyval, held_modifiers(e));
                     }),
                     this);
    // program_maximized and screen are optional hooks. Unset, the program counts as not maximized
    // and the display's own minima are used.
    const bool maximized = program_maximized && program_maximized();
    const ScreenMinima minima = screen ? screen() : display_screen_minima();
    if (radio_window_fixed_size(maximized, minima)) {
        gtk_widget_set_size_request(scrolled, RADIO_CONTENT_WIDTH, RADIO_CONTENT_HEIGHT);
        gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    } else {
        gtk_window_maximize(GTK_WINDOW(window));
    }

    GtkWidget* column = gtk_vbox_new(FALSE, 2);
    gtk_container_set_border_width(GTK_CONTAINER(column), SPACER_SIZE);
    gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(scrolled), column);
    gtk_widget_show(column);

    // The information label toggles between the short and the long text.
    GtkWidget* info_box = gtk_event_box_new();
    // A label has no window of its own to receive clicks, so an event box with the button-press
    // mask catches them for it.
    info_label = new_label("");
    gtk_container_add(GTK_CONTAINER(info_box), info_label);
    gtk_widget_add_events(info_box, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(info_box, "button-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventButton*, gpointer self) -> gboolean {
                         static_cast<RadioModuleWindow*>(self)->module.toggle_info();
                         return TRUE;
                     }),
                     this);
    gtk_box_pack_start(GTK_BOX(column), info_box, FALSE, FALSE, 0);
    gtk_widget_show(info_box);

    GtkWidget* header = gtk_hbox_new(FALSE, 2);
    // The header widths mirror the row cells below, so each heading sits over its column.
    gtk_box_pack_start(GTK_BOX(header),
                       sized_label(ui_text(TXT_COL_BUTTONS), RADIO_MAX_ICONS * RADIO_ICON_SIZE, -1),
                       FALSE, FALSE, 0);
    // The name heading may run on over the empty heading of the type and
    // level icons: translations of it are longer than the name buttons.
    GtkWidget* name_heading = sized_label(ui_text(TXT_COL_REMOTE_NAME),
                                          NAME_BUTTON_WIDTH + 2 * RADIO_ICON_SIZE + 2 * 2, -1);
    gtk_misc_set_alignment(GTK_MISC(name_heading), 0.0f, 0.5f);
    gtk_box_pack_start(GTK_BOX(header), name_heading, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(header), sized_label(ui_text(TXT_COL_RSSI), -1, -1), FALSE, FALSE,
                       0);
    gtk_box_pack_start(GTK_BOX(column), header, FALSE, FALSE, 0);
    gtk_widget_show(header);
    // Every row is built up front and starts hidden behind its placeholder; draw_row shows or
    // hides a row's parts as the module's rows load.
    for (int i = 0; i < RADIO_ROWS; ++i)
        build_row(column, i);

    GtkWidget* buttons = gtk_hbox_new(FALSE, SPACER_SIZE);
    erase_all_button = wide_button(ui_text(TXT_ERASE_ALL));
    pairing_button = wide_button(ui_text(TXT_ENABLE_PAIRING));
    reset_button = wide_button(ui_text(TXT_RESET_RADIO));
    g_signal_connect(erase_all_button, "clicked", G_CALLBACK(call<&RadioModule::remove_all>), this);
    g_signal_connect(pairing_button, "clicked", G_CALLBACK(call<&RadioModule::toggle_pairing>),
                     this);
    g_signal_connect(reset_button, "clicked", G_CALLBACK(call<&RadioModule::reset_module>), this);
    for (GtkWidget* b : {erase_all_button, pairing_button, reset_button}) {
        widen_to_label(b);
        gtk_box_pack_start(GTK_BOX(buttons), b, FALSE, FALSE, 0);
    }
    gtk_box_pack_start(GTK_BOX(column), buttons, FALSE, FALSE, 0);
    gtk_widget_show(buttons);

    // Starts at 900 x 50 with wrapping; set_status_text grows the height for longer text.
    status_label = sized_label("", STATUS_WIDTH, STATUS_HEIGHT);
    gtk_misc_set_alignment(GTK_MISC(status_label), 0.0f, 0.5f);
    gtk_label_set_line_wrap(GTK_LABEL(status_label), TRUE);
    gtk_box_pack_start(GTK_BOX(column), status_label, FALSE, FALSE, 0);
    warning_label = new_label("");
    set_red(warning_label);
    gtk_box_pack_start(GTK_BOX(column), warning_label, FALSE, FALSE, 0);
    GtkWidget* stopped = new_label(ui_text(TXT_RADIO_WINDOW_WARNING));
    set_red(stopped);
    gtk_box_pack_start(GTK_BOX(column), stopped, FALSE, FALSE, 0);

    // The whole name row starts hidden. refresh shows its parts once the module sets
    // name_row_visible, and it toggles only the password button afterwards.
    GtkWidget* name_row = gtk_hbox_new(FALSE, SPACER_SIZE);
    name_label = new_label("");
    name_entry = gtk_entry_new();
    change_button = new_button(ui_text(TXT_CHANGE));
    default_button = new_button(ui_text(TXT_DEFAULT));
    password_button = new_button(ui_text(TXT_SET_PASSWORD));
    // The entry is read at click time, so the module gets whatever is typed then.
    g_signal_connect(change_button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                         auto* w = static_cast<RadioModuleWindow*>(self);
                         w->module.change_name(gtk_entry_get_text(GTK_ENTRY(w->name_entry)));
                     }),
                     this);
    g_signal_connect(default_button, "clicked", G_CALLBACK(call<&RadioModule::default_name>), this);
    g_signal_connect(password_button, "clicked", G_CALLBACK(call<&RadioModule::set_password>),
                     this);
    for (GtkWidget* w : {name_label, name_entry, change_button, default_button, password_button}) {
        gtk_box_pack_start(GTK_BOX(name_row), w, FALSE, FALSE, 0);
        gtk_widget_hide(w);
    }
    gtk_box_pack_start(GTK_BOX(column), name_row, FALSE, FALSE, 0);
    gtk_widget_show(name_row);

    // The first focus goes to the window's content, not to a button: the
    // first of them is "Erase all", which Enter would press.
    gtk_widget_set_can_focus(scrolled, TRUE);
    gtk_widget_grab_focus(scrolled);

    // Set before refresh, which returns early while radio_window is null.
    radio_window = window;
    refresh();
    gtk_widget_show(window);
}

void RadioModuleWindow::build_row(GtkWidget* column, int index)
{
    // The Row holds this row's widgets and the record of what they show.
    Row& r = rows[static_cast<size_t>(index)];
    r.box = gtk_hbox_new(FALSE, 2);
    gtk_widget_set_size_request(r.box, -1, RADIO_ICON_SIZE);
    r.icons = cell(r.box, RADIO_MAX_ICONS * RADIO_ICON_SIZE);
    r.placeholder = sized_label("", NAME_BUTTON_WIDTH, RADIO_ICON_SIZE);
    gtk_box_pack_start(GTK_BOX(r.box), r.placeholder, FALSE, FALSE, 0);
    r.name = new_button("");
    gtk_widget_set_size_request(r.name, NAME_BUTTON_WIDTH, RADIO_ICON_SIZE);
    gtk_widget_set_sensitive(r.name, FALSE);
    gtk_box_pack_start(GTK_BOX(r.box), r.name, FALSE, FALSE, 0);
    r.type_cell = cell(r.box, RADIO_ICON_SIZE);
    r.level_cell = cell(r.box, RADIO_ICON_SIZE);
    r.signal_cell = cell(r.box, RADIO_ICON_SIZE);
    r.signal_label = sized_label("", SIGNAL_LABEL_WIDTH, RADIO_ICON_SIZE);
    gtk_box_pack_start(GTK_BOX(r.box), r.signal_label, FALSE, FALSE, 0);
    r.erase = new_button(ui_text(TXT_ERASE));
    // The index rides on the button as object data, so one callback serves every row.
    g_object_set_data(G_OBJECT(r.erase), "row", GINT_TO_POINTER(index));
    g_signal_connect(r.erase, "clicked", G_CALLBACK(+[](GtkButton* b, gpointer self) {
                         const int row = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(b), "row"));
                         static_cast<RadioModuleWindow*>(self)->module.remove_device(row);
                     }),
                     this);
    gtk_box_pack_start(GTK_BOX(r.box), r.erase, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), r.box, FALSE, FALSE, 0);
    gtk_widget_show(r.box);
}

// Redraws one row from module.rows[index]. The drawn_* fields record what is on screen; each cell
// is rebuilt only when the module's value differs.
void RadioModuleWindow::draw_row(int index)
{
    Row& r = rows[static_cast<size_t>(index)];
    const RadioRow& m = module.rows[static_cast<size_t>(index)];
    if (!m.loaded) {
        // Only a row that shows something is reset. The recorded values go back to their empty
        // markers so the next loaded draw repaints each cell.
        if (r.drawn_loaded || r.drawn_type != -1) {
            gtk_widget_hide(r.name);
            gtk_widget_hide(r.erase);
            gtk_widget_show(r.placeholder);
            for (GtkWidget* box : {r.icons, r.type_cell, r.level_cell, r.signal_cell})
                clear_box(box);
            gtk_label_set_text(GTK_LABEL(r.signal_label), "");
            gtk_widget_set_tooltip_text(r.signal_label, nullptr);
            gtk_widget_set_tooltip_text(r.name, nullptr);
            gtk_widget_set_tooltip_text(r.signal_cell, nullptr);
            gtk_widget_modify_bg(r.name, GTK_STATE_INSENSITIVE, nullptr);
            r.drawn_loaded = false;
            r.drawn_icons.clear();
            r.drawn_type = -1;
            r.drawn_level = r.drawn_signal = -2;
            r.drawn_heard = -1;
        }
        return;
    }
    if (!r.drawn_loaded) {
        gtk_widget_hide(r.placeholder);
        gtk_widget_show(r.name);
        gtk_widget_show(r.erase);
        r.drawn_loaded = true;
    }
    // The name is set on every draw without comparing.
    gtk_label_set_text(GTK_LABEL(child_label(r.name)), m.name.c_str());
    if (r.drawn_icons != m.icons) {
        clear_box(r.icons);
        // Right-aligns the icons in their column. With room for four 32 px icons, two icons leave
        // a 64 px spacer on the left.
        const int spacer = (RADIO_MAX_ICONS - static_cast<int>(m.icons.size())) * RADIO_ICON_SIZE;
        if (spacer > 0)
            gtk_box_pack_start(GTK_BOX(r.icons), sized_label("", spacer, RADIO_ICON_SIZE), FALSE,
                               FALSE, 0);
        for (size_t k = 0; k < m.icons.size(); ++k)
            gtk_box_pack_start(GTK_BOX(r.icons),
                               radio_button_icon(m.type, static_cast<int>(k), m.icons[k]), FALSE,
                               FALSE, 0);
        r.drawn_icons = m.icons;
    }
    if (r.drawn_type != static_cast<int>(m.type_icon)) {
        put(r.type_cell, radio_type_icon(m.type_icon));
        r.drawn_type = static_cast<int>(m.type_icon);
    }
    // A row without a level or a signal is drawn as LEVEL_NONE or -1 respectively.
    const int level = m.has_level ? m.level : LEVEL_NONE;
    if (r.drawn_level != level) {
        put(r.level_cell, radio_level_icon(level));
        r.drawn_level = level;
    }
    const int signal = m.has_signal ? m.signal : -1;
    if (r.drawn_signal != signal) {
        put(r.signal_cell, radio_signal_icon(signal));
        r.drawn_signal = signal;
    }
    gtk_label_set_text(GTK_LABEL(r.signal_label), m.signal_text.c_str());
    // An empty tooltip clears the signal label's tip only. The name and signal cell are set just
    // when a tip exists, so they keep an earlier tip until the row is unloaded.
    const char* tip = m.tooltip.empty() ? nullptr : m.tooltip.c_str();
    gtk_widget_set_tooltip_text(r.signal_label, tip);
    if (tip) {
        gtk_widget_set_tooltip_text(r.name, tip);
        gtk_widget_set_tooltip_text(r.signal_cell, tip);
    }
    // Compared as int so the -1 marker forces the first paint. The background is set for the
    // insensitive state because the name button is never made sensitive.
    if (r.drawn_heard != static_cast<int>(m.heard)) {
        GdkColor green = colour_from_rgb(HEARD_GREEN);
        gtk_widget_modify_bg(r.name, GTK_STATE_INSENSITIVE, m.heard ? &green : nullptr);
        r.drawn_heard = m.heard;
    }
}

// Repaints the whole window from the module's data; does nothing without a window.
void RadioModuleWindow::refresh()
{
    if (!radio_window)
        return;
    gtk_label_set_text(GTK_LABEL(info_label), module.info_text().c_str());
    for (int i = 0; i < RADIO_ROWS; ++i)
        draw_row(i);
    // The text switches with the pairing state and is re-measured, since the stop text may be
    // wider than the enable text.
    gtk_label_set_text(GTK_LABEL(child_label(pairing_button)),
                       ui_text(module.pairing ? TXT_STOP_PAIRING : TXT_ENABLE_PAIRING));
    widen_to_label(pairing_button);
    set_status_text(status_label, module.status);
    gtk_label_set_text(GTK_LABEL(warning_label),
                       module.zelto_warning ? ui_text(TXT_ZELTO_WARNING) : "");
    if (module.name_row_visible) {
        gtk_label_set_text(GTK_LABEL(name_label),
                           format_text(TXT_RADIO_NAME_MAX, {module.max_name_length}).c_str());
        for (GtkWidget* w : {name_label, name_entry, change_button, default_button})
            gtk_widget_show(w);
        if (module.password_available)
            gtk_widget_show(password_button);
        else
            gtk_widget_hide(password_button);
    }
}

// Guards against a call after the window is gone, when on_destroyed has nulled the entry.
void RadioModuleWindow::set_name_entry(const std::string& text)
{
    if (name_entry)
        gtk_entry_set_text(GTK_ENTRY(name_entry), text.c_str());
}

void RadioModuleWindow::present()
{
    if (radio_window)
        gtk_window_present(GTK_WINDOW(radio_window));
}

void RadioModuleWindow::destroy()
{
    if (radio_window)
        gtk_widget_destroy(radio_window);  // on_destroyed forgets the widgets
}

bool RadioModuleWindow::key_pressed(guint keyval, guint state)
{
    // The upper-case A: Control+Shift+A, or Control+A with Caps Lock.
    if (keyval != GDK_A || !(state & GDK_CONTROL_MASK))
        return false;
    // Only one ID window at a time; a repeated press is still consumed.
    if (full_id_window)
        return true;
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Modal and kept above the radio window. The entry is read-only, but its full ID can still be
    // selected and copied.
    gtk_window_set_modal(GTK_WINDOW(w), TRUE);
    close_on_escape(w);
    gtk_window_set_keep_above(GTK_WINDOW(w), TRUE);
    gtk_window_set_position(GTK_WINDOW(w), GTK_WIN_POS_CENTER);
    if (radio_window)
        gtk_window_set_transient_for(GTK_WINDOW(w), GTK_WINDOW(radio_window));
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), module.full_id.c_str());
    gtk_editable_set_editable(GTK_EDITABLE(entry), FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(w), SPACER_SIZE);
    gtk_container_add(GTK_CONTAINER(w), entry);
    gtk_widget_show(entry);
    // Nulling the pointer lets the next press open a new window and keeps the destructor from
    // destroying it twice.
    g_signal_connect(w, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<RadioModuleWindow*>(self)->full_id_window = nullptr;
                     }),
                     this);
    full_id_window = w;
    gtk_widget_show(w);
    return true;
}

// Handles the destroy signal of the radio window only. After it runs, every view call that checks
// these pointers does nothing.
void RadioModuleWindow::on_destroyed(GtkWidget* widget, gpointer self)
{
    auto* w = static_cast<RadioModuleWindow*>(self);
    if (w->radio_window != widget)
        return;
    w->radio_window = nullptr;
    w->scrolled = w->info_label = nullptr;
    // Value-initialises every Row, dropping both the widget pointers and the drawn record.
    w->rows = {};
    w->erase_all_button = w->pairing_button = w->reset_button = nullptr;
    w->status_label = w->warning_label = nullptr;
    w->name_label = w->name_entry = w->change_button = w->default_button = nullptr;
    w->password_button = nullptr;
    // Destroyed from elsewhere (the program ends): the module goes back to
    // normal operation all the same.
    if (w->module.present())
        w->module.close_radio_window();
}

}  // namespace qv
