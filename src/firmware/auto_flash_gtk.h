// The watched-folder choice (Control+Alt+F on the main window): a folder
// chooser titled "Wybierz katalog"; the chosen folder is watched from then
// on and the main window's mode label shows "AUTOFLASH".
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "firmware/auto_flash.h"
#include "settings/settings.h"
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

// The folder chooser (no parent, "Cancel" and "Open"), opened in
// `start_folder` (the home folder when that is gone): the folder, or none.
std::optional<std::string> run_watched_folder_dialog(const std::string& start_folder);

// Opens the chooser (through `choose`; by default the folder chooser opened
// in the firmware folder); on "Open" the folder is watched and
// becomes the firmware folder (saved with the settings), and `set_mode`
// shows "AUTOFLASH". On "Cancel" nothing changes.
void choose_watched_folder(AutoFlash& flash, Settings& settings,
                           const std::function<void(const std::string&)>& set_mode,
                           const std::function<std::optional<std::string>()>& choose = {});

// Keeps an AutoFlash, registers Control+Alt+F and the watched-folder poll;
// the files are flashed through flash_firmware with FlashGivenFile.
void register_auto_flash(Services& s, FeatureRegistry& r);

}  // namespace qv
