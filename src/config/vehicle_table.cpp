/*
 * Turns the built-in tab-separated vehicle text into makes and their models, and checks the result
 * against the fixed make list and the CAN level rules. parse_vehicle_table stops at the first bad
 * line and reports its number; check_vehicle_table instead collects every problem it finds.
 * vehicle_table parses the embedded data once and keeps the result for the life of the program,
 * falling back to an empty table when parsing fails.
 */
#include "config/vehicle_table.h"

#include <set>

#include "config/config_record.h"
#include "platform/hex.h"
#include "platform/utf8.h"

extern const unsigned char qv_vehicle_table_data[];
extern const std::size_t qv_vehicle_table_data_size;

namespace qv {

// check_vehicle_table compares the parsed makes against this list by position, so both the names
// and their order must match.
const std::array<std::string_view, VEHICLE_MAKE_COUNT> VEHICLE_MAKES = {
    "Acura",          "Alfa Romeo", "Aston Martin", "Audi",      "Bentley",     "BMW",
    "Chevrolet",      "Chrysler",   "Citroen",      "Cupra",     "Dacia",       "Dodge",
    "DS Automobiles", "Fiat",       "Ford",         "Honda",     "Hyundai",     "Infiniti",
    "Isuzu",          "Iveco",      "Jaguar",       "Jeep",      "Kia",         "Lada",
    "Lamborghini",    "Land Rover", "Lexus",        "MAN",       "Maserati",    "Maxus",
    "Mazda",          "Mercedes",   "MG",           "Mini",      "Mitsubishi",  "Nissan",
    "Opel",           "Peugeot",    "Porsche",      "Renault",   "Rolls-Royce", "Saab",
    "Seat",           "Skoda",      "Smart",        "Ssangyong", "Subaru",      "Suzuki",
    "Tesla",          "Toyota",     "Volkswagen",   "Volvo"};

size_t VehicleTable::model_count() const
{
    size_t n = 0;
    // The total is the sum of each make's count().
    for (const VehicleMake& make : makes)
        n += make.count();
    return n;
}

namespace {

// Columns of a row, tab-separated.
enum Column {
    ColMake,
    ColName,
    ColVariant,
    ColYears,
    ColLevel,
    ColAltLevel,
    ColId,
    ColMinFirmware,
    ColNotePl,
    ColNoteEn,
    ColNoteRu,
    ColumnCount
};
// These names appear only in error messages, indexed by Column.
constexpr const char* COLUMN_NAMES[ColumnCount] = {
    "make", "name",         "variant", "years",   "level",  "alt_level",
    "id",   "min_firmware", "note_pl", "note_en", "note_ru"};

// Decimal digits, or 0x and hexadecimal digits; nothing else.
std::optional<uint64_t> parse_number(std::string_view s)
{
    // "0x" is taken as a prefix only when digits follow it; on its own it is read as decimal text
    // and rejected.
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // At most 16 digits are allowed, so even 16 hexadecimal digits fit in 64 bits and value cannot
    // overflow.
    if (s.empty() || s.size() > 16)
        return std::nullopt;
    uint64_t value = 0;
    for (char ch : s) {
        const int digit = hex_value(ch, HexCase::Any);
        // Letters are accepted by hex_value but rejected in base 10 by the base test: "0x1F" gives
        // 31, while "1F" fails.
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

std::optional<std::string> optional_text(std::string_view s)
{
    if (s.empty())
        return std::nullopt;
    return std::string(s);
}

}  // namespace

VehicleParseResult parse_vehicle_table(std::string_view text)
{
    VehicleParseResult result;
    // The lambda returns a copy of result, so a failed parse still carries the makes read before
    // the bad line.
    auto fail = [&](size_t line, std::string what) {
        result.ok = false;
        result.error_line = line;
        result.error = std::move(what);
        return result;
    };
    // A leading byte order mark is dropped so that it does not become part of the first make's
    // name.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    std::set<std::string, std::less<>> finished_makes;
    size_t line_no = 0;
    while (!text.empty()) {
        // Lines are counted before blank and '#' lines are skipped, so error_line matches the line
        // number in the text.
        ++line_no;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // A trailing carriage return is dropped, so text with CRLF line ends parses the same as
        // text with LF ends.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        if (!valid_utf8(line))
            return fail(line_no, "not UTF-8 text");

        std::string_view cols[ColumnCount];
        size_t n = 0;
        for (size_t start = 0;;) {
            const size_t tab = line.find('\t', start);
            // The count is tested before each store, so a twelfth field fails here instead of
            // writing past cols.
            if (n == ColumnCount)
                return fail(line_no, "more than 11 columns");
            // With no tab left, npos as the length takes the rest of the line; a trailing tab
            // therefore yields an empty last column.
            cols[n++] = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
            if (tab == std::string_view::npos)
                break;
            start = tab + 1;
        }
        if (n != ColumnCount)
            return fail(line_no, "fewer than 11 columns");
        for (size_t c = 0; c < ColumnCount; ++c)
            for (char ch : cols[c])
                if (static_cast<unsigned char>(ch) < 0x20)
                    return fail(line_no, std::string("control character in ") + COLUMN_NAMES[c]);
        if (cols[ColMake].empty())
            return fail(line_no, "empty make");
        if (cols[ColName].empty())
            return fail(line_no, "empty name");

        VehicleModel model;
        model.name = cols[ColName];
        model.variant = cols[ColVariant];
        model.years = optional_text(cols[ColYears]);
        // level, alt_level and id share one parse-and-range loop; the two arrays must stay in the
        // same order.
        const Column sixteen_bit[] = {ColLevel, ColAltLevel, ColId};
        uint16_t* targets[] = {&model.level, &model.alt_level, &model.vehicle_id};
        for (size_t k = 0; k < 3; ++k) {
            const auto value = parse_number(cols[sixteen_bit[k]]);
            if (!value || *value > 0xFFFF)
                return fail(line_no,
                            std::string("bad ") + COLUMN_NAMES[sixteen_bit[k]] + " (0-65535)");
            *targets[k] = static_cast<uint16_t>(*value);
        }
        const auto firmware = parse_number(cols[ColMinFirmware]);
        if (!firmware || *firmware > 0xFFFFFFFFu)
            return fail(line_no, "bad min_firmware (32-bit number)");
        model.min_firmware = static_cast<uint32_t>(*firmware);
        model.note_pl = optional_text(cols[ColNotePl]);
        model.note_en = optional_text(cols[ColNoteEn]);
        model.note_ru = optional_text(cols[ColNoteRu]);

        auto& makes = result.table.makes;
        // Consecutive rows with the same make join it. A make that shows up again after another
        // make fails: Audi, Audi, BMW, Audi stops at the last row.
        if (makes.empty() || makes.back().name != cols[ColMake]) {
            if (finished_makes.count(cols[ColMake]))
                return fail(line_no,
                            "rows of make " + std::string(cols[ColMake]) + " are not together");
            if (!makes.empty())
                finished_makes.insert(makes.back().name);
            makes.push_back(VehicleMake{std::string(cols[ColMake]), {}});
        }
        makes.back().models.push_back(std::move(model));
    }
    result.ok = true;
    return result;
}

std::vector<std::string> check_vehicle_table(const VehicleTable& table)
{
    std::vector<std::string> problems;
    if (table.makes.size() != VEHICLE_MAKE_COUNT)
        problems.push_back(std::to_string(table.makes.size()) + " makes instead of " +
                           std::to_string(VEHICLE_MAKE_COUNT));
    // The index is bounded by both sizes, so a short or long table still has its leading names
    // compared.
    for (size_t i = 0; i < table.makes.size() && i < VEHICLE_MAKE_COUNT; ++i)
        if (table.makes[i].name != VEHICLE_MAKES[i])
            problems.push_back("make " + std::to_string(i + 1) + " is " + table.makes[i].name +
                               " instead of " + std::string(VEHICLE_MAKES[i]));

    // Identifiers must be unique across the whole table, not only within one make.
    std::set<uint16_t> ids;
    for (const VehicleMake& make : table.makes) {
        if (make.models.empty())
            problems.push_back(make.name + ": no models");
        if (make.models.size() > VISIBLE_MODELS_MAX)
            problems.push_back(make.name + ": more models than the model list can show");
        for (const VehicleModel& m : make.models) {
            const std::string who = make.name + " " + m.name + " " + m.variant + " (id " +
                                    std::to_string(m.vehicle_id) + ")";
            if (m.name.empty())
                problems.push_back(who + ": empty name");
            if (m.level == 0 || !can_level_valid(m.level))
                problems.push_back(who + ": level " + std::to_string(m.level) +
                                   " is not a CAN level");
            // alt_level 0 means the model has no second level, and it is the only value exempt
            // from these checks.
            if (m.alt_level != 0) {
                bool allowed = false;
                for (uint16_t a : VEHICLE_ALT_LEVELS)
                    allowed = allowed || a == m.alt_level;
                if (!allowed)
                    problems.push_back(who + ": alt level " + std::to_string(m.alt_level) +
                                       " is not one of the second levels");
                if (m.alt_level == m.level)
                    problems.push_back(who + ": alt level equals level");
            }
            // The two reserved identifiers are reported before the duplicate test, so they are
            // never added to ids.
            if (m.vehicle_id == VEHICLE_ID_NONE || m.vehicle_id == VEHICLE_ID_UNMATCHED)
                problems.push_back(who + ": identifier out of range");
            else if (!ids.insert(m.vehicle_id).second)
                problems.push_back(who + ": identifier used twice");
            if (m.min_firmware == 0)
                problems.push_back(who + ": min_firmware 0");
            if (m.reserved != 0 || m.reserved_2 != 0)
                problems.push_back(who + ": reserved field not 0");
        }
    }
    return problems;
}

std::string_view builtin_vehicle_data()
{
    return {reinterpret_cast<const char*>(qv_vehicle_table_data), qv_vehicle_table_data_size};
}

const VehicleTable& vehicle_table()
{
    // The table is parsed once, on first use; a parse failure gives an empty table, and
    // check_vehicle_table is not run here.
    static const VehicleTable table = [] {
        VehicleParseResult parsed = parse_vehicle_table(builtin_vehicle_data());
        return parsed.ok ? std::move(parsed.table) : VehicleTable{};
    }();
    return table;
}

}  // namespace qv
