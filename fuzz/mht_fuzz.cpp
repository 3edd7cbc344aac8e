// A web archive (.mht) of the rotating tips: the MIME parts, their decoding
// and the look-up of a part by the address a page names.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "tips/MhtArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quilo;
    fuzz::EnsurePlatform();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    MhtArchive archive;
    if (!ParseMht(bytes, archive)) return 0;
    for (const MhtPart& part : archive.resources) {
        FindResource(archive, part.contentLocation);
        FindResource(archive, "cid:" + part.contentId);
    }
    FindResource(archive, archive.htmlLocation);
    return 0;
}
