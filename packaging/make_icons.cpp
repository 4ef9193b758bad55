// Build tool: the program's logo as the square hicolor icons of the desktop
// entry, one PNG per size, the logo scaled to fit and centred on a
// transparent square.
//
//   make_icons LOGO.png OUTPUT_FOLDER SIZE...
// writes OUTPUT_FOLDER/SIZExSIZE/apps/quorvelix.png for every SIZE.
#include <sys/stat.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_icons LOGO.png OUTPUT_FOLDER SIZE...\n");
        return 2;
    }
    GError* error = nullptr;
    GdkPixbuf* logo = gdk_pixbuf_new_from_file(argv[1], &error);
    if (!logo) {
        std::fprintf(stderr, "make_icons: %s\n", error ? error->message : argv[1]);
        return 1;
    }
    const int w = gdk_pixbuf_get_width(logo);
    const int h = gdk_pixbuf_get_height(logo);
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "make_icons: bad size %s\n", argv[i]);
            return 2;
        }
        const double scale = w > h ? double(size) / w : double(size) / h;
        const int sw = std::max(1, int(w * scale + 0.5));
        const int sh = std::max(1, int(h * scale + 0.5));
        GdkPixbuf* square = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
        gdk_pixbuf_fill(square, 0x00000000);
        const int x = (size - sw) / 2;
        const int y = (size - sh) / 2;
        gdk_pixbuf_composite(logo, square, x, y, sw, sh, x, y, scale, scale, GDK_INTERP_HYPER, 255);
        std::string folder = std::string(argv[2]) + "/" + argv[i] + "x" + argv[i];
        mkdir(argv[2], 0755);
        mkdir(folder.c_str(), 0755);
        folder += "/apps";
        mkdir(folder.c_str(), 0755);
        const std::string file = folder + "/quorvelix.png";
        if (!gdk_pixbuf_save(square, file.c_str(), "png", &error, nullptr)) {
            std::fprintf(stderr, "make_icons: %s\n", error ? error->message : file.c_str());
            return 1;
        }
        g_object_unref(square);
    }
    g_object_unref(logo);
    return 0;
}
