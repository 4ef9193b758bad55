#include "ui/fonts_gtk.h"

#include <initializer_list>

namespace qv {

void Fonts::create()
{
    arial9 = pango_font_description_from_string("Arial 9");
    arial8 = pango_font_description_from_string("Arial 8");
    arial7 = pango_font_description_from_string("Arial 7");
    arial18 = pango_font_description_from_string("Arial 18");
    arial12 = pango_font_description_from_string("Arial 12");
    arial10_bold = pango_font_description_from_string("Arial 10 Bold");
    arial14 = pango_font_description_from_string("Arial 14");
    courier10 = pango_font_description_from_string("Courier 10");
}

Fonts::~Fonts()
{
    for (PangoFontDescription* f :
         {arial9, arial8, arial7, arial18, arial12, arial10_bold, arial14, courier10})
        if (f)
            pango_font_description_free(f);
}

}  // namespace qv
