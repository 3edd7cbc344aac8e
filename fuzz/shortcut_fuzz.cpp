// Desktop shortcuts as the product inventory reads them: Windows shell
// links (.lnk) and program information files (.pif).
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "support/Shortcut.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quilo;
    fuzz::EnsurePlatform();
    ShortcutTarget(fuzz::WriteInput("fuzz.lnk", data, size));
    ShortcutTarget(fuzz::WriteInput("fuzz.pif", data, size));
    return 0;
}
