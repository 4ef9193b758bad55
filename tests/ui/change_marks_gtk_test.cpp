/*
 * Tests the change marks: each check_ function compares a widget's current value with the stored
 * one, paints the widget red when they differ, removes that override when they match, and returns
 * whether they differ. A difference also marks the SaveMark, which turns its Save button's label
 * red; only clear() unmarks it, and a mark without a live button does nothing.
 */
#include "ui/change_marks_gtk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i18n/ui_text.h"
#include "support/gtk_helpers.h"
#include "ui/widgets_gtk.h"

namespace qv {
namespace {

// Compares only the three colour channels, not the pixel field.
bool same_colour(const GdkColor& a, const GdkColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

using test::painted_red;

// True when the widget's modifier style overrides colour `which` in `state`, that is when a check
// painted it rather than the theme.
bool has_override(GtkWidget* w, GtkRcFlags which, GtkStateType state)
{
    return (gtk_widget_get_modifier_style(w)->color_flags[state] & which) != 0;
}

// The four states in which radio buttons and their labels are checked.
const GtkStateType RADIO_STATES[] = {GTK_STATE_NORMAL, GTK_STATE_ACTIVE, GTK_STATE_PRELIGHT,
                                     GTK_STATE_INSENSITIVE};

// A window holding a vertical page with the Save button first; each test packs its own widgets
// below it, and language 0 keeps the texts English.
class ChangeMarks : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_language(0);
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        page = gtk_vbox_new(FALSE, 0);
        gtk_container_add(GTK_CONTAINER(window), page);
        save_button = new_button("Save");
        gtk_box_pack_start(GTK_BOX(page), save_button, FALSE, FALSE, 0);
        save.set_button(save_button);
    }
    void TearDown() override { gtk_widget_destroy(window); }

    // The Save mark shows as a red foreground on the button's label child in the normal state.
    bool save_red() { return painted_red(child_label(save_button), GTK_RC_FG, GTK_STATE_NORMAL); }

    // Packs a text combo with `items` into the page; no item is active until the test sets one.
    GtkWidget* combo_with(std::initializer_list<const char*> items)
    {
        GtkWidget* c = gtk_combo_box_new_text();
        for (const char* i : items)
            gtk_combo_box_append_text(GTK_COMBO_BOX(c), i);
        gtk_box_pack_start(GTK_BOX(page), c, FALSE, FALSE, 0);
        return c;
    }

    GtkWidget* window = nullptr;
    GtkWidget* page = nullptr;
    GtkWidget* save_button = nullptr;
    SaveMark save;
    WidgetKit kit;
};

TEST_F(ChangeMarks, HighlightColourIsPureRed)
{
    const GdkColor red = change_colour();
    EXPECT_EQ(red.red, 0xFFFF);
    EXPECT_EQ(red.green, 0);
    EXPECT_EQ(red.blue, 0);
}

// Position 1 is stored: showing it leaves no override, showing 2 paints the combo text red in the
// normal and selected states and marks Save, and going back removes the red but leaves Save
// marked.
TEST_F(ChangeMarks, ComboChangedIsRedAndBackToStoredRestoresItButNotTheSaveButton)
{
    GtkWidget* combo = combo_with({"Standard", "Comfort", "Service"});
    GtkWidget* text = gtk_bin_get_child(GTK_BIN(combo));
    ASSERT_NE(text, nullptr);
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 1);
    EXPECT_FALSE(check_combo(combo, 1, save));
    EXPECT_FALSE(has_override(text, GTK_RC_TEXT, GTK_STATE_NORMAL));
    EXPECT_FALSE(save.marked());
    EXPECT_FALSE(save_red());

    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 2);
    EXPECT_TRUE(check_combo(combo, 1, save));
    EXPECT_TRUE(painted_red(text, GTK_RC_TEXT, GTK_STATE_NORMAL));
    EXPECT_TRUE(painted_red(text, GTK_RC_TEXT, GTK_STATE_SELECTED));
    EXPECT_TRUE(save.marked());
    EXPECT_TRUE(save_red());

    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 1);
    EXPECT_FALSE(check_combo(combo, 1, save));
    EXPECT_FALSE(has_override(text, GTK_RC_TEXT, GTK_STATE_NORMAL));
    EXPECT_FALSE(has_override(text, GTK_RC_TEXT, GTK_STATE_SELECTED));
    EXPECT_TRUE(save.marked()) << "only a load or save clears the Save mark";
    EXPECT_TRUE(save_red());

    save.clear();
    EXPECT_FALSE(save.marked());
    // clear() removes the override on the Save label, not just the flag.
    EXPECT_FALSE(has_override(child_label(save_button), GTK_RC_FG, GTK_STATE_NORMAL));
}

TEST_F(ChangeMarks, ComboWithNoSelectionDiffersFromAStoredPosition)
{
    // A byte outside the option list leaves the combo without a selection.
    GtkWidget* combo = combo_with({"No", "Yes"});
    // With no item active the combo differs from stored position 1 but matches a stored -1.
    EXPECT_TRUE(check_combo(combo, 1, save));
    EXPECT_TRUE(save.marked());
    save.clear();
    EXPECT_FALSE(check_combo(combo, -1, save));
    EXPECT_FALSE(save.marked());
}

// Handler for "changed" that re-checks against stored position 0, with the SaveMark passed as user
// data.
void recheck(GtkComboBox* c, gpointer d)
{
    check_combo(GTK_WIDGET(c), 0, *static_cast<SaveMark*>(d));
}

TEST_F(ChangeMarks, CheckerRunsFromTheChangedSignalAndShowsInTheDrawnStyle)
{
    GtkWidget* combo = combo_with({"12V", "24V", "other"});
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 0);
    g_signal_connect(combo, "changed", G_CALLBACK(recheck), &save);
    // Shown and pumped so the combo has a computed style; the theme's text colour must not already
    // be red, or the comparisons below would prove nothing.
    gtk_widget_show_all(window);
    test::pump_events();
    GtkWidget* text = gtk_bin_get_child(GTK_BIN(combo));
    const GdkColor theme = gtk_widget_get_style(text)->text[GTK_STATE_NORMAL];
    ASSERT_FALSE(same_colour(theme, change_colour()));

    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 2);
    test::pump_events();
    // The override reaches the style used for drawing, on both the combo text and the Save label.
    EXPECT_TRUE(same_colour(gtk_widget_get_style(text)->text[GTK_STATE_NORMAL], change_colour()));
    EXPECT_TRUE(same_colour(gtk_widget_get_style(child_label(save_button))->fg[GTK_STATE_NORMAL],
                            change_colour()));

    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 0);
    test::pump_events();
    // Back at position 0 the drawn colour returns to the theme's, while Save stays marked.
    EXPECT_TRUE(same_colour(gtk_widget_get_style(text)->text[GTK_STATE_NORMAL], theme));
    EXPECT_TRUE(save.marked());
}

// For a no/yes pair and a triple, selecting away from the stored index paints every button and its
// label in all four RADIO_STATES, and returning to it removes every override.
TEST_F(ChangeMarks, RadioRowsPaintEveryButtonAndLabelInAllFourStates)
{
    RadioPair pair{};
    RadioTriple triple{};
    kit.no_yes_row(page, "Rearming:", pair);
    kit.triple_row(page, "Supply:", {"12V", "24V", "other"}, triple);
    const struct {
        const char* name;
        std::vector<GtkWidget*> buttons;
        int stored;
        int change_to;
    } cases[] = {
        {"pair", {pair[0], pair[1]}, 0, 1},
        {"triple", {triple[0], triple[1], triple[2]}, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared at the start of each case so the first check starts unmarked.
        save.clear();
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.buttons[c.stored]), TRUE);
        EXPECT_FALSE(check_radios(c.buttons, c.stored, save));
        EXPECT_FALSE(save.marked());

        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.buttons[c.change_to]), TRUE);
        EXPECT_TRUE(check_radios(c.buttons, c.stored, save));
        for (GtkWidget* b : c.buttons)
            for (GtkStateType s : RADIO_STATES) {
                EXPECT_TRUE(painted_red(b, GTK_RC_FG, s)) << s;
                EXPECT_TRUE(painted_red(child_label(b), GTK_RC_FG, s)) << s;
            }
        EXPECT_TRUE(save_red());

        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.buttons[c.stored]), TRUE);
        EXPECT_FALSE(check_radios(c.buttons, c.stored, save));
        for (GtkWidget* b : c.buttons)
            for (GtkStateType s : RADIO_STATES) {
                EXPECT_FALSE(has_override(b, GTK_RC_FG, s)) << s;
                EXPECT_FALSE(has_override(child_label(b), GTK_RC_FG, s)) << s;
            }
        EXPECT_TRUE(save_red()) << "the Save mark stays until a load or save";
    }
}

// The text is read as a decimal number: leading zeros, a leading space with a plus sign and
// trailing letters are accepted, empty or non-numeric text reads as 0, and 65536 differs from a
// stored 65535.
TEST_F(ChangeMarks, NumberEntryComparesTheDecimalValue)
{
    GtkWidget* entry = gtk_entry_new();
    gtk_box_pack_start(GTK_BOX(page), entry, FALSE, FALSE, 0);
    const struct {
        const char* text;
        int64_t stored;
        bool differs;
    } cases[] = {
        {"12", 12, false}, {"012", 12, false},      {"12abc", 12, false},   {" +12", 12, false},
        {"13", 12, true},  {"", 0, false},          {"", 12, true},         {"abc", 0, false},
        {"-5", -5, false}, {"65535", 65535, false}, {"65536", 65535, true},
    };
    for (const auto& c : cases) {
        save.clear();
        gtk_entry_set_text(GTK_ENTRY(entry), c.text);
        EXPECT_EQ(check_number_entry(entry, c.stored, save), c.differs) << c.text;
        EXPECT_EQ(painted_red(entry, GTK_RC_TEXT, GTK_STATE_NORMAL), c.differs) << c.text;
        EXPECT_EQ(save.marked(), c.differs) << c.text;
        EXPECT_EQ(save_red(), c.differs) << c.text;
    }
}

// The text is compared exactly: "13,5" against "13.5" and a trailing space both count as changes.
TEST_F(ChangeMarks, TextEntryComparesTheText)
{
    GtkWidget* entry = gtk_entry_new();
    gtk_box_pack_start(GTK_BOX(page), entry, FALSE, FALSE, 0);
    const struct {
        const char* text;
        const char* stored;
        bool differs;
    } cases[] = {
        {"13.5", "13.5", false}, {"13,5", "13.5", true}, {"", "", false},
        {"13.5 ", "13.5", true}, {"", "11.0", true},
    };
    for (const auto& c : cases) {
        save.clear();
        gtk_entry_set_text(GTK_ENTRY(entry), c.text);
        EXPECT_EQ(check_text_entry(entry, c.stored, save), c.differs) << c.text;
        EXPECT_EQ(painted_red(entry, GTK_RC_TEXT, GTK_STATE_NORMAL), c.differs) << c.text;
        EXPECT_EQ(save.marked(), c.differs) << c.text;
    }
}

// A SaveMark with no button still lets the check paint the combo, but marked() stays false, and
// clearing it leaves the fixture's Save button alone.
TEST_F(ChangeMarks, WithoutASaveButtonNothingIsMarked)
{
    SaveMark none;
    GtkWidget* combo = combo_with({"a", "b"});
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 1);
    EXPECT_TRUE(check_combo(combo, 0, none));
    EXPECT_TRUE(painted_red(gtk_bin_get_child(GTK_BIN(combo)), GTK_RC_TEXT, GTK_STATE_NORMAL));
    EXPECT_FALSE(none.marked());
    none.clear();
    EXPECT_FALSE(save_red());
}

// Destroying the Save button makes the mark forget it and drop its marked state; mark() then does
// nothing until a new button is set, which starts unmarked.
TEST_F(ChangeMarks, DestroyedSaveButtonIsForgotten)
{
    save.mark();
    EXPECT_TRUE(save.marked());
    gtk_widget_destroy(save_button);
    EXPECT_EQ(save.save_button(), nullptr);
    EXPECT_FALSE(save.marked());
    save.mark();  // must not touch the destroyed button
    EXPECT_FALSE(save.marked());

    // A new panel's button starts unmarked.
    GtkWidget* again = new_button("Save");
    gtk_box_pack_start(GTK_BOX(page), again, FALSE, FALSE, 0);
    save.set_button(again);
    EXPECT_FALSE(save.marked());
    save.mark();
    EXPECT_TRUE(painted_red(child_label(again), GTK_RC_FG, GTK_STATE_NORMAL));
}

}  // namespace
}  // namespace qv
