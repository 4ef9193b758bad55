/*
 * Tests the GTK widget builders: plain constructors, font labels, boxes and separators, and the
 * WidgetKit rows used by settings pages. Each fixture test packs widgets into a vbox page that the
 * fixture owns and TearDown destroys, so widgets attached to it need no cleanup of their own;
 * loose widgets are sunk, checked and destroyed one by one. Small helpers read a widget's label
 * text, size request and children. ClickLog and its two signal handlers record clicks and
 * releases, which shows that a row connects the handler it was given. Sizes checked are the kit's
 * defaults until a test changes caption_width or entry_width.
 */
#include "ui/widgets_gtk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "i18n/ui_text.h"
#include "support/gtk_helpers.h"

namespace qv {
namespace {

// Reads a label's text directly, or the text of the label inside a bin such as a button, menu item
// or event box. Any other widget gives "<no label>", which the read-only entry case expects.
std::string text_of(GtkWidget* w)
{
    if (GTK_IS_LABEL(w))
        return gtk_label_get_text(GTK_LABEL(w));
    if (GTK_IS_BIN(w) && child_label(w) && GTK_IS_LABEL(child_label(w)))
        return gtk_label_get_text(GTK_LABEL(child_label(w)));
    return "<no label>";
}

// An axis with no requested size reads as -1, which is what the plain constructors expect.
std::pair<int, int> size_request(GtkWidget* w)
{
    int width = 0, height = 0;
    gtk_widget_get_size_request(w, &width, &height);
    return {width, height};
}

std::vector<GtkWidget*> children(GtkWidget* box)
{
    std::vector<GtkWidget*> out;
    // The list is new and belongs to the caller, but its widgets do not, so only the list is
    // freed.
    GList* list = gtk_container_get_children(GTK_CONTAINER(box));
    for (GList* c = list; c; c = c->next)
        out.push_back(GTK_WIDGET(c->data));
    g_list_free(list);
    return out;
}

class Widgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_language(0);
        page = gtk_vbox_new(FALSE, 0);
        // Sinking gives the fixture its own reference to the page, which TearDown drops after
        // destroying it.
        g_object_ref_sink(page);
    }
    void TearDown() override
    {
        gtk_widget_destroy(page);
        g_object_unref(page);
    }
    GtkWidget* page = nullptr;
    WidgetKit kit;
};

TEST_F(Widgets, SimpleConstructorsMakeVisibleWidgetsWithTheirTextAndSize)
{
    const struct {
        const char* name;
        std::function<GtkWidget*()> make;
        GType type;
        const char* text;
        std::pair<int, int> size;
    } cases[] = {
        {"label", [] { return new_label("Hello"); }, GTK_TYPE_LABEL, "Hello", {-1, -1}},
        {"sized label", [] { return sized_label("", 250, 15); }, GTK_TYPE_LABEL, "", {250, 15}},
        {"button", [] { return new_button("Load"); }, GTK_TYPE_BUTTON, "Load", {-1, -1}},
        {"wide button", [] { return wide_button("Save"); }, GTK_TYPE_BUTTON, "Save", {200, 30}},
        {"menu item", [] { return new_menu_item("Tools"); }, GTK_TYPE_MENU_ITEM, "Tools", {-1, -1}},
        {"radio", [] { return radio_button("A"); }, GTK_TYPE_RADIO_BUTTON, "A", {-1, -1}},
        {"check", [] { return check_button("B"); }, GTK_TYPE_CHECK_BUTTON, "B", {-1, -1}},
        {"readonly entry",
         [] { return readonly_entry(350); },
         GTK_TYPE_ENTRY,
         "<no label>",
         {350, -1}},
    };
    for (const auto& c : cases) {
        GtkWidget* w = c.make();
        // Sinking gives the test its own reference whether or not the widget is still floating,
        // and the unref after destroy releases it.
        g_object_ref_sink(w);
        EXPECT_TRUE(G_TYPE_CHECK_INSTANCE_TYPE(w, c.type)) << c.name;
        EXPECT_TRUE(gtk_widget_get_visible(w)) << c.name;
        EXPECT_EQ(text_of(w), c.text) << c.name;
        EXPECT_EQ(size_request(w), c.size) << c.name;
        // For a bin, the inner label must be visible too, or its text would not be drawn.
        if (GTK_IS_BIN(w) && child_label(w)) {
            EXPECT_TRUE(gtk_widget_get_visible(child_label(w))) << c.name;
        }
        gtk_widget_destroy(w);
        g_object_unref(w);
    }
    GtkWidget* item = new_menu_item("Left");
    g_object_ref_sink(item);
    float x = -1, y = -1;
    // A menu item's label is left-aligned, so x is 0.
    gtk_misc_get_alignment(GTK_MISC(child_label(item)), &x, &y);
    EXPECT_EQ(x, 0.0f);
    gtk_widget_destroy(item);
    g_object_unref(item);
}

TEST_F(Widgets, FontLabelAndBoldCaptionCarryTheirFont)
{
    // The same descriptions are compared against each widget's modifier style and freed at the
    // end.
    PangoFontDescription* arial9 = pango_font_description_from_string("Arial 9");
    PangoFontDescription* bold = pango_font_description_from_string("Arial 10 Bold");
    GtkWidget* l = font_label("x", arial9);
    gtk_box_pack_start(GTK_BOX(page), l, FALSE, FALSE, 0);
    GtkWidget* row = row_box(page);
    GtkWidget* c = kit.bold_caption(row, "Title", bold);
    ASSERT_NE(gtk_widget_get_modifier_style(l)->font_desc, nullptr);
    EXPECT_TRUE(pango_font_description_equal(gtk_widget_get_modifier_style(l)->font_desc, arial9));
    ASSERT_NE(gtk_widget_get_modifier_style(c)->font_desc, nullptr);
    EXPECT_TRUE(pango_font_description_equal(gtk_widget_get_modifier_style(c)->font_desc, bold));
    // The bold caption takes the kit's caption size of 400 by 20 and is packed into the row it was
    // given.
    EXPECT_EQ(size_request(c), std::make_pair(400, 20));
    EXPECT_EQ(gtk_widget_get_parent(c), row);
    pango_font_description_free(arial9);
    pango_font_description_free(bold);
}

TEST_F(Widgets, BoxesSpacersAndSeparatorsArePackedAsDescribed)
{
    GtkWidget* row = row_box(page);
    EXPECT_EQ(gtk_widget_get_parent(row), page);
    // A row made with a parent is packed into it, has height ROW_HEIGHT and spacing 1. Without a
    // parent the row stays loose and must be freed by the test.
    EXPECT_EQ(size_request(row).second, ROW_HEIGHT);
    EXPECT_EQ(gtk_box_get_spacing(GTK_BOX(row)), 1);
    EXPECT_TRUE(GTK_IS_HBOX(row));
    GtkWidget* loose = row_box();
    g_object_ref_sink(loose);
    EXPECT_EQ(gtk_widget_get_parent(loose), nullptr);
    gtk_widget_destroy(loose);
    g_object_unref(loose);

    GtkWidget* s = spacer(row);
    EXPECT_EQ(size_request(s), std::make_pair(10, 10));
    GtkPackType pack = GTK_PACK_START;
    gtk_box_query_child_packing(GTK_BOX(row), s, nullptr, nullptr, nullptr, &pack);
    // The spacer is 10 by 10 and packed from the row's end.
    EXPECT_EQ(pack, GTK_PACK_END);

    GtkWidget* h = hseparator(page);
    GtkWidget* v = vseparator(row);
    EXPECT_TRUE(GTK_IS_HSEPARATOR(h));
    EXPECT_TRUE(GTK_IS_VSEPARATOR(v));
    EXPECT_EQ(gtk_widget_get_parent(h), page);
    EXPECT_EQ(gtk_widget_get_parent(v), row);
}

TEST_F(Widgets, CaptionsFollowTheKitSizes)
{
    GtkWidget* row = row_box(page);
    GtkWidget* c = kit.caption(row, "Operating mode:");
    // A caption defaults to 400 by 20, left-aligned and vertically centred.
    EXPECT_EQ(size_request(c), std::make_pair(400, 20));
    float x = -1, y = -1;
    gtk_misc_get_alignment(GTK_MISC(c), &x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.5f);
    EXPECT_EQ(gtk_widget_get_parent(c), row);

    // The settings pages widen the standard sizes; later widgets keep them.
    kit.caption_width = 450;
    kit.entry_width = 300;
    // Widgets made after the change take 450 and 300, numbered captions included, while the height
    // stays 20.
    EXPECT_EQ(size_request(kit.caption(row, "x")), std::make_pair(450, 20));
    int counter = 1;
    EXPECT_EQ(size_request(kit.numbered_caption(row, "x", counter)), std::make_pair(450, 20));
    // An empty Handler connects nothing, but the entry still takes entry_width.
    EntryWidgets e = kit.watched_entry(row, {});
    EXPECT_EQ(size_request(e.entry), std::make_pair(300, 20));
}

TEST_F(Widgets, NumberedCaptionsCountWithTheCallersCounter)
{
    // Each call puts two spaces, the counter and ". " before the text, then adds one to the
    // counter. Three calls from 1 leave 4, and an empty text still gets "  17. ".
    int counter = 1;
    std::vector<std::string> texts;
    for (const char* t : {"Operating mode:", "Vehicle type:", "Rearming:"})
        texts.push_back(text_of(kit.numbered_caption(row_box(page), t, counter)));
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "  1. Operating mode:", "  2. Vehicle type:", "  3. Rearming:"}));
    EXPECT_EQ(counter, 4);
    counter = 17;
    EXPECT_EQ(text_of(kit.numbered_caption(row_box(page), "", counter)), "  17. ");
    EXPECT_EQ(counter, 18);
}

struct ClickLog {
    std::vector<GtkWidget*> clicked;
    int releases = 0;
};

void on_clicked(GtkButton* b, gpointer d)
{
    static_cast<ClickLog*>(d)->clicked.push_back(GTK_WIDGET(b));
}

// Returning TRUE marks the release as handled, which the clickable caption test reads back.
gboolean on_release(GtkWidget*, GdkEventButton*, gpointer d)
{
    ++static_cast<ClickLog*>(d)->releases;
    return TRUE;
}

TEST_F(Widgets, SettingRowsHoldTheirButtonsInTheDescribedOrder)
{
    const char* no = ui_text(TXT_NO);
    const char* yes = ui_text(TXT_YES);
    // The English texts are asserted first so that the label comparisons below are meaningful.
    ASSERT_STREQ(no, "No");
    ASSERT_STREQ(yes, "Yes");
    ClickLog log;
    const Handler h{G_CALLBACK(on_clicked), &log};
    // Only numbered_pair_row uses the counter, so its caption reads "  5." and the counter ends at
    // 6.
    int counter = 5;

    RadioPair a{}, b{}, c{}, d{}, e{};
    RadioTriple t{};
    const struct {
        const char* name;
        GtkWidget* row;
        std::vector<GtkWidget*> buttons;
        std::vector<std::string> labels;  // caption first, then the buttons
    } cases[] = {
        {"no/yes", kit.no_yes_row(page, "Rearming:", a, h), {a[0], a[1]}, {"Rearming:", no, yes}},
        {"no/yes clickable",
         kit.no_yes_row_clickable(page, "Siren:", b, h, {G_CALLBACK(on_release), &log}),
         {b[0], b[1]},
         {"Siren:", no, yes}},
        {"yes first",
         kit.pair_row(page, "PA:", PairOrder::YesNo, c, h),
         {c[0], c[1]},
         {"PA:", yes, no}},
        {"no first",
         kit.pair_row(page, "X:", PairOrder::NoYes, d, h),
         {d[0], d[1]},
         {"X:", no, yes}},
        {"numbered",
         kit.numbered_pair_row(page, "3x Prealarm:", counter, PairOrder::YesNo, e, h),
         {e[0], e[1]},
         {"  5. 3x Prealarm:", yes, no}},
        {"triple",
         kit.triple_row(page, "Mode:", {"12V", "24V", "other"}, t, h),
         {t[0], t[1], t[2]},
         {"Mode:", "12V", "24V", "other"}},
    };
    EXPECT_EQ(counter, 6);
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        EXPECT_EQ(gtk_widget_get_parent(cs.row), page);
        EXPECT_EQ(size_request(cs.row).second, ROW_HEIGHT);
        // The caption comes first, then the button labels in row order. PairOrder::YesNo puts yes
        // first, and NoYes puts no first.
        EXPECT_EQ(test::label_texts(cs.row), cs.labels);
        // The buttons are the row's radio buttons, in the order shown, in
        // one group, the first one active.
        std::vector<GtkWidget*> shown;
        for (GtkWidget* w : test::all_widgets(cs.row))
            if (GTK_IS_RADIO_BUTTON(w))
                shown.push_back(w);
        EXPECT_EQ(shown, cs.buttons);
        // All of a row's buttons share one group whose length equals the button count.
        GSList* group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(cs.buttons[0]));
        EXPECT_EQ(g_slist_length(group), cs.buttons.size());
        for (GtkWidget* btn : cs.buttons)
            EXPECT_NE(g_slist_find(group, btn), nullptr);
        // A new row starts with its first button active.
        EXPECT_EQ(active_index(cs.buttons), 0);
        // Each button reports its click to the one handler.
        log.clicked.clear();
        for (GtkWidget* btn : cs.buttons)
            gtk_button_clicked(GTK_BUTTON(btn));
        // Clicking an inactive radio button also emits "clicked" for the one
        // it deactivates; what matters is that every button reached it.
        for (GtkWidget* btn : cs.buttons)
            EXPECT_NE(std::find(log.clicked.begin(), log.clicked.end(), btn), log.clicked.end());
        // Clicking every button in turn leaves the last one active: index 1 for a pair, 2 for a
        // triple.
        EXPECT_EQ(active_index(cs.buttons), static_cast<int>(cs.buttons.size()) - 1);
    }
    // Rows without a handler connect nothing.
    RadioPair quiet{};
    // With no handler, the click still switches the active button, to index 1.
    kit.no_yes_row(page, "Quiet:", quiet);
    log.clicked.clear();
    gtk_button_clicked(GTK_BUTTON(quiet[1]));
    EXPECT_TRUE(log.clicked.empty());
    EXPECT_EQ(active_index(quiet), 1);
}

TEST_F(Widgets, ClickableCaptionCallsItsHandlerOnRelease)
{
    ClickLog log;
    GtkWidget* row = row_box(page);
    // The caption label sits inside an event box whose press and release masks let it receive
    // button events.
    GtkWidget* ebox = kit.clickable_caption(row, "AUX:", {G_CALLBACK(on_release), &log});
    ASSERT_TRUE(GTK_IS_EVENT_BOX(ebox));
    EXPECT_EQ(gtk_widget_get_parent(ebox), row);
    EXPECT_EQ(text_of(ebox), "AUX:");
    EXPECT_EQ(size_request(child_label(ebox)), std::make_pair(400, 20));
    const int mask = gtk_widget_get_events(ebox);
    EXPECT_TRUE(mask & GDK_BUTTON_PRESS_MASK);
    EXPECT_TRUE(mask & GDK_BUTTON_RELEASE_MASK);

    GdkEvent* ev = gdk_event_new(GDK_BUTTON_RELEASE);
    ev->button.button = 1;
    gboolean handled = FALSE;
    // The release signal is emitted directly with button 1, without a real pointer; handled
    // carries on_release's TRUE back.
    g_signal_emit_by_name(ebox, "button_release_event", ev, &handled);
    gdk_event_free(ev);
    EXPECT_EQ(log.releases, 1);
    EXPECT_TRUE(handled);
}

void count_changed(GtkEditable*, gpointer d)
{
    ++*static_cast<int*>(d);
}

TEST_F(Widgets, EntriesReturnTheirBuffer)
{
    GtkWidget* row = row_box(page);
    // entry returns the buffer rather than the widget, so the widget is found as the row's only
    // child, sized 150 by 20.
    GtkEntryBuffer* buffer = kit.entry(row);
    ASSERT_NE(buffer, nullptr);
    std::vector<GtkWidget*> in_row = children(row);
    ASSERT_EQ(in_row.size(), 1u);
    GtkWidget* entry = in_row[0];
    EXPECT_EQ(gtk_entry_get_buffer(GTK_ENTRY(entry)), buffer);
    EXPECT_EQ(size_request(entry), std::make_pair(150, 20));
    EXPECT_STREQ(gtk_entry_buffer_get_text(buffer), "");
    gtk_entry_buffer_set_text(buffer, "1234", -1);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "1234");

    int changes = 0;
    EntryWidgets w = kit.watched_entry(row, {G_CALLBACK(count_changed), &changes});
    EXPECT_EQ(gtk_widget_get_parent(w.entry), row);
    EXPECT_EQ(gtk_entry_get_buffer(GTK_ENTRY(w.entry)), w.buffer);
    gtk_entry_set_text(GTK_ENTRY(w.entry), "12V");
    // Setting text may fire "changed" more than once, so the checks require at least one change
    // and then growth. Setting the text through the widget or through the buffer both reach the
    // handler.
    EXPECT_GE(changes, 1);
    const int before = changes;
    gtk_entry_buffer_set_text(w.buffer, "24V", -1);
    EXPECT_GT(changes, before);
}

TEST_F(Widgets, ReadonlyPairShowsItsCaption)
{
    // The row holds two entries that cannot be edited: the caption with its text at width 200,
    // then the empty value at width 230.
    ReadonlyPair p = readonly_pair(page, "GSM signal", 200, 230);
    EXPECT_EQ(gtk_widget_get_parent(p.row), page);
    EXPECT_EQ(children(p.row), (std::vector<GtkWidget*>{p.caption, p.value}));
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(p.caption)), "GSM signal");
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(p.value)), "");
    EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(p.caption)));
    EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(p.value)));
    EXPECT_EQ(size_request(p.caption).first, 200);
    EXPECT_EQ(size_request(p.value).first, 230);
}

TEST_F(Widgets, ActiveIndexFindsTheFirstActiveButton)
{
    std::vector<GtkWidget*> checks;
    for (int i = 0; i < 3; ++i) {
        checks.push_back(check_button("c"));
        // The buttons are packed into page so that TearDown frees them.
        gtk_box_pack_start(GTK_BOX(page), checks.back(), FALSE, FALSE, 0);
    }
    // No active button, or an empty span, gives -1. When buttons 1 and 2 are both active, the
    // first, 1, wins.
    EXPECT_EQ(active_index(checks), -1);
    EXPECT_EQ(active_index(std::span<GtkWidget* const>{}), -1);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(checks[2]), TRUE);
    EXPECT_EQ(active_index(checks), 2);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(checks[1]), TRUE);
    EXPECT_EQ(active_index(checks), 1);
}

TEST(Colour, ComponentsAreWidenedBy257)
{
    const struct {
        unsigned rgb;
        guint16 r, g, b;
    } cases[] = {
        {0xFF0000, 0xFFFF, 0, 0},
        {0x000000, 0, 0, 0},
        {0xFFFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
        {0x01807F, 0x0101, 0x8080, 0x7F7F},
        {0xFF123456, 0x1212, 0x3434, 0x5656},  // bits above 24 are ignored
    };
    for (const auto& c : cases) {
        GdkColor col = colour_from_rgb(c.rgb);
        EXPECT_EQ(col.red, c.r) << std::hex << c.rgb;
        EXPECT_EQ(col.green, c.g) << std::hex << c.rgb;
        EXPECT_EQ(col.blue, c.b) << std::hex << c.rgb;
    }
}

}  // namespace
}  // namespace qv
