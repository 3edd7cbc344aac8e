// The launcher's run: create the main window, show it, run the message loop;
// an error while the window is being created (an invalid log location) is
// shown in a message box and ends the run with a non-zero status.
#pragma once

#include <string>

#include "platform/host/FontWarmUp.h"
#include "platform/host/SessionBusLookup.h"

namespace quilo {

// What the first window needs and can be made ready on other cores while
// the application object connects to the display: the font configuration
// and the decoded backdrop and icons. Made before the application object;
// ApplicationMade() right after it, before any font is touched.
class StartupWarmUp {
public:
    // Before the application object: starts both.
    StartupWarmUp();
    // Waits for the font configuration; sets up the screen reader's bridge
    // (which the window's first label would) and gives the environment back
    // (platform/host/SessionBusLookup.h).
    void ApplicationMade();

private:
    SessionBusLookup bus_;  // before the other threads start
    FontWarmUp fonts_;
};

// Fonts and the hint style, before the first window is made.
void PrepareApplication();

class SingleInstance;

// Needs the application object, the platform and the dialog service in
// place. With instance, later starts of the installation bring the window
// to the front once it stands.
int RunLauncher(const std::string& firstParam, SingleInstance* instance = nullptr);

}  // namespace quilo
