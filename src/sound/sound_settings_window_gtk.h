// The message sound's settings window ("Dźwięk na komunikat"), reached by
// the capital "S" in the console's text view: the trigger text and the
// sound file. Its labels are Polish and never translated.
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "sound/sound_notify.h"

namespace qv {

class SoundSettingsWindow {
public:
    explicit SoundSettingsWindow(SoundNotifier& notifier);
    ~SoundSettingsWindow();
    SoundSettingsWindow(const SoundSettingsWindow&) = delete;
    SoundSettingsWindow& operator=(const SoundSettingsWindow&) = delete;

    // Opens the window, or brings it to the front when it is open.
    void open();
    void close();
    bool is_open() const { return window != nullptr; }
    // "ZMIEŃ": choose the sound file.
    void change_file();

    // The file chooser ("Wybór dźwięku", "*.wav"): a path, or none when
    // cancelled. Replaceable for tests.
    std::function<std::optional<std::string>()> choose_sound_file;

    GtkWidget* window = nullptr;
    GtkWidget* trigger_entry = nullptr;
    GtkWidget* file_label = nullptr;
    GtkWidget* change_button = nullptr;

private:
    static void on_destroyed(GtkWidget* widget, gpointer self);

    SoundNotifier& notifier_;
};

// The file chooser of "ZMIEŃ".
std::optional<std::string> run_sound_file_dialog(GtkWindow* parent);

}  // namespace qv
