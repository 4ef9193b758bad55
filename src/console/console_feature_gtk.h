// The console with its message sound, as one feature object: the log, the
// console window and the sound settings window, joined so that unit text
// reaches the log, every completed line reaches the sound check, and the
// capital "S" in the console's view opens the sound settings.
#pragma once
#include <memory>

#include "console/console_window_gtk.h"
#include "link/subscription.h"
#include "platform/console_log.h"
#include "sound/sound_notify.h"
#include "sound/sound_player.h"
#include "sound/sound_settings_window_gtk.h"
#include "ui/feature_registry_gtk.h"
#include "ui/services_gtk.h"

namespace qv {

class ConsoleFeature {
public:
    // `player` plays the message sound (the sound library's player when
    // none is given).
    ConsoleFeature(Link& link, Clock& clock, Dialogs& dialogs, Settings& settings,
                   PangoFontDescription* mono_font, ConsoleLog& log,
                   std::unique_ptr<SoundPlayer> player = nullptr);
    ~ConsoleFeature();
    ConsoleFeature(const ConsoleFeature&) = delete;
    ConsoleFeature& operator=(const ConsoleFeature&) = delete;

    // Close order: the sound settings, then the console.
    void close_windows();

    std::unique_ptr<SoundPlayer> player;
    SoundNotifier sound;
    SoundSettingsWindow sound_window;
    ConsoleWindow console;
    // The link's unit text goes to the console log while this is held.
    Subscription unit_text;

private:
    ConsoleLog& log_;
};

// Keeps a ConsoleFeature, hands the unit's text to the console log, joins
// the console's radio mode to the radio module's tunnel (registered
// before), and registers Control+S and the console's place in
// close_tool_windows.
void register_console(Services& s, FeatureRegistry& r);

}  // namespace qv
