#include "config/config_file.h"

#include <algorithm>
#include <limits>

#include "platform/decimal_text.h"
#include "platform/utf8.h"

namespace qv {

namespace {

using F = ConfigField;

int clamp_int(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// The position an option control shows for a file's number: the number when
// the firmware's list holds it, else none.
int file_position(F field, int64_t value, uint32_t fw)
{
    const auto count = static_cast<int64_t>(option_list(field, fw).size());
    return value >= 0 && value < count ? static_cast<int>(value) : -1;
}

// Whether a file's number can stand in an option control: a position of
// the firmware's list, or -1, which the program writes for no selection.
bool option_value_fits(F field, int64_t value, uint32_t fw)
{
    return value == -1 || file_position(field, value, fw) >= 0;
}

// The voltage text as the threshold line carries it: one line, and short
// enough that the whole line stays within CONFIG_LINE_MAX.
std::string line_safe_voltage(const std::string& text, size_t room)
{
    std::string safe = entry_safe_text(text);
    if (safe.size() <= room)
        return safe;
    size_t end = room;
    // Never cut inside a UTF-8 character.
    while (end > 0 && (static_cast<unsigned char>(safe[end]) & 0xC0) == 0x80)
        --end;
    safe.resize(end);
    return safe;
}

}  // namespace

const std::array<ConfigKey, CONFIG_FILE_KEY_COUNT> config_key_table = [] {
    std::array<ConfigKey, CONFIG_FILE_KEY_COUNT> table{};
    // The fields of config_fields.h come in the order of the file's lines.
    for (int i = 0; i < CONFIG_FILE_KEY_COUNT; ++i) {
        const auto field = static_cast<ConfigField>(i);
        table[i] = {field_info(field).key, field};
    }
    return table;
}();

std::string entry_safe_text(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\0' || c == '\r' || c == '\n')
            break;
        const size_t length = utf8_sequence_length(text, i);
        if (length == 0)
            break;
        i += length;
    }
    return std::string(text.substr(0, i));
}

std::vector<ConfigLine> parse_config_file(std::string_view bytes)
{
    bytes = bytes.substr(0, std::min(bytes.size(), CONFIG_FILE_MAX));
    std::vector<ConfigLine> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string line;
        line.reserve(end - start);
        for (size_t i = start; i < end; ++i)
            if (bytes[i] != '\r')
                line += bytes[i];
        start = end + 1;

        if (line.size() > CONFIG_LINE_MAX)
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        lines.push_back({line.substr(0, equals), line.substr(equals + 1)});
    }
    return lines;
}

std::string config_file_text(ConfigControls& controls)
{
    std::string text;
    for (const ConfigKey& entry : config_key_table) {
        const F field = entry.field;
        std::string value;
        switch (field_info(field).kind) {
        case FieldKind::Option: {
            const int position = controls.position(field);
            controls.set_loaded(field, position);
            value = std::to_string(position);
            break;
        }
        case FieldKind::Radio: {
            const int position = controls.position(field) == 0 ? 0 : 1;
            controls.set_loaded(field, position);
            value = std::to_string(position);
            break;
        }
        case FieldKind::Vehicle: value = std::to_string(controls.selected_vehicle_id()); break;
        case FieldKind::Level:
        case FieldKind::Number: {
            // No range check here: the Save button refuses what the unit cannot take.
            const int64_t number = read_decimal(controls.entry_text(field));
            controls.set_loaded(field, number);
            value = std::to_string(number);
            break;
        }
        case FieldKind::Threshold: {
            const int selector = controls.position(F::SupplyVoltage);
            controls.set_loaded(F::SupplyVoltage, selector);
            value = std::to_string(selector);
            const std::string voltage = controls.voltage_text();
            if (selector == SUPPLY_OTHER) {
                const size_t used = std::string_view(entry.key).size() + 1 + value.size() + 1;
                value += ';';
                value += line_safe_voltage(voltage, CONFIG_LINE_MAX - used);
            }
            controls.set_loaded_voltage_text(voltage);
            break;
        }
        }
        text += entry.key;
        text += '=';
        text += value;
        text += "\r\n";
    }
    return text;
}

int apply_config_file(const std::vector<ConfigLine>& lines, ConfigControls& controls, uint32_t fw)
{
    int applied = 0;
    bool vehicle_given = false;
    uint16_t vehicle_id = 0;
    for (const ConfigLine& line : lines) {
        const ConfigKey* entry = nullptr;
        for (const ConfigKey& candidate : config_key_table)
            if (line.key == candidate.key)
                entry = &candidate;
        if (!entry)
            continue;
        // A value that is not clean text cannot come from the program: a cut
        // value would be applied as something nobody chose.
        if (entry_safe_text(line.value).size() != line.value.size())
            continue;
        const F field = entry->field;
        const int64_t number = read_decimal(line.value);
        switch (field_info(field).kind) {
        case FieldKind::Option:
            if (!option_value_fits(field, number, fw))
                continue;
            controls.load_option(field, clamp_int(number), file_position(field, number, fw));
            break;
        case FieldKind::Radio: {
            // A pair has two positions; anything else counts as the first, as
            // a load from the unit treats a byte above 1.
            const int position = number == 1 ? 1 : 0;
            controls.load_option(field, position, position);
            break;
        }
        case FieldKind::Vehicle:
            vehicle_id = number >= 0 && number <= 0xFFFF ? static_cast<uint16_t>(number) : 0;
            vehicle_given = true;
            controls.select_vehicle(0, vehicle_id, false);
            break;
        case FieldKind::Level:
        case FieldKind::Number: controls.load_entry_text(field, entry_safe_text(line.value)); break;
        case FieldKind::Threshold: {
            const size_t semicolon = line.value.find(';');
            int64_t selector = number;
            if (semicolon != std::string::npos)
                selector = read_decimal(std::string_view(line.value).substr(0, semicolon));
            if (!option_value_fits(F::SupplyVoltage, selector, fw))
                continue;
            if (semicolon != std::string::npos)
                controls.load_voltage_text(line.value.substr(semicolon + 1));
            controls.load_option(F::SupplyVoltage, clamp_int(selector),
                                 file_position(F::SupplyVoltage, selector, fw));
            break;
        }
        }
        ++applied;
    }
    // The identifier picks the model among those sharing the level, as a
    // load from the unit does; otherwise the next save would store the first
    // model of the level instead of the file's vehicle.
    if (vehicle_given)
        controls.select_vehicle(read_decimal(controls.entry_text(F::CanLevel)), vehicle_id, false);
    return applied;
}

std::string config_file_name(std::string_view chosen)
{
    std::string name(chosen);
    if (name.size() >= 4) {
        const std::string_view tail = std::string_view(name).substr(name.size() - 4);
        if (tail == ".cfg" || tail == ".CFG")
            return name;
    }
    return name + ".cfg";
}

}  // namespace qv
