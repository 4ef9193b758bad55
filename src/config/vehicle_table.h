// The vehicle database: makes in the order of the make list, each with its
// models. The table is data (src/config/vehicles/vehicles.tsv, format in the
// README beside it), compiled into the program and parsed on first use, so
// the full table can replace the shipped one without a change of code.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct VehicleModel {
    std::string name;                  // "A4"
    std::string variant;               // body or generation code, "8K"; may be empty
    std::optional<std::string> years;  // "2008-2015", "2017->"; none for a few
    uint16_t level = 0;                // the model's CAN level
    uint16_t alt_level = 0;            // a second level that fits, 0 when none
    uint16_t vehicle_id = 0;           // unique over the table, stored in the unit
    uint16_t reserved = 0;
    std::optional<std::string> note_pl;  // fitting notes by language
    std::optional<std::string> note_en;
    std::optional<std::string> note_ru;
    uint32_t min_firmware = 1;  // lowest firmware_version offered the model; 1 = every
    uint32_t reserved_2 = 0;
};

struct VehicleMake {
    std::string name;
    std::vector<VehicleModel> models;
    size_t count() const { return models.size(); }
};

struct VehicleTable {
    std::vector<VehicleMake> makes;
    size_t model_count() const;
};

// The makes of the product's table, in the order of the make list.
constexpr size_t VEHICLE_MAKE_COUNT = 52;
extern const std::array<std::string_view, VEHICLE_MAKE_COUNT> VEHICLE_MAKES;
// The only second levels a model may carry.
constexpr std::array<uint16_t, 9> VEHICLE_ALT_LEVELS = {104, 106, 110, 112, 113,
                                                        117, 246, 251, 300};
// The model combo box has room for this many rows of one make.
constexpr size_t VISIBLE_MODELS_MAX = 512;
// vehicle_id 0 means "no vehicle" and 0xFFFF is the defaults' "matches none".
constexpr uint16_t VEHICLE_ID_NONE = 0;
constexpr uint16_t VEHICLE_ID_UNMATCHED = 0xFFFF;

struct VehicleParseResult {
    VehicleTable table;
    bool ok = false;
    size_t error_line = 0;  // 1-based line of the first error
    std::string error;      // what is wrong there
};

// Parse the table text. Never throws; on an error the table holds the rows
// before the faulty line.
VehicleParseResult parse_vehicle_table(std::string_view text);

// The rules every table must keep; one line per breach, empty when sound:
// the 52 makes in order, each with at least one and at most
// VISIBLE_MODELS_MAX models; names not empty; levels valid CAN levels;
// alt levels 0 or from VEHICLE_ALT_LEVELS and not the model's own level;
// identifiers from 1 to 0xFFFE and unique; min_firmware at least 1.
std::vector<std::string> check_vehicle_table(const VehicleTable& table);

// The built-in table, parsed once. Empty when the compiled-in data does not
// parse (the tests make sure it does).
const VehicleTable& vehicle_table();
// The compiled-in data file.
std::string_view builtin_vehicle_data();

}  // namespace qv
