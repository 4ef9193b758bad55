#include "console/console_feature_gtk.h"

#include "radio/radio_requests.h"
#include "sound/canberra_player.h"
#include "ui/escape_close_gtk.h"

namespace qv {

ConsoleFeature::ConsoleFeature(Link& link, Clock& clock, Dialogs& dialogs, Settings& settings,
                               PangoFontDescription* mono_font, ConsoleLog& log,
                               std::unique_ptr<SoundPlayer> player_)
    : player(player_ ? std::move(player_) : std::make_unique<CanberraPlayer>()),
      sound(*player),
      sound_window(sound),
      console(link, clock, dialogs, settings, mono_font, log),
      log_(log)
{
    log.on_line_complete = [this](std::string_view line) { sound.sound_notify(line); };
    console.sound_settings_key = [this] {
        sound_window.open();
        if (sound_window.window)
            close_on_escape(sound_window.window);
    };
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

void register_console(Services& s, FeatureRegistry& r)
{
    ConsoleFeature& f = r.keep(std::make_unique<ConsoleFeature>(
        s.link, s.clock, s.dialogs, s.settings, s.fonts.mono10, s.console_log));
    ConsoleLog* log = &s.console_log;
    // The text the link has held since the start comes first.
    f.unit_text = s.link.unit_text.attach(
        [log](const uint8_t* text, size_t length) { log->append_log(LogReceived, text, length); });
    // Radio mode ("B" after the command) asks the radio module through the
    // radio feature's tunnel, which works while the radio module window is
    // open.
    const Required<RadioRequests> radio = r.interfaces.require<RadioRequests>("console");
    f.console.sender.radio_request = [radio](uint8_t code, const std::vector<uint8_t>& argument,
                                             std::string& answer) {
        const std::string_view text(reinterpret_cast<const char*>(argument.data()),
                                    argument.size());
        return radio->radio_request(code, text, answer);
    };
    r.add_key({20, KeyChord{'s', KEY_MASK_CONTROL}, [&f] { f.console.open_console(); }});
    // The same from the Tools menu, which names the key beside it.
    r.add_menu_item({.menu = TXT_TOOLS,
                     .rank = 140,
                     .text = TXT_CONSOLE,
                     .action = [&f] { f.console.open_console(); },
                     .accelerator = {'s', KEY_MASK_CONTROL}});
    r.add_tool_window({10, "console", [&f] { f.console.close_console(); }});
}

}  // namespace qv
