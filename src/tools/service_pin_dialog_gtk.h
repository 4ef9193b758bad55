// The "Change emergency/service PIN" dialog, reached from the Tools menu for
// units with firmware 4.18 or later: shows the PIN stored in the unit and
// stores a new one.
#pragma once
#include <gtk/gtk.h>

#include "link/link.h"
#include "link/unit_facts.h"
#include "tools/service_pin.h"
#include "ui/dialogs_gtk.h"
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

constexpr int PIN_ENTRY_MAX_LENGTH = 4;

class PinDialog {
public:
    // `large_font` is the shared font of the tool windows' large texts;
    // null keeps the theme's.
    PinDialog(Link& link, const UnitFacts& facts, Dialogs& dialogs,
              PangoFontDescription* large_font = nullptr)
        : pin(link, facts), link_(link), dialogs_(dialogs), large_font_(large_font)
    {
    }
    ~PinDialog();
    PinDialog(const PinDialog&) = delete;
    PinDialog& operator=(const PinDialog&) = delete;

    // The menu item: raises the dialog when it exists; otherwise, while a
    // programmer is open, reads the PIN and shows it ("Configuration load
    // error." and no dialog when the read fails).
    void open();
    // Destroys the dialog if it exists.
    void close();
    bool is_open() const { return pin_dialog != nullptr; }

    // "Save": a text that is not four digits is refused and the dialog
    // stays; otherwise the PIN is written and the dialog closes, with
    // "PIN is saved" or "Write error!".
    void save();

    GtkWidget* pin_dialog = nullptr;
    GtkWidget* entry = nullptr;
    GtkWidget* save_button = nullptr;
    GtkWidget* cancel_button = nullptr;
    ServicePin pin;

    // Set by the program to the shared large font once the fonts exist.
    void set_large_font(PangoFontDescription* font) { large_font_ = font; }

private:
    static void on_destroyed(GtkWidget* widget, gpointer self);
    void build(const std::string& text);

    Link& link_;
    Dialogs& dialogs_;
    PangoFontDescription* large_font_;
};

// Keeps the PinDialog behind the Tools menu's PIN item. The settings pages
// show that item for firmware with a service PIN.
void register_service_pin(Services& s, FeatureRegistry& r);

}  // namespace qv
