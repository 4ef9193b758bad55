/*
 * Plays the sound file for lines that begin with the trigger; the setters cut both strings to
 * their limits, and an empty one turns playing off.
 */
#include "sound/sound_notify.h"

#include "settings/settings.h"

namespace qv {

void SoundNotifier::set_trigger(std::string_view text)
{
    trigger_ = cut_utf8(text, SOUND_TRIGGER_MAX);
}

void SoundNotifier::set_file(std::string_view path)
{
    file_ = cut_utf8(path, SOUND_FILE_MAX);
}

bool SoundNotifier::sound_notify(std::string_view line_text)
{
    if (trigger_.empty() || file_.empty())
        return false;
    if (line_text.substr(0, trigger_.size()) != trigger_)
        return false;
    // A file that cannot be played shows nothing.
    return player_.play_file(file_);
}

}  // namespace qv
