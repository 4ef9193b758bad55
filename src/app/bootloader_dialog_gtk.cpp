/*
 * Shows the not-programmed dialog with three buttons and maps the pressed button's index to a
 * choice. Any other result, as when the window is destroyed elsewhere, gives Closed.
 */
#include "app/bootloader_dialog_gtk.h"

#include "i18n/text_ids.h"
#include "i18n/ui_text.h"

namespace qv {

BootloaderChoice run_bootloader_dialog(Dialogs& dialogs)
{
    constexpr DialogButton buttons[] = {
        {TXT_PROGRAM, 180}, {TXT_ENABLE_REMOTE_ACCESS, 180}, {TXT_EXIT_PROGRAM, 180}};
    switch (dialogs.run_button_dialog(ui_text(TXT_NOT_PROGRAMMED), buttons, false)) {
    case 0: return BootloaderChoice::Program;
    case 1: return BootloaderChoice::RemoteAccess;
    case 2: return BootloaderChoice::Exit;
    default: return BootloaderChoice::Closed;
    }
}

}  // namespace qv
