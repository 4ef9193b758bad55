// A console test's surroundings: HOME in a fresh temporary folder and the
// local time zone fixed to UTC, both restored afterwards.
#pragma once
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "settings/temp_dir.h"

namespace qv::test {

class ConsoleEnv {
public:
    ConsoleEnv() : old_home_(get("HOME")), old_tz_(get("TZ"))
    {
        setenv("HOME", home.path().c_str(), 1);
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~ConsoleEnv()
    {
        put("HOME", old_home_);
        put("TZ", old_tz_);
        tzset();
    }
    ConsoleEnv(const ConsoleEnv&) = delete;
    ConsoleEnv& operator=(const ConsoleEnv&) = delete;

    TempDir home;

private:
    static std::optional<std::string> get(const char* name)
    {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void put(const char* name, const std::optional<std::string>& v)
    {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> old_home_;
    std::optional<std::string> old_tz_;
};

}  // namespace qv::test
