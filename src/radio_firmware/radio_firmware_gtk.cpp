/*
 * GTK side of the radio firmware updates. The view passes choosing, reading and messages on to the
 * shared Services helpers. It owns a single progress window, rebuilt on each open_progress. It
 * tracks the over-the-air waiting message by remembering which message window it opened.
 * register_radio_firmware builds the feature around the radio feature's tunnel, wires the
 * radio-window query to RadioWindowControl, and adds the two Tools menu items that start the
 * updates.
 */
#include "radio_firmware/radio_firmware_gtk.h"

#include "firmware/firmware_chooser_gtk.h"
#include "i18n/ui_text.h"
#include "ui/file_helpers_gtk.h"

namespace qv {

namespace {

constexpr int PROGRESS_WIDTH = 600;
constexpr int PROGRESS_HEIGHT = 40;
constexpr int PROGRESS_BORDER = 4;
// Far above any image or package; the image itself is cut at its buffer.
constexpr size_t FIRMWARE_FILE_LIMIT = 16 * 1024 * 1024;

}  // namespace

GtkRadioFirmwareView::~GtkRadioFirmwareView()
{
    // A progress window still open when the view goes away is destroyed with it.
    close_progress();
}

std::optional<std::string> GtkRadioFirmwareView::choose_file()
{
    return qv::choose_file({"*.ble", "*.zip"}, ui_text(TXT_SELECT_FIRMWARE_FILE), s_.settings,
                           s_.link, s_.clock, s_.events);
}

void GtkRadioFirmwareView::show_message(const std::string& text)
{
    s_.dialogs.show_message(text);
}

std::optional<std::string> GtkRadioFirmwareView::read_file(const std::string& path)
{
    // The 16 MiB limit is far above the 262144-byte image buffer; load_ble_image cuts the image
    // further.
    return qv::read_file(s_.dialogs, path, FIRMWARE_FILE_LIMIT);
}

void GtkRadioFirmwareView::open_progress()
{
    // Closing first means a second open_progress replaces the earlier window instead of leaving it
    // behind.
    close_progress();
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_modal(GTK_WINDOW(w), TRUE);
    gtk_window_set_deletable(GTK_WINDOW(w), FALSE);
    gtk_window_set_position(GTK_WINDOW(w), GTK_WIN_POS_CENTER);
    gtk_window_set_type_hint(GTK_WINDOW(w), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_container_set_border_width(GTK_CONTAINER(w), PROGRESS_BORDER);
    gtk_window_set_title(GTK_WINDOW(w), ui_text(TXT_LOADING_FIRMWARE));
    // Closing it mid-transfer would leave the module half programmed.
    g_signal_connect(w, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean { return TRUE; }),
                     nullptr);
    progress_bar = gtk_progress_bar_new();
    gtk_widget_set_size_request(progress_bar, PROGRESS_WIDTH, PROGRESS_HEIGHT);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress_bar), 0.0);
    gtk_progress_bar_set_text(GTK_PROGRESS_BAR(progress_bar), ui_text(TXT_SWITCHING_TO_FLASH_MODE));
    gtk_container_add(GTK_CONTAINER(w), progress_bar);
    // The window is stored only once its bar is in place; set_progress checks only the bar.
    progress_window = w;
    gtk_widget_show_all(w);
}

void GtkRadioFirmwareView::close_progress()
{
    if (progress_window) {
        // Both pointers are cleared before destroy, so a later set_progress finds no bar and does
        // nothing, and a second close is a no-op.
        GtkWidget* w = progress_window;
        progress_window = nullptr;
        progress_bar = nullptr;
        gtk_widget_destroy(w);
    }
}

void GtkRadioFirmwareView::set_progress(const std::string& text, double fraction)
{
    // Progress that arrives while no window is open is dropped.
    if (!progress_bar)
        return;
    gtk_progress_bar_set_text(GTK_PROGRESS_BAR(progress_bar), text.c_str());
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress_bar), fraction);
}

void GtkRadioFirmwareView::show_wait_message(const std::string& text)
{
    s_.dialogs.show_message(text);
    // The wait counts as open only while the dialogs still show this same window. Another
    // show_message that replaces it, such as TXT_RADIO_IN_USE, or a cleared message_window ends
    // the wait.
    wait_window_ = s_.dialogs.message_window;
}

bool GtkRadioFirmwareView::wait_message_open()
{
    return wait_window_ && s_.dialogs.message_window == wait_window_;
}

void GtkRadioFirmwareView::close_wait_message()
{
    // The message window is destroyed only if it is still ours, so a message shown since then
    // stays up.
    if (wait_message_open())
        s_.dialogs.destroy_message_window();
    wait_window_ = nullptr;
}

RadioFirmwareFeature& register_radio_firmware(Services& s, FeatureRegistry& r)
{
    // The menu actions below capture f by reference, so they rely on the registry keeping the
    // feature alive.
    RadioFirmwareFeature& f = r.keep(std::make_unique<RadioFirmwareFeature>(
        s, r.interfaces.require<RadioRequests>("radio firmware")));
    const Required<RadioWindowControl> radio =
        r.interfaces.require<RadioWindowControl>("radio firmware");
    // Until this is set, radio_window_open returns false.
    f.view.radio_window = [radio] { return radio->module_window_open(); };
    r.add_menu_item(
        {.menu = TXT_TOOLS, .rank = 50, .text = TXT_RADIO_FIRMWARE_UPDATE, .action = [&f] {
             f.update.update_radio_firmware();
         }});
    r.add_menu_item(
        {.menu = TXT_TOOLS, .rank = 60, .text = TXT_RADIO_FIRMWARE_UPDATE_OTA, .action = [&f] {
             f.update.update_radio_firmware_ota();
         }});
    return f;
}

}  // namespace qv
