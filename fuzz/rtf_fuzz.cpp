// The rich-text reader of the messages the maker sends (RTF).
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "messages/RtfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quilo::fuzz::EnsurePlatform();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    quilo::LooksLikeRtf(bytes);
    quilo::ReadRtf(bytes);
    return 0;
}
