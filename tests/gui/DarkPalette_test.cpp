// The forms under a dark desktop palette (light text on dark window and base
// colours, as a dark desktop theme hands it to every Qt program): every text
// stays readable, at least 4.5:1 against what is behind it (3:1 for large
// print), on the surfaces
// that fix their own colours and on those that follow the desktop.
#include <gtest/gtest.h>

#include <QTest>
#include <QTextDocument>
#include <QTextFrame>
#include <functional>
#include <memory>

#include "GuiTestSupport.h"
#include "TestPlatform.h"
#include "app/TipBrowser.h"
#include "app/fmMain.h"
#include "dosbox/fmAdjDbox.h"
#include "messages/fmViewAlert.h"
#include "net/fmDlProgress.h"
#include "support/MessageBoxes.h"
#include "support/fmAbout.h"
#include "support/fmTaskDialog.h"
#include "support/uLogging.h"
#include "support/viewmemo.h"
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
        // A tip as the product ships them: its own cream paper and dark
        // text colour, a header table and a link.
        for (int i = 1; i <= 2; ++i)
            platform.WriteFile("qv/tips/tip000" + std::to_string(i) + ".htm",
                               "<html><body bgcolor=\"#FFFDF6\" text=\"#1E1E24\"><table bgcolor=\"#800000\"><tr><td>"
                               "<font color=\"#FFCC33\"><b>QUILLON TIP " + std::to_string(i) +
                                   " OF 13</b></font></td></tr></table><p>Tips come to you.</p>"
                                   "<p><a href=\"https://www.example.com/\">Our site</a></p></body></html>");
        platform.WriteFile("msgs/offer.rtf",
                           "{\\rtf1 A message with {\\field{\\*\\fldinst HYPERLINK \"https://www.example.com/\"}"
                           "{\\fldrslt a link}} in it.}");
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
    EXPECT_GE(ContrastRatio(web->palette().color(QPalette::Link), paper), kTextContrast);
    // Under the desktop's own (dark) palette it would not read.
    EXPECT_LT(ContrastRatio(QApplication::palette().color(QPalette::Text), paper), kTextContrast);
}

// Every text of every form, against what is behind it.
TEST_F(DarkPaletteTest, EveryTextOfEveryFormReads) {
    const struct {
        const char* form;
        std::function<std::unique_ptr<QWidget>()> make;
        const char* mustHave;  // a text that must be among those looked at
    } forms[] = {
        {"main window", [] { return std::make_unique<TMainForm>(""); }, "web"},
        {"message viewer",
         [this] {
             auto f = std::make_unique<TViewAlertForm>(nullptr);
             f->Open(platform.Root() + "msgs/");
             return f;
         },
         "rtfEdit"},
        {"text viewer",
         [] {
             auto f = std::make_unique<Tviewform>();
             f->SetText("Change notes\r\nline two");
             return f;
         },
         "Memo1"},
        {"task dialog",
         [] {
             TaskDialogSpec spec;
             spec.title = "Quillon";
             spec.instruction = "A newer version is available.";
             spec.content = "Download it now?";
             spec.buttons = BtnYes | BtnNo;
             spec.checkBoxText = "Don't ask again";
             return std::make_unique<TTaskDialogForm>(spec);
         },
         "content"},
        {"window-size picker", [] { return std::make_unique<TAdjForm>(DosboxSize{1024, 768}); }, "Label2"},
        {"download window",
         [] {
             auto f = std::make_unique<TdlProgressForm>();
             f->InitProgress("Quillon Start Program", "quilo-setup-3.57.0.1.run", 1234567);
             f->SetDownloadColours();  // as the download shows it
             return f;
         },
         "lbState"},
        {"About box", [] { return std::make_unique<TAboutForm>(nullptr, QPixmap()); }, "lbStarterName"},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        std::unique_ptr<QWidget> form = f.make();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        const std::vector<test::TextOnBackground> texts = test::TextsAndBackgrounds(form.get());
        bool sawMustHave = false;
        for (const test::TextOnBackground& t : texts) {
            sawMustHave = sawMustHave || t.what == QString::fromLatin1(f.mustHave);
            EXPECT_GE(ContrastRatio(t.text, t.background), t.large ? kLargeTextContrast : kTextContrast)
                << t.what.toStdString() << ": " << t.text.name().toStdString() << " on "
                << t.background.name().toStdString();
        }
        EXPECT_TRUE(sawMustHave) << f.mustHave;
    }
}

}  // namespace
