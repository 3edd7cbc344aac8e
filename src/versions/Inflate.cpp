// zlib inflate straight into the result string, grown only as the stream
// demands and never beyond the caller's limit.
#include "versions/Inflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace quilo {

namespace {
// Growth step once the announced size has been filled.
constexpr std::size_t kGrowStep = 64u * 1024u;
// Deflate yields at most about 1032 bytes for each byte of its stream.
constexpr std::size_t kMaxDeflateRatio = 1032;

// The first size of the output: the announced size and one byte for the
// end (the exact buffer for an honest header), but never more than the
// limit and never more than the stream can yield, so that a small file
// whose header claims gigabytes costs no more than its content.
std::size_t FirstBufferSize(std::size_t streamSize, std::size_t expected, std::size_t limit) {
    const std::size_t announced = expected < limit ? expected + 1 : limit;
    const std::size_t yield = streamSize > SIZE_MAX / kMaxDeflateRatio ? SIZE_MAX
                                                                        : streamSize * kMaxDeflateRatio;
    return std::min({announced, std::max(kGrowStep, yield), limit});
}
}  // namespace

std::string InflateZlib(std::string_view stream, std::size_t expected, std::size_t limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw DecompressionError();

    // The output grows as the stream yields: memory follows the content,
    // not the header's claim.
    std::string out(FirstBufferSize(stream.size(), expected, limit), '\0');
    std::size_t produced = 0;
    std::size_t consumed = 0;
    int rc = Z_OK;
    for (;;) {
        if (produced == out.size()) {
            if (produced >= limit) break;  // as much as the caller accepts
            out.resize(std::min(limit, produced + std::max(kGrowStep, produced / 2)));
        }
        // zlib counts in 32-bit units; feed it in slices.
        std::size_t inChunk = std::min<std::size_t>(stream.size() - consumed, UINT_MAX);
        std::size_t outChunk = std::min<std::size_t>(out.size() - produced, UINT_MAX);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data() + consumed));
        z.avail_in = static_cast<uInt>(inChunk);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        z.avail_out = static_cast<uInt>(outChunk);
        rc = inflate(&z, Z_NO_FLUSH);
        consumed += inChunk - z.avail_in;
        produced += outChunk - z.avail_out;
        if (rc == Z_STREAM_END) break;
        // Z_BUF_ERROR means no progress was possible: the input ran out
        // before the stream's end.
        if (rc != Z_OK) {
            inflateEnd(&z);
            throw DecompressionError();
        }
    }
    inflateEnd(&z);
    out.resize(produced);
    return out;
}

}  // namespace quilo
