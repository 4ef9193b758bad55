/*
 * Turns stored history values into display text: the serial as "22" followed by its number
 * zero-padded to ten digits, and the known actions into words of the current language.
 */
#include "safety/history_texts.h"

#include <cstdio>

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"

namespace qv {

std::string unit_serial_text(uint32_t serial)
{
    char text[16];
    // A 32-bit value has at most ten digits, so the 13 characters with the terminator fit the
    // buffer.
    std::snprintf(text, sizeof text, "22%010u", static_cast<unsigned>(serial));
    return text;
}

std::string history_action_text(const std::string& action)
{
    static const struct {
        const char* action;
        TextId text;
    } names[] = {
        {"save", TXT_HISTORY_ACTION_SAVE},
        {"restore", TXT_HISTORY_ACTION_RESTORE},
        {"flash", TXT_HISTORY_ACTION_FLASH},
        {"backup", TXT_HISTORY_ACTION_BACKUP},
    };
    for (const auto& n : names)
        if (action == n.action)
            return ui_text(n.text);
    return action;
}

}  // namespace qv
