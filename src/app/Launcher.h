// The launcher's run: create the main window, show it, run the message loop;
// an error while the window is being created (an invalid log location) is
// shown in a message box and ends the run with a non-zero status.
#pragma once

#include <string>

#include "platform/host/FontWarmUp.h"

namespace quilo {

// What the first window needs and can be made ready on another core: the
// font configuration, loaded while the application object connects to the
// display, and the decoded backdrop, while the window's widgets are made.
class StartupWarmUp {
public:
    // Before the application object.
    StartupWarmUp();
    // Right after it, before any font is touched: waits for the font
    // configuration and starts decoding the backdrop (a picture decoded on
    // another thread needs the application object in place, which names the
    // thread that made it the GUI thread).
    void ApplicationMade();

private:
    FontWarmUp fonts_;
};

// Fonts and the hint style, before the first window is made.
void PrepareApplication();

// Needs the application object, the platform and the dialog service in place.
int RunLauncher(const std::string& firstParam);

}  // namespace quilo
