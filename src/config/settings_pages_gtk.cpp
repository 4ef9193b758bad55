/*
 * Builds the settings notebook and tracks each control against the value last loaded into it.
 * build() creates the pages from config_rows for the firmware version: page 2 exists only from
 * FW_3_80 on, and fields that have no row get controls in a box that is never shown. Each field's
 * widget and handler ids are stored in fields_. Loads set widgets with their handlers blocked and
 * record the loaded value. A change made by the user reaches test_field, which compares the
 * control with that value and marks save_mark. The notebook's "destroy" signal clears every
 * pointer, so destroy() and destruction through the container leave the same empty state, and
 * load_configuration and write_configuration refuse to run in it.
 */
#include "config/settings_pages_gtk.h"

#include <gdk/gdkkeysyms.h>

#include <cstring>

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "platform/decimal_text.h"
#include "ui/key_modifiers_gtk.h"

namespace qv {

namespace {

using F = ConfigField;

void block(GtkWidget* w, gulong handler)
{
    // A null widget or a zero handler id is skipped: forget_widgets leaves exactly that, and so
    // does a field that has no control.
    if (w && handler)
        g_signal_handler_block(w, handler);
}

void unblock(GtkWidget* w, gulong handler)
{
    if (w && handler)
        g_signal_handler_unblock(w, handler);
}

std::span<GtkWidget* const> radio_span(const RadioPair& buttons)
{
    // A hidden pair has a null second button, so its span covers one button; a pair shown in a row
    // covers two.
    return {buttons.data(), buttons[1] ? size_t{2} : size_t{1}};
}

}  // namespace

SettingsPages::SettingsPages(Link& link, Dialogs& dialogs, Settings& settings, WidgetKit& kit,
                             SaveMark& mark)
    : save_mark(mark), link_(link), dialogs_(dialogs), settings_(settings), kit_(kit)
{
    // Each field gets a fixed {this, field} record. Signal handlers receive the address of its
    // entry in this object as user data.
    for (int i = 0; i < CONFIG_FIELD_COUNT; ++i)
        handler_data_[i] = {this, static_cast<F>(i)};
}

SettingsPages::~SettingsPages()
{
    // Destroying the notebook here means no widget keeps a handler pointing at this object.
    destroy();
}

// ------------------------------------------------------------------ build

GtkWidget* SettingsPages::build(GtkWidget* box, const UnitFacts& facts, bool without_unit)
{
    // A rebuild starts from nothing: the previous notebook is destroyed and every pointer is
    // cleared before the new facts are taken.
    destroy();
    // Only a pointer is kept, so the facts must outlive the pages; config_io dereferences it.
    facts_ = &facts;
    without_unit_ = without_unit;
    firmware_version_ = facts.firmware_version;
    kit_.caption_width = PAGE_CAPTION_WIDTH;
    kit_.entry_width = PAGE_ENTRY_WIDTH;
    fields_ = {};
    loaded_voltage_.clear();
    selector_.emplace(vehicle_table(), firmware_version_, lang_index(), ui_text(TXT_YEAR),
                      static_cast<VehicleView*>(this));

    settings_notebook = gtk_notebook_new();
    g_signal_connect(settings_notebook, "destroy", G_CALLBACK(on_notebook_destroyed), this);

    // A single counter runs across both pages, so page 2 continues page 1's numbering except where
    // a row sets its own number.
    int row = 1;
    page1 = gtk_vbox_new(FALSE, 0);
    gtk_notebook_append_page(GTK_NOTEBOOK(settings_notebook), page1,
                             gtk_label_new(ui_text(TXT_SETTINGS_1)));
    // Controls without a row for this firmware live here, never shown.
    hidden_box_ = gtk_vbox_new(FALSE, 0);
    // no_show_all keeps show_all calls on the page from ever showing these controls.
    gtk_widget_set_no_show_all(hidden_box_, TRUE);
    gtk_box_pack_end(GTK_BOX(page1), hidden_box_, FALSE, FALSE, 0);
    build_page1(row);
    // Below 3.80, page2 stays null from forget_widgets, and the loop below skips it.
    if (firmware_version_ >= FW_3_80) {
        page2 = gtk_vbox_new(FALSE, 0);
        gtk_notebook_append_page(GTK_NOTEBOOK(settings_notebook), page2,
                                 gtk_label_new(ui_text(TXT_SETTINGS_2)));
        build_page2(row);
    }
    // Runs after both pages are built, so only fields that got no row receive a hidden control.
    build_hidden_controls();

    for (GtkWidget* page : {page1, page2}) {
        if (!page)
            continue;
        g_signal_connect(page, "key_press_event", G_CALLBACK(on_page_key), this);
        gtk_widget_show(page);
    }
    gtk_widget_show(settings_notebook);
    // With no box, the notebook is only returned, and packing it is left to the caller.
    if (box)
        gtk_box_pack_start(GTK_BOX(box), settings_notebook, FALSE, FALSE, 0);

    // The first make is active at first, which fills the model list.
    block(make_combo, make_handler_);
    gtk_combo_box_set_active(GTK_COMBO_BOX(make_combo), 0);
    unblock(make_combo, make_handler_);
    selector_->make_changed(0);
    update_supply_widgets();

    return settings_notebook;
}

void SettingsPages::build_page1(int& row)
{
    build_rows(page1, 1, row);
}

void SettingsPages::build_page2(int& row)
{
    build_rows(page2, 2, row);
}

void SettingsPages::build_rows(GtkWidget* page, int page_number, int& row)
{
    for (const ConfigRow& r : config_rows(firmware_version_)) {
        if (r.page != page_number)
            continue;
        // A row that is not shown may still hold its number.
        if (r.number)
            row = r.number;
        if (!r.exists) {
            row += r.number ? 1 : 0;
            continue;
        }
        switch (r.kind) {
        case RowKind::Option: option_row(page, r.field, r.caption, row); break;
        case RowKind::Pair: {
            const auto options = option_list(r.field, firmware_version_);
            // The button order follows the first option's text: "Yes" gives YesNo, and anything
            // else, including an empty list, gives NoYes.
            const PairOrder order =
                !options.empty() && options.front() == "Yes" ? PairOrder::YesNo : PairOrder::NoYes;
            pair_row(page, r.field, r.caption, order, row);
            break;
        }
        case RowKind::Vehicle: build_vehicle_row(page, row); break;
        case RowKind::CanLevel: build_level_row(page, row); break;
        case RowKind::IgnoreCode: ignore_code_row(page, r.caption, row); break;
        case RowKind::AuxSummary: aux_summary_row(page, r.caption, row); break;
        case RowKind::PowerStatus: status_row(page, r.caption, row); break;
        }
    }
}

void SettingsPages::build_hidden_controls()
{
    // A field gets a hidden combo or pair only when no row created one, so position() and the load
    // methods always find a control for these fields.
    for (F field : {F::InhibitArm, F::HazardBlink, F::DTrunkCheck, F::WejDod})
        if (!fields_[index(field)].combo)
            hidden_option(field);
    for (F field : {F::DoorsUnlockWithTrunk, F::Prealarm3x, F::AutorizePa})
        if (!fields_[index(field)].radios[0])
            hidden_pair(field);
}

GtkWidget* SettingsPages::new_option_combo(ConfigField field, int width)
{
    GtkWidget* combo = gtk_combo_box_text_new();
    // The items come from option_list for this firmware, so the number of items depends on the
    // version.
    for (std::string_view text : option_list(field, firmware_version_))
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), option_text(text));
    gtk_widget_set_size_request(combo, width, OPTION_COMBO_HEIGHT);
    FieldControl& control = fields_[index(field)];
    control.combo = combo;
    // The handler id is kept so that load_option can block it; the user data is this field's own
    // record.
    control.handler = g_signal_connect(combo, "changed", G_CALLBACK(on_combo_changed),
                                       &handler_data_[index(field)]);
    return combo;
}

void SettingsPages::option_row(GtkWidget* page, ConfigField field, TextId text_id, int& row,
                               int width)
{
    GtkWidget* box = row_box(page);
    fields_[index(field)].caption = kit_.numbered_caption(box, ui_text(text_id), row);
    GtkWidget* combo = new_option_combo(field, width);
    gtk_box_pack_start(GTK_BOX(box), combo, FALSE, FALSE, 0);
    gtk_widget_show(combo);
}

void SettingsPages::hidden_option(ConfigField field)
{
    GtkWidget* combo = new_option_combo(field, OPTION_COMBO_WIDTH);
    gtk_box_pack_start(GTK_BOX(hidden_box_), combo, FALSE, FALSE, 0);
}

void SettingsPages::connect_radios(ConfigField field, int count)
{
    FieldControl& control = fields_[index(field)];
    for (int i = 0; i < count; ++i)
        control.radio_handlers[i] =
            g_signal_connect(control.radios[i], "clicked", G_CALLBACK(on_radio_clicked),
                             &handler_data_[index(field)]);
}

void SettingsPages::pair_row(GtkWidget* page, ConfigField field, TextId text_id, PairOrder order,
                             int& row)
{
    FieldControl& control = fields_[index(field)];
    GtkWidget* box = kit_.numbered_pair_row(page, ui_text(text_id), row, order, control.radios);
    GList* children = gtk_container_get_children(GTK_CONTAINER(box));
    // The row box's first child is taken as the caption; it is null when the box has no children.
    control.caption = children ? GTK_WIDGET(children->data) : nullptr;
    g_list_free(children);
    connect_radios(field, 2);
}

void SettingsPages::hidden_pair(ConfigField field)
{
    // One button stands for both positions: its value is always 0.
    FieldControl& control = fields_[index(field)];
    // A hidden pair has only this one button, so position() reports 0 for it.
    control.radios = {radio_button(""), nullptr};
    gtk_box_pack_start(GTK_BOX(hidden_box_), control.radios[0], FALSE, FALSE, 0);
    connect_radios(field, 1);
}

GtkWidget* SettingsPages::number_entry(GtkWidget* row, int width)
{
    GtkWidget* entry = gtk_entry_new();
    gtk_widget_set_size_request(entry, width, NUMBER_ENTRY_HEIGHT);
    gtk_box_pack_start(GTK_BOX(row), entry, FALSE, FALSE, 0);
    gtk_widget_show(entry);
    return entry;
}

void SettingsPages::ignore_code_row(GtkWidget* page, TextId text_id, int& row)
{
    GtkWidget* box = row_box(page);
    fields_[index(F::CanBusIgnoreCode)].caption = kit_.numbered_caption(box, ui_text(text_id), row);
    ignore_code_field = number_entry(box, NUMBER_ENTRY_WIDTH);
    g_signal_connect(ignore_code_field, "changed", G_CALLBACK(on_ignore_changed), this);
}

void SettingsPages::aux_summary_row(GtkWidget* page, TextId text_id, int& row)
{
    // A long summary (some translations) wraps in the column of the widest
    // option boxes, and the row grows to hold its lines; a strut keeps it at
    // least as high as the other rows.
    GtkWidget* box = row_box(page);
    // Removing the size request lets the row grow to the height of the wrapped label.
    gtk_widget_set_size_request(box, -1, -1);
    kit_.numbered_caption(box, ui_text(text_id), row);
    aux_summary_label = new_label("");
    gtk_label_set_line_wrap(GTK_LABEL(aux_summary_label), TRUE);
    gtk_misc_set_alignment(GTK_MISC(aux_summary_label), 0.0f, 0.5f);
    gtk_widget_set_size_request(aux_summary_label, OPTION_COMBO_WIDTH, -1);
    gtk_box_pack_start(GTK_BOX(box), aux_summary_label, FALSE, FALSE, 0);
    // An empty label ROW_HEIGHT high serves as the strut.
    gtk_box_pack_start(GTK_BOX(box), sized_label("", 0, ROW_HEIGHT), FALSE, FALSE, 0);
}

void SettingsPages::status_row(GtkWidget* page, TextId text_id, int& row)
{
    GtkWidget* box = row_box(page);
    fields_[index(F::SmsPowerSupplyStatus)].caption =
        kit_.numbered_caption(box, ui_text(text_id), row);
    GtkWidget* status = new_option_combo(F::SmsPowerSupplyStatus, STATUS_COMBO_WIDTH);
    gtk_box_pack_start(GTK_BOX(box), status, FALSE, FALSE, 0);
    gtk_widget_show(status);

    // Shown only while "Detection of power supply and low battery level" is
    // active; the voltage field only while "other" is.
    voltage_box = gtk_hbox_new(FALSE, ROW_SPACING);
    // Both widgets stay hidden through show calls until update_supply_widgets sets their
    // visibility.
    gtk_widget_set_no_show_all(voltage_box, TRUE);
    gtk_box_pack_start(GTK_BOX(box), voltage_box, FALSE, FALSE, 0);
    GtkWidget* supply = new_option_combo(F::SupplyVoltage, SUPPLY_COMBO_WIDTH);
    gtk_box_pack_start(GTK_BOX(voltage_box), supply, FALSE, FALSE, 0);
    gtk_widget_show(supply);
    voltage_field = number_entry(voltage_box, VOLTAGE_ENTRY_WIDTH);
    gtk_widget_set_no_show_all(voltage_field, TRUE);
    g_signal_connect(voltage_field, "changed", G_CALLBACK(on_voltage_changed), this);
}

// --------------------------------------------------------------- destroy

void SettingsPages::forget_widgets()
{
    // Only the pointers and handler ids are cleared here; no widget is destroyed.
    settings_notebook = page1 = page2 = nullptr;
    make_combo = model_combo = level_caption = can_level_field = ignore_code_field = nullptr;
    aux_summary_label = voltage_box = voltage_field = hidden_box_ = nullptr;
    fields_ = {};
    make_handler_ = model_handler_ = 0;
    selector_.reset();
    facts_ = nullptr;
    without_unit_ = false;
}

void SettingsPages::on_notebook_destroyed(GtkWidget*, gpointer self)
{
    // Destroyed with its container (the content box) or by destroy().
    static_cast<SettingsPages*>(self)->forget_widgets();
}

void SettingsPages::destroy()
{
    // The notebook's "destroy" handler has already run forget_widgets; the second call finds
    // everything null and changes nothing.
    if (settings_notebook)
        gtk_widget_destroy(settings_notebook);  // forgets through its "destroy"
    forget_widgets();
}

// ---------------------------------------------------------- change tests

void SettingsPages::test_field(ConfigField field, SaveMark& save)
{
    const FieldControl& control = fields_[index(field)];
    switch (field) {
    // Number entries are compared with the loaded number. CarNumber and BatteryVoltDropThreshold
    // are not tested here. Every other field compares its combo index or radio index with the
    // loaded value.
    case F::CanLevel:
        if (can_level_field)
            check_number_entry(can_level_field, control.loaded, save);
        return;
    case F::CanBusIgnoreCode:
        if (ignore_code_field)
            check_number_entry(ignore_code_field, control.loaded, save);
        return;
    case F::CarNumber:
    case F::BatteryVoltDropThreshold: return;
    default: break;
    }
    if (control.combo)
        check_combo(control.combo, static_cast<int>(control.loaded), save);
    else if (control.radios[0])
        check_radios(radio_span(control.radios), static_cast<int>(control.loaded), save);
}

void SettingsPages::test_voltage(SaveMark& save)
{
    if (voltage_field)
        check_text_entry(voltage_field, loaded_voltage_, save);
}

void SettingsPages::update_supply_widgets()
{
    GtkWidget* status = combo(F::SmsPowerSupplyStatus);
    GtkWidget* supply = combo(F::SupplyVoltage);
    if (!status || !supply)
        return;
    // The voltage box shows only while the status combo is on index 2, and the voltage entry only
    // while the supply combo is on SUPPLY_OTHER. If either combo is missing, nothing changes.
    const bool low_battery = gtk_combo_box_get_active(GTK_COMBO_BOX(status)) == 2;
    const bool other = gtk_combo_box_get_active(GTK_COMBO_BOX(supply)) == SUPPLY_OTHER;
    gtk_widget_set_visible(voltage_box, low_battery);
    gtk_widget_set_visible(voltage_field, other);
}

void SettingsPages::on_combo_changed(GtkComboBox*, gpointer data)
{
    auto* d = static_cast<HandlerData*>(data);
    // Visibility is updated before the change test for the two supply fields.
    if (d->field == F::SmsPowerSupplyStatus || d->field == F::SupplyVoltage)
        d->pages->update_supply_widgets();
    d->pages->test_field(d->field, d->pages->save_mark);
}

void SettingsPages::on_radio_clicked(GtkButton*, gpointer data)
{
    auto* d = static_cast<HandlerData*>(data);
    d->pages->test_field(d->field, d->pages->save_mark);
}

void SettingsPages::on_level_changed(GtkEditable* entry, gpointer self)
{
    auto* pages = static_cast<SettingsPages*>(self);
    // The level text goes to the selector first, and then the field is tested against its loaded
    // value.
    if (pages->selector_)
        pages->selector_->level_field_changed(gtk_entry_get_text(GTK_ENTRY(entry)));
    pages->test_field(F::CanLevel, pages->save_mark);
}

void SettingsPages::on_ignore_changed(GtkEditable*, gpointer self)
{
    auto* pages = static_cast<SettingsPages*>(self);
    pages->test_field(F::CanBusIgnoreCode, pages->save_mark);
}

void SettingsPages::on_voltage_changed(GtkEditable*, gpointer self)
{
    auto* pages = static_cast<SettingsPages*>(self);
    pages->test_voltage(pages->save_mark);
}

gboolean SettingsPages::on_page_key(GtkWidget*, GdkEventKey* event, gpointer)
{
    // Whatever the focused control left unhandled stops here, so it reaches
    // neither the notebook nor the containers above it. Plain Tab and
    // Shift+Tab go on: the window moves the focus with them.
    const bool focus_move = (event->keyval == GDK_Tab || event->keyval == GDK_ISO_Left_Tab ||
                             event->keyval == GDK_KP_Tab) &&
                            !(held_modifiers(event) & (GDK_CONTROL_MASK | GDK_MOD1_MASK));
    // Returning TRUE stops the key from propagating. Tab with Ctrl or Alt held is stopped too,
    // while plain Tab and Shift+Tab return FALSE.
    return focus_move ? FALSE : TRUE;
}

void SettingsPages::refresh_change_marks()
{
    // Tests every field and the voltage again, then clears save_mark after all the tests have run.
    for (int i = 0; i < CONFIG_FIELD_COUNT; ++i)
        test_field(static_cast<F>(i), save_mark);
    test_voltage(save_mark);
    save_mark.clear();
}

void SettingsPages::mark_save_button()
{
    save_mark.mark();
}

// ------------------------------------------------------ ConfigControls

void SettingsPages::load_option(ConfigField field, int loaded_value, int pos)
{
    FieldControl& control = fields_[index(field)];
    // The loaded value is stored first, so every later check compares against the new value.
    control.loaded = loaded_value;
    if (control.combo) {
        // Blocked so that setting the index does not run on_combo_changed and mark the save.
        block(control.combo, control.handler);
        gtk_combo_box_set_active(GTK_COMBO_BOX(control.combo), pos);
        unblock(control.combo, control.handler);
        if (field == F::SmsPowerSupplyStatus || field == F::SupplyVoltage)
            update_supply_widgets();
        // The control shows its value in the default colours.
        check_combo(control.combo, pos, no_mark_);
    } else if (control.radios[0]) {
        const auto buttons = radio_span(control.radios);
        // A position outside the buttons leaves them as they are; the check then uses whichever
        // button is actually active. A hidden pair accepts only position 0.
        if (pos >= 0 && static_cast<size_t>(pos) < buttons.size()) {
            for (size_t i = 0; i < buttons.size(); ++i)
                block(buttons[i], control.radio_handlers[i]);
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(buttons[pos]), TRUE);
            for (size_t i = 0; i < buttons.size(); ++i)
                unblock(buttons[i], control.radio_handlers[i]);
        }
        check_radios(buttons, active_index(buttons), no_mark_);
    }
}

void SettingsPages::load_entry_text(ConfigField field, const std::string& text)
{
    GtkWidget* entry = field == F::CanLevel ? can_level_field : ignore_code_field;
    if (!entry)
        return;
    // Its change handler runs against the previous loaded value.
    gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
    fields_[index(field)].loaded = read_decimal(text);
    // The check runs again with the new loaded value and no_mark_, so the look the handler gave
    // the entry against the old value is reset.
    check_number_entry(entry, fields_[index(field)].loaded, no_mark_);
}

void SettingsPages::load_voltage_text(const std::string& text)
{
    if (!voltage_field)
        return;
    gtk_entry_set_text(GTK_ENTRY(voltage_field), text.c_str());
    loaded_voltage_ = text;
    check_text_entry(voltage_field, loaded_voltage_, no_mark_);
}

void SettingsPages::select_vehicle(int64_t level, uint16_t vehicle_id, bool set_text)
{
    if (selector_)
        selector_->select_vehicle(level, vehicle_id, set_text);
}

int SettingsPages::position(ConfigField field)
{
    // Returns the combo's active index (-1 when none is active), 0 for a hidden pair, the active
    // button for a shown pair, and -1 when the field has no control.
    const FieldControl& control = fields_[index(field)];
    if (control.combo)
        return gtk_combo_box_get_active(GTK_COMBO_BOX(control.combo));
    if (control.radios[0]) {
        if (!control.radios[1])
            return 0;  // a pair without a row
        return active_index(control.radios);
    }
    return -1;
}

std::string SettingsPages::entry_text(ConfigField field)
{
    GtkWidget* entry = field == F::CanLevel ? can_level_field : ignore_code_field;
    return entry ? gtk_entry_get_text(GTK_ENTRY(entry)) : "";
}

std::string SettingsPages::voltage_text()
{
    return voltage_field ? gtk_entry_get_text(GTK_ENTRY(voltage_field)) : "";
}

uint16_t SettingsPages::selected_vehicle_id()
{
    return selector_ ? selector_->selected_vehicle_id() : VEHICLE_ID_NONE;
}

void SettingsPages::set_loaded(ConfigField field, int64_t value)
{
    fields_[index(field)].loaded = value;
    test_field(field, save_mark);
}

void SettingsPages::set_loaded_voltage_text(const std::string& text)
{
    loaded_voltage_ = text;
    test_voltage(save_mark);
}

int64_t SettingsPages::current_can_level() const
{
    // With no level field, the level is read as 1.
    if (!can_level_field)
        return 1;
    return read_decimal(gtk_entry_get_text(GTK_ENTRY(can_level_field)));
}

// ------------------------------------------------------- load and write

ConfigIo SettingsPages::config_io()
{
    // facts_ is set whenever settings_notebook is, and both callers check the notebook first.
    ConfigIo io(link_, *facts_, *this);
    io.show_message = [this](const std::string& text) { dialogs_.show_message(text); };
    io.ask_question = [this](const std::string& text) {
        GtkWidget* top = settings_notebook ? gtk_widget_get_toplevel(settings_notebook) : nullptr;
        return dialogs_.ask_question(top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, text);
    };
    io.busy_off = [this] {
        if (busy_off)
            busy_off();
    };
    io.change_firmware = [this](int64_t level) {
        // The flashing shows its own progress; the watch cursor goes first.
        if (busy_off)
            busy_off();
        // Without an on_change_firmware handler, the result is false.
        return on_change_firmware && on_change_firmware(level);
    };
    // The summary is read from the unit.
    if (!without_unit_)
        io.update_aux_summary = [this] {
            if (update_aux_summary)
                update_aux_summary();
        };
    return io;
}

bool SettingsPages::load_configuration(LoadSource source)
{
    if (!settings_notebook)
        return false;
    // Without a unit, only the sources accepted by loads_defaults are loaded.
    if (without_unit_ && !loads_defaults(source))
        return false;
    // A LoadSilent load shows no busy state.
    const bool busy = source != LoadSilent;
    if (busy && busy_on)
        busy_on();
    const bool ok = config_io().load_configuration(source);
    if (busy && busy_off)
        busy_off();
    return ok;
}

WriteResult SettingsPages::write_configuration()
{
    // A programmer may be open, but no unit has answered.
    if (!settings_notebook || without_unit_)
        return WriteResult::WriteError;
    if (busy_on)
        busy_on();
    const WriteResult result = config_io().write_configuration();
    if (busy_off)
        busy_off();
    return result;
}

}  // namespace qv
