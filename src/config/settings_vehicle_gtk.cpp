// Rows 2 and 3 of page 1: the make and model combo boxes and the CAN level
// field, bound to the vehicle selector.
#include <cstdio>

#include "config/settings_pages_gtk.h"
#include "i18n/text_format.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"

namespace qv {

namespace {

constexpr int SPACER_SMALL = 5;

}  // namespace

void SettingsPages::build_vehicle_row(GtkWidget* page, int& row)
{
    GtkWidget* box = row_box(page);
    // The caption carries its own number ("2. Vehicle type:"); the counter
    // advances all the same.
    const std::string text = std::string("  ") + ui_text(TXT_ROW_VEHICLE_TYPE);
    fields_[static_cast<size_t>(ConfigField::CarNumber)].caption = kit_.caption(box, text.c_str());
    ++row;

    make_combo = gtk_combo_box_text_new();
    for (const VehicleMake& make : vehicle_table().makes)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(make_combo), make.name.c_str());
    gtk_widget_set_size_request(make_combo, MAKE_COMBO_WIDTH, OPTION_COMBO_HEIGHT);
    gtk_box_pack_start(GTK_BOX(box), make_combo, FALSE, FALSE, 0);
    gtk_widget_show(make_combo);
    make_handler_ = g_signal_connect(make_combo, "changed", G_CALLBACK(on_make_changed), this);

    GtkWidget* gap = sized_label("", SPACER_SMALL, SPACER_SMALL);
    gtk_box_pack_start(GTK_BOX(box), gap, FALSE, FALSE, 0);

    model_combo = gtk_combo_box_text_new();
    gtk_widget_set_size_request(model_combo, MODEL_COMBO_WIDTH, OPTION_COMBO_HEIGHT);
    gtk_box_pack_start(GTK_BOX(box), model_combo, FALSE, FALSE, 0);
    gtk_widget_show(model_combo);
    model_handler_ = g_signal_connect(model_combo, "changed", G_CALLBACK(on_model_changed), this);
}

void SettingsPages::build_level_row(GtkWidget* page, int& row)
{
    GtkWidget* box = row_box(page);
    // Empty until a model has been selected once.
    level_caption = kit_.caption(box, "");
    fields_[static_cast<size_t>(ConfigField::CanLevel)].caption = level_caption;
    level_row_number_ = row++;
    can_level_field = number_entry(box, NUMBER_ENTRY_WIDTH);
    g_signal_connect(can_level_field, "changed", G_CALLBACK(on_level_changed), this);
}

void SettingsPages::on_make_changed(GtkComboBox* combo, gpointer self)
{
    auto* pages = static_cast<SettingsPages*>(self);
    if (pages->selector_)
        pages->selector_->make_changed(gtk_combo_box_get_active(combo));
}

void SettingsPages::on_model_changed(GtkComboBox* combo, gpointer self)
{
    auto* pages = static_cast<SettingsPages*>(self);
    if (pages->selector_)
        pages->selector_->model_changed(gtk_combo_box_get_active(combo));
}

// The selector only displays through these: the combo boxes' own handlers
// are held back so a displayed change is not taken for the user's.

void SettingsPages::show_make(int make)
{
    if (!make_combo)
        return;
    g_signal_handler_block(make_combo, make_handler_);
    gtk_combo_box_set_active(GTK_COMBO_BOX(make_combo), make);
    g_signal_handler_unblock(make_combo, make_handler_);
}

void SettingsPages::show_model_rows(const std::vector<std::string>& rows)
{
    if (!model_combo)
        return;
    g_signal_handler_block(model_combo, model_handler_);
    gtk_list_store_clear(GTK_LIST_STORE(gtk_combo_box_get_model(GTK_COMBO_BOX(model_combo))));
    for (const std::string& text : rows)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(model_combo), text.c_str());
    g_signal_handler_unblock(model_combo, model_handler_);
}

void SettingsPages::show_model_row(int row)
{
    if (!model_combo)
        return;
    g_signal_handler_block(model_combo, model_handler_);
    gtk_combo_box_set_active(GTK_COMBO_BOX(model_combo), row);
    g_signal_handler_unblock(model_combo, model_handler_);
}

void SettingsPages::show_level_caption()
{
    if (!level_caption)
        return;
    const std::string text = "  " + format_text(TXT_ROW_CAN_LEVEL, {level_row_number_, ""});
    gtk_label_set_text(GTK_LABEL(level_caption), text.c_str());
}

void SettingsPages::show_level_text(const std::string& text)
{
    // The field's change handler runs: the selector already stands at this
    // level, so only the change test has work to do.
    if (can_level_field)
        gtk_entry_set_text(GTK_ENTRY(can_level_field), text.c_str());
}

}  // namespace qv
