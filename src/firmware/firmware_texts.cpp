/*
 * Builds the firmware screens' texts that take values by filling format strings. Two of them go
 * through text ids, and the bootloader line goes through a literal format filled with the model
 * name, major and minor.
 */
#include "firmware/firmware_texts.h"

#include "firmware/firmware_file.h"
#include "i18n/text_ids.h"
#include "i18n/ui_text.h"
#include "ui/file_helpers.h"

namespace qv {

std::string error_opening_file_text(const std::string& path, int error_number)
{
    return file_error_text(TXT_ERROR_OPENING_FILE, path, error_number);
}

std::string bootloader_version_text(unsigned major, unsigned minor)
{
    return format_text("Firmware %s bootloader ver %d.%d", {FIRMWARE_MODEL_NAME, major, minor});
}

std::string firmware_version_row_text(int version)
{
    return format_text(TXT_FIRMWARE_VERSION_ROW, {FIRMWARE_MODEL_NAME, version});
}

}  // namespace qv
