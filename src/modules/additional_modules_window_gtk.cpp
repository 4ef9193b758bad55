#include "modules/additional_modules_window_gtk.h"

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "platform/screen.h"
#include "ui/escape_close_gtk.h"
#include "ui/widgets_gtk.h"

#include <algorithm>
#include <vector>

namespace qv {

namespace {

// Column widths and the row height.
constexpr int NAME_WIDTH = 200;
// The room a column's text leaves before the next column.
constexpr int COLUMN_GAP = 8;
// The window is no wider than the main window: the mode boxes give up
// width first, down to this.
constexpr int MODE_MIN_WIDTH = 120;
constexpr int ID_WIDTH = 140;
constexpr int STATUS_WIDTH = 33;
constexpr int ACTIVATE_COLUMN = 77;
constexpr int DELETE_COLUMN = 68;
constexpr int MODE_WIDTH = 160;
constexpr int MODE_ROOM_SLACK = 2;
// The room of a selector stops here, so the window fits a 1280-pixel
// screen in every language; longer modes (the AUX ones) show their start
// and are read whole in the open list.
constexpr int MODE_MAX_ROOM = 240;
constexpr int CELL_PADDING = 4;
constexpr int ROW_HEIGHT_MODULES = 33;
constexpr int ACTIVATE_WIDTH = 77;
constexpr int DELETE_WIDTH = 58;
constexpr int TOOL_WIDTH = 80;
constexpr int ICON_SIZE = 21;

// Status icons, drawn here: a grey, green or amber square with a dark rim.
GdkPixbuf* status_pixbuf(ModuleStatus status)
{
    guint32 fill = 0xB0B0B0FF;
    if (status == ModuleStatus::Active)
        fill = 0x20B020FF;
    else if (status == ModuleStatus::Mismatch)
        fill = 0xF0A000FF;
    GdkPixbuf* rim = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, ICON_SIZE, ICON_SIZE);
    gdk_pixbuf_fill(rim, 0x404040FF);
    GdkPixbuf* inner = gdk_pixbuf_new_subpixbuf(rim, 2, 2, ICON_SIZE - 4, ICON_SIZE - 4);
    gdk_pixbuf_fill(inner, fill);
    g_object_unref(inner);
    return rim;
}

void set_status_icon(GtkWidget* image, ModuleStatus status)
{
    GdkPixbuf* p = status_pixbuf(status);
    gtk_image_set_from_pixbuf(GTK_IMAGE(image), p);
    g_object_unref(p);
}

// A cell of a column: at least `width` pixels wide, wider when its content
// needs it (a longer translation), and as wide as the column's widest cell
// through the column's size group.
GtkWidget* new_cell(GtkWidget* row, GtkSizeGroup* column, int width)
{
    GtkWidget* cell = gtk_vbox_new(FALSE, 0);
    GtkWidget* strut = gtk_hbox_new(FALSE, 0);
    gtk_widget_set_size_request(strut, width, 0);
    gtk_box_pack_start(GTK_BOX(cell), strut, FALSE, FALSE, 0);
    gtk_widget_show(strut);
    gtk_box_pack_start(GTK_BOX(row), cell, FALSE, FALSE, 0);
    gtk_size_group_add_widget(column, cell);
    gtk_widget_show(cell);
    return cell;
}

GtkWidget* cell_label(GtkWidget* row, GtkSizeGroup* column, const char* text, int width)
{
    GtkWidget* l = new_label(text);
    gtk_misc_set_alignment(GTK_MISC(l), 0.0f, 0.5f);
    gtk_box_pack_start(GTK_BOX(new_cell(row, column, width)), l, TRUE, TRUE, 0);
    return l;
}

// A label that wraps its text within `width` pixels less the gap before
// the next column (a module's name, a column's title).
GtkWidget* wrapped_cell_label(GtkWidget* row, GtkSizeGroup* column, const char* text, int width)
{
    GtkWidget* l = cell_label(row, column, text, width);
    gtk_label_set_line_wrap(GTK_LABEL(l), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(l), PANGO_WRAP_WORD_CHAR);
    gtk_widget_set_size_request(l, width - COLUMN_GAP, -1);
    return l;
}

// A button of at least `width` pixels in a cell of at least `column_width`.
GtkWidget* cell_button(GtkWidget* row, GtkSizeGroup* column, const char* text, int width,
                       int column_width)
{
    GtkWidget* line = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(new_cell(row, column, column_width)), line, TRUE, TRUE, 0);
    gtk_widget_show(line);
    GtkWidget* b = new_button(text);
    GtkRequisition natural;
    gtk_widget_size_request(b, &natural);
    gtk_widget_set_size_request(b, std::max(width, natural.width), ROW_HEIGHT_MODULES);
    gtk_box_pack_start(GTK_BOX(line), b, FALSE, FALSE, 0);
    return b;
}

// The width of the widest ID `label` can show: 16 of its font's widest
// hex digit.
int widest_id_width(GtkWidget* label)
{
    int widest = 0;
    for (char c : std::string("0123456789ABCDEF")) {
        PangoLayout* layout = gtk_widget_create_pango_layout(label, std::string(16, c).c_str());
        int width = 0;
        pango_layout_get_pixel_size(layout, &width, nullptr);
        g_object_unref(layout);
        widest = std::max(widest, width);
    }
    return widest;
}

int text_width(GtkWidget* widget, const char* text)
{
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, text);
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    return width;
}

// How the mode box's text cells draw a mode: cut with an ellipsis at the
// width they are given (`cut`), or whole, asking for the mode's width.
void set_cut(GtkWidget* combo, bool cut)
{
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(combo));
    for (GList* c = cells; c; c = c->next)
        if (GTK_IS_CELL_RENDERER_TEXT(c->data)) {
            g_object_set(c->data, "ellipsize", cut ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE,
                         nullptr);
            // Cut: the cell asks for nothing and takes what its view gives.
            gtk_cell_renderer_set_fixed_size(GTK_CELL_RENDERER(c->data), cut ? 1 : -1, -1);
        }
    g_list_free(cells);
    // The box sized its text view for its longest mode when the modes were
    // added; the view asks for what its cells ask for instead.
    if (GtkWidget* view = gtk_bin_get_child(GTK_BIN(combo))) {
        gtk_widget_set_size_request(view, -1, -1);
        gtk_widget_queue_resize(view);
    }
    // The open list's items (the menus attached to the box) measure their
    // modes again.
    for (GList* m = gtk_menu_get_for_attach_widget(combo); m; m = m->next) {
        GList* items = gtk_container_get_children(GTK_CONTAINER(m->data));
        for (GList* i = items; i; i = i->next)
            if (GtkWidget* view = gtk_bin_get_child(GTK_BIN(i->data)))
                gtk_widget_queue_resize(view);
        g_list_free(items);
    }
}

// A mode box cuts a mode it cannot show whole with an ellipsis, and shows
// the chosen mode whole in its tooltip. The box's open list shares its text
// cells: they cut nothing while the list is open, so the list is as wide
// as its longest mode.
void ellipsize_modes(GtkWidget* combo)
{
    set_cut(combo, true);
    // "popup" comes before the list is sized and shown.
    g_signal_connect(
        combo, "popup",
        G_CALLBACK(+[](GtkComboBox* box, gpointer) { set_cut(GTK_WIDGET(box), false); }), nullptr);
    g_signal_connect(combo, "notify::popup-shown",
                     G_CALLBACK(+[](GObject* box, GParamSpec*, gpointer) {
                         gboolean shown = FALSE;
                         g_object_get(box, "popup-shown", &shown, nullptr);
                         if (!shown)
                             set_cut(GTK_WIDGET(box), true);
                     }),
                     nullptr);
    auto show_tip = +[](GtkComboBox* box, gpointer) {
        gchar* text = gtk_combo_box_get_active_text(box);
        gtk_widget_set_tooltip_text(GTK_WIDGET(box), text);
        g_free(text);
    };
    g_signal_connect(combo, "changed", G_CALLBACK(show_tip), nullptr);
    show_tip(GTK_COMBO_BOX(combo), nullptr);
}

// Every mode of every row: the selectors share one column and one width.
std::vector<TextId> all_modes()
{
    std::vector<TextId> modes;
    for (int slot = 0; slot < MODULE_ROWS; ++slot)
        for (TextId t : module_row_info(slot).modes)
            if (std::find(modes.begin(), modes.end(), t) == modes.end())
                modes.push_back(t);
    return modes;
}

// The width of a mode selector. The long AUX modes would make a box as wide
// as the screen, so the box shows the start of a long mode; but a
// translation must not cut a mode whose English text the box shows whole.
// The room for the text is the smallest one, from the standard width up,
// where every mode either fits or is cut in English too.
int mode_box_width(GtkWidget* combo, const std::vector<TextId>& modes)
{
    GtkRequisition natural;
    gtk_widget_size_request(combo, &natural);
    std::vector<std::pair<int, int>> widths;  // (shown, English)
    int widest = 0;
    for (TextId t : modes) {
        widths.emplace_back(text_width(combo, ui_text(t)), text_width(combo, ui_text_in(0, t)));
        widest = std::max(widest, widths.back().first);
    }
    // What the box needs beside the room for its text: frame, arrow, and
    // the text cell's own padding (2 + 2 inside the cell view).
    GtkRequisition view{};
    if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(combo)))
        gtk_widget_size_request(child, &view);
    const int room_now = view.width > 0 ? view.width - CELL_PADDING : widest;
    const int chrome = std::max(natural.width - room_now, 0);
    std::vector<int> candidates{MODE_WIDTH - chrome};
    for (const auto& w : widths)
        candidates.push_back(w.first);
    std::sort(candidates.begin(), candidates.end());
    for (int room : candidates) {
        if (room < MODE_WIDTH - chrome)
            continue;
        // The text gets a few pixels more than the estimate: an English
        // mode close to the edge counts as shown whole.
        const bool fair =
            std::all_of(widths.begin(), widths.end(), [room](const std::pair<int, int>& w) {
                return w.first <= room || w.second > room + MODE_ROOM_SLACK;
            });
        if (fair || room >= MODE_MAX_ROOM) {
            return std::min(room, MODE_MAX_ROOM) + chrome;
        }
    }
    return std::min(widest, MODE_MAX_ROOM) + chrome;
}

// The table's columns, in order.
enum Column {
    ColName,
    ColConnected,
    ColRegistered,
    ColStatus,
    ColActivate,
    ColDelete,
    ColMode,
    ColTool,
    ColumnCount
};

struct RowAction {
    AdditionalModulesWindow* window;
    int slot;
};

template <void (AdditionalModulesWindow::*Action)(int)>
void connect_row(GtkWidget* widget, const char* signal, AdditionalModulesWindow* window, int slot)
{
    auto* data = new RowAction{window, slot};
    g_signal_connect_data(
        widget, signal, G_CALLBACK(+[](GtkWidget*, gpointer p) {
            auto* a = static_cast<RowAction*>(p);
            (a->window->*Action)(a->slot);
        }),
        data, +[](gpointer p, GClosure*) { delete static_cast<RowAction*>(p); }, GConnectFlags(0));
}

}  // namespace

AdditionalModulesWindow::~AdditionalModulesWindow()
{
    close();
}

void AdditionalModulesWindow::report(ModulesResult result)
{
    const std::string text = modules_result_text(result);
    if (!text.empty())
        dialogs_.show_message(text);
}

bool AdditionalModulesWindow::load()
{
    busy_.busy_on();
    const ModulesResult r = modules.refresh();
    busy_.busy_off();
    report(r);
    return r == ModulesResult::Ok;
}

void AdditionalModulesWindow::open_modules_window()
{
    if (modules_window) {
        gtk_window_present(GTK_WINDOW(modules_window));
        return;
    }
    if (!link_.is_open() || !load())
        return;

    GtkWidget* window = fixed_window(ui_text(TXT_ADDITIONAL_MODULES));
    close_on_escape(window);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroyed), this);
    modules_window = window;
    build_content();
    busy_.add_window(window);
    gtk_widget_show(window);
}

bool AdditionalModulesWindow::refresh_modules_window()
{
    if (!modules_window)
        return false;
    if (close_test_windows)
        close_test_windows();
    if (!link_.is_open() || !load())
        return false;
    build_content();
    return true;
}

void AdditionalModulesWindow::close()
{
    if (modules_window)
        gtk_widget_destroy(modules_window);  // on_destroyed forgets it
}

void AdditionalModulesWindow::build_content()
{
    if (content)
        gtk_widget_destroy(content);
    rows = {};
    unlisted_label = refresh_button = nullptr;

    content = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(modules_window), content);
    gtk_widget_show(content);

    std::array<GtkSizeGroup*, ColumnCount> col{};
    for (GtkSizeGroup*& g : col)
        g = gtk_size_group_new(GTK_SIZE_GROUP_HORIZONTAL);
    auto new_row = [this] {
        GtkWidget* line = gtk_hbox_new(FALSE, 1);
        gtk_box_pack_start(GTK_BOX(content), line, FALSE, FALSE, 0);
        gtk_widget_show(line);
        return line;
    };

    GtkWidget* header = new_row();
    wrapped_cell_label(header, col[ColName], ui_text(TXT_COL_NAME), NAME_WIDTH);
    cell_label(header, col[ColConnected], ui_text(TXT_COL_CONNECTED_ID), ID_WIDTH);
    cell_label(header, col[ColRegistered], ui_text(TXT_COL_MEMORY_ID), ID_WIDTH);
    cell_label(header, col[ColStatus], "", STATUS_WIDTH);
    cell_label(header, col[ColActivate], "", ACTIVATE_COLUMN);
    cell_label(header, col[ColDelete], "", DELETE_COLUMN);
    GtkWidget* mode_title =
        wrapped_cell_label(header, col[ColMode], ui_text(TXT_COL_OPERATING_MODE), MODE_WIDTH);
    hseparator(content);
    std::vector<GtkWidget*> lines;
    std::vector<GtkWidget*> mode_boxes;
    // The cells of the mode column, the title's first.
    std::vector<GtkWidget*> mode_cells{gtk_widget_get_parent(mode_title)};

    for (int slot = 0; slot < MODULE_ROWS; ++slot) {
        const ModuleRowInfo& row_info = module_row_info(slot);
        Row& r = rows[slot];
        GtkWidget* line = new_row();
        lines.push_back(line);
        r.name = wrapped_cell_label(line, col[ColName], module_row_name(slot).c_str(), NAME_WIDTH);
        // The ID columns are wide enough for any ID from the start.
        r.connected = cell_label(line, col[ColConnected], "", ID_WIDTH);
        r.registered = cell_label(line, col[ColRegistered], "", ID_WIDTH);
        const int id_width = widest_id_width(r.connected) + COLUMN_GAP;
        if (id_width > ID_WIDTH) {
            for (GtkWidget* l : {r.connected, r.registered}) {
                GList* cell = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(l)));
                gtk_widget_set_size_request(GTK_WIDGET(cell->data), id_width, 0);  // the strut
                g_list_free(cell);
            }
        }
        r.status_icon = gtk_image_new();
        gtk_widget_set_size_request(r.status_icon, -1, ROW_HEIGHT_MODULES);
        gtk_box_pack_start(GTK_BOX(new_cell(line, col[ColStatus], STATUS_WIDTH)), r.status_icon,
                           TRUE, TRUE, 0);
        gtk_widget_show(r.status_icon);
        r.activate = cell_button(line, col[ColActivate], ui_text(TXT_ACTIVATE), ACTIVATE_WIDTH,
                                 ACTIVATE_COLUMN);
        r.remove =
            cell_button(line, col[ColDelete], ui_text(TXT_DELETE), DELETE_WIDTH, DELETE_COLUMN);
        connect_row<&AdditionalModulesWindow::activate>(r.activate, "clicked", this, slot);
        connect_row<&AdditionalModulesWindow::remove>(r.remove, "clicked", this, slot);
        if (row_info.fixed_only) {
            // The cable loom is always registered: no Activate or Delete.
            gtk_widget_hide(r.activate);
            gtk_widget_hide(r.remove);
        }
        if (!row_info.modes.empty()) {
            r.mode = gtk_combo_box_new_text();
            for (TextId t : row_info.modes)
                gtk_combo_box_append_text(GTK_COMBO_BOX(r.mode), ui_text(t));
            // The column's boxes share one width (see mode_box_width).
            gtk_widget_set_size_request(r.mode, mode_box_width(r.mode, all_modes()),
                                        ROW_HEIGHT_MODULES);
            ellipsize_modes(r.mode);
            mode_boxes.push_back(r.mode);
            GtkWidget* cell = new_cell(line, col[ColMode], MODE_WIDTH);
            mode_cells.push_back(cell);
            gtk_box_pack_start(GTK_BOX(cell), r.mode, FALSE, FALSE, 0);
            gtk_widget_show(r.mode);
            connect_row<&AdditionalModulesWindow::mode_changed>(r.mode, "changed", this, slot);
        } else {
            mode_cells.push_back(
                gtk_widget_get_parent(cell_label(line, col[ColMode], "", MODE_WIDTH)));
        }
        r.tool =
            cell_button(line, col[ColTool], ui_text(row_info.configure ? TXT_CONFIGURE : TXT_TEST),
                        TOOL_WIDTH, TOOL_WIDTH);
        connect_row<&AdditionalModulesWindow::open_tool>(r.tool, "clicked", this, slot);
        hseparator(content);
    }

    if (!modules.match.unlisted.empty()) {
        std::string line = ui_text(TXT_UNLISTED_DEVICES);
        for (size_t i = 0; i < modules.match.unlisted.size(); ++i) {
            if (i > 0)
                line += ",";
            line += " " + onewire_id_text(modules.match.unlisted[i]);
        }
        line += ".";
        unlisted_label = new_label(line.c_str());
        gtk_misc_set_alignment(GTK_MISC(unlisted_label), 0.0f, 0.5f);
        gtk_label_set_line_wrap(GTK_LABEL(unlisted_label), TRUE);
        gtk_label_set_line_wrap_mode(GTK_LABEL(unlisted_label), PANGO_WRAP_WORD_CHAR);
        gtk_box_pack_start(GTK_BOX(content), unlisted_label, FALSE, FALSE, 0);
    }

    // No wider than the main window: the mode boxes give up what the rows
    // need beyond it (the longer translations of the buttons), and the
    // column's title wraps within what is left.
    int row_width = 0;
    for (GtkWidget* line : lines) {
        GtkRequisition wanted;
        gtk_widget_size_request(line, &wanted);
        row_width = std::max(row_width, wanted.width);
    }
    if (row_width > MAIN_WIDTH && !mode_boxes.empty()) {
        gint box_width = 0;
        gtk_widget_get_size_request(mode_boxes.front(), &box_width, nullptr);
        box_width = std::max(box_width - (row_width - MAIN_WIDTH), MODE_MIN_WIDTH);
        for (GtkWidget* box : mode_boxes)
            gtk_widget_set_size_request(box, box_width, ROW_HEIGHT_MODULES);
        for (GtkWidget* cell : mode_cells) {
            GList* strut = gtk_container_get_children(GTK_CONTAINER(cell));  // the strut first
            gtk_widget_set_size_request(GTK_WIDGET(strut->data), box_width, 0);
            g_list_free(strut);
        }
        gtk_widget_set_size_request(mode_title, box_width - COLUMN_GAP, -1);
    }
    if (unlisted_label)
        gtk_widget_set_size_request(unlisted_label, std::min(row_width, MAIN_WIDTH), -1);

    for (GtkSizeGroup* g : col)
        g_object_unref(g);  // the cells keep their group

    GtkWidget* bottom = row_box(content);
    refresh_button = new_button(ui_text(TXT_REFRESH_LIST));
    gtk_box_pack_end(GTK_BOX(bottom), refresh_button, FALSE, FALSE, 0);
    g_signal_connect(refresh_button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                         static_cast<AdditionalModulesWindow*>(self)->refresh_modules_window();
                     }),
                     this);
    show_rows();
}

void AdditionalModulesWindow::show_rows()
{
    if (!modules_window)
        return;
    updating_ = true;
    for (int slot = 0; slot < MODULE_ROWS; ++slot) {
        Row& r = rows[slot];
        const ModuleRowView v = modules.row(slot);
        gtk_label_set_text(GTK_LABEL(r.connected),
                           onewire_id_text(modules.match.connected[slot]).c_str());
        gtk_label_set_text(GTK_LABEL(r.registered), onewire_id_text(v.registered).c_str());
        r.status = v.status;
        set_status_icon(r.status_icon, v.status);
        gtk_widget_set_sensitive(r.activate, v.activate);
        gtk_widget_set_sensitive(r.remove, v.remove);
        if (r.mode) {
            gtk_combo_box_set_active(GTK_COMBO_BOX(r.mode), v.mode_index);
            r.remembered_mode = v.mode_index;
            gtk_widget_set_sensitive(r.mode, v.remove);
        }
        gtk_widget_set_sensitive(r.tool, v.test);
    }
    updating_ = false;
}

void AdditionalModulesWindow::activate(int slot)
{
    const Row& r = rows[slot];
    const int chosen = r.mode ? gtk_combo_box_get_active(GTK_COMBO_BOX(r.mode)) : 0;
    const int mode = chosen < 0 ? 0 : chosen;
    // A module without a fixed ID may have left the bus: the window is
    // refreshed first, the rows (and the row's own button) built anew.
    if (!module_row_info(slot).fixed_id && !module_row_info(slot).fixed_only &&
        !refresh_modules_window())
        return;
    report(modules.activate_refreshed(slot, mode));
    show_rows();
}

void AdditionalModulesWindow::remove(int slot)
{
    if (close_module_window)
        close_module_window(slot);
    if (!modules_window)
        return;
    const Row& r = rows[slot];
    const int mode = r.mode ? gtk_combo_box_get_active(GTK_COMBO_BOX(r.mode)) : 0;
    report(modules.remove(slot, mode < 0 ? 0 : mode));
    show_rows();
}

void AdditionalModulesWindow::mode_changed(int slot)
{
    Row& r = rows[slot];
    // Only a person changes the selector, and only while it is live.
    if (updating_ || !r.mode || !gtk_widget_get_sensitive(r.mode))
        return;
    const int mode = gtk_combo_box_get_active(GTK_COMBO_BOX(r.mode));
    if (mode < 0 || mode == r.remembered_mode)
        return;
    r.remembered_mode = mode;
    report(modules.change_mode(slot, mode));
}

void AdditionalModulesWindow::open_tool(int slot)
{
    if (open_module_window)
        open_module_window(slot);
}

void AdditionalModulesWindow::on_destroyed(GtkWidget* widget, gpointer self)
{
    auto* w = static_cast<AdditionalModulesWindow*>(self);
    if (w->modules_window != widget)
        return;
    w->modules_window = nullptr;
    w->content = nullptr;
    w->rows = {};
    w->unlisted_label = w->refresh_button = nullptr;
    if (w->close_test_windows)
        w->close_test_windows();
}

}  // namespace qv
