#include "resources/logo_gtk.h"

#include <cstddef>

extern const unsigned char qv_logo_png[];
extern const std::size_t qv_logo_png_size;

namespace qv {

GtkWidget* new_logo_image()
{
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    GtkWidget* image = nullptr;
    if (loader && gdk_pixbuf_loader_write(loader, qv_logo_png, qv_logo_png_size, nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        image = gtk_image_new_from_pixbuf(gdk_pixbuf_loader_get_pixbuf(loader));
    } else {
        image = gtk_image_new();
    }
    if (loader)
        g_object_unref(loader);
    gtk_widget_show(image);
    return image;
}

}  // namespace qv
