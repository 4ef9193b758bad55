// The eight shared fonts, created once at start-up and freed with the
// program.
//
// Each names its family with a fallback behind it: Liberation Sans (and
// Liberation Mono) have the widths the windows are laid out for and carry
// the Latin, Cyrillic and Greek letters of every language; DejaVu stands in
// where Liberation is missing. A plain "Arial" goes to whatever the desktop
// maps it to, and some of those draw Greek letters with accents as wrong
// glyphs.
#pragma once
#include <gtk/gtk.h>

namespace qv {

// The families the shared fonts ask for, first choice first.
inline constexpr const char* SANS_FAMILIES = "Liberation Sans,DejaVu Sans";
inline constexpr const char* MONO_FAMILIES = "Liberation Mono,DejaVu Sans Mono";

struct Fonts {
    Fonts() = default;
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    void create();

    PangoFontDescription* sans9 = nullptr;        // font labels
    PangoFontDescription* sans8 = nullptr;        // small texts of tool windows
    PangoFontDescription* sans7 = nullptr;        // smallest texts of tool windows
    PangoFontDescription* sans18 = nullptr;       // status and mode labels
    PangoFontDescription* sans12 = nullptr;       // serial label
    PangoFontDescription* sans10_bold = nullptr;  // bold captions
    PangoFontDescription* sans14 = nullptr;       // large texts of tool windows
    PangoFontDescription* mono10 = nullptr;       // fixed-pitch texts (console, hex data)
};

}  // namespace qv
