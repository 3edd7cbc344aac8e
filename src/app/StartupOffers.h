// What the launcher offers once its window is up: the change notes after an
// update, the upgrade of itself, a new message from the maker; and the
// upgrade check of the Settings menu. The window calls these and closes
// itself when they report that an installer has been started.
#pragma once

namespace quilo {

class tConfigData;

// The upgrade check and offer. Interactive (the Settings menu) reloads the
// versions file first and tells the user when there is no upgrade or the
// site cannot be reached; silent (at start) only logs those outcomes. True
// when the user accepted and the installer has been started: the main
// window must close. The check has no window of its own, so it logs
// "doCheckUpgrade.done" and the caller closes after it; closing logs
// nothing and the program ends only once the handlers have returned, so the
// log reads as if the window had been closed first.
bool doCheckUpgrade(tConfigData& config, bool interactive);

// The start-up work after the window is shown: the Internet checks when
// automatic checks are on, then the first of: the change notes after an
// update, the upgrade offer, the message offer (only with automatic checks
// on, as the switch promises). True when the main window must close.
// Errors of the checks propagate to the caller.
bool StartupOffers(tConfigData& config);

}  // namespace quilo
