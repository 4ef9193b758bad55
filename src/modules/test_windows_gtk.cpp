/*
 * Builds and runs the six module test windows, keeping one Slot of widget pointers for each.
 * open_test_window builds either a toggle with input indicators (AUX, cable loom) or bistable
 * connect and disconnect buttons (KQ001, KQ002). KQ002 also gets six timing entries, a test button
 * and two voltage labels. Button signals go through connect_action to bistable, run_kq002_test or
 * toggled, which call ModuleTests and show a success or failure text. test_windows_poll tells
 * ModuleTests::poll which slots have windows and shows whatever result comes back. The destroy
 * handler empties the slot so later results and handlers skip it.
 */
#include "modules/test_windows_gtk.h"

#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "ui/escape_close_gtk.h"
#include "ui/widgets_gtk.h"

namespace qv {

namespace {

constexpr int AUX_TOGGLE_WIDTH = 200;
constexpr int LOOM_TOGGLE_WIDTH = 400;
constexpr int ENTRY_CHARS = 4;
// The indicator is a square of this many pixels: a 2-pixel border around an inner square of 17 - 4
// = 13 pixels.
constexpr int INDICATOR_SIZE = 17;

GdkPixbuf* indicator_pixbuf(bool on)
{
    // Makes an RGBA image, 8 bits per sample. The whole square is first filled with the border
    // colour.
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, INDICATOR_SIZE, INDICATOR_SIZE);
    gdk_pixbuf_fill(p, 0x404040FF);
    // A sub-pixbuf shares its pixels with p, so filling it paints the inner square of p.
    // Unreferencing it afterwards drops only the view.
    GdkPixbuf* inner = gdk_pixbuf_new_subpixbuf(p, 2, 2, INDICATOR_SIZE - 4, INDICATOR_SIZE - 4);
    gdk_pixbuf_fill(inner, on ? 0x20C020FF : 0x909090FF);
    g_object_unref(inner);
    return p;
}

void set_indicator(GtkWidget* image, bool on)
{
    GdkPixbuf* p = indicator_pixbuf(on);
    // The image keeps its own reference to the pixbuf, so the caller's reference is released right
    // away.
    gtk_image_set_from_pixbuf(GTK_IMAGE(image), p);
    g_object_unref(p);
}

GtkWidget* pack_row(GtkWidget* box)
{
    // Every widget is shown one by one, because gtk_widget_show on the window at the end shows
    // only the window itself.
    GtkWidget* row = gtk_hbox_new(FALSE, 5);
    gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 2);
    gtk_widget_show(row);
    return row;
}

void pack(GtkWidget* box, GtkWidget* w)
{
    gtk_box_pack_start(GTK_BOX(box), w, FALSE, FALSE, 0);
}

GtkWidget* red_label(const char* text)
{
    GtkWidget* l = new_label(text);
    // The fields are pixel, red, green and blue, so this is full red.
    GdkColor red{0, 0xFFFF, 0, 0};
    gtk_widget_modify_fg(l, GTK_STATE_NORMAL, &red);
    return l;
}

// Handler data for one signal. It is heap-allocated per connection and deleted by the connection's
// destroy notify.
struct SlotAction {
    TestWindows* windows;
    int slot;
    int action;
};

// Action codes: 0 disconnects the bistable switch, 1 connects it, 2 runs the KQ002 test, and any
// other value handles the toggle.
void connect_action(GtkWidget* w, const char* signal, TestWindows* windows, int slot, int action)
{
    g_signal_connect_data(
        w, signal, G_CALLBACK(+[](GtkWidget*, gpointer p) {
            auto* a = static_cast<SlotAction*>(p);
            if (a->action == 0 || a->action == 1)
                a->windows->bistable(a->slot, a->action == 1);
            else if (a->action == 2)
                a->windows->run_kq002_test(a->slot);
            else
                a->windows->toggled(a->slot);
        }),
        new SlotAction{windows, slot, action},
        +[](gpointer p, GClosure*) { delete static_cast<SlotAction*>(p); }, GConnectFlags(0));
}

}  // namespace

// Destroying the windows here runs on_destroyed while this object is still alive.
TestWindows::~TestWindows()
{
    close_all();
}

bool TestWindows::any_open() const
{
    for (const Slot& s : slots)
        if (s.window)
            return true;
    return false;
}

// Does nothing when the slot is out of range, already has a window, or the link is closed.
void TestWindows::open_test_window(int kind, int index, const std::string& id)
{
    const int slot = test_slot(kind, index);
    if (slot < 0 || slot >= TEST_SLOTS || slots[slot].window || !link_.is_open())
        return;
    Slot& s = slots[slot];
    std::string title;
    if (kind == TestAuxLoom)
        title = format_text(index == 0 ? TXT_AUX_WINDOW_TITLE : TXT_CABLE_LOOM_WINDOW_TITLE, {id});
    else
        title = format_text(TXT_KQ_WINDOW_TITLE, {kind, index + 1, id});

    GtkWidget* window = fixed_window(title.c_str());
    close_on_escape(window);
    // on_destroyed empties the slot whichever way the window goes: by Escape, by the window
    // manager, or by close_test_window.
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroyed), this);
    GtkWidget* box = gtk_vbox_new(FALSE, 4);
    gtk_container_set_border_width(GTK_CONTAINER(box), 10);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show(box);
    GtkWidget* heading = new_label(title.c_str());
    // With no font function, or with one that returns null, the heading keeps the theme's font.
    if (PangoFontDescription* font = bold_ ? bold_() : nullptr)
        gtk_widget_modify_font(heading, font);
    pack(box, heading);

    if (kind == TestAuxLoom) {
        const bool aux = index == 0;
        s.toggle = gtk_toggle_button_new_with_label("");
        gtk_widget_show(s.toggle);
        GtkRequisition natural;
        gtk_widget_size_request(s.toggle, &natural);
        // The width is fixed per module. A height of -1 keeps the natural height.
        gtk_widget_set_size_request(s.toggle, aux ? AUX_TOGGLE_WIDTH : LOOM_TOGGLE_WIDTH, -1);
        pack(pack_row(box), s.toggle);
        // The remembered flag is applied before the toggled handler is connected, so restoring it
        // sends nothing. set_toggle_look is therefore called by hand.
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(s.toggle), tests.switch_flag[index]);
        set_toggle_look(slot);
        connect_action(s.toggle, "toggled", this, slot, 3);
        // The row order must match the bit order in show_result.
        const TextId aux_rows[] = {TXT_INPUT_PLUS, TXT_INPUT_MINUS};
        const TextId loom_rows[] = {TXT_SENSOR2_PREALARM, TXT_SENSOR2, TXT_SENSOR1};
        const int n = aux ? 2 : 3;
        for (int i = 0; i < n; ++i) {
            GtkWidget* row = pack_row(box);
            s.indicators[i] = gtk_image_new();
            set_indicator(s.indicators[i], false);
            gtk_widget_show(s.indicators[i]);
            pack(row, s.indicators[i]);
            pack(row, new_label(ui_text(aux ? aux_rows[i] : loom_rows[i])));
        }
        s.result = new_label("");
        pack(box, s.result);
        // Only the AUX window carries this warning.
        if (aux)
            pack(box, red_label(ui_text(TXT_AUX_TEST_WARNING)));
    } else {
        GtkWidget* row = pack_row(box);
        s.disconnect = new_button(ui_text(TXT_DISCONNECT_BISTABLE));
        s.connect = new_button(ui_text(TXT_CONNECT_BISTABLE));
        pack(row, s.disconnect);
        pack(row, s.connect);
        connect_action(s.disconnect, "clicked", this, slot, 0);
        connect_action(s.connect, "clicked", this, slot, 1);
        if (kind == TestKQ002) {
            // These are the starting values for repetitions, on time and off time in both lines.
            // Entries are stored at line * 3 + i: the switch line at 0..2 and the buzzer line at
            // 3..5, the order kq002_test_values expects.
            const char* initial[3] = {"1", "1", "5"};
            for (int line = 0; line < 2; ++line) {
                GtkWidget* r = pack_row(box);
                pack(r, new_label(ui_text(line == 0 ? TXT_SWITCH_ROW : TXT_BUZZER_ROW)));
                const char* unit = ui_text(line == 0 ? TXT_UNIT_100MS : TXT_UNIT_50MS);
                // Each line reads: entry, "times turn on for", entry, unit, "and turn off for",
                // entry, unit.
                const char* between[3] = {ui_text(TXT_TIMES_TURN_ON_FOR), unit, nullptr};
                for (int i = 0; i < 3; ++i) {
                    GtkWidget* e = gtk_entry_new();
                    gtk_entry_set_width_chars(GTK_ENTRY(e), ENTRY_CHARS);
                    gtk_entry_set_text(GTK_ENTRY(e), initial[i]);
                    gtk_widget_show(e);
                    pack(r, e);
                    s.entries[line * 3 + i] = e;
                    if (i == 0)
                        pack(r, new_label(between[0]));
                    else if (i == 1) {
                        pack(r, new_label(unit));
                        pack(r, new_label(ui_text(TXT_AND_TURN_OFF_FOR)));
                    } else {
                        pack(r, new_label(unit));
                    }
                }
            }
            s.test_button = new_button(ui_text(TXT_TEST));
            pack(pack_row(box), s.test_button);
            connect_action(s.test_button, "clicked", this, slot, 2);
            for (int i = 0; i < 2; ++i) {
                GtkWidget* r = pack_row(box);
                pack(r, new_label(format_text(TXT_INPUT_N, {i + 1}).c_str()));
                s.voltages[i] = new_label("");
                pack(r, s.voltages[i]);
            }
        }
        s.result = new_label("");
        pack(box, s.result);
        pack(box, red_label(ui_text(TXT_KQ_TEST_WARNING)));
    }
    // The window pointer is stored only once the widgets are built, and any_open and the poll look
    // only at this pointer.
    s.window = window;
    gtk_widget_show(window);
}

void TestWindows::set_toggle_look(int slot)
{
    Slot& s = slots[slot];
    // The AUX toggle's label follows its state, while the cable loom toggle keeps one label. When
    // the toggle is on, its background turns red in three states; a null colour puts back the
    // theme's.
    const bool on = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(s.toggle));
    if (slot == 0)
        gtk_button_set_label(GTK_BUTTON(s.toggle), ui_text(on ? TXT_SWITCH_OFF : TXT_SWITCH_ON));
    else
        gtk_button_set_label(GTK_BUTTON(s.toggle), ui_text(TXT_POWER_FOR_SENSORS));
    GdkColor red{0, 0xFFFF, 0, 0};
    for (GtkStateType st : {GTK_STATE_NORMAL, GTK_STATE_ACTIVE, GTK_STATE_PRELIGHT})
        gtk_widget_modify_bg(s.toggle, st, on ? &red : nullptr);
}

void TestWindows::toggled(int slot)
{
    // A null toggle means no AUX or cable loom window is open in this slot.
    if (!slots[slot].toggle)
        return;
    // Remembered; the poll carries it to the unit.
    tests.switch_flag[slot] = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(slots[slot].toggle));
    set_toggle_look(slot);
}

void TestWindows::bistable(int slot, bool connect)
{
    // The slot splits into kind and index. For example, slot 5 gives kind 2 and index 1, the
    // second KQ002. ModuleTests waits for the unit's reply before this returns.
    const int kind = slot / 2;
    const bool ok = tests.bistable(kind, slot % 2, connect);
    if (slots[slot].result)
        gtk_label_set_text(GTK_LABEL(slots[slot].result),
                           ui_text(ok ? TXT_REQUEST_SUCCEEDED : TXT_REQUEST_FAILED));
}

// Invalid entries bring up a message, and nothing is sent.
void TestWindows::run_kq002_test(int slot)
{
    Slot& s = slots[slot];
    std::array<std::string, 6> entries;
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = gtk_entry_get_text(GTK_ENTRY(s.entries[i]));
    const auto values = kq002_test_values(entries);
    if (!values) {
        dialogs_.show_message(ui_text(TXT_INVALID_VALUES));
        return;
    }
    const bool ok = tests.kq002_test(slot % 2, *values);
    if (s.result)
        gtk_label_set_text(GTK_LABEL(s.result),
                           ui_text(ok ? TXT_REQUEST_SUCCEEDED : TXT_REQUEST_FAILED));
}

void TestWindows::test_windows_poll()
{
    // Only window pointers decide which slots count as open.
    std::array<bool, TEST_SLOTS> open{};
    for (int i = 0; i < TEST_SLOTS; ++i)
        open[i] = slots[i].window != nullptr;
    if (auto r = tests.poll(open))
        show_result(*r);
}

void TestWindows::show_result(const TestPollResult& r)
{
    // The window may have closed since the request went out. Its slot is then empty and the result
    // is dropped.
    Slot& s = slots[r.slot];
    if (!s.window)
        return;
    // Voltage results return early, before any status text is touched.
    if (r.has_voltages) {
        for (int i = 0; i < 2; ++i)
            gtk_label_set_text(GTK_LABEL(s.voltages[i]), volts_text(r.millivolts[i]).c_str());
        return;
    }
    gtk_label_set_text(GTK_LABEL(s.result),
                       ui_text(r.responding ? TXT_MODULE_READY : TXT_MODULE_NOT_RESPONDING));
    if (!r.responding)
        return;
    // AUX: Input + bit 1, Input - bit 2. Cable loom: prealarm bit 1,
    // sensor 2 bit 2, sensor 1 bit 0.
    const int aux_bits[] = {1, 2};
    const int loom_bits[] = {1, 2, 0};
    // Slot 0 (AUX) has two indicators, slot 1 (cable loom) three. For example, inputs 0b110 lights
    // both AUX inputs; on the cable loom it lights prealarm and sensor 2 but not sensor 1.
    const int n = r.slot == 0 ? 2 : 3;
    for (int i = 0; i < n; ++i) {
        const int bit = r.slot == 0 ? aux_bits[i] : loom_bits[i];
        s.lit[i] = (r.inputs >> bit) & 1;
        set_indicator(s.indicators[i], s.lit[i]);
    }
}

void TestWindows::close_test_window(int slot)
{
    // gtk_widget_destroy emits "destroy", and on_destroyed then empties the slot.
    if (slot >= 0 && slot < TEST_SLOTS && slots[slot].window)
        gtk_widget_destroy(slots[slot].window);
}

void TestWindows::close_all()
{
    for (int i = 0; i < TEST_SLOTS; ++i)
        close_test_window(i);
}

// Finds the slot by its window pointer. Resetting the whole Slot nulls every widget pointer, so
// handlers and results that come later find nothing to update.
void TestWindows::on_destroyed(GtkWidget* widget, gpointer self)
{
    auto* w = static_cast<TestWindows*>(self);
    for (Slot& s : w->slots)
        if (s.window == widget)
            s = Slot{};
}

}  // namespace qv
