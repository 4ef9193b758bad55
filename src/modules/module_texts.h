// Texts of the module windows filled with numbers: the current language's
// text n as a printf format. ui_text hands out a translation only when its
// conversions equal the English text's, so the arguments always match.
#pragma once
#include <cstdio>
#include <string>

#include "i18n/ui_text.h"

namespace qv {

template <typename... Args>
std::string text_format(int n, Args... args)
{
    const char* format = ui_text(n);
    const int size = std::snprintf(nullptr, 0, format, args...);
    if (size <= 0)
        return format;
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<size_t>(size));
    return text;
}

}  // namespace qv
