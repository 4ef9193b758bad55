// The message sound: a sound file played whenever a line of unit text
// begins with a chosen trigger text. Both live only as long as the program
// runs; neither is saved.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "sound/sound_player.h"

namespace qv {

constexpr std::size_t SOUND_TRIGGER_MAX = 199;
constexpr std::size_t SOUND_FILE_MAX = 4999;

class SoundNotifier {
public:
    explicit SoundNotifier(SoundPlayer& player) : player_(player) {}

    // Cut to their limits at a character boundary. An empty trigger is off;
    // an empty file plays nothing.
    void set_trigger(std::string_view text);
    void set_file(std::string_view path);
    const std::string& sound_trigger() const { return trigger_; }
    const std::string& sound_file() const { return file_; }

    // A completed line's text (after its stamp): when it begins with the
    // trigger (compared over the trigger's length, case-sensitive) the file
    // is played to its end. True when it was played.
    bool sound_notify(std::string_view line_text);

private:
    SoundPlayer& player_;
    std::string trigger_;
    std::string file_;
};

}  // namespace qv
