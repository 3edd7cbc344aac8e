// The shared platform of the fuzz targets.
#include "FuzzSupport.h"

#include <fstream>

#include "TestPlatform.h"

namespace quilo::fuzz {
namespace {

test::TestPlatform& ThePlatformOfTheRun() {
    // Made once; libFuzzer ends through exit(), which removes the folder.
    static test::TestPlatform platform;
    return platform;
}

}  // namespace

void EnsurePlatform() { ThePlatformOfTheRun(); }

const std::string& Root() { return ThePlatformOfTheRun().Root(); }

std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = Root() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}

}  // namespace quilo::fuzz
