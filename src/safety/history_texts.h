// How a history line reads in the Unit history window: the serial as the
// main window shows it, the action in the user's language, the firmware
// with its variant. Free of the toolkit.
#pragma once
#include <cstdint>
#include <string>

namespace qv {

// "220000001234" for 1234, as the main window's serial row writes it.
std::string unit_serial_text(uint32_t serial);
// "save", "restore", "flash", "backup" in the current language; any other
// action as it was stored.
std::string history_action_text(const std::string& action);

}  // namespace qv
