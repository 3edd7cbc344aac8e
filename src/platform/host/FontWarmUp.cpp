// Font configuration loaded beside the application object.
#include "platform/host/FontWarmUp.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace quilo {

FontWarmUp::FontWarmUp() {
    try {
        // The current configuration is set up once per process, safely from
        // any thread; Qt's font database takes it from there.
        worker_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread: the first font use loads the configuration itself.
    }
}

FontWarmUp::~FontWarmUp() { Wait(); }

void FontWarmUp::Wait() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace quilo
