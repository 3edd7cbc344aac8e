// The launch actions of the five panels.
#include <gtest/gtest.h>

#include "TestPlatform.h"
#include "config/ConfigData.h"
#include "app/LaunchActions.h"
#include "support/uLogging.h"

using namespace quilo;
using quilo::test::ScriptedDialogs;
using quilo::test::TestPlatform;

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
    const ShellRequest& Last() { return platform.shellCalls.back(); }

    TestPlatform platform;
    ScriptedDialogs dialogs;
    std::string folder;
};

TEST_F(LaunchTest, FivePanelsStartTheirTargetsWithTheirParameters) {
    for (const char* f : {"mbdosmon.exe", "mbhhttp.exe", "manuals/quiloguide.pdf", "manuals/quilo.pdf"})
        Make(f);
    CreateConfig(platform.exePath);

    PanelClick(*ConfigData, 0, "");
    EXPECT_EQ(Last().file, folder + "mbdosmon.exe");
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
    EXPECT_EQ(Last().params, folder);

    PanelClick(*ConfigData, 4, "");
    EXPECT_EQ(Last().file, "www.marrowby.com");
    EXPECT_EQ(Last().params, "");
    EXPECT_EQ(platform.shellCalls.size(), 6u);
    EXPECT_TRUE(dialogs.infoBoxes.empty());
}

TEST_F(LaunchTest, MissingTargetsDoNothingButTheWebSiteAlwaysStarts) {
    CreateConfig(platform.exePath);
    for (int tag = 0; tag < 4; ++tag) PanelClick(*ConfigData, tag, "");
    EXPECT_TRUE(platform.shellCalls.empty());
    PanelClick(*ConfigData, 4, "");
    ASSERT_EQ(platform.shellCalls.size(), 1u);
    EXPECT_TRUE(dialogs.infoBoxes.empty());
}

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
    OpenFaq(*ConfigData);
    ASSERT_EQ(platform.shellCalls.size(), 1u);
    EXPECT_EQ(Last().file, "https://www.marrowby.com/faq/lottery-questions-answered.htm#tech");
}

TEST(QuoteIfNeeded, QuotesOnlyPathsWithBlanks) {
    EXPECT_EQ(QuoteIfNeeded("/opt/qv/"), "/opt/qv/");
    EXPECT_EQ(QuoteIfNeeded("/home/a b/qv/"), "\"/home/a b/qv/\"");
    EXPECT_EQ(QuoteIfNeeded("c:\\a b\\"), "\"c:\\a b\\\\\"");
}
