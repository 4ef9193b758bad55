// Shared by the service tool tests: a temporary HOME for each test, and
// received frames made by hand.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

#include <vector>

#include "link/link.h"
#include "settings/temp_dir.h"

namespace qv::test {

class TempHome {
public:
    TempHome()
    {
        if (const char* home = std::getenv("HOME"))
            saved_ = home;
        setenv("HOME", dir_.path().c_str(), 1);
    }
    ~TempHome()
    {
        if (saved_)
            setenv("HOME", saved_->c_str(), 1);
        else
            unsetenv("HOME");
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& path() const { return dir_.path(); }

private:
    TempDir dir_;
    std::optional<std::string> saved_;
};

// An RxFrame holding `command` and `payload`, as the link decodes it.
inline RxFrame rx_frame_of(uint8_t command, const std::vector<uint8_t>& payload)
{
    RxFrame f;
    f.buf[0] = static_cast<uint8_t>(payload.size() + 1);
    f.buf[1] = command;
    for (size_t i = 0; i < payload.size(); ++i)
        f.buf[2 + i] = payload[i];
    f.count = static_cast<int>(payload.size()) + 3;
    return f;
}

}  // namespace qv::test
