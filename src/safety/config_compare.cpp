#include "safety/config_compare.h"

#include <array>

#include "config/config_file.h"
#include "config/config_record.h"
#include "config/vehicle_table.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "platform/decimal_text.h"

namespace qv {

namespace {

using F = ConfigField;

// The low-battery detection: the one status that shows the supply selector.
constexpr int STATUS_LOW_BATTERY = 2;

std::string option_at(ConfigField field, int position, uint32_t fw)
{
    const std::vector<std::string_view> list = option_list(field, fw);
    if (position < 0 || static_cast<size_t>(position) >= list.size())
        return {};  // the combo box shows no selection
    return option_text(list[static_cast<size_t>(position)]);
}

std::string vehicle_text(const ValueControls& side)
{
    const VehicleSelector& s = side.selector;
    const std::vector<VehicleMake>& makes = vehicle_table().makes;
    if (s.active_make() < 0 || static_cast<size_t>(s.active_make()) >= makes.size())
        return {};
    std::string text = makes[static_cast<size_t>(s.active_make())].name;
    if (s.active_row() >= 0 && static_cast<size_t>(s.active_row()) < s.model_rows().size()) {
        // The model's row as its box shows it, without the note below it.
        const std::string& row = s.model_rows()[static_cast<size_t>(s.active_row())];
        text += " " + row.substr(0, row.find('\n'));
    }
    return text;
}

// The typed numbers count by their value, as their change marks do: "007"
// is the 7 the unit holds.
bool same_value(const ConfigRow& row, const std::string& a, const std::string& b)
{
    if (row.kind == RowKind::CanLevel || row.kind == RowKind::IgnoreCode)
        return read_decimal(a) == read_decimal(b);
    return a == b;
}

}  // namespace

std::unique_ptr<ValueControls> new_config_side(uint32_t firmware_version)
{
    return std::make_unique<ValueControls>(firmware_version, vehicle_table(), lang_index(),
                                           ui_text(TXT_YEAR));
}

bool read_unit_side(Link& link, const UnitFacts& facts, ValueControls& side)
{
    ConfigIo io(link, facts, side);
    return io.load_configuration(LoadSilent);
}

void load_defaults_side(Link& link, const UnitFacts& facts, ValueControls& side)
{
    ConfigIo io(link, facts, side);
    io.load_configuration(LoadDefaults);
}

int load_file_side(ValueControls& unit, std::string_view file_bytes, uint32_t fw,
                   ValueControls& side)
{
    // Writing the unit's file text takes every shown value as loaded: the
    // unit's loaded values are put back afterwards.
    std::array<int64_t, CONFIG_FIELD_COUNT> loaded{};
    for (int i = 0; i < CONFIG_FIELD_COUNT; ++i)
        loaded[i] = unit.loaded(static_cast<F>(i));
    const std::string loaded_voltage = unit.loaded_voltage_text();
    const std::string unit_text = config_file_text(unit);
    for (int i = 0; i < CONFIG_FIELD_COUNT; ++i)
        unit.set_loaded(static_cast<F>(i), loaded[i]);
    unit.set_loaded_voltage_text(loaded_voltage);

    apply_config_file(parse_config_file(unit_text), side, fw);
    return apply_config_file(parse_config_file(file_bytes), side, fw);
}

std::string side_text(const ConfigRow& row, ValueControls& side, uint32_t fw)
{
    switch (row.kind) {
    case RowKind::Option:
    case RowKind::Pair: return option_at(row.field, side.position(row.field), fw);
    case RowKind::Vehicle: return vehicle_text(side);
    case RowKind::CanLevel:
    case RowKind::IgnoreCode: return side.entry_text(row.field);
    case RowKind::PowerStatus: {
        const int status = side.position(F::SmsPowerSupplyStatus);
        std::string text = option_at(F::SmsPowerSupplyStatus, status, fw);
        if (status != STATUS_LOW_BATTERY)
            return text;
        // The selector and, for "other", the voltage field show beside it.
        const int supply = side.position(F::SupplyVoltage);
        text += " / " + option_at(F::SupplyVoltage, supply, fw);
        if (supply == SUPPLY_OTHER)
            text += " " + side.voltage_text();
        return text;
    }
    case RowKind::AuxSummary: break;
    }
    return {};
}

Comparison compare_sides(ValueControls& unit, ValueControls& other, uint32_t fw)
{
    Comparison c;
    for (const ConfigRow& row : config_rows(fw)) {
        // The AUX summary is read from the unit's module, not from the record.
        if (row.kind == RowKind::AuxSummary)
            continue;
        CompareRow r;
        r.number = row.number;
        r.caption = row_caption_text(row);
        r.unit_text = side_text(row, unit, fw);
        r.other_text = side_text(row, other, fw);
        r.absent = !row.exists;
        r.differs = !r.absent && !same_value(row, r.unit_text, r.other_text);
        c.differences += r.differs ? 1 : 0;
        c.rows.push_back(std::move(r));
    }
    return c;
}

}  // namespace qv
