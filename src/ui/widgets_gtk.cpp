/*
 * Builds widgets in the program's standard sizes, shows each one, and packs it only when a box is
 * given. The WidgetKit row builders chain row_box, a caption and fill_pair or radio_button, so
 * every setting row shares one layout. Captions keep their sizes as object data. They refit
 * themselves through style, label and hierarchy signals with fit_caption, which can loosen the
 * fixed heights of the rows that hold them. Handlers are connected only when they are not empty.
 */
#include "ui/widgets_gtk.h"

#include <string>

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"

namespace qv {

namespace {

void pack(GtkWidget* box, GtkWidget* w)
{
    // A null box leaves the widget unpacked, which lets the same helpers serve callers that pack
    // it themselves.
    if (box)
        gtk_box_pack_start(GTK_BOX(box), w, FALSE, FALSE, 0);
}

void connect(GtkWidget* w, const char* signal, Handler h)
{
    // An empty Handler connects nothing, so callers can pass {} for rows that need no reaction.
    if (h)
        g_signal_connect(w, signal, h.callback, h.data);
}

}  // namespace

GtkWidget* fixed_window(const char* title, GtkWindowPosition position)
{
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(w), title);
    gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
    gtk_window_set_position(GTK_WINDOW(w), position);
    return w;
}

GtkWidget* new_label(const char* text)
{
    GtkWidget* l = gtk_label_new(text);
    gtk_widget_show(l);
    return l;
}

GtkWidget* sized_label(const char* text, int width, int height)
{
    GtkWidget* l = new_label(text);
    gtk_widget_set_size_request(l, width, height);
    return l;
}

GtkWidget* font_label(const char* text, PangoFontDescription* font)
{
    GtkWidget* l = new_label(text);
    if (font)
        gtk_widget_modify_font(l, font);
    return l;
}

GtkWidget* new_button(const char* text)
{
    GtkWidget* b = gtk_button_new();
    gtk_container_add(GTK_CONTAINER(b), new_label(text));
    gtk_widget_show(b);
    return b;
}

GtkWidget* wide_button(const char* text)
{
    GtkWidget* b = new_button(text);
    gtk_widget_set_size_request(b, WIDE_BUTTON_WIDTH, WIDE_BUTTON_HEIGHT);
    return b;
}

namespace {

GtkWidget* labelled_menu_item(GtkWidget* item, const char* text)
{
    GtkWidget* l = new_label(text);
    // Left-aligned and vertically centred, so menu texts line up instead of being centred in the
    // item.
    gtk_misc_set_alignment(GTK_MISC(l), 0.0f, 0.5f);
    gtk_container_add(GTK_CONTAINER(item), l);
    gtk_widget_show(item);
    return item;
}

}  // namespace

GtkWidget* new_menu_item(const char* text)
{
    return labelled_menu_item(gtk_menu_item_new(), text);
}

GtkWidget* new_check_menu_item(const char* text)
{
    return labelled_menu_item(gtk_check_menu_item_new(), text);
}

GtkWidget* radio_button(const char* text, GtkWidget* group_member)
{
    // A null member starts a new group, and that first button of the group starts active.
    GtkWidget* b =
        gtk_radio_button_new_from_widget(group_member ? GTK_RADIO_BUTTON(group_member) : nullptr);
    gtk_container_add(GTK_CONTAINER(b), new_label(text));
    gtk_widget_show(b);
    return b;
}

GtkWidget* check_button(const char* text)
{
    GtkWidget* b = gtk_check_button_new();
    gtk_container_add(GTK_CONTAINER(b), new_label(text));
    gtk_widget_show(b);
    return b;
}

GtkWidget* row_box(GtkWidget* parent)
{
    GtkWidget* row = gtk_hbox_new(FALSE, ROW_SPACING);
    gtk_widget_set_size_request(row, -1, ROW_HEIGHT);
    gtk_widget_show(row);
    pack(parent, row);
    return row;
}

GtkWidget* spacer(GtkWidget* box)
{
    GtkWidget* s = sized_label("", SPACER_SIZE, SPACER_SIZE);
    // Packed at the end, unlike every other helper here, so the spacer sits at the far side of the
    // box.
    if (box)
        gtk_box_pack_end(GTK_BOX(box), s, FALSE, FALSE, 0);
    return s;
}

GtkWidget* readonly_entry(int width)
{
    GtkWidget* e = gtk_entry_new();
    gtk_editable_set_editable(GTK_EDITABLE(e), FALSE);
    gtk_widget_set_size_request(e, width, -1);
    gtk_widget_show(e);
    return e;
}

ReadonlyPair readonly_pair(GtkWidget* box, const char* text, int caption_width, int value_width)
{
    ReadonlyPair p;
    p.row = gtk_hbox_new(FALSE, 0);
    gtk_widget_show(p.row);
    p.caption = readonly_entry(caption_width);
    // A null caption text is shown as an empty entry.
    gtk_entry_set_text(GTK_ENTRY(p.caption), text ? text : "");
    p.value = readonly_entry(value_width);
    pack(p.row, p.caption);
    pack(p.row, p.value);
    pack(box, p.row);
    return p;
}

GtkWidget* hseparator(GtkWidget* box)
{
    GtkWidget* s = gtk_hseparator_new();
    gtk_widget_show(s);
    pack(box, s);
    return s;
}

GtkWidget* vseparator(GtkWidget* box)
{
    GtkWidget* s = gtk_vseparator_new();
    gtk_widget_show(s);
    pack(box, s);
    return s;
}

GtkWidget* child_label(GtkWidget* bin)
{
    return gtk_bin_get_child(GTK_BIN(bin));
}

int active_index(std::span<GtkWidget* const> buttons)
{
    // Null slots are skipped, and the first active button wins. For buttons {null, inactive,
    // active} the result is 2.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(buttons[i])))
            return static_cast<int>(i);
    return -1;
}

GdkColor colour_from_rgb(unsigned rgb)
{
    GdkColor c{};
    // Multiplying by 257 spreads 0–255 over GDK's 0–65535 range. 0xFF gives 65535 and 0x80 gives
    // 32896.
    c.red = static_cast<guint16>(((rgb >> 16) & 0xFF) * 257);
    c.green = static_cast<guint16>(((rgb >> 8) & 0xFF) * 257);
    c.blue = static_cast<guint16>((rgb & 0xFF) * 257);
    return c;
}

// ---- WidgetKit ----

namespace {

// A caption wider than its column in the font it is shown in wraps onto
// more lines and takes the height they need, and so does the fixed-height
// row around it, rather than running under the control beside it; one that
// fits keeps its standard size. Decided again whenever the caption's font,
// text or place changes.
void fit_caption(GtkWidget* l)
{
    // The sizes come from the object data that plain_caption stored. A label without them reads 0,
    // and a width of 0 never wraps.
    const int width = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(l), "qv-caption-width"));
    const int height = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(l), "qv-caption-height"));
    // The layout measures the text in the label's current font, which is why a style change
    // re-runs this.
    PangoLayout* layout = gtk_widget_create_pango_layout(l, gtk_label_get_text(GTK_LABEL(l)));
    int text_width = 0;
    pango_layout_get_pixel_size(layout, &text_width, nullptr);
    g_object_unref(layout);
    // With a width of 400 and text that measures 430 pixels, the caption wraps and requests 400 ×
    // -1, so its height follows the lines it needs. Text of 380 pixels keeps 400 × 20.
    const bool wraps = width > 0 && text_width > width;
    gtk_label_set_line_wrap(GTK_LABEL(l), wraps);
    gtk_widget_set_size_request(l, width, wraps ? -1 : height);
    if (!wraps)
        return;
    // The walk goes up through the hboxes and event boxes holding the caption and stops at the
    // first other container, such as the page. Each fixed height is set to -1 and its width is
    // kept, so the row grows with the wrapped caption.
    for (GtkWidget* p = gtk_widget_get_parent(l); p && (GTK_IS_HBOX(p) || GTK_IS_EVENT_BOX(p));
         p = gtk_widget_get_parent(p)) {
        gint w = 0, h = 0;
        gtk_widget_get_size_request(p, &w, &h);
        if (h > 0)
            gtk_widget_set_size_request(p, w, -1);
    }
}

}  // namespace

// The kit's current sizes are copied onto the label, so changing caption_width later leaves this
// caption's column as it was.
GtkWidget* WidgetKit::plain_caption(const char* text) const
{
    GtkWidget* l = sized_label(text, caption_width, caption_height);
    gtk_misc_set_alignment(GTK_MISC(l), 0.0f, 0.5f);
    g_object_set_data(G_OBJECT(l), "qv-caption-width", GINT_TO_POINTER(caption_width));
    g_object_set_data(G_OBJECT(l), "qv-caption-height", GINT_TO_POINTER(caption_height));
    fit_caption(l);
    g_signal_connect(l, "style-set",
                     G_CALLBACK(+[](GtkWidget* w, GtkStyle*, gpointer) { fit_caption(w); }),
                     nullptr);
    g_signal_connect(l, "notify::label",
                     G_CALLBACK(+[](GtkWidget* w, GParamSpec*, gpointer) { fit_caption(w); }),
                     nullptr);
    // When the label is created it has no parent yet. Packing it into a row fires this signal, and
    // only then can fit_caption loosen that row's height.
    g_signal_connect(l, "hierarchy-changed",
                     G_CALLBACK(+[](GtkWidget* w, GtkWidget*, gpointer) { fit_caption(w); }),
                     nullptr);
    return l;
}

GtkWidget* WidgetKit::caption(GtkWidget* row, const char* text) const
{
    GtkWidget* l = plain_caption(text);
    pack(row, l);
    return l;
}

GtkWidget* WidgetKit::bold_caption(GtkWidget* row, const char* text,
                                   PangoFontDescription* bold_font) const
{
    GtkWidget* l = caption(row, text);
    if (bold_font)
        gtk_widget_modify_font(l, bold_font);
    return l;
}

GtkWidget* WidgetKit::clickable_caption(GtkWidget* row, const char* text, Handler on_release) const
{
    GtkWidget* ebox = gtk_event_box_new();
    gtk_widget_add_events(ebox, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    gtk_container_add(GTK_CONTAINER(ebox), plain_caption(text));
    // The handler goes on the event box, because a label has no window of its own to receive
    // button events.
    connect(ebox, "button_release_event", on_release);
    gtk_widget_show(ebox);
    pack(row, ebox);
    return ebox;
}

GtkWidget* WidgetKit::numbered_caption(GtkWidget* row, const char* text, int& counter) const
{
    // With counter 3 and text "Doors", this gives "  3. Doors" and counter becomes 4. A null text
    // gives "  3. ".
    const std::string numbered = "  " + std::to_string(counter) + ". " + (text ? text : "");
    ++counter;
    return caption(row, numbered.c_str());
}

GtkEntryBuffer* WidgetKit::entry(GtkWidget* box) const
{
    // With an empty handler, "changed" is left unconnected.
    return watched_entry(box, {}).buffer;
}

EntryWidgets WidgetKit::watched_entry(GtkWidget* box, Handler on_changed) const
{
    EntryWidgets w;
    w.buffer = gtk_entry_buffer_new(nullptr, -1);
    w.entry = gtk_entry_new_with_buffer(w.buffer);
    // The entry holds its own reference; ours goes, so the buffer lives
    // exactly as long as the entry.
    g_object_unref(w.buffer);
    // The kit's entry size is read at build time, so later changes to entry_width do not resize
    // this entry.
    gtk_widget_set_size_request(w.entry, entry_width, entry_height);
    connect(w.entry, "changed", on_changed);
    gtk_widget_show(w.entry);
    pack(box, w.entry);
    return w;
}

GtkWidget* WidgetKit::fill_pair(GtkWidget* row, PairOrder order, RadioPair& buttons,
                                Handler on_clicked) const
{
    // The order picks which text is first. NoYes puts "No" at index 0, so active_index reads 0 for
    // No and 1 for Yes.
    const char* first = ui_text(order == PairOrder::NoYes ? TXT_NO : TXT_YES);
    const char* second = ui_text(order == PairOrder::NoYes ? TXT_YES : TXT_NO);
    buttons[0] = radio_button(first);
    // The second button joins the first one's group, so choosing either clears the other.
    buttons[1] = radio_button(second, buttons[0]);
    for (GtkWidget* b : buttons) {
        pack(row, b);
        connect(b, "clicked", on_clicked);
    }
    return row;
}

GtkWidget* WidgetKit::no_yes_row(GtkWidget* page, const char* text, RadioPair& buttons,
                                 Handler on_clicked) const
{
    return pair_row(page, text, PairOrder::NoYes, buttons, on_clicked);
}

GtkWidget* WidgetKit::no_yes_row_clickable(GtkWidget* page, const char* text, RadioPair& buttons,
                                           Handler on_clicked, Handler on_caption_release) const
{
    GtkWidget* row = row_box(page);
    // Here the caption sits inside an event box in the row, and fit_caption climbs through both
    // when it wraps.
    clickable_caption(row, text, on_caption_release);
    return fill_pair(row, PairOrder::NoYes, buttons, on_clicked);
}

GtkWidget* WidgetKit::pair_row(GtkWidget* page, const char* text, PairOrder order,
                               RadioPair& buttons, Handler on_clicked) const
{
    GtkWidget* row = row_box(page);
    caption(row, text);
    return fill_pair(row, order, buttons, on_clicked);
}

GtkWidget* WidgetKit::numbered_pair_row(GtkWidget* page, const char* text, int& counter,
                                        PairOrder order, RadioPair& buttons,
                                        Handler on_clicked) const
{
    GtkWidget* row = row_box(page);
    numbered_caption(row, text, counter);
    return fill_pair(row, order, buttons, on_clicked);
}

GtkWidget* WidgetKit::triple_row(GtkWidget* page, const char* text,
                                 const std::array<const char*, 3>& labels, RadioTriple& buttons,
                                 Handler on_clicked) const
{
    GtkWidget* row = row_box(page);
    caption(row, text);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // Index 0 starts the group, and indexes 1 and 2 join buttons[0], so all three are
        // exclusive.
        buttons[i] = radio_button(labels[i], i ? buttons[0] : nullptr);
        pack(row, buttons[i]);
        connect(buttons[i], "clicked", on_clicked);
    }
    return row;
}

}  // namespace qv
