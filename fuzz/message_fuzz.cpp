// A message file from the maker's site: the scrambled container with its
// header and zlib payload.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "messages/MessageContainer.h"
#include "versions/Inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quilo::fuzz::EnsurePlatform();
    const std::string raw(reinterpret_cast<const char*>(data), size);
    try {
        const std::string content = quilo::UnpackAlertMessage(raw);
        if (content.size() > quilo::kMaxMessageContent) __builtin_trap();
    } catch (const quilo::DecompressionError&) {
        // The documented failure of a broken payload.
    }
    return 0;
}
