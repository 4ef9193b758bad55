// The sound player over the desktop's sound library (libcanberra).
#pragma once
#include <cstdint>
#include <string>

#include "sound/sound_player.h"

struct ca_context;

namespace qv {

// A sound that never reports its end (a stuck sound server) is cancelled
// after this long, so the program cannot hang on it.
constexpr uint32_t SOUND_PLAY_LIMIT_MS = 120000;

class CanberraPlayer final : public SoundPlayer {
public:
    CanberraPlayer();
    ~CanberraPlayer() override;
    CanberraPlayer(const CanberraPlayer&) = delete;
    CanberraPlayer& operator=(const CanberraPlayer&) = delete;

    bool play_file(const std::string& path) override;

private:
    ca_context* context_ = nullptr;
};

}  // namespace qv
