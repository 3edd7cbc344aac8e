// One-shot inflate of a zlib stream (RFC 1950) for the payloads the maker
// publishes: the versions file and the message files. A broken stream raises
// DecompressionError, whose message is "Error"; the callers let it travel up
// to the handler that reports it.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quilo {

// The decompression error of zlib; its message is always "Error".
class DecompressionError : public std::runtime_error {
public:
    DecompressionError() : std::runtime_error("Error") {}
};

// The most any inflated text may grow to (32 MiB). A header may announce
// more; nothing is allocated beyond this.
inline constexpr std::size_t kMaxInflatedText = 32u * 1024u * 1024u;

// Inflates a zlib stream. The output buffer starts at `expected` bytes
// (capped at `limit` and at what a stream of its length can yield, so a
// header's claim costs nothing) and grows when the stream yields more; inflating stops
// once `limit` bytes have been produced, so the result is at most `limit`
// bytes long and a caller that needs an exact length passes its length + 1.
// Raises DecompressionError when the data is not a complete zlib stream
// (bad header, bad data, bad check value, cut short). Bytes after the end of
// the stream are ignored.
std::string InflateZlib(std::string_view stream, std::size_t expected,
                        std::size_t limit = kMaxInflatedText);

}  // namespace quilo
