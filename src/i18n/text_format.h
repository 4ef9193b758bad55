// The one formatter for texts that take values, translated or not. It
// knows %s, %d, %u, %X and %c with an optional "0" flag and a width of one
// or two digits, and %%, so a text table entry can never make the program
// read arguments it was not given.
//
//   format_text(TXT_SERIAL_NUMBER, {serial})
//   format_text("%d%%", {per_mille / 10})
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "i18n/text_ids.h"

namespace qv {

// One argument: a text for %s, or a number for %d, %u, %X and %c.
struct TextArg {
    TextArg(const char* s) : text(s ? s : ""), is_text(true) {}
    TextArg(std::string s) : text(std::move(s)), is_text(true) {}
    TextArg(std::string_view s) : text(s), is_text(true) {}
    TextArg(long long n) : number(n) {}
    TextArg(long n) : number(n) {}
    TextArg(int n) : number(n) {}
    TextArg(unsigned n) : number(n) {}
    TextArg(unsigned long n) : number(static_cast<long long>(n)) {}
    std::string text;
    long long number = 0;
    bool is_text = false;
};

// Fills the conversions from args in order. A conversion without an
// argument, or with one of the other kind, is left out; anything else
// after "%" is copied as it stands. %u and %X show a negative number as
// the 32-bit value it is stored as.
std::string format_text(std::string_view format, const std::vector<TextArg>& args);

// The current language's text `id`, filled.
std::string format_text(TextId id, const std::vector<TextArg>& args);

}  // namespace qv
