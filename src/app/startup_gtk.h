// The start-up steps around the main window: settings, language and theme
// before GTK starts, the single-instance test, the screen-size test, and
// the menus and handlers that join the window.
#pragma once
#include <memory>

#include "platform/clock.h"
#include "platform/event_pump.h"

namespace qv {

class Application;

struct StartupEnvironment {
    bool update_check_on = true;
};

// Settings file, language choice, and the theme file for GTK to read.
// Runs before gtk_init.
StartupEnvironment prepare_startup(int argc, char** argv);

// Refuses a second running instance: "Program can be run only once.",
// then exit status 1 once the user has closed the message.
void single_instance_test(const char* program_path, EventPump& events, Clock& clock);

// The smallest work area of all monitors is too small for the fixed window.
bool main_window_too_small();

// The Language and Themes menus and the handlers of later features.
void install_shell(Application& app, const StartupEnvironment& env);

}  // namespace qv
