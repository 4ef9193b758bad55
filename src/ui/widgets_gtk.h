// One-line constructors for the widgets in the program's standard sizes.
// Each shows the widget it creates.
#pragma once
#include <gtk/gtk.h>

namespace qv {

// Standard sizes (pixels).
constexpr int CAPTION_WIDTH = 400, CAPTION_HEIGHT = 20;
constexpr int ENTRY_WIDTH = 150, ENTRY_HEIGHT = 20;
constexpr int WIDE_BUTTON_WIDTH = 200, WIDE_BUTTON_HEIGHT = 30;
constexpr int ROW_HEIGHT = 27;

GtkWidget* new_label(const char* text);
// A label with a size request; empty ones serve as spacers.
GtkWidget* sized_label(const char* text, int width, int height);
GtkWidget* font_label(const char* text, PangoFontDescription* font);
GtkWidget* new_button(const char* text);
GtkWidget* wide_button(const char* text);
// A menu item holding a left-aligned label.
GtkWidget* new_menu_item(const char* text);
// The label inside a button or menu item.
GtkWidget* child_label(GtkWidget* bin);

// The colour of a 24-bit RGB value, each component widened c * 257.
GdkColor colour_from_rgb(unsigned rgb);

}  // namespace qv
