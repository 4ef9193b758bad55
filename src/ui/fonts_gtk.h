// The eight shared fonts, created once at start-up and freed with the
// program.
#pragma once
#include <gtk/gtk.h>

namespace qv {

struct Fonts {
    Fonts() = default;
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    void create();

    PangoFontDescription* arial9 = nullptr;
    PangoFontDescription* arial8 = nullptr;
    PangoFontDescription* arial7 = nullptr;
    PangoFontDescription* arial18 = nullptr;
    PangoFontDescription* arial12 = nullptr;
    PangoFontDescription* arial10_bold = nullptr;
    PangoFontDescription* arial14 = nullptr;
    PangoFontDescription* courier10 = nullptr;
};

}  // namespace qv
