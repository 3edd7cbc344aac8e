// The forms under a dark desktop palette (light text on dark window and base
// colours, as a dark desktop theme hands it to every Qt program): every text
// stays readable, at least 4.5:1 against what is behind it (3:1 for large
// print), on the surfaces that fix their own colours and on those that
// follow the desktop.
#include <gtest/gtest.h>

#include <QTest>
#include <QTextDocument>
#include <QTextFrame>
#include <map>
#include <string>

#include "AllForms.h"
#include "GuiTestSupport.h"
#include "TestPlatform.h"
#include "app/TipBrowser.h"
#include "app/fmMain.h"
#include "support/uLogging.h"
#include "widgets/Widgets.h"

using namespace quilo;
using quilo::test::ScriptedDialogs;
using quilo::test::TestPlatform;

namespace {

// Body text needs 4.5:1, large print (the action panels' captions) 3:1.
constexpr double kTextContrast = 4.5;
constexpr double kLargeTextContrast = 3.0;

class DarkPaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFonts();
        test::WriteAllFormsFixtures(platform);
    }
    void TearDown() override { ResetLogging(); }

    TestPlatform platform;
    ScriptedDialogs dialogs;
    test::DarkPalette dark;
};

// The tip pane: its body text against the page's own background.
TEST_F(DarkPaletteTest, TheTipPaneKeepsDarkTextOnItsPaper) {
    TMainForm form("");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* web = test::Child<TipBrowser>(&form, "web");
    ASSERT_FALSE(web->toPlainText().isEmpty());
    const QBrush page = web->document()->rootFrame()->frameFormat().background();
    const QColor paper = page.style() != Qt::NoBrush ? page.color() : web->palette().color(QPalette::Base);
    EXPECT_EQ(paper, QColor(0xFF, 0xFD, 0xF6));
    const QColor text = web->palette().color(QPalette::Text);
    EXPECT_GE(ContrastRatio(text, paper), kTextContrast) << text.name().toStdString();
    // The tip's link, in the colour it is drawn in.
    bool sawLink = false;
    for (const test::TextOnBackground& t : test::TextsAndBackgrounds(&form))
        if (t.what == "web link") {
            sawLink = true;
            EXPECT_EQ(t.background, paper);
            EXPECT_GE(ContrastRatio(t.text, paper), kTextContrast) << t.text.name().toStdString();
        }
    EXPECT_TRUE(sawLink);
    // Under the desktop's own (dark) palette it would not read.
    EXPECT_LT(ContrastRatio(QApplication::palette().color(QPalette::Text), paper), kTextContrast);
}

// Every text of every form, against what is behind it.
TEST_F(DarkPaletteTest, EveryTextOfEveryFormReads) {
    // A text of each form that must be among those looked at.
    const std::map<std::string, QString> mustHave{
        {"main window", QStringLiteral("web")},        {"message viewer", QStringLiteral("rtfEdit")},
        {"text viewer", QStringLiteral("Memo1")},      {"task dialog", QStringLiteral("content")},
        {"window-size picker", QStringLiteral("Label2")}, {"download window", QStringLiteral("lbState")},
        {"About box", QStringLiteral("lbStarterName")}};
    for (const test::FormCase& f : test::AllForms(platform)) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<QWidget> form = f.make();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        const std::vector<test::TextOnBackground> texts = test::TextsAndBackgrounds(form.get());
        bool sawMustHave = false;
        for (const test::TextOnBackground& t : texts) {
            sawMustHave = sawMustHave || t.what == mustHave.at(f.name);
            EXPECT_GE(ContrastRatio(t.text, t.background), t.large ? kLargeTextContrast : kTextContrast)
                << t.what.toStdString() << ": " << t.text.name().toStdString() << " on "
                << t.background.name().toStdString();
        }
        EXPECT_TRUE(sawMustHave) << mustHave.at(f.name).toStdString();
    }
}

}  // namespace
