#include "safety/compare_window_gtk.h"

#include "config/config_file.h"
#include "config/config_file_gtk.h"
#include "config/settings_pages_gtk.h"
#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "safety/config_safety.h"
#include "ui/escape_close_gtk.h"
#include "ui/file_helpers_gtk.h"

namespace qv {

namespace {

constexpr int WINDOW_WIDTH = 1000, WINDOW_HEIGHT = 600;
constexpr int SPACING = 6;
// Long option texts wrap in their cells instead of widening the window.
constexpr int CAPTION_WRAP = 300, VALUE_WRAP = 290;

void add_column(GtkWidget* view, const char* title, int column, int wrap,
                GtkTreeViewColumn** out = nullptr)
{
    GtkCellRenderer* cell = gtk_cell_renderer_text_new();
    if (wrap > 0)
        g_object_set(cell, "wrap-width", wrap, "wrap-mode", PANGO_WRAP_WORD_CHAR, nullptr);
    GtkTreeViewColumn* c = gtk_tree_view_column_new_with_attributes(
        title, cell, "text", column, "weight", CompareWeight, "background", CompareBackground,
        "foreground", CompareForeground, nullptr);
    gtk_tree_view_append_column(GTK_TREE_VIEW(view), c);
    if (out)
        *out = c;
}

}  // namespace

CompareWindow::~CompareWindow()
{
    close();
}

void CompareWindow::on_destroyed(GtkWidget*, gpointer self)
{
    auto* w = static_cast<CompareWindow*>(self);
    w->compare_window = w->file_button = w->defaults_button = nullptr;
    w->source_label = w->count_label = w->load_button = nullptr;
    w->other_column = nullptr;
    if (w->rows)
        g_object_unref(w->rows);
    w->rows = nullptr;
    w->side_ = Side::None;
    w->comparison_.reset();
    w->unit_.reset();
}

void CompareWindow::close()
{
    if (compare_window)
        gtk_widget_destroy(compare_window);  // forgets through its "destroy"
}

void CompareWindow::open()
{
    if (compare_window) {
        gtk_window_present(GTK_WINDOW(compare_window));
        return;
    }
    compare_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    close_on_escape(compare_window);
    gtk_window_set_title(GTK_WINDOW(compare_window), ui_text(TXT_COMPARE_TITLE));
    gtk_window_set_default_size(GTK_WINDOW(compare_window), WINDOW_WIDTH, WINDOW_HEIGHT);
    gtk_container_set_border_width(GTK_CONTAINER(compare_window), SPACING);
    g_signal_connect(compare_window, "destroy", G_CALLBACK(on_destroyed), this);

    GtkWidget* box = gtk_vbox_new(FALSE, SPACING);
    gtk_container_add(GTK_CONTAINER(compare_window), box);

    GtkWidget* top = gtk_hbox_new(FALSE, SPACING);
    gtk_box_pack_start(GTK_BOX(box), top, FALSE, FALSE, 0);
    file_button = gtk_button_new_with_label(ui_text(TXT_COMPARE_WITH_FILE));
    gtk_box_pack_start(GTK_BOX(top), file_button, FALSE, FALSE, 0);
    defaults_button = gtk_button_new_with_label(ui_text(TXT_COMPARE_WITH_DEFAULTS));
    gtk_box_pack_start(GTK_BOX(top), defaults_button, FALSE, FALSE, 0);
    source_label = gtk_label_new("");
    gtk_label_set_ellipsize(GTK_LABEL(source_label), PANGO_ELLIPSIZE_START);
    gtk_misc_set_alignment(GTK_MISC(source_label), 0.0f, 0.5f);
    gtk_box_pack_start(GTK_BOX(top), source_label, TRUE, TRUE, 0);

    rows = gtk_list_store_new(CompareColumnCount, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
                              G_TYPE_STRING, G_TYPE_INT, G_TYPE_STRING, G_TYPE_STRING);
    GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(rows));
    add_column(view, ui_text(TXT_COMPARE_NUMBER), CompareNumber, 0);
    add_column(view, ui_text(TXT_COMPARE_SETTING), CompareCaption, CAPTION_WRAP);
    add_column(view, ui_text(TXT_COMPARE_UNIT), CompareUnit, VALUE_WRAP);
    add_column(view, ui_text(TXT_COMPARE_FILE), CompareOther, VALUE_WRAP, &other_column);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    gtk_box_pack_start(GTK_BOX(box), scrolled, TRUE, TRUE, 0);

    GtkWidget* bottom = gtk_hbox_new(FALSE, SPACING);
    gtk_box_pack_start(GTK_BOX(box), bottom, FALSE, FALSE, 0);
    count_label = gtk_label_new("");
    gtk_box_pack_start(GTK_BOX(bottom), count_label, FALSE, FALSE, 0);
    GtkWidget* close_button = gtk_button_new_with_label(ui_text(TXT_CLOSE));
    gtk_box_pack_end(GTK_BOX(bottom), close_button, FALSE, FALSE, 0);
    load_button = gtk_button_new_with_label(ui_text(TXT_COMPARE_LOAD_INTO_PAGES));
    gtk_box_pack_end(GTK_BOX(bottom), load_button, FALSE, FALSE, 0);
    gtk_widget_set_sensitive(load_button, FALSE);

    g_signal_connect(file_button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                         auto* w = static_cast<CompareWindow*>(self);
                         const auto path =
                             w->choose_file
                                 ? w->choose_file()
                                 : choose_config_file(w->compare_window, w->s_.settings, false);
                         if (path && w->compare_window)
                             w->compare_with_file(*path);
                     }),
                     this);
    g_signal_connect(defaults_button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                         static_cast<CompareWindow*>(self)->compare_with_defaults();
                     }),
                     this);
    g_signal_connect(load_button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                         static_cast<CompareWindow*>(self)->load_into_pages();
                     }),
                     this);
    g_signal_connect_swapped(close_button, "clicked", G_CALLBACK(gtk_widget_destroy),
                             compare_window);

    gtk_widget_show_all(compare_window);
}

void CompareWindow::clear()
{
    comparison_.reset();
    unit_.reset();
    other_.reset();
    side_ = Side::None;
    path_.clear();
    if (!compare_window)
        return;
    gtk_list_store_clear(rows);
    gtk_label_set_text(GTK_LABEL(count_label), "");
    gtk_label_set_text(GTK_LABEL(source_label), "");
    gtk_widget_set_sensitive(load_button, FALSE);
}

bool CompareWindow::read_unit()
{
    firmware_version_ = s_.facts.firmware_version;
    unit_ = new_config_side(firmware_version_);
    s_.busy.busy_on();
    const bool ok = read_unit_side(s_.link, s_.facts, *unit_);
    s_.busy.busy_off();
    if (!ok) {
        unit_.reset();
        s_.dialogs.show_message(ui_text(TXT_CONFIG_LOAD_ERROR));
    }
    return ok;
}

bool CompareWindow::compare_with_file(const std::string& path)
{
    clear();
    const std::optional<std::string> bytes = read_file(s_.dialogs, path, CONFIG_FILE_MAX);
    if (!bytes)
        return false;  // the reader has said why
    // The file's lines are checked before the unit is asked anything.
    std::unique_ptr<ValueControls> probe = new_config_side(s_.facts.firmware_version);
    if (apply_config_file(parse_config_file(*bytes), *probe, s_.facts.firmware_version) == 0) {
        s_.dialogs.show_message(ui_text(TXT_FILE_CORRUPTED));
        return false;
    }
    if (!read_unit())
        return false;
    other_ = new_config_side(firmware_version_);
    load_file_side(*unit_, *bytes, firmware_version_, *other_);
    side_ = Side::File;
    path_ = path;
    show(compare_sides(*unit_, *other_, firmware_version_));
    return true;
}

bool CompareWindow::compare_with_defaults()
{
    clear();
    if (!read_unit())
        return false;
    std::unique_ptr<ValueControls> other = new_config_side(firmware_version_);
    load_defaults_side(s_.link, s_.facts, *other);
    side_ = Side::Defaults;
    show(compare_sides(*unit_, *other, firmware_version_));
    return true;
}

void CompareWindow::show(const Comparison& c)
{
    comparison_ = c;
    if (!compare_window)
        return;
    gtk_tree_view_column_set_title(
        other_column, ui_text(side_ == Side::Defaults ? TXT_COMPARE_DEFAULTS : TXT_COMPARE_FILE));
    gtk_label_set_text(GTK_LABEL(source_label),
                       side_ == Side::File ? path_.c_str() : ui_text(TXT_DEFAULT_SETTINGS));
    for (const CompareRow& r : c.rows) {
        GtkTreeIter it;
        gtk_list_store_append(rows, &it);
        const std::string number = r.number ? std::to_string(r.number) : std::string();
        gtk_list_store_set(rows, &it, CompareNumber, number.c_str(), CompareCaption,
                           r.caption.c_str(), CompareUnit, r.unit_text.c_str(), CompareOther,
                           r.other_text.c_str(), CompareWeight,
                           r.differs ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL, CompareBackground,
                           r.differs ? COMPARE_DIFFERS_BACKGROUND : nullptr, CompareForeground,
                           r.absent ? COMPARE_ABSENT_FOREGROUND : nullptr, -1);
    }
    gtk_label_set_text(GTK_LABEL(count_label),
                       format_text(TXT_COMPARE_DIFFERENCES, {c.differences}).c_str());
    gtk_widget_set_sensitive(load_button, TRUE);
}

bool CompareWindow::load_file_side_into(SettingsPages& pages)
{
    // The File side as the list shows it: the unit as read for this
    // comparison with the file's lines on top, every value of it, so no
    // older value of the pages stays behind.
    if (!other_)
        return false;
    if (apply_config_file(parse_config_file(config_text_of(*other_)), pages, firmware_version_) ==
        0)
        return false;
    s_.dialogs.show_message(ui_text(TXT_CONFIG_LOADED));
    return true;
}

bool CompareWindow::load_into_pages()
{
    SettingsPages& pages = config_->pages();
    if (!pages.settings_notebook || !unit_ || side_ == Side::None)
        return false;
    const bool loaded =
        side_ == Side::File ? load_file_side_into(pages) : pages.load_configuration(LoadDefaults);
    if (!loaded)
        return false;
    // The unit holds what was read for this comparison: its values become
    // the loaded ones again, so every shown control that now differs from
    // the unit is marked, and the Save button with it. Controls without a
    // row on this firmware are left as the load set them.
    for (int i = 0; i < CONFIG_FIELD_COUNT; ++i) {
        const auto field = static_cast<ConfigField>(i);
        if (config_row_exists(field, firmware_version_))
            pages.set_loaded(field, unit_->loaded(field));
    }
    pages.set_loaded_voltage_text(unit_->loaded_voltage_text());
    return true;
}

}  // namespace qv
