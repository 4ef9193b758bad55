/*
 * Compares form controls with the values loaded from the unit and paints each one red or back to
 * its theme colour. It also keeps the Save button's label marked through SaveMark. Each checker
 * reads its control, paints it through paint_fg or paint_text, then hands the result to conclude,
 * which can only ever set the Save mark. Clearing the mark is left to SaveMark::clear after a load
 * or save. SaveMark holds the button through a GObject weak pointer, so once the button is
 * destroyed save_button_ empties itself and mark and clear do nothing.
 */
#include "ui/change_marks_gtk.h"

#include <initializer_list>

#include "platform/decimal_text.h"
#include "ui/widgets_gtk.h"

namespace qv {

GdkColor change_colour()
{
    return colour_from_rgb(0xFF0000);
}

namespace {

// gtk_widget_modify_* with a null colour undoes the override, which gives
// the theme's colour back.
void paint_fg(GtkWidget* w, std::initializer_list<GtkStateType> states, bool red)
{
    if (!w)
        return;
    const GdkColor c = change_colour();
    for (GtkStateType s : states)
        gtk_widget_modify_fg(w, s, red ? &c : nullptr);
}

void paint_text(GtkWidget* w, std::initializer_list<GtkStateType> states, bool red)
{
    if (!w)
        return;
    const GdkColor c = change_colour();
    for (GtkStateType s : states)
        gtk_widget_modify_text(w, s, red ? &c : nullptr);
}

// Only a differing value touches the mark, and an equal value never clears it, so a page with one
// changed control stays marked after another control is set back to its loaded value.
bool conclude(bool differs, SaveMark& save)
{
    if (differs)
        save.mark();
    return differs;
}

}  // namespace

SaveMark::~SaveMark()
{
    // Removes the weak pointer, so the button's destruction cannot later write into this object
    // after it is gone.
    set_button(nullptr);
}

void SaveMark::set_button(GtkWidget* button)
{
    // The old button's weak pointer is removed before the slot is reused; otherwise destroying the
    // old button would null the slot that now holds the new one.
    if (save_button_)
        g_object_remove_weak_pointer(G_OBJECT(save_button_),
                                     reinterpret_cast<gpointer*>(&save_button_));
    save_button_ = button;
    marked_ = false;
    if (save_button_)
        g_object_add_weak_pointer(G_OBJECT(save_button_),
                                  reinterpret_cast<gpointer*>(&save_button_));
}

void SaveMark::mark()
{
    if (!save_button_)
        return;
    paint_fg(child_label(save_button_), {GTK_STATE_NORMAL}, true);
    marked_ = true;
}

void SaveMark::clear()
{
    if (!save_button_)
        return;
    paint_fg(child_label(save_button_), {GTK_STATE_NORMAL}, false);
    marked_ = false;
}

bool check_combo(GtkWidget* combo, int stored, SaveMark& save)
{
    // No active entry gives -1, so a combo with nothing selected against a stored 0 counts as
    // different.
    const bool differs = gtk_combo_box_get_active(GTK_COMBO_BOX(combo)) != stored;
    // A text combo box draws its text through its child (a cell view),
    // whose text colour is the one to change.
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(combo));
    paint_text(child, {GTK_STATE_NORMAL, GTK_STATE_SELECTED}, differs);
    return conclude(differs, save);
}

bool check_number_entry(GtkWidget* entry, int64_t stored, SaveMark& save)
{
    // Example: the text "12abc" reads as 12, so against a stored 12 the entry gets its default
    // colour back.
    const bool differs = read_decimal(gtk_entry_get_text(GTK_ENTRY(entry))) != stored;
    paint_text(entry, {GTK_STATE_NORMAL}, differs);
    return conclude(differs, save);
}

bool check_text_entry(GtkWidget* entry, std::string_view stored, SaveMark& save)
{
    const bool differs = std::string_view(gtk_entry_get_text(GTK_ENTRY(entry))) != stored;
    paint_text(entry, {GTK_STATE_NORMAL}, differs);
    return conclude(differs, save);
}

bool check_radios(std::span<GtkWidget* const> buttons, int stored, SaveMark& save)
{
    const bool differs = active_index(buttons) != stored;
    for (GtkWidget* b : buttons) {
        // A null entry in the span is skipped for painting only.
        if (!b)
            continue;
        const auto states = {GTK_STATE_NORMAL, GTK_STATE_ACTIVE, GTK_STATE_PRELIGHT,
                             GTK_STATE_INSENSITIVE};
        paint_fg(b, states, differs);
        paint_fg(child_label(b), states, differs);
    }
    return conclude(differs, save);
}

}  // namespace qv
