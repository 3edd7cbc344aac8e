// The launch actions of the five panels.
#include <gtest/gtest.h>

#include "TestPlatform.h"
#include "config/ConfigData.h"
#include "app/LaunchActions.h"
#include "app/OpenFailures.h"
#include "TestHelpers.h"
#include "support/uLogging.h"

using namespace quilo;
using quilo::test::ScriptedDialogs;
using quilo::test::TestPlatform;

// Each test builds its own platform double and dialog recorder, and any configuration it creates
// is global, which is why TearDown releases it.
class LaunchTest : public ::testing::Test {
protected:
    // The expected targets are built from this folder, so the configuration made from
    // platform.exePath must resolve the installation folder to the root's qv/.
    void SetUp() override {
        folder = platform.Root() + "qv/";
    }
    // CreateConfig fills the global ConfigData and the failure tests read the log, so both are
    // reset here, or the next test would inherit them.
    void TearDown() override {
        FreeConfig();
        ResetLogging();
    }
    // Writes a one-character file under qv/ so a launch action finds its target present, and gives
    // back the full path.
    std::string Make(const std::string& rel) { return platform.WriteFile("qv/" + rel, "x"); }
    // The shell request of the latest launch. Call it only after a launch has reached the shell,
    // because back() of an empty list is undefined.
    const ShellRequest& Last() { return platform.shellCalls.back(); }

    TestPlatform platform;
    ScriptedDialogs dialogs;
    std::string folder;
};

TEST_F(LaunchTest, FivePanelsStartTheirTargetsWithTheirParameters) {
    // All targets are made before CreateConfig. manuals/sumatrapdf.exe is not among them, yet
    // panels 1 and 2 still hand it their PDF.
    for (const char* f : {"mbdosmon.exe", "mbhhttp.exe", "manuals/quiloguide.pdf", "manuals/quilo.pdf"})
        Make(f);
    CreateConfig(platform.exePath);

    PanelClick(*ConfigData, 0, "");
    EXPECT_EQ(Last().file, folder + "mbdosmon.exe");
    // Panel 0 always puts "1 " before the extra argument, so an empty argument leaves a trailing
    // blank: "" gives "1 ", and "/autorun" gives "1 /autorun".
    EXPECT_EQ(Last().params, "1 ");
    EXPECT_EQ(Last().verb, "");
    EXPECT_EQ(Last().show, 1);

    PanelClick(*ConfigData, 0, "/autorun");
    EXPECT_EQ(Last().params, "1 /autorun");

    PanelClick(*ConfigData, 1, "");
    EXPECT_EQ(Last().file, folder + "manuals/sumatrapdf.exe");
    EXPECT_EQ(Last().params, folder + "manuals/quiloguide.pdf");

    PanelClick(*ConfigData, 2, "");
    EXPECT_EQ(Last().file, folder + "manuals/sumatrapdf.exe");
    EXPECT_EQ(Last().params, folder + "manuals/quilo.pdf");

    PanelClick(*ConfigData, 3, "");
    EXPECT_EQ(Last().file, folder + "mbhhttp.exe");
    // The parameter of panel 3 is the folder itself, trailing slash included.
    EXPECT_EQ(Last().params, folder);

    PanelClick(*ConfigData, 4, "");
    // Panel 4 goes to the web address with no parameters, and no file check stands before it.
    EXPECT_EQ(Last().file, "www.marrowby.com");
    EXPECT_EQ(Last().params, "");
    // Six requests: one per click, with panel 0 clicked twice.
    EXPECT_EQ(platform.shellCalls.size(), 6u);
    EXPECT_TRUE(dialogs.infoBoxes.empty());
}

// A missing program, manual or dosbox.conf is not started and is reported
// as missing (the program tells the user in a box); the web site always
// starts.
TEST_F(LaunchTest, MissingTargetsAreReportedAndNotStartedButTheWebSiteAlwaysStarts) {
    CreateConfig(platform.exePath);
    std::vector<OpenFailure> failures;
    platform.SetOpenFailureHandler([&](const OpenFailure& f) { failures.push_back(f); });
    // No file exists, so panels 0 to 3 and the dosbox.conf editor each report Missing once, in
    // call order, and none reaches the shell.
    for (int tag = 0; tag < 4; ++tag) PanelClick(*ConfigData, tag, "");
    EditDosboxConf();
    EXPECT_TRUE(platform.shellCalls.empty());
    ASSERT_EQ(failures.size(), 5u);
    const char* expected[] = {"mbdosmon.exe", "manuals/quiloguide.pdf", "manuals/quilo.pdf", "mbhhttp.exe",
                              "dosbox.conf"};
    for (std::size_t i = 0; i < failures.size(); ++i) {
        EXPECT_EQ(failures[i].reason, OpenFailure::Missing);
        EXPECT_EQ(failures[i].target, folder + expected[i]);
    }
    // Panel 4 still starts. It adds one shell call and no failure, so the count stays at 5.
    PanelClick(*ConfigData, 4, "");
    ASSERT_EQ(platform.shellCalls.size(), 1u);
    EXPECT_EQ(failures.size(), 5u);
    EXPECT_TRUE(dialogs.infoBoxes.empty());
    // The handler captures the local vector by reference, so it is removed before that vector goes
    // out of scope.
    platform.SetOpenFailureHandler(nullptr);
}

// What the user reads when an open does not come off: what could not be
// opened and what to install or check, by kind of target and reason; and
// the log has the reason before the box shows.
TEST_F(LaunchTest, AFailedOpenIsLoggedThenSaidInABox) {
    // The fields are reason, target and a status number. The text follows the target's kind (PDF,
    // web page, mailto, text file) and the status. NoOpener with status 0 reads the same as
    // OpenerFailed with status 3, status 4 blames the set program, and another status such as 1 is
    // quoted as it is.
    const struct {
        OpenFailure failure;
        const char* text;
    } cases[] = {
        {{OpenFailure::NoOpener, "/qv/manuals/quilo.pdf", 0},
         "No program is set to open PDF files. Install a PDF viewer, or open /qv/manuals/quilo.pdf yourself."},
        {{OpenFailure::OpenerFailed, "/qv/manuals/quilo.pdf", 3},
         "No program is set to open PDF files. Install a PDF viewer, or open /qv/manuals/quilo.pdf yourself."},
        {{OpenFailure::NoOpener, "https://www.marrowby.com/faq", 0},
         "No web browser is set to open web pages. Install a web browser, or open https://www.marrowby.com/faq "
         "yourself."},
        {{OpenFailure::OpenerFailed, "www.marrowby.com", 3},
         "No web browser is set to open web pages. Install a web browser, or open www.marrowby.com yourself."},
        {{OpenFailure::NoOpener, "mailto:help@marrowby.com", 0},
         "No mail program is set to write mails. Install a mail program, or write to help@marrowby.com yourself."},
        {{OpenFailure::OpenerFailed, "/qv/dosbox.conf", 3},
         "No program is set to open text files. Install a text editor, or open /qv/dosbox.conf yourself."},
        {{OpenFailure::OpenerFailed, "/qv/manuals/quilo.pdf", 4},
         "The program set to open /qv/manuals/quilo.pdf could not open it. Check that program, or open the file "
         "yourself."},
        {{OpenFailure::OpenerFailed, "/qv/x.pdf", 1},
         "/qv/x.pdf could not be opened: the desktop's opener ended with status 1."},
        {{OpenFailure::Missing, "/qv/mbdosmon.exe", 0},
         "/qv/mbdosmon.exe could not be found. Installing Quillon again puts it back."},
        {{OpenFailure::CannotStart, "/qv/mbhhttp.exe", 0},
         "/qv/mbhhttp.exe could not be started. Check that it is there and that it may be run."},
    };
    CreateConfig(platform.exePath);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure.target);
        EXPECT_EQ(OpenFailureText(c.failure), c.text);
        // The count is taken before each report, so exactly one box per failure is checked.
        const std::size_t shown = dialogs.dialogs.size();
        ReportFailedOpen(c.failure);
        ASSERT_EQ(dialogs.dialogs.size(), shown + 1);
        EXPECT_EQ(dialogs.dialogs.back().title, kApplicationTitle);
        EXPECT_EQ(dialogs.dialogs.back().content, c.text);
        EXPECT_EQ(dialogs.dialogs.back().icon, IconWarning);
        // The newest log entry, with its nesting removed, is the log text of the same failure.
        EXPECT_EQ(test::WithoutNesting(test::LogEntries(LogFilePath()).back()), OpenFailureLogText(c.failure));
    }
}

TEST_F(LaunchTest, PdfFallsBackToTheDesktopViewerWhenSumatraCannotRun) {
    std::string pdf = Make("manuals/quilo.pdf");
    // Every shell call now fails. The first attempt goes to sumatrapdf.exe, and OpenPdf then falls
    // back to the "open" verb on the PDF itself, with no parameters.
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
    OpenFaq(*ConfigData);
    ASSERT_EQ(platform.shellCalls.size(), 1u);
    // The FAQ address is fixed, anchor included, and no local file is checked first.
    EXPECT_EQ(Last().file, "https://www.marrowby.com/faq/lottery-questions-answered.htm#tech");
}

// Only blanks trigger quoting. In the Windows-style path the trailing backslash is doubled inside
// the quotes, so it cannot escape the closing quote under the usual command-line parsing.
TEST(QuoteIfNeeded, QuotesOnlyPathsWithBlanks) {
    EXPECT_EQ(QuoteIfNeeded("/opt/qv/"), "/opt/qv/");
    EXPECT_EQ(QuoteIfNeeded("/home/a b/qv/"), "\"/home/a b/qv/\"");
    EXPECT_EQ(QuoteIfNeeded("c:\\a b\\"), "\"c:\\a b\\\\\"");
}
