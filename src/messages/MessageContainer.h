// The message file of an alert record as the maker's server stores it: a
// 47-byte header and a zlib stream of rich text, the whole file scrambled by
// adding a repeating 50-byte key.
//
//   offset  0  4 bytes  not read
//   offset  4  4 bytes  content size after inflating, little-endian
//   offset  8  4 bytes  not read
//   offset 12  4 bytes  not used
//   offset 16 31 bytes  a name: length byte and up to 30 characters; not used
//   offset 47 ...       the content as a zlib stream (RFC 1950)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quilo {

inline constexpr std::size_t kMessageKeyLength = 50;
inline constexpr std::size_t kMessageHeaderLength = 47;
// A container must hold its header and at least one byte of content.
inline constexpr std::size_t kMinMessageFileLength = kMessageHeaderLength + 1;
// The largest content accepted, whatever the header announces.
inline constexpr std::size_t kMaxMessageContent = 32u * 1024u * 1024u;

// The container key: the runtime generator seeded with the seed of the
// cache key (kCacheKeySeed), then 50 draws below 256. Reseeds the
// process-wide generator.
std::string MakeKeystream();

// The content size the (unscrambled) header announces.
std::uint32_t MessageContentSize(const std::string& container);

// Unscrambles a downloaded message file and inflates its content; the
// result is whatever the stream inflates to. Empty, with a log line, for a
// file too short to be a container or a content above kMaxMessageContent.
// A payload that is no complete zlib stream raises DecompressionError
// ("Error", versions/Inflate.h).
std::string UnpackAlertMessage(std::string raw);

}  // namespace quilo
