// The fixed version information of a Windows program image (PE file).
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "support/PeVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quilo::fuzz::EnsurePlatform();
    quilo::PeFileVersion(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
