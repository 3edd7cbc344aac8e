// Hover bands, the drag strip, the tip pane's navigation rule and local
// file addresses of the main window.
#include <gtest/gtest.h>

#include "app/MainWindowRules.h"

using namespace quilo;

// The panels are 59-row bands that start 72 rows apart at y=132: 132–190, 204–262, 276–334,
// 348–406 and 420–478. Each spans x 309 to 675. A row between bands, such as 191 or 263, or a row
// past 478, gives -1.
TEST(PanelAtPoint, BandsAndGaps) {
    struct Case {
        int x, y, panel;
    } cases[] = {
        {309, 132, 0}, {308, 132, -1}, {309, 131, -1}, {400, 190, 0},  {400, 191, -1},
        {400, 203, -1}, {400, 204, 1}, {400, 262, 1},  {400, 263, -1}, {400, 276, 2},
        {400, 348, 3},  {400, 420, 4}, {400, 478, 4},  {400, 479, -1}, {400, 491, -1},
        {400, 492, -1}, {675, 132, 0}, {676, 132, -1}, {0, 0, -1},     {-5, -5, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelAtPoint(c.x, c.y), c.panel) << "x=" << c.x << " y=" << c.y;
}

// The drag strip is the inclusive rectangle x 0–640, y 0–26, so one step right of x=640 or below
// y=26 leaves it.
TEST(IsCaptionPoint, StripLeftOfMinimizeButton) {
    EXPECT_TRUE(IsCaptionPoint(0, 0));
    EXPECT_TRUE(IsCaptionPoint(640, 26));
    EXPECT_FALSE(IsCaptionPoint(641, 10));
    EXPECT_FALSE(IsCaptionPoint(100, 27));
}

// Only the current tip may load in the pane, matched case-insensitively as a file URL or a bare
// path, with about:blank allowed when no tip is set. Web and mail links go to the shell, and every
// other scheme, file or host is refused.
TEST(TipNavigation, CurrentTipProceedsLinksLeaveOthersAreRefused) {
    const std::string tip = "/opt/Qv/tips/tip0002.htm";
    EXPECT_EQ(ClassifyTipNavigation("", "about:blank"), TipNavigation::Proceed);
    EXPECT_EQ(ClassifyTipNavigation(tip, "file:///opt/Qv/tips/tip0002.htm"), TipNavigation::Proceed);
    EXPECT_EQ(ClassifyTipNavigation(tip, "file:///OPT/qv/TIPS/Tip0002.HTM"), TipNavigation::Proceed);
    EXPECT_EQ(ClassifyTipNavigation(tip, "/opt/qv/tips/TIP0002.htm"), TipNavigation::Proceed);
    EXPECT_EQ(ClassifyTipNavigation(tip, "https://www.example.com/a"), TipNavigation::OpenInShell);
    EXPECT_EQ(ClassifyTipNavigation(tip, "HTTP://www.example.com/"), TipNavigation::OpenInShell);
    EXPECT_EQ(ClassifyTipNavigation(tip, "mailto:support@example.com"), TipNavigation::OpenInShell);
    EXPECT_EQ(ClassifyTipNavigation(tip, "file:///opt/Qv/tips/tip0003.htm"), TipNavigation::Refuse);
    EXPECT_EQ(ClassifyTipNavigation(tip, "file:///etc/passwd"), TipNavigation::Refuse);
    EXPECT_EQ(ClassifyTipNavigation(tip, "javascript:alert(1)"), TipNavigation::Refuse);
    EXPECT_EQ(ClassifyTipNavigation(tip, "ftp://host/x"), TipNavigation::Refuse);
    EXPECT_EQ(ClassifyTipNavigation(tip, "file://otherhost/opt/Qv/tips/tip0002.htm"),
              TipNavigation::Refuse);
    // Web and mail links the shell should not get (see the message links).
    EXPECT_EQ(ClassifyTipNavigation(tip, "mailto:a@b.c?attach=/etc/passwd"), TipNavigation::Refuse);
    EXPECT_EQ(ClassifyTipNavigation(tip, "http://x y/"), TipNavigation::Refuse);
}

// The fragment and a localhost host are dropped and %20 is decoded. An address that is not a file
// URL comes back unchanged.
TEST(LocalPathOfUrl, DecodesLocalFileUrls) {
    EXPECT_EQ(LocalPathOfUrl("file:///a%20b/c.htm#x"), "/a b/c.htm");
    EXPECT_EQ(LocalPathOfUrl("file://localhost/a"), "/a");
    EXPECT_EQ(LocalPathOfUrl("https://x/y"), "https://x/y");
}
