// The session bus search switched off where it cannot succeed.
#include "platform/host/SessionBusLookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace quilo {

namespace {

bool Executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

}  // namespace

bool SessionBusSearchIsFutile(const SessionBusPlaces& places) {
    // An address that is set, even to nothing or "disabled:", is used as it is without a search,
    // so the search is never futile then.
    if (places.address != nullptr) return false;
    if (places.runtimeDir != nullptr && *places.runtimeDir != '\0') {
        struct stat st {};
        if (::stat((std::string(places.runtimeDir) + "/bus").c_str(), &st) == 0) return false;
    }
    // The library runs dbus-launch from its own folder, then from the path.
    if (Executable(places.libraryBinDir + "/dbus-launch")) return false;
    const std::string folders = places.path != nullptr ? places.path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // The test is <= so that a trailing colon still yields one last empty field: "/a:" gives "/a",
    // then "." once start reaches the end.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // An empty field in the path list stands for the current folder, so "." is what gets
        // checked for it.
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        if (Executable(folder + "/dbus-launch")) return false;
        start = end + 1;
    }
    return true;
}

SessionBusLookup::SessionBusLookup() {
    SessionBusPlaces places;
    places.address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    places.runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    places.path = std::getenv("PATH");
    if (!SessionBusSearchIsFutile(places)) return;
    // The flag is set only when setenv succeeds, so Restore only unsets a value that was put here.
    switchedOff_ = ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1) == 0;
}

void SessionBusLookup::Restore() {
    if (!switchedOff_) return;
    // The flag is cleared first, so a second Restore leaves the environment alone.
    switchedOff_ = false;
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace quilo
