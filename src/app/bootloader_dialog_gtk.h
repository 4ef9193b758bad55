#pragma once
#include "ui/dialogs_gtk.h"

namespace qv {

enum class BootloaderChoice { Closed, Program, RemoteAccess, Exit };

// "Device is not programmed properly\nSelect firmware file." with Program,
// Enable remote access and Exit program; blocks until a button is pressed
// or the window is destroyed from elsewhere.
BootloaderChoice run_bootloader_dialog(Dialogs& dialogs);

}  // namespace qv
