// Hover bands, the drag strip, the tip pane's navigation rule and the
// launch actions of the five panels.
#include <gtest/gtest.h>

#include "TestPlatform.h"
#include "config/ConfigData.h"
#include "launcher/LaunchActions.h"
#include "launcher/MainWindowRules.h"
#include "support/uLogging.h"

using namespace quilo;
using quilo::test::ScriptedDialogs;
using quilo::test::TestPlatform;

// Bands start every 72 pixels in y (132, 204, 276, 348, 420), and each shown band ends 58 pixels
// below its start, e.g. 204..262. Gaps between bands give -1. The x range is 309..675 inclusive,
// so 308 and 676 fall outside.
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

// The caption strip covers x 0..640 and y 0..26. One pixel further in either direction (x 641, y
// 27) is outside it.
TEST(IsCaptionPoint, StripLeftOfMinimizeButton) {
    EXPECT_TRUE(IsCaptionPoint(0, 0));
    EXPECT_TRUE(IsCaptionPoint(640, 26));
    EXPECT_FALSE(IsCaptionPoint(641, 10));
    EXPECT_FALSE(IsCaptionPoint(100, 27));
}

// The tip being shown may be matched by a plain path or a file URL, compared without regard to
// case. http(s) and mailto targets go to the shell. Everything else is refused: other tips in the
// same folder, other local files, file URLs naming another host, script URLs and ftp. With no
// current tip, about:blank still proceeds.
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
}

// A file URL with an empty host or "localhost" loses its scheme and host, has percent escapes
// decoded and drops the fragment. Any other URL comes back unchanged.
TEST(LocalPathOfUrl, DecodesLocalFileUrls) {
    EXPECT_EQ(LocalPathOfUrl("file:///a%20b/c.htm#x"), "/a b/c.htm");
    EXPECT_EQ(LocalPathOfUrl("file://localhost/a"), "/a");
    EXPECT_EQ(LocalPathOfUrl("https://x/y"), "https://x/y");
}

// Files made through Make land in the "qv/" folder, the same one folder points to. TearDown frees
// the configuration and the logging, so no global state passes to the next test.
class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = platform.Root() + "qv/";
    }
    void TearDown() override {
        FreeConfig();
        ResetLogging();
    }
    std::string Make(const std::string& rel) { return platform.WriteFile("qv/" + rel, "x"); }
    // Precondition: at least one shell request has been recorded.
    const ShellRequest& Last() { return platform.shellCalls.back(); }

    TestPlatform platform;
    ScriptedDialogs dialogs;
    std::string folder;
};

// Only the PDFs are created, yet panels 1 and 2 launch the viewer in "manuals/", so the check is
// made on the document, not the viewer. Panel 0 passes "1 " followed by the extra argument. Six
// calls in all, because panel 0 is clicked twice.
TEST_F(LaunchTest, FivePanelsStartTheirTargetsWithTheirParameters) {
    for (const char* f : {"mbdosmon.exe", "mbhhttp.exe", "manuals/quiloguide.pdf", "manuals/quilo.pdf"})
        Make(f);
    CreateConfig(platform.exePath);

    PanelClick(0, "");
    EXPECT_EQ(Last().file, folder + "mbdosmon.exe");
    EXPECT_EQ(Last().params, "1 ");
    EXPECT_EQ(Last().verb, "");
    EXPECT_EQ(Last().show, 1);

    PanelClick(0, "/autorun");
    EXPECT_EQ(Last().params, "1 /autorun");

    PanelClick(1, "");
    EXPECT_EQ(Last().file, folder + "manuals/sumatrapdf.exe");
    EXPECT_EQ(Last().params, folder + "manuals/quiloguide.pdf");

    PanelClick(2, "");
    EXPECT_EQ(Last().file, folder + "manuals/sumatrapdf.exe");
    EXPECT_EQ(Last().params, folder + "manuals/quilo.pdf");

    PanelClick(3, "");
    EXPECT_EQ(Last().file, folder + "mbhhttp.exe");
    EXPECT_EQ(Last().params, folder);

    PanelClick(4, "");
    EXPECT_EQ(Last().file, "www.marrowby.com");
    EXPECT_EQ(Last().params, "");
    EXPECT_EQ(platform.shellCalls.size(), 6u);
    EXPECT_TRUE(dialogs.infoBoxes.empty());
}

// With none of the files present, panels 0 to 3 make no shell request and show no message. Panel 4
// names a web address rather than a file, so it starts regardless.
TEST_F(LaunchTest, MissingTargetsDoNothingButTheWebSiteAlwaysStarts) {
    CreateConfig(platform.exePath);
    for (int tag = 0; tag < 4; ++tag) PanelClick(tag, "");
    EXPECT_TRUE(platform.shellCalls.empty());
    PanelClick(4, "");
    ASSERT_EQ(platform.shellCalls.size(), 1u);
    EXPECT_TRUE(dialogs.infoBoxes.empty());
}

// Every shell call fails here. OpenPdf first tries the viewer, then the "open" verb on the PDF
// itself with no parameters, and stops after that second call.
TEST_F(LaunchTest, PdfFallsBackToTheDesktopViewerWhenSumatraCannotRun) {
    std::string pdf = Make("manuals/quilo.pdf");
    platform.shellResult = false;
    OpenPdf(pdf);
    ASSERT_EQ(platform.shellCalls.size(), 2u);
    EXPECT_EQ(platform.shellCalls[0].file, folder + "manuals/sumatrapdf.exe");
    EXPECT_EQ(platform.shellCalls[1].verb, "open");
    EXPECT_EQ(platform.shellCalls[1].file, pdf);
    EXPECT_EQ(platform.shellCalls[1].params, "");
}

TEST_F(LaunchTest, FaqOpensTheMakersPage) {
    CreateConfig(platform.exePath);
    OpenFaq();
    ASSERT_EQ(platform.shellCalls.size(), 1u);
    EXPECT_EQ(Last().file, "https://www.marrowby.com/faq/lottery-questions-answered.htm#tech");
}

// Only strings containing a blank are quoted. A trailing backslash is doubled before the closing
// quote, so a command-line parser that halves backslashes in front of a quote reads one backslash
// and then the closing quote.
TEST(QuoteIfNeeded, QuotesOnlyPathsWithBlanks) {
    EXPECT_EQ(QuoteIfNeeded("/opt/qv/"), "/opt/qv/");
    EXPECT_EQ(QuoteIfNeeded("/home/a b/qv/"), "\"/home/a b/qv/\"");
    EXPECT_EQ(QuoteIfNeeded("c:\\a b\\"), "\"c:\\a b\\\\\"");
}
