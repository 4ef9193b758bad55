/*
 * Builds the signal monitor window and keeps its 96 tiles coloured from the monitor's changes.
 * open resets the monitor's remembered bits before building, so the remembered state matches the
 * dark new tiles and the first reply paints every lit bit. build_grid makes one half of the tiles
 * and stores each one in tiles under its bit number, which is where paint finds it.
 * signal_monitor_poll does nothing once the window is gone, and on_destroyed forgets the window
 * and its tiles. register_signal_monitor adds the panel button, a closer and a poll routine gated
 * on is_open.
 */
#include "tools/signal_monitor_window_gtk.h"

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "ui/escape_close_gtk.h"
#include "ui/widgets_gtk.h"

#include <algorithm>

namespace qv {

namespace {

constexpr int TILE_WIDTH = 160;
constexpr int TILE_HEIGHT = 25;
constexpr int GRID_COLUMNS = 6;
constexpr int COLUMN_SPACING = 3;
// Six columns of eight bits: 48 per grid, so the lower grid starts at bit 48.
constexpr int BITS_PER_GRID = GRID_COLUMNS * 8;

}  // namespace

SignalMonitorWindow::~SignalMonitorWindow()
{
    close();
}

void SignalMonitorWindow::open()
{
    // Raising keeps the tiles and the remembered bits as they are.
    if (signal_monitor_window) {
        gtk_window_present(GTK_WINDOW(signal_monitor_window));
        return;
    }
    if (!link_.is_open())
        return;

    // Without this reset, bits still on from an earlier window would count as unchanged, and their
    // new tiles would stay dark.
    monitor.clear();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    close_on_escape(window);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ALWAYS);
    gtk_window_set_title(GTK_WINDOW(window), ui_text(TXT_SIGNAL_MONITOR));
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroyed), this);

    GtkWidget* box = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show(box);
    gtk_box_pack_start(GTK_BOX(box), build_grid(0), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), sized_label("", SPACER_SIZE, SPACER_SIZE), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), build_grid(BITS_PER_GRID), FALSE, FALSE, 0);

    signal_monitor_window = window;
    gtk_widget_show(window);
}

GtkWidget* SignalMonitorWindow::build_grid(int first_bit)
{
    // The names are drawn black whatever colour the tile has.
    static const GdkColor BLACK{0, 0, 0, 0};
    GtkWidget* grid = gtk_hbox_new(FALSE, COLUMN_SPACING);
    for (int c = 0; c < GRID_COLUMNS; ++c) {
        GtkWidget* column = gtk_vbox_new(FALSE, 0);
        gtk_box_pack_start(GTK_BOX(grid), column, FALSE, FALSE, 0);
        for (int r = 0; r < 8; ++r) {
            // Column c is one byte, with bit 0 at the top: in the lower grid, column 2 row 0 is 48
            // + 16 + 0 = 64, "AUX_SET".
            const int bit = first_bit + 8 * c + r;
            const char* name = signal_table[bit].name;
            GtkWidget* label = gtk_label_new(name ? name : "");
            if (font_)
                gtk_widget_modify_font(label, font_);
            gtk_widget_modify_fg(label, GTK_STATE_NORMAL, &BLACK);
            GtkWidget* frame = gtk_frame_new(nullptr);
            gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_OUT);
            gtk_container_add(GTK_CONTAINER(frame), label);
            // The event box gives the tile its own background for paint to colour; a framed label
            // alone draws none.
            GtkWidget* tile = gtk_event_box_new();
            gtk_container_add(GTK_CONTAINER(tile), frame);
            // 160 x 25, wider only for a name that needs it.
            GtkRequisition natural{};
            // The natural size is asked for once the label is inside, so the width of a long name
            // counts.
            gtk_widget_size_request(tile, &natural);
            gtk_widget_set_size_request(tile, std::max(TILE_WIDTH, natural.width), TILE_HEIGHT);
            gtk_box_pack_start(GTK_BOX(column), tile, FALSE, FALSE, 0);
            tiles[bit] = tile;
        }
    }
    gtk_widget_show_all(grid);
    return grid;
}

void SignalMonitorWindow::close()
{
    if (signal_monitor_window)
        gtk_widget_destroy(signal_monitor_window);  // on_destroyed forgets it
}

void SignalMonitorWindow::signal_monitor_poll()
{
    // A poll after the window has closed sends no request and paints nothing.
    if (!signal_monitor_window)
        return;
    for (const SignalChange& change : monitor.signal_monitor_poll())
        paint(change.bit, change.on);
}

void SignalMonitorWindow::paint(int bit, bool on)
{
    if (on) {
        // rgb is 0xRRGGBB; the tile keeps this colour until the bit goes off.
        GdkColor colour = colour_from_rgb(signal_table[bit].rgb);
        gtk_widget_modify_bg(tiles[bit], GTK_STATE_NORMAL, &colour);
    } else {
        // No colour gives the tile back to the theme.
        gtk_widget_modify_bg(tiles[bit], GTK_STATE_NORMAL, nullptr);
    }
    // Counts every paint, on or off, across all windows; open does not reset it.
    ++tile_repaints;
}

void SignalMonitorWindow::on_destroyed(GtkWidget* widget, gpointer self)
{
    auto* w = static_cast<SignalMonitorWindow*>(self);
    if (w->signal_monitor_window != widget)
        return;
    w->signal_monitor_window = nullptr;
    // The tiles die with the window, so their pointers are forgotten with it.
    w->tiles.fill(nullptr);
}

void register_signal_monitor(Services& s, FeatureRegistry& r)
{
    SignalMonitorWindow& w = r.keep(std::make_unique<SignalMonitorWindow>(s.link, s.fonts.sans8));
    r.add_tool_button({.rank = 10, .text = TXT_SIGNAL_MONITOR, .action = [&w] { w.open(); }});
    r.add_tool_window({20, "signal monitor", [&w] { w.close(); }});
    // Besides the session, the poll depends on is_open, and signal_monitor_poll still checks the
    // window itself.
    r.add_poll({10, "signal_monitor_poll", while_running(s.session, [&w] { return w.is_open(); }),
                [&w] { w.signal_monitor_poll(); }});
}

}  // namespace qv
