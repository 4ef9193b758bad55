// One-line constructors for the widgets in the program's standard sizes,
// and the row builders of the settings pages. Each shows the widget it
// creates.
//
// Packing: a helper that takes a `box` packs what it creates into it with
// gtk_box_pack_start(box, w, FALSE, FALSE, 0) (the spacer packs at the end);
// helpers without a box leave packing to the caller.
//
// Handlers are plain GTK callbacks with their user data (see Handler), so
// they are written like any other signal handler:
//
//   WidgetKit& kit = ...;          // one per program, see below
//   int row_number = 1;
//   RadioPair doors{};
//   kit.numbered_pair_row(page, "Doors unlock:", row_number, PairOrder::NoYes, doors,
//                         {G_CALLBACK(on_doors_clicked), this});
//   ...
//   int position = active_index(doors);   // 0 = "No", 1 = "Yes" here
#pragma once
#include <gtk/gtk.h>

#include <array>
#include <span>

namespace qv {

// Standard sizes (pixels).
constexpr int CAPTION_WIDTH = 400, CAPTION_HEIGHT = 20;
constexpr int ENTRY_WIDTH = 150, ENTRY_HEIGHT = 20;
constexpr int WIDE_BUTTON_WIDTH = 200, WIDE_BUTTON_HEIGHT = 30;
constexpr int ROW_HEIGHT = 27, ROW_SPACING = 1;
constexpr int SPACER_SIZE = 10;

// A signal handler and its user data; an empty one connects nothing.
struct Handler {
    GCallback callback = nullptr;
    gpointer data = nullptr;
    explicit operator bool() const { return callback != nullptr; }
};

// The radio buttons of a setting row, in the order they are shown.
using RadioPair = std::array<GtkWidget*, 2>;
using RadioTriple = std::array<GtkWidget*, 3>;

// Which of "No" and "Yes" comes first in a pair row.
enum class PairOrder { NoYes, YesNo };

// The two widgets of a watched entry.
struct EntryWidgets {
    GtkWidget* entry = nullptr;
    GtkEntryBuffer* buffer = nullptr;  // owned by the entry
};

// A row with a read-only caption entry and a read-only value entry.
struct ReadonlyPair {
    GtkWidget* row = nullptr;
    GtkWidget* caption = nullptr;
    GtkWidget* value = nullptr;
};

// ---- Simple constructors (not packed unless they take a box) ----

// A top-level window of fixed size with its title at `position`; not shown.
GtkWidget* fixed_window(const char* title, GtkWindowPosition position = GTK_WIN_POS_CENTER);
GtkWidget* new_label(const char* text);
// A label with a size request; empty ones serve as spacers.
GtkWidget* sized_label(const char* text, int width, int height);
// A label in the given font (the program uses Fonts::sans9);
// a null font keeps the theme's.
GtkWidget* font_label(const char* text, PangoFontDescription* font);
// A button holding a label with the text.
GtkWidget* new_button(const char* text);
// The same, 200 x 30.
GtkWidget* wide_button(const char* text);
// A menu item holding a left-aligned label.
GtkWidget* new_menu_item(const char* text);
// The same with a check mark.
GtkWidget* new_check_menu_item(const char* text);
// A radio button holding a label; joined to the group of `group_member`
// when that is given, else the first of a new group.
GtkWidget* radio_button(const char* text, GtkWidget* group_member = nullptr);
// A check button holding a label.
GtkWidget* check_button(const char* text);
// A horizontal box 27 high with spacing 1; packed into `parent` if given.
GtkWidget* row_box(GtkWidget* parent = nullptr);
// An empty 10 x 10 label packed at the end of `box`.
GtkWidget* spacer(GtkWidget* box);
// A non-editable entry `width` pixels wide (natural height), not packed.
GtkWidget* readonly_entry(int width);
// A row, packed into `box`, of two non-editable entries: the first shows
// `text`, the second is empty (fill it with gtk_entry_set_text).
ReadonlyPair readonly_pair(GtkWidget* box, const char* text, int caption_width, int value_width);
// Separators packed into `box`.
GtkWidget* hseparator(GtkWidget* box);
GtkWidget* vseparator(GtkWidget* box);

// The label inside a button or menu item.
GtkWidget* child_label(GtkWidget* bin);

// The index of the first active button of a row's buttons; -1 when none is
// active (or the list is empty).
int active_index(std::span<GtkWidget* const> buttons);

// The colour of a 24-bit RGB value, each component widened c * 257.
GdkColor colour_from_rgb(unsigned rgb);

// ---- Helpers that use the standard caption and entry sizes ----
//
// The program owns one kit. The settings pages set caption_width to 450 and
// entry_width to 300 before they build, and every caption and entry built
// afterwards keeps those sizes.
class WidgetKit {
public:
    int caption_width = CAPTION_WIDTH;
    int caption_height = CAPTION_HEIGHT;
    int entry_width = ENTRY_WIDTH;
    int entry_height = ENTRY_HEIGHT;

    // A left-aligned, vertically centred label of the caption size, packed
    // into `row`.
    GtkWidget* caption(GtkWidget* row, const char* text) const;
    // The same in the bold caption font (the program uses
    // Fonts::sans10_bold).
    GtkWidget* bold_caption(GtkWidget* row, const char* text,
                            PangoFontDescription* bold_font) const;
    // A caption inside an event box (packed into `row`) that receives button
    // presses and releases and calls `on_release` on "button_release_event"
    // (handler signature: gboolean (GtkWidget*, GdkEventButton*, gpointer)).
    // Returns the event box; its child is the caption label.
    GtkWidget* clickable_caption(GtkWidget* row, const char* text, Handler on_release) const;
    // A caption reading "  %d. " with `counter`, followed by `text`; the
    // counter is then incremented.
    GtkWidget* numbered_caption(GtkWidget* row, const char* text, int& counter) const;
    // An entry of the entry size with an empty buffer, packed into `box`
    // (required: the entry is reached only through its container); returns
    // the buffer, which the entry owns and which lives as long as it.
    GtkEntryBuffer* entry(GtkWidget* box) const;
    // The same, with `on_changed` connected to the entry's "changed".
    EntryWidgets watched_entry(GtkWidget* box, Handler on_changed) const;

    // ---- Setting rows ----
    // Each builds a row box packed into `page` holding a caption and radio
    // buttons in one group, stores the buttons in `buttons` in the order
    // shown, connects `on_clicked` (if any) to each button's "clicked", and
    // returns the row. The first button starts active.

    // "No" (text 1), "Yes" (text 0).
    GtkWidget* no_yes_row(GtkWidget* page, const char* text, RadioPair& buttons,
                          Handler on_clicked = {}) const;
    // The same with a clickable caption calling `on_caption_release`.
    GtkWidget* no_yes_row_clickable(GtkWidget* page, const char* text, RadioPair& buttons,
                                    Handler on_clicked, Handler on_caption_release) const;
    // "No" then "Yes", or "Yes" then "No".
    GtkWidget* pair_row(GtkWidget* page, const char* text, PairOrder order, RadioPair& buttons,
                        Handler on_clicked = {}) const;
    // As pair_row, with a numbered caption (counter incremented).
    GtkWidget* numbered_pair_row(GtkWidget* page, const char* text, int& counter, PairOrder order,
                                 RadioPair& buttons, Handler on_clicked = {}) const;
    // Three buttons with the given captions.
    GtkWidget* triple_row(GtkWidget* page, const char* text,
                          const std::array<const char*, 3>& labels, RadioTriple& buttons,
                          Handler on_clicked = {}) const;

private:
    GtkWidget* fill_pair(GtkWidget* row, PairOrder order, RadioPair& buttons,
                         Handler on_clicked) const;
    GtkWidget* plain_caption(const char* text) const;
};

}  // namespace qv
