// The settings file loader on arbitrary bytes: it must not crash, must keep
// every field within its limit, and what it saves must read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qv::Settings s("");
    s.from_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
    if (s.language.size() > qv::LANGUAGE_CODE_MAX)
        std::abort();
    for (const std::string& f : s.filter_texts)
        if (f.size() > qv::FILTER_TEXT_MAX)
            std::abort();

    const std::string bytes = s.to_bytes();
    if (bytes.size() > qv::SETTINGS_FILE_MAX)
        std::abort();
    qv::Settings again("");
    again.from_bytes(bytes);
    if (again.to_bytes() != bytes)
        std::abort();
    return 0;
}
