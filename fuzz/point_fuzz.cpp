// Encoded curve points as the signature check reads them: the maker's key
// from the settings and the R half of a downloaded signature.
#include <cstdint>
#include <string_view>

#include "versions/EdwardsPoint.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quilo;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool primeOrder = IsPrimeOrderPoint(bytes);
    const bool smallOrder = IsSmallOrderPoint(bytes);
    // No point is both: a prime-order point has order L, never a divisor of 8.
    if (primeOrder && smallOrder) __builtin_trap();
    return 0;
}
