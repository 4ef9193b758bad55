// The firmware screens' texts that take values.
#pragma once
#include <string>

#include "i18n/text_format.h"

namespace qv {

// "Error opening file", the path and why (`error_number`: the errno the
// failed read left).
std::string error_opening_file_text(const std::string& path, int error_number);
// "Firmware RU612 bootloader ver M.N" (not translated).
std::string bootloader_version_text(unsigned major, unsigned minor);
// "RU612 version 0105".
std::string firmware_version_row_text(int version);

}  // namespace qv
