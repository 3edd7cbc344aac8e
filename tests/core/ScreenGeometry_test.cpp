// Where windows go on small screens, work areas with panels and several
// screens: centred in the work area, kept inside it, the top-left corner
// visible when the screen is smaller than the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ScreenGeometry.h"

using namespace quilo;

namespace {

std::string Text(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

TEST(ScreenGeometry, TheLauncherCentredInTheWorkArea) {
    const struct {
        const char* what;
        Rect area;
        Rect expected;
    } cases[] = {
        {"full HD less a 40-pixel task bar", {0, 0, 1920, 1040}, {610, 260, 700, 520}},
        {"a panel on top", {0, 32, 1366, 736}, {333, 140, 700, 520}},
        {"a second screen right of the first", {1920, 0, 1280, 1024}, {2210, 252, 700, 520}},
        {"exactly the window's size", {0, 0, 700, 520}, {0, 0, 700, 520}},
        // Smaller than the window: the title strip and close button stay
        // on screen, the rest runs off the bottom and right.
        {"640 x 480", {0, 0, 640, 480}, {0, 0, 700, 520}},
        {"640 x 480 with a top panel", {0, 24, 640, 456}, {0, 24, 700, 520}},
        {"1366 x 768 at 150 percent", {0, 0, 911, 512}, {105, 0, 700, 520}},
        {"a screen left of the primary", {-1024, 100, 1024, 500}, {-862, 100, 700, 520}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Text(CentredIn(c.area, 700, 520)), Text(c.expected));
    }
}

TEST(ScreenGeometry, AWindowKeptInsideMovesAsLittleAsNeeded) {
    const Rect area{0, 30, 1280, 770};
    const struct {
        const char* what;
        Rect window;
        Rect expected;
    } cases[] = {
        {"inside stays", {100, 100, 697, 520}, {100, 100, 697, 520}},
        {"off the right edge", {900, 100, 697, 520}, {583, 100, 697, 520}},
        {"above the work area (under a top panel)", {100, 0, 697, 520}, {100, 30, 697, 520}},
        {"off the bottom", {100, 500, 697, 520}, {100, 280, 697, 520}},
        {"left of the screen", {-300, 100, 697, 520}, {0, 100, 697, 520}},
        {"taller than the area: top edge at the area's top", {10, 300, 697, 900}, {10, 30, 697, 900}},
        {"wider than the area: left edge at the area's left", {-50, 40, 1400, 200}, {0, 40, 1400, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Text(KeptInside(area, c.window)), Text(c.expected));
    }
}

TEST(ScreenGeometry, TheScreenAWindowBelongsTo) {
    // A laptop screen and a larger one to its right, a third above the first.
    const std::vector<Rect> screens{{0, 0, 1366, 768}, {1366, 0, 2560, 1440}, {0, -1080, 1920, 1080}};
    const struct {
        const char* what;
        Rect window;
        int expected;
    } cases[] = {
        {"wholly on the first", {100, 100, 700, 520}, 0},
        {"wholly on the second", {2000, 300, 700, 520}, 1},
        {"across the border, mostly on the second", {1200, 100, 700, 520}, 1},
        {"across the border, mostly on the first", {1000, 100, 700, 520}, 0},
        {"mostly on the one above", {100, -400, 700, 520}, 2},
        {"on none: the nearest to its centre", {5000, 100, 700, 520}, 1},
        {"on none, below the first", {100, 2000, 700, 520}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ScreenOf(screens, c.window), c.expected);
    }
    EXPECT_EQ(ScreenOf({}, Rect{0, 0, 10, 10}), -1);
}

}  // namespace
