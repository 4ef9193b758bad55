// The red change marks: a control whose value differs from the one read
// from the unit is drawn in red, and so is the Save button of the tools
// panel, until the next load or save clears it.
//
// Typical use in a settings page (the loaded value is the page's own):
//
//   g_signal_connect(combo, "changed", G_CALLBACK(+[](GtkComboBox* c, gpointer d) {
//       auto* page = static_cast<Page*>(d);
//       check_combo(GTK_WIDGET(c), page->loaded_mode, page->save_mark);
//   }), this);
//
// and after each load or successful write: run every check, then
// save_mark.clear().
#pragma once
#include <gtk/gtk.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace qv {

// The highlight colour: red 0xFFFF, green 0, blue 0.
GdkColor change_colour();

// The Save button's change mark, shared by the settings pages and the
// tools panel. The tools panel sets the button when it builds it; when the
// button is destroyed the reference empties by itself, and with no button
// (no unit connected) marking does nothing.
class SaveMark {
public:
    SaveMark() = default;
    ~SaveMark();
    SaveMark(const SaveMark&) = delete;
    SaveMark& operator=(const SaveMark&) = delete;

    // The Save button (or nullptr to forget it). A new button starts
    // unmarked.
    void set_button(GtkWidget* button);
    GtkWidget* save_button() const { return save_button_; }

    // Colours the Save button's label red (normal state).
    void mark();
    // Restores the label's default colour. Only a load or a save calls it:
    // a control that returns to its loaded value leaves the mark alone.
    void clear();
    // Whether the button is marked now (false without a button).
    bool marked() const { return save_button_ && marked_; }

private:
    GtkWidget* save_button_ = nullptr;
    bool marked_ = false;
};

// Each checker compares a control's value with the value read from the
// unit. Different: the control is painted red and the Save mark set.
// Equal: the control gets its default colours back (the Save mark stays).
// Each returns true when the values differ.

// A combo box: its active index (-1 for none) against `stored`. Paints the
// combo's child text in the normal and selected states.
bool check_combo(GtkWidget* combo, int stored, SaveMark& save);
// An entry: its text read as a decimal integer (read_decimal: optional
// sign, digits up to the first other character, empty is 0) against
// `stored`. Paints the entry text.
bool check_number_entry(GtkWidget* entry, int64_t stored, SaveMark& save);
// An entry: its text against `stored`. Paints the entry text.
bool check_text_entry(GtkWidget* entry, std::string_view stored, SaveMark& save);
// A radio pair or triple: active_index against `stored`. Paints each
// button and its label in the normal, active, prelight and insensitive
// states.
bool check_radios(std::span<GtkWidget* const> buttons, int stored, SaveMark& save);

}  // namespace qv
