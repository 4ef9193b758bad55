// The configuration file (".cfg"): one line per field, key "=" value, in
// the order of config_key_table, CR LF at the end of each line.
//
//   operatingmode=3
//   carnumber=16
//   canlevel=3
//   ...
//   batteryvoltdropthreshold=2;13.5
//
// The values are those of the controls, not the unit's bytes: option
// positions (-1 for none), the CAN level itself, the ignore code, the
// supply voltage selector (followed by ";" and the voltage text when it is
// "other"), radio positions 0 or 1, and the selected vehicle's identifier.
//
// Parsing and writing are free of the toolkit and work on ConfigControls;
// the file choosers are in config_file_gtk.cpp.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_fields.h"
#include "config/config_io.h"

namespace qv {

// Only this much of a file is read.
constexpr size_t CONFIG_FILE_MAX = 8192;
// A line, key and value together, holds at most this many characters; a
// longer line cannot come from the program and is skipped.
constexpr size_t CONFIG_LINE_MAX = 249;

// The 24 lines of a file, in order: the key and the field it stands for.
struct ConfigKey {
    const char* key;
    ConfigField field;
};
extern const std::array<ConfigKey, CONFIG_FILE_KEY_COUNT> config_key_table;

struct ConfigLine {
    std::string key;
    std::string value;
};

// The lines of a file's bytes (at most CONFIG_FILE_MAX of them are looked
// at): lines end at LF, every CR is dropped, a line without "=" is skipped,
// the key is everything before the first "=". Lines longer than
// CONFIG_LINE_MAX are skipped.
std::vector<ConfigLine> parse_config_file(std::string_view bytes);

// The file text for the controls: 24 lines, CR LF. Like the save handlers
// of the pages, it makes each control's current value its loaded value
// (which clears that control's mark, not the Save button's).
std::string config_file_text(ConfigControls& controls);

// Apply a file's lines to the controls through the load handlers; unknown
// keys are ignored, a repeated key is applied again (the last one wins).
// A line whose value is not valid UTF-8 text, or whose option number is
// neither a position of the control's list nor -1 (no selection), is
// skipped as an unknown key is: its control keeps its value.
// Each value becomes the loaded value together with its control. A
// carnumber line selects that model for the file's CAN level once all
// lines are in. Returns the number of lines applied; 0 means nothing
// changed.
int apply_config_file(const std::vector<ConfigLine>& lines, ConfigControls& controls,
                      uint32_t firmware_version);

// The name a chosen file is saved under: ".cfg" is appended unless the
// name's last four characters are ".cfg" or ".CFG".
std::string config_file_name(std::string_view chosen);

// A value as the entries take it: cut before the first byte that does not
// continue valid UTF-8 text, and before any NUL, CR or LF.
std::string entry_safe_text(std::string_view text);

}  // namespace qv
