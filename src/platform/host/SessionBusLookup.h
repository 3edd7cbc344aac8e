// Spares the start the search for a session bus where none can be found.
//
// The screen reader's bridge (Qt's AT-SPI bridge, X11 and Wayland) asks the
// session bus for the accessibility bus while the first window is made, and
// waits for the answer. Without a session bus address, and without the
// user's bus in the runtime folder, the bus library then forks and tries to
// start dbus-launch from every folder of the path, a few milliseconds
// before the first frame. Where no dbus-launch is installed that search can
// find nothing: there is no session bus and no screen reader to reach
// through one. There, and only there, the search is switched off for the
// making of the window ("disabled:" as the address) and switched on again
// afterwards, so that programs started from the launcher find the
// environment as it was.
#pragma once

#include <string>

namespace quilo {

// Where the bus library looks for a session bus: the address given
// (DBUS_SESSION_BUS_ADDRESS; null when unset), the runtime folder
// (XDG_RUNTIME_DIR) that may hold the user's bus, the path (PATH) and the
// library's own folder of programs, where it looks for dbus-launch.
struct SessionBusPlaces {
    const char* address = nullptr;
    const char* runtimeDir = nullptr;
    const char* path = nullptr;
    std::string libraryBinDir = "/usr/bin";
};

// Whether the library's search for a session bus must come to nothing: no
// address (an address set, even to nothing or "disabled:", is used as it
// is, without a search), no user's bus in the runtime folder and no
// dbus-launch that could be run.
bool SessionBusSearchIsFutile(const SessionBusPlaces& places);

class SessionBusLookup {
public:
    // Before any other thread runs (it changes the environment).
    SessionBusLookup();
    // Gives the environment back as it was; once the bridge has asked (the
    // first window is made), while no other thread reads the environment.
    void Restore();

    SessionBusLookup(const SessionBusLookup&) = delete;
    SessionBusLookup& operator=(const SessionBusLookup&) = delete;

private:
    bool switchedOff_ = false;
};

}  // namespace quilo
