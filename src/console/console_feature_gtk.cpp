#include "console/console_feature_gtk.h"

#include "sound/canberra_player.h"

namespace qv {

ConsoleFeature::ConsoleFeature(Link& link, Clock& clock, Dialogs& dialogs, Settings& settings,
                               PangoFontDescription* courier10, ConsoleLog& log,
                               std::unique_ptr<SoundPlayer> player_)
    : player(player_ ? std::move(player_) : std::make_unique<CanberraPlayer>()), sound(*player),
      sound_window(sound), console(link, clock, dialogs, settings, courier10, log), log_(log)
{
    log.on_line_complete = [this](std::string_view line) { sound.sound_notify(line); };
    console.sound_settings_key = [this] { sound_window.open(); };
}

ConsoleFeature::~ConsoleFeature()
{
    log_.on_line_complete = nullptr;
    close_windows();
}

void ConsoleFeature::close_windows()
{
    sound_window.close();
    console.close_console();
}

}  // namespace qv
