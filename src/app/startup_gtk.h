// The start-up steps around the main window: settings, language and theme
// before GTK starts, the single-instance test, the screen-size test, and
// the menus and handlers that join the window.
#pragma once
#include <memory>

#include "app/command_line.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "settings/settings.h"

namespace qv {

class Application;

struct StartupEnvironment {
    Settings settings;
};

// Settings file, language choice, and the theme file for GTK to read.
// Runs before gtk_init and before any text is used.
StartupEnvironment prepare_startup(const CommandLine& cl);

// Refuses a second running instance: "Program can be run only once.",
// then exit status 1 once the user has closed the message.
void single_instance_test(const char* program_path, EventPump& events, Clock& clock);
// The refusal itself: the message, events handled every 50 ms while it is
// open, exit status 1 after OK.
[[noreturn]] void refuse_second_instance(EventPump& events, Clock& clock);

// The smallest work area of all monitors is too small for the fixed window.
bool main_window_too_small();

// The Language and Themes menus, then the menu bar and status rows.
void build_shell(Application& app);

}  // namespace qv
