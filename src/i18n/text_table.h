// Reading the text table files of texts/ (format in texts/README.md) and
// the printf conversions of a text.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct TextTableError {
    int line;             // 1-based line number in the file
    std::string message;  // what is wrong with it
};

struct ParsedTextTable {
    std::vector<std::string> texts;  // `count` entries; "" where the file has none
    std::vector<bool> present;       // which numbers the file lists
    std::vector<TextTableError> errors;
};

// Parses one language file. Lines that break the format (bad number, number
// out of 0..count-1 or listed twice, bad quoting or escape) are reported in
// `errors` and skipped; the rest of the file is still read.
ParsedTextTable parse_text_table(std::string_view data, int count);

// The printf conversions of a text in order, each as written ("%04d", "%s",
// "%.1f"); "%%" is a literal and not listed. A "%" that does not start a
// valid conversion is listed as far as it goes, so it never compares equal
// to a valid one.
std::vector<std::string> printf_conversions(std::string_view text);

// printf_conversions(a) == printf_conversions(b), without building the lists.
bool same_printf_conversions(std::string_view a, std::string_view b);

}  // namespace qv
