// Unscrambling and inflating of message files.
#include "messages/MessageContainer.h"

#include "support/VexUtils.h"
#include "support/uLogging.h"
#include "versions/Inflate.h"

namespace quilo {

std::string MakeKeystream() {
    // Reseeding on every call makes each call return the same 50 bytes, and leaves the
    // process-wide generator in that seeded state.
    RandSeed(kCacheKeySeed);
    std::string key;
    for (std::size_t i = 0; i < kMessageKeyLength; ++i) key += char(RandomBelow(256));
    return key;
}

std::uint32_t MessageContentSize(const std::string& c) {
    if (c.size() < 8) return 0;
    auto b = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(c[i])); };
    // Little-endian: bytes 00 10 00 00 at offsets 4..7 give 4096; a text shorter than 8 bytes
    // gives 0.
    return b(4) | (b(5) << 8) | (b(6) << 16) | (b(7) << 24);
}

std::string UnpackAlertMessage(std::string raw) {
    if (raw.size() < kMinMessageFileLength) {
        LogFmt("GetAlertMessage: not a message file (%d bytes)", {raw.size()});
        return "";
    }
    // The whole file, header included, is unscrambled in place before the size at offset 4 is
    // read.
    ScrambleSub(MakeKeystream(), reinterpret_cast<unsigned char*>(raw.data()), raw.size());
    const std::uint32_t size = MessageContentSize(raw);
    // One byte beyond the limit tells a content that is too large.
    std::string content = InflateZlib(std::string_view(raw).substr(kMessageHeaderLength), size,
                                      kMaxMessageContent + 1);
    if (content.size() > kMaxMessageContent) {
        LogFmt("GetAlertMessage: message larger than %d bytes refused", {kMaxMessageContent});
        return "";
    }
    return content;
}

}  // namespace quilo
