// Playing a sound file to its end. The program uses the sound library's
// player; tests use a recorder.
#pragma once
#include <string>

namespace qv {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Plays the file and returns once it has finished. False when it could
    // not be played (missing, not a sound, no sound device); nothing is shown.
    virtual bool play_file(const std::string& path) = 0;
};

}  // namespace qv
