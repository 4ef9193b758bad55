/*
 * Builds and updates the VEV-IVADOR module window with GTK widgets. open_vev_ivador_window creates
 * the lamp columns, value labels, two indicators, a status line and seven command buttons, and
 * keeps every widget pointer in the class; each button carries its command code and sends it
 * through vev_ivador. vev_ivador_window_poll runs once per main-loop turn, and each valid status
 * view the link returns is painted by show, which re-sets button sensitivity only when the state
 * pair changes. on_destroyed nulls every pointer when the window goes, so is_open turns false and
 * show returns early.
 */
#include "modules/vev_ivador_window_gtk.h"

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "ui/escape_close_gtk.h"
#include "ui/widgets_gtk.h"

#include <algorithm>

namespace qv {

namespace {

constexpr int LAMP_WIDTH = 250, LAMP_HEIGHT = 30;
constexpr int COMMAND_WIDTH = 150, COMMAND_HEIGHT = 30;
constexpr int INDICATOR_SIZE = 21;

// Indicator images, drawn here: grey off, green on, yellow for the third
// state of PROGRAMMING.
GdkPixbuf* indicator_pixbuf(int image)
{
    // Index 0 is grey, 1 green, 2 yellow, each one RGBA value; image must be 0 to 2, the range
    // VevIvadorView.programming holds.
    const guint32 fills[] = {0x909090FF, 0x20C020FF, 0xF0F000FF};
    // A dark frame around an inner square: the subpixbuf shares p's pixels, so filling it colours
    // p's middle 17×17 area (21 - 4), and dropping its reference leaves p intact.
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, INDICATOR_SIZE, INDICATOR_SIZE);
    gdk_pixbuf_fill(p, 0x404040FF);
    GdkPixbuf* inner = gdk_pixbuf_new_subpixbuf(p, 2, 2, INDICATOR_SIZE - 4, INDICATOR_SIZE - 4);
    gdk_pixbuf_fill(inner, fills[image]);
    g_object_unref(inner);
    return p;
}

void set_indicator(GtkWidget* image, int state)
{
    GdkPixbuf* p = indicator_pixbuf(state);
    // The image widget takes its own reference, so this one is dropped right after.
    gtk_image_set_from_pixbuf(GTK_IMAGE(image), p);
    g_object_unref(p);
}

// Packs an indicator image, starting grey, and its label in a new row of box and hands the image
// back through icon; the callers here do not keep the returned row.
GtkWidget* indicator_row(GtkWidget* box, const char* text, GtkWidget*& icon)
{
    GtkWidget* row = gtk_hbox_new(FALSE, 5);
    gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 2);
    gtk_widget_show(row);
    icon = gtk_image_new();
    set_indicator(icon, 0);
    gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
    gtk_widget_show(icon);
    gtk_box_pack_start(GTK_BOX(row), new_label(text), FALSE, FALSE, 0);
    return row;
}

void colour_lamp(GtkWidget* lamp, LampColour colour)
{
    // Off removes the override, so the theme's colour comes back.
    if (colour == LampColour::Off) {
        gtk_widget_modify_bg(lamp, GTK_STATE_INSENSITIVE, nullptr);
        return;
    }
    // GdkColor is pixel, red, green, blue: red gives full red only, yellow full red and green. The
    // lamps are insensitive buttons, so only that state's background is set.
    GdkColor c{0, 0xFFFF, colour == LampColour::Yellow ? guint16(0xFFFF) : guint16(0), 0};
    gtk_widget_modify_bg(lamp, GTK_STATE_INSENSITIVE, &c);
}

}  // namespace

// Destroying the window runs on_destroyed, which clears the widget pointers before the object
// goes.
VevIvadorWindow::~VevIvadorWindow()
{
    close_vev_ivador_window();
}

void VevIvadorWindow::open_vev_ivador_window()
{
    // A set blocked hook that says true wins over everything, even over presenting a window that
    // is already open.
    if (blocked && blocked())
        return;
    if (vev_ivador_window) {
        gtk_window_present(GTK_WINDOW(vev_ivador_window));
        return;
    }
    // No window is built while the link is closed.
    if (!link_.is_open())
        return;
    GtkWidget* window = fixed_window(ui_text(TXT_MODULE_VEV_IVADOR));
    close_on_escape(window);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroyed), this);

    GtkWidget* outer = gtk_hbox_new(FALSE, 10);
    gtk_container_set_border_width(GTK_CONTAINER(outer), 10);
    gtk_container_add(GTK_CONTAINER(window), outer);
    gtk_widget_show(outer);

    // The lamps: 17 and 12 insensitive buttons in two columns.
    lamp_box = gtk_hbox_new(FALSE, 5);
    // lamp_box itself is not shown here, so the lamps stay hidden until toggle_more_info makes it
    // visible.
    gtk_box_pack_start(GTK_BOX(outer), lamp_box, FALSE, FALSE, 0);
    GtkWidget* columns[2] = {gtk_vbox_new(FALSE, 0), gtk_vbox_new(FALSE, 0)};
    // Lamps 0 to 16 go to the first column and 17 to 28 to the second. Each is insensitive so it
    // cannot be clicked, and its label is held black in that state so the text stays dark over any
    // lamp colour.
    for (int i = 0; i < VEV_IVADOR_LAMPS; ++i) {
        GtkWidget* lamp = new_button(VEV_IVADOR_STATUS_NAMES[i]);
        gtk_widget_set_size_request(lamp, LAMP_WIDTH, LAMP_HEIGHT);
        gtk_widget_set_sensitive(lamp, FALSE);
        GdkColor black{0, 0, 0, 0};
        gtk_widget_modify_fg(child_label(lamp), GTK_STATE_INSENSITIVE, &black);
        gtk_box_pack_start(GTK_BOX(columns[i < VEV_IVADOR_FIRST_COLUMN ? 0 : 1]), lamp, FALSE,
                           FALSE, 0);
        lamps[i] = lamp;
    }
    for (GtkWidget* c : columns) {
        gtk_box_pack_start(GTK_BOX(lamp_box), c, FALSE, FALSE, 0);
        gtk_widget_show(c);
    }

    GtkWidget* middle = gtk_vbox_new(FALSE, 2);
    gtk_box_pack_start(GTK_BOX(outer), middle, FALSE, FALSE, 0);
    gtk_widget_show(middle);
    // Four labels in the order of VevIvadorView.values: program, engine, temperature, trip; empty
    // until the first valid status.
    for (GtkWidget*& l : value_labels) {
        l = new_label("");
        gtk_misc_set_alignment(GTK_MISC(l), 0.0f, 0.5f);
        gtk_box_pack_start(GTK_BOX(middle), l, FALSE, FALSE, 0);
    }
    indicator_row(middle, ui_text(TXT_VEV_IVADOR_LED), led_icon);
    indicator_row(middle, ui_text(TXT_PROGRAMMING), programming_icon);
    status_label = new_label("");
    gtk_misc_set_alignment(GTK_MISC(status_label), 0.0f, 0.5f);
    gtk_box_pack_start(GTK_BOX(middle), status_label, FALSE, FALSE, 0);
    more_button = new_button(ui_text(TXT_MORE_INFO));
    gtk_box_pack_start(GTK_BOX(middle), more_button, FALSE, FALSE, 0);
    // Unary plus turns the captureless lambda into a plain function pointer for G_CALLBACK; self
    // is this window.
    g_signal_connect(more_button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                         static_cast<VevIvadorWindow*>(self)->toggle_more_info();
                     }),
                     this);

    // The command column: the buttons take its width, at least
    // COMMAND_WIDTH, more for a longer translation.
    GtkWidget* commands = gtk_vbox_new(FALSE, 2);
    gtk_box_pack_start(GTK_BOX(outer), commands, FALSE, FALSE, 0);
    gtk_widget_show(commands);
    // The strut asks for COMMAND_WIDTH and no height, so the vertical box is at least that wide,
    // and the buttons below, asking only for a height, fill its width.
    GtkWidget* strut = gtk_hbox_new(FALSE, 0);
    gtk_widget_set_size_request(strut, COMMAND_WIDTH, 0);
    gtk_box_pack_start(GTK_BOX(commands), strut, FALSE, FALSE, 0);
    gtk_widget_show(strut);
    for (int i = 0; i < VEV_IVADOR_COMMANDS; ++i) {
        GtkWidget* b = new_button(ui_text(TextId{VEV_IVADOR_COMMAND_CODES[i].text}));
        gtk_widget_set_size_request(b, -1, COMMAND_HEIGHT);
        gtk_box_pack_start(GTK_BOX(commands), b, FALSE, FALSE, 0);
        // Until the first valid status only PROGRAM REMOTE is live.
        gtk_widget_set_sensitive(b, i == VEV_IVADOR_PROGRAM_REMOTE);
        // The code rides on the button itself, so one callback serves all seven: it reads the code
        // back and hands it to vev_ivador.send.
        g_object_set_data(G_OBJECT(b), "code", GINT_TO_POINTER(VEV_IVADOR_COMMAND_CODES[i].code));
        g_signal_connect(
            b, "clicked", G_CALLBACK(+[](GtkButton* button, gpointer self) {
                const int code = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "code"));
                static_cast<VevIvadorWindow*>(self)->vev_ivador.send(static_cast<uint8_t>(code));
            }),
            this);
        buttons[i] = b;
    }
    // The lamps and QUERY wait for MORE INFO.
    gtk_widget_hide(buttons[VEV_IVADOR_QUERY]);
    // Each new window starts with the lamps hidden, both indicators marked off and no pair
    // applied, so the first valid status always applies vev_ivador_buttons.
    more_info = false;
    applied.reset();
    led_on = false;
    programming_image = 0;
    // Stored last, so is_open and show see the window only once it is fully built.
    vev_ivador_window = window;
    gtk_widget_show(window);
}

void VevIvadorWindow::toggle_more_info()
{
    if (!vev_ivador_window)
        return;
    // Flips the lamps and the QUERY button together and relabels the toggle between MORE INFO and
    // LESS INFO.
    more_info = !more_info;
    gtk_widget_set_visible(lamp_box, more_info);
    gtk_widget_set_visible(buttons[VEV_IVADOR_QUERY], more_info);
    gtk_label_set_text(GTK_LABEL(child_label(more_button)),
                       ui_text(more_info ? TXT_LESS_INFO : TXT_MORE_INFO));
}

void VevIvadorWindow::close_vev_ivador_window()
{
    // Only destroys; the pointers are cleared by on_destroyed, which the destroy signal runs.
    if (vev_ivador_window)
        gtk_widget_destroy(vev_ivador_window);
}

void VevIvadorWindow::vev_ivador_window_poll()
{
    // poll asks for the status on its own schedule and gives a view only for a valid status frame
    // this turn; otherwise nothing on screen changes.
    if (std::optional<VevIvadorView> v = vev_ivador.poll())
        show(*v);
}

void VevIvadorWindow::show(const VevIvadorView& v)
{
    if (!vev_ivador_window)
        return;
    // Lamps the frame did not reach keep their last colour.
    for (int i = 0; i < VEV_IVADOR_LAMPS; ++i)
        if (v.lamp_set[i])
            colour_lamp(lamps[i], v.lamps[i]);
    for (size_t i = 0; i < value_labels.size(); ++i)
        gtk_label_set_text(GTK_LABEL(value_labels[i]), v.values[i].c_str());
    led_on = v.led;
    set_indicator(led_icon, v.led ? 1 : 0);
    programming_image = v.programming;
    set_indicator(programming_icon, v.programming);
    // The buttons are re-set only when this pair differs from the one last applied;
    // sensitivity_applied counts those times.
    const std::pair<VevIvadorState, bool> pair{v.state, v.state == VevIvadorState::NotResponding};
    if (applied != pair) {
        const auto on = vev_ivador_buttons(v.state);
        for (int i = 0; i < VEV_IVADOR_COMMANDS; ++i)
            gtk_widget_set_sensitive(buttons[i], on[i]);
        applied = pair;
        ++sensitivity_applied;
    }
    gtk_label_set_text(GTK_LABEL(status_label), v.status_text.c_str());
}

void VevIvadorWindow::on_destroyed(GtkWidget* widget, gpointer self)
{
    auto* w = static_cast<VevIvadorWindow*>(self);
    // A destroy signal for any widget other than the current window changes nothing.
    if (w->vev_ivador_window != widget)
        return;
    w->vev_ivador_window = w->lamp_box = w->led_icon = w->programming_icon = w->status_label =
        w->more_button = nullptr;
    // With every pointer null, is_open is false and show returns early until a new window is
    // built.
    w->lamps.fill(nullptr);
    w->value_labels.fill(nullptr);
    w->buttons.fill(nullptr);
}

}  // namespace qv
