// The launcher's run: create the main window, show it, run the message loop;
// an error while the window is being created (an invalid log location) is
// shown in a message box and ends the run with a non-zero status.
#pragma once

#include <string>

namespace quilo {

// Fonts and the hint style, before the first window is made.
void PrepareApplication();

// Needs the application object, the platform and the dialog service in place.
int RunLauncher(const std::string& firstParam);

}  // namespace quilo
