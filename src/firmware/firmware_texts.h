// The firmware screens' texts that take values.
#pragma once
#include <string>

#include "i18n/text_format.h"

namespace qv {

// "Error opening file" with the path where the language's text has room for it.
std::string error_opening_file_text(const std::string& path);
// "Firmware RU612 bootloader ver M.N" (not translated).
std::string bootloader_version_text(unsigned major, unsigned minor);
// "RU612 version 0105".
std::string firmware_version_row_text(int version);

}  // namespace qv
