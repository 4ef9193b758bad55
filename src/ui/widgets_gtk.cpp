#include "ui/widgets_gtk.h"

namespace qv {

GtkWidget* new_label(const char* text)
{
    GtkWidget* l = gtk_label_new(text);
    gtk_widget_show(l);
    return l;
}

GtkWidget* sized_label(const char* text, int width, int height)
{
    GtkWidget* l = new_label(text);
    gtk_widget_set_size_request(l, width, height);
    return l;
}

GtkWidget* font_label(const char* text, PangoFontDescription* font)
{
    GtkWidget* l = new_label(text);
    if (font)
        gtk_widget_modify_font(l, font);
    return l;
}

GtkWidget* new_button(const char* text)
{
    GtkWidget* b = gtk_button_new();
    gtk_container_add(GTK_CONTAINER(b), new_label(text));
    gtk_widget_show(b);
    return b;
}

GtkWidget* wide_button(const char* text)
{
    GtkWidget* b = new_button(text);
    gtk_widget_set_size_request(b, WIDE_BUTTON_WIDTH, WIDE_BUTTON_HEIGHT);
    return b;
}

GtkWidget* new_menu_item(const char* text)
{
    GtkWidget* item = gtk_menu_item_new();
    GtkWidget* l = new_label(text);
    gtk_misc_set_alignment(GTK_MISC(l), 0.0f, 0.5f);
    gtk_container_add(GTK_CONTAINER(item), l);
    gtk_widget_show(item);
    return item;
}

GtkWidget* child_label(GtkWidget* bin)
{
    return gtk_bin_get_child(GTK_BIN(bin));
}

GdkColor colour_from_rgb(unsigned rgb)
{
    GdkColor c{};
    c.red = static_cast<guint16>(((rgb >> 16) & 0xFF) * 257);
    c.green = static_cast<guint16>(((rgb >> 8) & 0xFF) * 257);
    c.blue = static_cast<guint16>((rgb & 0xFF) * 257);
    return c;
}

}  // namespace qv
