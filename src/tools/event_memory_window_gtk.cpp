/*
 * Builds the event memory window as a row of three columns: a caption with the Erase button, the
 * three read-only entries, and an empty column for the right margin. The poll routine passes each
 * turn to the EventMemory member and fills the entries from any reply. Erase asks for confirmation
 * before writing zeros. on_destroyed clears all widget pointers together, and open and close rely
 * on that.
 */
#include "tools/event_memory_window_gtk.h"

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "ui/escape_close_gtk.h"
#include "ui/widgets_gtk.h"

namespace qv {

namespace {

constexpr int COLUMN_PADDING = 10;
constexpr int EVENT_ENTRY_WIDTH = 350;

// Packs a vertical box into the row with COLUMN_PADDING on each side, so neighbouring columns end
// up twenty pixels apart.
GtkWidget* new_column(GtkWidget* row)
{
    GtkWidget* column = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), column, FALSE, FALSE, COLUMN_PADDING);
    gtk_widget_show(column);
    return column;
}

void pack(GtkWidget* column, GtkWidget* widget)
{
    gtk_box_pack_start(GTK_BOX(column), widget, FALSE, FALSE, 0);
}

}  // namespace

EventMemoryWindow::~EventMemoryWindow()
{
    close();
}

void EventMemoryWindow::open()
{
    if (event_memory_window) {
        gtk_window_present(GTK_WINDOW(event_memory_window));
        return;
    }
    if (!link_.is_open())
        return;

    GtkWidget* window = fixed_window(ui_text(TXT_EVENT_MEMORY), GTK_WIN_POS_CENTER_ALWAYS);
    close_on_escape(window);
    // The close button destroys the window (GTK's default for
    // "delete-event"); on_destroyed then forgets it.
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroyed), this);

    // The columns keep a margin at the sides; the row one above and below.
    GtkWidget* outer = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), outer);
    gtk_widget_show(outer);
    GtkWidget* row = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(outer), row, FALSE, FALSE, COLUMN_PADDING);
    gtk_widget_show(row);

    GtkWidget* column = new_column(row);
    pack(column, new_label(ui_text(TXT_EVENT_MEMORY)));
    erase_button = new_button(ui_text(TXT_ERASE));
    pack(column, erase_button);
    // The unary plus turns the lambda, which captures nothing, into a plain function pointer for
    // G_CALLBACK.
    g_signal_connect(erase_button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                         static_cast<EventMemoryWindow*>(self)->erase();
                     }),
                     this);

    column = new_column(row);
    for (GtkWidget*& entry : entries) {
        entry = readonly_entry(EVENT_ENTRY_WIDTH);
        pack(column, entry);
    }

    new_column(row);  // the empty column keeps the right margin
    // The first focus goes to the entries, not to "Erase".
    gtk_widget_grab_focus(entries[0]);

    event_memory_window = window;
    gtk_widget_show(window);
}

void EventMemoryWindow::close()
{
    if (event_memory_window)
        gtk_widget_destroy(event_memory_window);  // on_destroyed forgets it
}

void EventMemoryWindow::event_memory_poll()
{
    // Turns without a matching reply leave the entries as they were.
    if (std::optional<EventCodes> codes = memory.event_memory_poll())
        show_codes(*codes);
}

void EventMemoryWindow::erase()
{
    // The question has the window as its parent when the window exists; declining sends nothing.
    GtkWindow* parent = event_memory_window ? GTK_WINDOW(event_memory_window) : nullptr;
    if (dialogs_.ask_destructive_question(parent, ui_text(TXT_ERASE_EVENT_MEMORY_QUESTION)))
        memory.erase();
}

void EventMemoryWindow::show_codes(const EventCodes& codes)
{
    // A reply that arrives after the window is gone is dropped, because on_destroyed has cleared
    // the entries.
    if (!event_memory_window)
        return;
    for (int i = 0; i < EVENT_COUNT; ++i)
        gtk_entry_set_text(GTK_ENTRY(entries[i]), event_text(codes[i]).c_str());
}

void EventMemoryWindow::on_destroyed(GtkWidget* widget, gpointer self)
{
    auto* w = static_cast<EventMemoryWindow*>(self);
    // Only the destroy of the window currently held clears the pointers.
    if (w->event_memory_window != widget)
        return;
    w->event_memory_window = nullptr;
    w->entries.fill(nullptr);
    w->erase_button = nullptr;
}

}  // namespace qv
