/*
 * Builds the shared Pango font descriptions from a family list and a style-and-size suffix. create
 * fills them, and the destructor frees whichever were made, so a Fonts that was never created
 * frees nothing.
 */
#include "ui/fonts_gtk.h"

#include <initializer_list>
#include <string>

namespace qv {

namespace {

PangoFontDescription* font(const char* families, const char* style_and_size)
{
    // For example, SANS_FAMILIES with "Bold 10" gives "Liberation Sans,DejaVu Sans Bold 10".
    return pango_font_description_from_string(
        (std::string(families) + " " + style_and_size).c_str());
}

}  // namespace

void Fonts::create()
{
    sans9 = font(SANS_FAMILIES, "9");
    sans8 = font(SANS_FAMILIES, "8");
    sans7 = font(SANS_FAMILIES, "7");
    sans18 = font(SANS_FAMILIES, "18");
    sans12 = font(SANS_FAMILIES, "12");
    sans10_bold = font(SANS_FAMILIES, "Bold 10");
    sans14 = font(SANS_FAMILIES, "14");
    mono10 = font(MONO_FAMILIES, "10");
}

Fonts::~Fonts()
{
    for (PangoFontDescription* f :
         {sans9, sans8, sans7, sans18, sans12, sans10_bold, sans14, mono10})
        if (f)
            pango_font_description_free(f);
}

}  // namespace qv
