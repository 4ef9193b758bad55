/*
 * Draws the radio icons pixel by pixel into 33 x 33 RGBA pixbufs and caches each pixbuf under a
 * key, so an icon is drawn once and later calls only wrap it in a new image widget. Each public
 * function builds a key whose first number picks the icon kind (0 buttons, 1 types, 2 levels, 3
 * signals) and passes its drawing function to image_of. image_of runs that function on a Canvas
 * only on a cache miss.
 */
#include "radio/radio_icons_gtk.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <tuple>

namespace qv {

namespace {

constexpr int S = RADIO_ICON_SIZE;

// RGB colours of the icons.
constexpr uint32_t GREY = 0xA0A0A0, DARK = 0x404040, RED = 0xE02020, GREEN = 0x20B040,
                   YELLOW = 0xE0C020, BLUE = 0x2060E0, ORANGE = 0xF08020, WHITE = 0xFFFFFF;

// A 33 x 33 RGBA drawing surface on a pixbuf.
class Canvas {
public:
    // Every pixel starts fully transparent, so only drawn pixels show.
    Canvas() : pixbuf_(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, S, S))
    {
        gdk_pixbuf_fill(pixbuf_, 0x00000000);  // transparent
    }
    GdkPixbuf* release() { return pixbuf_; }

    void dot(int x, int y, uint32_t rgb)
    {
        // Points off the canvas are dropped, so shapes may reach past its edges.
        if (x < 0 || y < 0 || x >= S || y >= S)
            return;
        // Rows are rowstride bytes apart, which may be more than 4 x 33, and each pixel is four
        // bytes in the order R, G, B, A.
        guchar* p = gdk_pixbuf_get_pixels(pixbuf_) + y * gdk_pixbuf_get_rowstride(pixbuf_) + x * 4;
        p[0] = static_cast<guchar>(rgb >> 16);
        p[1] = static_cast<guchar>(rgb >> 8);
        p[2] = static_cast<guchar>(rgb);
        p[3] = 0xFF;
    }
    void rect(int x0, int y0, int x1, int y1, uint32_t rgb)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                dot(x, y, rgb);
    }
    void frame(int x0, int y0, int x1, int y1, uint32_t rgb)
    {
        rect(x0, y0, x1, y0, rgb);
        rect(x0, y1, x1, y1, rgb);
        rect(x0, y0, x0, y1, rgb);
        rect(x1, y0, x1, y1, rgb);
    }
    void disc(int cx, int cy, int r, uint32_t rgb)
    {
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    dot(x, y, rgb);
    }
    void ring(int cx, int cy, int r, uint32_t rgb)
    {
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x) {
                const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                // Only points between radius r - 2 and r are drawn, which gives a band about two
                // pixels wide.
                if (d <= r * r && d >= (r - 2) * (r - 2))
                    dot(x, y, rgb);
            }
    }
    // An upward triangle with its top at (cx, y0) and base at y1.
    void triangle(int cx, int y0, int y1, uint32_t rgb)
    {
        for (int y = y0; y <= y1; ++y) {
            // The half width grows by two pixels every three rows: with y0 at 4 and y1 at 28, the
            // base spans cx - 16 to cx + 16.
            const int half = (y - y0) * 2 / 3;
            rect(cx - half, y, cx + half, y, rgb);
        }
    }

private:
    GdkPixbuf* pixbuf_;
};

using Key = std::tuple<int, int, int>;

GtkWidget* image_of(const Key& key, void (*draw)(Canvas&, const Key&))
{
    static std::map<Key, GdkPixbuf*> cache;  // kept for the life of the program
    // operator[] inserts a null pointer for a new key, which marks the miss; the new pixbuf is
    // then stored through the reference.
    GdkPixbuf*& pixbuf = cache[key];
    if (!pixbuf) {
        Canvas c;
        draw(c, key);
        pixbuf = c.release();
    }
    GtkWidget* image = gtk_image_new_from_pixbuf(pixbuf);
    gtk_widget_set_size_request(image, S, S);
    gtk_widget_show(image);
    return image;
}

void draw_button(Canvas& c, const Key& key)
{
    const int type = std::get<1>(key);
    // The third key value packs position << 8 | image: position 1 with image value 3 is 259, which
    // splits back into 1 and 3.
    const int position = std::get<2>(key) >> 8;
    const auto image = static_cast<IconImage>(std::get<2>(key) & 0xFF);
    const bool state_device = is_state_device(type);
    if (image == IconImage::Empty)
        return;
    // Positions 0 and 1 of a state device show states; higher positions fall through to the round
    // buttons.
    if (state_device && position < 2) {
        // States: a square whose filling tells the state; type 4 draws
        // its own bar for states 1 and 2 (its 2 is the others' 1).
        uint32_t fill = GREY;
        switch (image) {
        case IconImage::State1: fill = type == 4 ? ORANGE : GREEN; break;
        case IconImage::State2: fill = type == 4 ? GREEN : YELLOW; break;
        case IconImage::State3: fill = RED; break;
        default: break;
        }
        c.rect(5, 5, 27, 27, fill);
        c.frame(5, 5, 27, 27, DARK);
        if (type == 4 && (image == IconImage::State1 || image == IconImage::State2))
            c.rect(14, 8, 18, 24, WHITE);
        return;
    }
    const uint32_t fill = image == IconImage::Active      ? RED
                          : image == IconImage::Alternate ? BLUE
                                                          : GREY;
    // Type 2 at position 0 gets the key shape; every other button is a ringed disc.
    if (type == 2 && position == 0) {
        // A single-button tag: a rounded key shape.
        c.disc(16, 12, 8, fill);
        c.rect(13, 18, 19, 29, fill);
        c.ring(16, 12, 8, DARK);
        return;
    }
    // A disc of radius 12 at the centre, then position + 1 white pips 4 pixels apart: position 2
    // puts pips at x 9, 13 and 17.
    c.disc(16, 16, 12, fill);
    c.ring(16, 16, 12, DARK);
    // Pips tell the positions apart.
    for (int k = 0; k <= position; ++k)
        c.disc(9 + k * 4, 16, 1, WHITE);
}

void draw_type(Canvas& c, const Key& key)
{
    switch (static_cast<TypeIcon>(std::get<1>(key))) {
    case TypeIcon::Type1Variant2:
        c.rect(9, 3, 23, 29, DARK);
        c.disc(16, 11, 3, RED);
        c.disc(16, 21, 3, GREY);
        break;
    case TypeIcon::Type1Variant3:
        c.rect(9, 3, 23, 29, BLUE);
        c.disc(16, 11, 3, WHITE);
        c.disc(16, 21, 3, WHITE);
        break;
    case TypeIcon::Type2:
        c.disc(16, 16, 12, GREEN);
        c.disc(16, 16, 4, WHITE);
        break;
    case TypeIcon::Type2Variant4: c.disc(16, 16, 12, ORANGE); break;
    case TypeIcon::Type3:
        c.rect(6, 8, 26, 24, DARK);
        c.disc(16, 16, 5, YELLOW);
        break;
    case TypeIcon::Type4:
        c.rect(8, 3, 24, 29, GREY);
        c.rect(19, 15, 21, 18, DARK);
        break;
    case TypeIcon::Type5: c.triangle(16, 4, 28, BLUE); break;
    case TypeIcon::Type6:
        c.triangle(16, 4, 28, RED);
        c.rect(15, 14, 17, 22, WHITE);
        break;
    case TypeIcon::Default:
        c.frame(6, 6, 26, 26, DARK);
        c.rect(14, 10, 18, 22, DARK);
        break;
    }
}

void draw_level(Canvas& c, const Key& key)
{
    const int level = std::get<1>(key);
    if (level == LEVEL_NONE)
        return;
    if (level == LEVEL_SPECIAL) {
        // The special level shows a frame with a red cross made of two ten-pixel diagonals.
        c.frame(4, 10, 27, 22, DARK);
        for (int i = 0; i < 10; ++i) {
            c.dot(11 + i, 11 + i, RED);
            c.dot(21 - i, 11 + i, RED);
        }
        return;
    }
    // A battery with five cells, `level` of them filled.
    c.frame(3, 10, 28, 22, DARK);
    c.rect(29, 13, 30, 19, DARK);
    // Level 1 is red, level 2 yellow, and 3 or more green; level 0 draws an empty battery. Each
    // cell is four pixels wide on a five-pixel pitch.
    const uint32_t fill = level <= 1 ? RED : level <= 2 ? YELLOW : GREEN;
    for (int k = 0; k < level; ++k)
        c.rect(5 + k * 5, 12, 8 + k * 5, 20, fill);
}

void draw_signal(Canvas& c, const Key& key)
{
    const int step = std::get<1>(key);
    if (step < 0)
        return;
    // Five bars; the strongest signal (step 0) fills all of them.
    const int filled = 5 - step;
    // Bar k is 5 + 5k pixels high on a common base at y 29; step 2 fills the three shortest bars
    // and greys the rest.
    for (int k = 0; k < 5; ++k) {
        const int height = 5 + k * 5;
        c.rect(3 + k * 6, 29 - height, 6 + k * 6, 29, k < filled ? GREEN : GREY);
    }
}

}  // namespace

GtkWidget* radio_button_icon(int type, int position, IconImage image)
{
    // Only what changes the drawing goes into the key.
    const int shape_type = is_state_device(type) ? type : (type == 2 ? 2 : 1);
    // A non-state type other than 2 becomes 1 in the key, so those types share one cached pixbuf
    // per position and image; state devices keep their own type because draw_button tests it.
    return image_of({0, shape_type, position << 8 | static_cast<int>(image)}, draw_button);
}

GtkWidget* radio_type_icon(TypeIcon icon)
{
    return image_of({1, static_cast<int>(icon), 0}, draw_type);
}

GtkWidget* radio_level_icon(int level)
{
    return image_of({2, level, 0}, draw_level);
}

GtkWidget* radio_signal_icon(int step)
{
    return image_of({3, step, 0}, draw_signal);
}

}  // namespace qv
