/*
 * Shows the PIN stored in the unit in a small window with one entry, Save and Cancel, and writes
 * back what the user typed. open reads the PIN through ServicePin before any widget exists, so a
 * failed read leaves no window, while build creates the widgets and records them. save hands the
 * entry text to save_pin and turns the result into a message. close and the destroy handler clear
 * the widget pointers, so is_open and a later open see no dialog. register_service_pin keeps the
 * dialog in the registry and adds a Tools menu item shown only for an identified unit whose
 * firmware keeps a service PIN.
 */
#include "tools/service_pin_dialog_gtk.h"

#include <algorithm>

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "ui/escape_close_gtk.h"
#include "ui/widgets_gtk.h"

namespace qv {

namespace {

constexpr int LEAD_SPACER_WIDTH = 50;
constexpr int PIN_ENTRY_WIDTH = 80;
constexpr int PIN_ENTRY_HEIGHT = 40;
constexpr int ROW_PADDING = 5;
constexpr int BUTTON_WIDTH = 120;
constexpr int BUTTON_HEIGHT = 30;

}  // namespace

PinDialog::~PinDialog()
{
    // The destroy signal runs on_destroyed while this object is still whole, so the handler's
    // pointer is still valid when it clears the fields.
    close();
}

void PinDialog::open()
{
    // A second open only raises the window; the PIN is not read again and any digits typed so far
    // stay in the entry.
    if (pin_dialog) {
        gtk_window_present(GTK_WINDOW(pin_dialog));
        return;
    }
    // Without an open link nothing is read and nothing is shown, not even a message.
    if (!link_.is_open())
        return;
    // The read comes before build, so a failed read never leaves a half-built window behind.
    std::optional<std::string> text = pin.read_pin();
    if (!text) {
        dialogs_.show_message(ui_text(TXT_CONFIG_LOAD_ERROR));
        return;
    }
    build(*text);
    // Our copy of the PIN goes; the entry keeps the one it shows.
    std::fill(text->begin(), text->end(), '\0');
}

void PinDialog::build(const std::string& text)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    close_on_escape(window);
    gtk_window_set_title(GTK_WINDOW(window), ui_text(TXT_CHANGE_PIN));
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ALWAYS);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroyed), this);

    GtkWidget* rows = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), rows);

    GtkWidget* row = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(rows), row, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), sized_label("", LEAD_SPACER_WIDTH, -1), FALSE, FALSE, 0);
    GtkWidget* caption = gtk_label_new(ui_text(TXT_PIN));
    gtk_box_pack_start(GTK_BOX(row), caption, FALSE, FALSE, ROW_PADDING);
    entry = gtk_entry_new();
    // Typing beyond four characters is refused by the entry itself; shorter text still reaches
    // save_pin, which returns Invalid.
    gtk_entry_set_max_length(GTK_ENTRY(entry), PIN_ENTRY_MAX_LENGTH);
    gtk_widget_set_size_request(entry, PIN_ENTRY_WIDTH, PIN_ENTRY_HEIGHT);
    // The text comes from pin_text, where a stored byte outside 0-9 shows as "?"; saving that text
    // unchanged is refused as not four digits.
    gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
    gtk_box_pack_start(GTK_BOX(row), entry, FALSE, FALSE, ROW_PADDING);
    if (large_font_) {
        gtk_widget_modify_font(caption, large_font_);
        gtk_widget_modify_font(entry, large_font_);
    }

    GtkWidget* buttons = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(rows), buttons, FALSE, FALSE, 0);
    save_button = new_button(ui_text(TXT_SAVE));
    gtk_widget_set_size_request(save_button, BUTTON_WIDTH, BUTTON_HEIGHT);
    gtk_box_pack_start(GTK_BOX(buttons), save_button, FALSE, FALSE, 0);
    // The unary plus turns the captureless lambda into a plain function pointer that G_CALLBACK
    // can cast; this object travels as the user data.
    g_signal_connect(save_button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                         static_cast<PinDialog*>(self)->save();
                     }),
                     this);
    cancel_button = new_button(ui_text(TXT_CANCEL));
    gtk_widget_set_size_request(cancel_button, BUTTON_WIDTH, BUTTON_HEIGHT);
    gtk_box_pack_start(GTK_BOX(buttons), cancel_button, FALSE, FALSE, 0);
    g_signal_connect(cancel_button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                         static_cast<PinDialog*>(self)->close();
                     }),
                     this);

    // Recorded only once every widget exists, so is_open is true only for a complete dialog.
    pin_dialog = window;
    gtk_widget_show_all(window);
}

void PinDialog::save()
{
    // A click arriving after the window has gone does nothing.
    if (!pin_dialog)
        return;
    // The entry owns the text and save_pin only views it; it is read here, before close destroys
    // the entry.
    switch (pin.save_pin(gtk_entry_get_text(GTK_ENTRY(entry)))) {
    case PinSave::Invalid:
        dialogs_.show_message(ui_text(TXT_PIN_FOUR_DIGITS));
        return;  // the user corrects the text
    case PinSave::Saved: dialogs_.show_message(ui_text(TXT_PIN_SAVED)); break;
    case PinSave::WriteError: dialogs_.show_message(ui_text(TXT_WRITE_ERROR)); break;
    }
    // Saved and WriteError both end the dialog once their message is shown; only Invalid keeps it
    // open.
    close();
}

void PinDialog::close()
{
    if (pin_dialog)
        gtk_widget_destroy(pin_dialog);  // on_destroyed forgets it
}

void PinDialog::on_destroyed(GtkWidget* widget, gpointer self)
{
    auto* w = static_cast<PinDialog*>(self);
    // The pointers are cleared only for the window this object recorded; the destroy of any other
    // window leaves them alone.
    if (w->pin_dialog != widget)
        return;
    w->pin_dialog = nullptr;
    w->entry = nullptr;
    w->save_button = nullptr;
    w->cancel_button = nullptr;
}

void register_service_pin(Services& s, FeatureRegistry& r)
{
    // r.keep hands back a reference to the dialog it keeps, and the menu lambdas capture that
    // reference.
    PinDialog& d = r.keep(std::make_unique<PinDialog>(s.link, s.facts, s.dialogs, s.fonts.sans14));
    const UnitFacts& facts = s.facts;
    // Shown for a unit whose firmware has a service PIN; never for pages
    // prepared without a unit.
    r.add_menu_item({.menu = TXT_TOOLS,
                     .rank = 110,
                     .text = TXT_CHANGE_PIN,
                     .action = [&d] { d.open(); },
                     .needs_unit = true,
                     .visible =
                         [&facts](bool unit_identified) {
                             // The item stays hidden until the unit is identified, whatever
                             // firmware_version holds before that.
                             return unit_identified && has_service_pin(facts.firmware_version);
                         }});
}

}  // namespace qv
