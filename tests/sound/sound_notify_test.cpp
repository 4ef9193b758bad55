// The message sound's trigger test, with a recording player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_env.h"
#include "platform/clock.h"
#include "platform/console_log.h"
#include "sound/canberra_player.h"
#include "sound/sound_notify.h"

namespace qv {
namespace {

class RecordingPlayer final : public SoundPlayer {
public:
    bool play_file(const std::string& path) override
    {
        played.push_back(path);
        return playable;
    }
    std::vector<std::string> played;
    bool playable = true;
};

TEST(SoundNotify, PlaysOnlyForALineStartingWithTheTriggerWhenAFileIsSet)
{
    struct Case {
        const char* trigger;
        const char* file;
        const char* line;
        bool plays;
    };
    const Case cases[] = {
        {"ALARM", "/s/alarm.wav", "ALARM 3", true},
        {"ALARM", "/s/alarm.wav", "alarm 3", false},
        {"ALARM", "/s/alarm.wav", "ALAR", false},
        {"ALARM", "/s/alarm.wav", " ALARM", false},
        {"ALARM", "/s/alarm.wav", "ALARM", true},
        {"", "/s/alarm.wav", "ALARM 3", false},
        {"", "/s/alarm.wav", "", false},
        {"ALARM", "", "ALARM 3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.trigger) + " / " + c.line);
        RecordingPlayer player;
        SoundNotifier n(player);
        n.set_trigger(c.trigger);
        n.set_file(c.file);
        EXPECT_EQ(n.sound_notify(c.line), c.plays);
        EXPECT_EQ(player.played,
                  c.plays ? std::vector<std::string>{c.file} : std::vector<std::string>{});
    }
}

TEST(SoundNotify, LimitsOfTriggerAndFile)
{
    RecordingPlayer player;
    SoundNotifier n(player);
    n.set_trigger(std::string(250, 'T'));
    EXPECT_EQ(n.sound_trigger().size(), SOUND_TRIGGER_MAX);
    n.set_file(std::string(6000, 'f'));
    EXPECT_EQ(n.sound_file().size(), SOUND_FILE_MAX);
}

// Unit text reaching the log plays the sound once per completed line that
// begins with the trigger after the 23-character stamp.
TEST(SoundNotify, UnitTextThroughTheLog)
{
    test::ConsoleEnv env;
    VirtualClock clock;
    ConsoleLog log(clock);
    RecordingPlayer player;
    player.playable = false;  // a file that cannot be played changes nothing
    SoundNotifier n(player);
    n.set_trigger("ALARM");
    n.set_file("/s/a.wav");
    log.on_line_complete = [&](std::string_view line) { n.sound_notify(line); };
    log.append_log(LogReceived, "ALARM 3\r\nalarm 3\nALA");
    log.append_log(LogReceived, "RM 4");
    EXPECT_EQ(player.played.size(), 1u);
    log.append_log(LogReceived, "\n");
    EXPECT_EQ(player.played.size(), 2u);
}

// The library's player refuses what it cannot play, quietly and at once.
TEST(CanberraPlayer, UnplayableFilesAreRefused)
{
    test::ConsoleEnv env;
    CanberraPlayer player;
    EXPECT_FALSE(player.play_file(""));
    EXPECT_FALSE(player.play_file(env.home.file("missing.wav")));
    EXPECT_FALSE(player.play_file(env.home.path()));  // a folder
}

}  // namespace
}  // namespace qv
