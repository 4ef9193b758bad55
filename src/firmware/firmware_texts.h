// The firmware screens' texts that take values. Translated texts are filled
// by a small formatter that knows only %s, %d, %0Nd and %%, so a text table
// entry can never make the program read arguments it was not given.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One argument of format_text: a text for %s or a number for %d.
struct TextArg {
    TextArg(const char* s) : text(s ? s : ""), is_text(true) {}
    TextArg(std::string s) : text(std::move(s)), is_text(true) {}
    TextArg(long long n) : number(n) {}
    TextArg(int n) : number(n) {}
    TextArg(unsigned n) : number(n) {}
    std::string text;
    long long number = 0;
    bool is_text = false;
};

// Fills %s, %d, %0Nd (N one digit) and %% from args in order. A conversion
// without an argument, or of the other kind, is left out; any other
// conversion is copied as it stands.
std::string format_text(std::string_view format, const std::vector<TextArg>& args);

// "Error opening file" with the path where the language's text has room for it.
std::string error_opening_file_text(const std::string& path);
// "Firmware RU612 bootloader ver M.N" (not translated).
std::string bootloader_version_text(unsigned major, unsigned minor);
// "RU612 version 0105".
std::string firmware_version_row_text(int version);

}  // namespace qv
