// Punycode encoding: the bootstring algorithm with the parameters of RFC 3492.
#include "support/Punycode.h"

#include <cstdint>

namespace quilo {

namespace {

constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 0x80;
constexpr std::uint32_t kMax = 0xFFFFFFFFu;

// Values 0 to 25 become 'a' to 'z' and 26 to 35 become '0' to '9'; for example, 27 gives '1'.
char Digit(std::uint32_t d) { return d < 26 ? char('a' + d) : char('0' + (d - 26)); }

// Returns the bias for the next code point. Delta is divided by 700 after the first encoded code
// point and by 2 after later ones, then grown by delta / points. Each division by 35 while delta
// exceeds 455 adds 36 to k. For example, delta 1000 on the first point with points 1: 1000/700 =
// 1, plus 1 gives 2, and 36*2/40 gives a bias of 1.
std::uint32_t Adapt(std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

}  // namespace

std::optional<std::string> PunycodeEncode(const std::u32string& label) {
    std::string out;
    for (char32_t c : label)
        if (c < 0x80) out += char(c);
    const std::uint32_t basic = std::uint32_t(out.size());
    std::uint32_t handled = basic;
    if (basic > 0) out += '-';
    std::uint32_t n = kInitialN;
    std::uint32_t delta = 0;
    std::uint32_t bias = kInitialBias;
    while (handled < label.size()) {
        // The smallest code point not yet handled.
        std::uint32_t m = kMax;
        for (char32_t c : label)
            if (c >= n && c < m) m = c;
        // This is checked before the multiply, so delta + (m - n) * (handled + 1) cannot pass 2^32
        // - 1.
        if (m - n > (kMax - delta) / (handled + 1)) return std::nullopt;
        delta += (m - n) * (handled + 1);
        n = m;
        for (char32_t c : label) {
            // Every code point below n adds one to delta, and a wrap to 0 means it overflowed.
            if (c < n && ++delta == 0) return std::nullopt;
            if (c != n) continue;
            std::uint32_t q = delta;
            for (std::uint32_t k = kBase;; k += kBase) {
                // The threshold is clamped to 1..26: with the first bias of 72 and k = 36, t is 1.
                const std::uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
                if (q < t) break;
                out += Digit(t + (q - t) % (kBase - t));
                q = (q - t) / (kBase - t);
            }
            out += Digit(q);
            bias = Adapt(delta, handled + 1, handled == basic);
            delta = 0;
            ++handled;
        }
        ++delta;
        ++n;
    }
    return out;
}

}  // namespace quilo
