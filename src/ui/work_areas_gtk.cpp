/*
 * Works out the smallest screen size the program can count on. Each monitor of the default screen
 * is clipped to the desktop work area when one is published, or used whole otherwise, and the
 * resulting sizes go to screen_minima. The work area is read once and applied to every monitor.
 */
#include "ui/work_areas_gtk.h"

#include <gtk/gtk.h>

#include <vector>

namespace qv {

namespace {

// The desktop's work area (_NET_WORKAREA of the first desktop), if the
// window manager publishes one.
bool desktop_work_area(GdkScreen* screen, GdkRectangle& out)
{
    GdkWindow* root = gdk_screen_get_root_window(screen);
    GdkAtom type = GDK_NONE;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    if (!gdk_property_get(root, gdk_atom_intern("_NET_WORKAREA", FALSE),
                          gdk_atom_intern("CARDINAL", FALSE), 0, 4, FALSE, &type, &format, &length,
                          &data))
        return false;
    // Only 32-bit items with at least x, y, width and height are used. Otherwise the caller gets
    // false and every monitor counts whole.
    bool ok = format == 32 && length >= static_cast<gint>(4 * sizeof(long));
    if (ok) {
        // 32-bit properties arrive as longs.
        const long* v = reinterpret_cast<const long*>(data);
        out = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
               static_cast<int>(v[3])};
    }
    g_free(data);
    return ok;
}

}  // namespace

ScreenMinima display_screen_minima()
{
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen)
        return ScreenMinima{};
    GdkRectangle work{};
    const bool have_work = desktop_work_area(screen, work);
    std::vector<WorkArea> areas;
    for (int i = 0; i < gdk_screen_get_n_monitors(screen); ++i) {
        GdkRectangle mon{};
        gdk_screen_get_monitor_geometry(screen, i, &mon);
        GdkRectangle area = mon;
        // A monitor the work area does not touch makes the intersection empty, so that monitor
        // keeps its full geometry rather than counting as zero by zero.
        if (have_work && !gdk_rectangle_intersect(&mon, &work, &area))
            area = mon;
        areas.push_back({area.width, area.height});
    }
    return screen_minima(areas);
}

}  // namespace qv
