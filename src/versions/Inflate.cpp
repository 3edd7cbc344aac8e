// zlib inflate straight into the result string, grown only as the stream
// demands and never beyond the caller's limit.
#include "versions/Inflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace quilo {

namespace {
// Growth step once the announced size has been filled.
constexpr std::size_t kGrowStep = 64u * 1024u;
}  // namespace

std::string InflateZlib(std::string_view stream, std::size_t expected, std::size_t limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw DecompressionError();

    std::string out;
    // One byte beyond the expected size is room for the inflate to show that
    // the stream ends exactly there, without growing the buffer.
    out.reserve(expected < limit ? expected + 1 : limit);
    out.resize(std::min(expected, limit));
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
