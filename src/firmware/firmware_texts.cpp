#include "firmware/firmware_texts.h"

#include <cstdio>

#include "firmware/firmware_file.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"

namespace qv {

std::string format_text(std::string_view format, const std::vector<TextArg>& args)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out.push_back(c);
            continue;
        }
        const char k = format[i + 1];
        if (k == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        if (k == 's') {
            if (next < args.size() && args[next].is_text)
                out += args[next].text;
            ++next;
            ++i;
            continue;
        }
        int width = 0;
        size_t conv = i + 1;
        if (k == '0' && i + 3 < format.size() && format[i + 2] >= '1' && format[i + 2] <= '9' &&
            format[i + 3] == 'd') {
            width = format[i + 2] - '0';
            conv = i + 3;
        }
        if (format[conv] == 'd') {
            if (next < args.size() && !args[next].is_text) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%0*lld", width, args[next].number);
                out += buf;
            }
            ++next;
            i = conv;
            continue;
        }
        out.push_back(c);
    }
    return out;
}

std::string error_opening_file_text(const std::string& path)
{
    return format_text(ui_text(TXT_ERROR_OPENING_FILE), {path});
}

std::string bootloader_version_text(unsigned major, unsigned minor)
{
    return format_text("Firmware %s bootloader ver %d.%d", {FIRMWARE_MODEL_NAME, major, minor});
}

std::string firmware_version_row_text(int version)
{
    return format_text(ui_text(TXT_FIRMWARE_VERSION_ROW), {FIRMWARE_MODEL_NAME, version});
}

}  // namespace qv
