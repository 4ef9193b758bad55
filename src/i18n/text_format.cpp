/*
 * Fills a format in one left-to-right scan that copies ordinary characters and replaces each
 * recognised conversion with the next argument. Numbers are formatted through snprintf with the
 * given width and zero flag. The argument index advances for every recognised conversion, filled
 * or not, so a missing or mismatched argument drops only its own conversion.
 */
#include "i18n/text_format.h"

#include <cstdint>
#include <cstdio>

#include "i18n/ui_text.h"

namespace qv {

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

void append_number(std::string& out, char conversion, bool zero_pad, int width, long long n)
{
    char buf[48];
    const int w = width;
    switch (conversion) {
    case 'd': std::snprintf(buf, sizeof buf, zero_pad ? "%0*lld" : "%*lld", w, n); break;
    case 'u':
    case 'X': {
        // Negative numbers are cut to 32 bits first, so -1 gives 4294967295 under %u and FFFFFFFF
        // under %X.
        unsigned long long u = n < 0 ? static_cast<unsigned long long>(static_cast<uint32_t>(n))
                                     : static_cast<unsigned long long>(n);
        const char* f =
            conversion == 'u' ? (zero_pad ? "%0*llu" : "%*llu") : (zero_pad ? "%0*llX" : "%*llX");
        std::snprintf(buf, sizeof buf, f, w, u);
        break;
    }
    default:  // 'c'
        // %c writes the low byte of the number as one character. Width and the zero flag never
        // reach here, because the scan accepts only a bare %c.
        buf[0] = static_cast<char>(n);
        buf[1] = '\0';
        out.append(buf, 1);
        return;
    }
    out += buf;
}

}  // namespace

std::string format_text(std::string_view format, const std::vector<TextArg>& args)
{
    std::string out;
    out.reserve(format.size() + 16);
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // A lone "%" at the end of the format is copied as it is.
        if (c != '%' || i + 1 >= format.size()) {
            out.push_back(c);
            continue;
        }
        if (format[i + 1] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        // Optional "0", then at most two width digits, then the conversion.
        std::size_t j = i + 1;
        bool zero_pad = false;
        if (format[j] == '0') {
            zero_pad = true;
            ++j;
        }
        int width = 0, digits = 0;
        while (j < format.size() && is_digit(format[j]) && digits < 2) {
            width = width * 10 + (format[j] - '0');
            ++j;
            ++digits;
        }
        if (j >= format.size()) {
            out.push_back(c);
            continue;
        }
        const char k = format[j];
        if (k == 's' && !zero_pad && width == 0) {
            if (next < args.size() && args[next].is_text)
                out += args[next].text;
            ++next;
            i = j;
            continue;
        }
        if (k == 'd' || k == 'u' || k == 'X' || (k == 'c' && !zero_pad && width == 0)) {
            if (next < args.size() && !args[next].is_text)
                append_number(out, k, zero_pad, width, args[next].number);
            ++next;
            i = j;
            continue;
        }
        // An unrecognised conversion copies only the "%" and rescans from the next character. For
        // example, "%123d" stops its width after two digits, meets '3', comes out unchanged and
        // uses no argument.
        out.push_back(c);
    }
    return out;
}

std::string format_text(TextId id, const std::vector<TextArg>& args)
{
    return format_text(ui_text(id), args);
}

}  // namespace qv
