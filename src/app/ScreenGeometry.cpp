// Window placement arithmetic.
#include "app/ScreenGeometry.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace quilo {

namespace {

// The start of a span of length size moved into [areaStart, areaStart +
// areaSize); a span longer than the area starts at the area's start.
int KeepSpan(int start, int size, int areaStart, int areaSize) {
    // The sums are 64-bit, so a start plus a size cannot overflow int. Example: start 900, size
    // 300, area 0..1000 gives end 1000, and 1200 > 1000 moves the start to 700.
    const std::int64_t end = std::int64_t(areaStart) + areaSize;
    std::int64_t s = start;
    if (s + size > end) s = end - size;
    // This runs after the end check, so it wins for a span longer than the area: size 1200 in area
    // 0..1000 gives -200 first, then 0.
    if (s < areaStart) s = areaStart;
    return int(s);
}

// The length shared by [a, a+aSize) and [b, b+bSize), or 0 when they do not meet; 0..100 and
// 80..200 share 20.
std::int64_t Overlap(int a, int aSize, int b, int bSize) {
    const std::int64_t lo = std::max<std::int64_t>(a, b);
    const std::int64_t hi = std::min<std::int64_t>(std::int64_t(a) + aSize, std::int64_t(b) + bSize);
    return std::max<std::int64_t>(0, hi - lo);
}

// Distance of a coordinate from a span, 0 inside it.
std::int64_t Outside(std::int64_t v, int start, int size) {
    if (v < start) return start - v;
    // Measured to the span's last coordinate, start+size-1, so v = start+size is 1 away.
    if (v >= std::int64_t(start) + size) return v - (std::int64_t(start) + size - 1);
    return 0;
}

}  // namespace

Rect CentredIn(const Rect& area, int width, int height) {
    // The offset goes negative for a window larger than the area; KeptInside then brings it back
    // to the area's start.
    Rect r{int(area.left + (std::int64_t(area.width) - width) / 2),
           int(area.top + (std::int64_t(area.height) - height) / 2), width, height};
    return KeptInside(area, r);
}

Rect KeptInside(const Rect& area, const Rect& window) {
    Rect r = window;
    r.left = KeepSpan(window.left, window.width, area.left, area.width);
    r.top = KeepSpan(window.top, window.height, area.top, area.height);
    return r;
}

int ScreenOf(const std::vector<Rect>& screens, const Rect& window) {
    int best = -1;
    std::int64_t bestArea = 0;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const Rect& s = screens[i];
        const std::int64_t a = Overlap(s.left, s.width, window.left, window.width) *
                               Overlap(s.top, s.height, window.top, window.height);
        // The strict comparison keeps the first screen on ties and leaves best at -1 while no
        // overlap is positive.
        if (a > bestArea) {
            bestArea = a;
            best = int(i);
        }
    }
    if (best >= 0) return best;
    const std::int64_t cx = window.left + std::int64_t(window.width) / 2;
    const std::int64_t cy = window.top + std::int64_t(window.height) / 2;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const std::int64_t dx = Outside(cx, screens[i].left, screens[i].width);
        const std::int64_t dy = Outside(cy, screens[i].top, screens[i].height);
        // Squared distances rank screens in the same order as true distances, so no square root is
        // needed; with no screens the loop never runs and -1 is returned.
        const std::int64_t d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

}  // namespace quilo
