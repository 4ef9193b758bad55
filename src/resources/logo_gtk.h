#pragma once
#include <gtk/gtk.h>

namespace qv {

// The program logo, from the image data compiled into the program.
GtkWidget* new_logo_image();

}  // namespace qv
