// Loads the system's font configuration on another core while the
// application object is being made.
//
// The first use of a font reads the font configuration (tens of files and
// the font caches), which takes several milliseconds and would otherwise be
// paid on the GUI thread just before the window can be shown. Nothing of the
// application object needs fonts, so the loading runs beside it; Wait() is
// called before the first font is registered or used, and the GUI thread
// then finds the configuration in place.
#pragma once

#include <thread>

namespace quilo {

class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();

    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // Returns once the configuration is loaded (or loading failed, in which
    // case the first font use tries again as it always would).
    void Wait();

private:
    std::thread worker_;
};

}  // namespace quilo
