// The About box under the offscreen platform: its layout and texts, the
// backdrop it shows, the release line centred in its panel, the credit
// links, closing with OK, "x" and Esc, and dragging by the title strip.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "GuiTestSupport.h"
#include "TestPlatform.h"
#include "forms/fmAbout.h"
#include "widgets/Widgets.h"

using namespace quilo;
using quilo::test::ScriptedDialogs;
using quilo::test::TestPlatform;

namespace {

// The box's widgets the tests look at, by object name.
struct AboutWidgets {
    // form must stay the first member: every initialiser below reads it, and members are
    // initialised in declaration order, so a widget declared above it would be looked up through
    // an unset pointer.
    const QWidget* form;
    QLabel* Label3 = test::Child<QLabel>(form, "Label3");
    FlatToolButton* BtnClose = test::Child<FlatToolButton>(form, "BtnClose");
    StyledPanel* pnMain = test::Child<StyledPanel>(form, "pnMain");
    QFrame* Panel3 = test::Child<QFrame>(form, "Panel3");
    QLabel* lbProgramInfo = test::Child<QLabel>(form, "lbProgramInfo");
    QLabel* lbStarterName = test::Child<QLabel>(form, "lbStarterName");
    QLabel* lbStarterRelease = test::Child<QLabel>(form, "lbStarterRelease");
    QLabel* lbQuiloName = test::Child<QLabel>(form, "lbQuiloName");
    QLabel* lbQuiloRelease = test::Child<QLabel>(form, "lbQuiloRelease");
    QFrame* Panel2 = test::Child<QFrame>(form, "Panel2");
    QLabel* lbCredits = test::Child<QLabel>(form, "lbCredits");
    QLabel* lbDosbox = test::Child<QLabel>(form, "lbDosbox");
    QLabel* lbDosboxSite = test::Child<QLabel>(form, "lbDosboxSite");
    QLabel* lbDosboxText = test::Child<QLabel>(form, "lbDosboxText");
    QLabel* lbSumatra = test::Child<QLabel>(form, "lbSumatra");
    QLabel* lbSumatraSite = test::Child<QLabel>(form, "lbSumatraSite");
    QLabel* lbSumatraText = test::Child<QLabel>(form, "lbSumatraText");
    QFrame* Panel4 = test::Child<QFrame>(form, "Panel4");
    QFrame* Panel1 = test::Child<QFrame>(form, "Panel1");
    FlatToolButton* SpeedButton1 = test::Child<FlatToolButton>(form, "SpeedButton1");
};

// The auto parameter makes this a function template, so the same lookup serves the fixture's
// std::unique_ptr<TAboutForm> and the raw TAboutForm* the close cases receive.
auto Widgets(const auto& form) { return test::FindWidgets<AboutWidgets>(form); }

class AboutTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFonts();
        // The backdrop is loaded from a Qt resource path, so it comes after EnsureResources; the
        // assertion below stops the test when the image could not be loaded.
        EnsureResources();
        backdrop = QPixmap(QStringLiteral(":/images/backdrop.png"));
        ASSERT_FALSE(backdrop.isNull());
        owner.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        // Inside the offscreen platform's 800 x 600 screen.
        owner.setGeometry(60, 40, 700, 520);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }
    void Open() {
        // Each test builds its own box; since form is declared after owner, it is destroyed before
        // the window it was opened over.
        form = std::make_unique<TAboutForm>(&owner, backdrop);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // Fixture members are made fresh for each test: the release test sets platform.version before
    // Open, and the link tests read platform.shellCalls.
    TestPlatform platform;
    ScriptedDialogs dialogs;
    QWidget owner;
    QPixmap backdrop;
    std::unique_ptr<TAboutForm> form;
};

TEST_F(AboutTest, LayoutAndTexts) {
    Open();
    auto ui = Widgets(form);
    // A 697 x 520 box over the 700 x 520 owner shares its centre only when placed 1 pixel right of
    // it, at x 61, y 40, because QRect::center rounds down.
    EXPECT_EQ(form->size(), QSize(697, 520));
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(128, 0, 0));
    // Centred on its owner.
    EXPECT_EQ(form->geometry().center(), owner.geometry().center());

    EXPECT_EQ(ui->Label3->text(), "About Quillon Start Program");
    EXPECT_EQ(ui->Label3->pos(), QPoint(17, 3));
    EXPECT_EQ(ui->Label3->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(ui->BtnClose->text(), "x");
    // The button reaches from row -1 to row 22, inside the 24-pixel title strip that pnMain starts
    // below.
    EXPECT_EQ(ui->BtnClose->geometry(), QRect(661, -1, 23, 24));
    // Flat like the main window's: a black face on the maroon strip.
    QImage shot = form->grab().toImage();
    // (663, 2) lies inside the close button, which spans columns 661 to 683; (690, 2) lies right
    // of it, where the strip's maroon shows.
    EXPECT_EQ(shot.pixelColor(663, 2), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(690, 2), QColor(128, 0, 0));

    // pnMain covers rows 24 to 475. Panel4 starts at row 439, over its bottom, and Panel1 ends at
    // row 519, the last row of the 520-high box.
    EXPECT_EQ(ui->pnMain->geometry(), QRect(0, 24, 697, 452));
    EXPECT_EQ(ui->Panel3->geometry(), QRect(17, 119, 273, 328));
    EXPECT_EQ(ui->Panel2->geometry(), QRect(304, 120, 380, 327));
    EXPECT_EQ(ui->Panel4->geometry(), QRect(0, 439, 697, 41));
    EXPECT_EQ(ui->Panel4->palette().color(QPalette::Window), QColor(128, 0, 0));
    EXPECT_EQ(ui->Panel1->geometry(), QRect(0, 476, 697, 44));
    EXPECT_EQ(ui->Panel1->palette().color(QPalette::Window), QColor(223, 1, 12));
    EXPECT_EQ(ui->SpeedButton1->geometry(), QRect(332, 6, 23, 22));
    EXPECT_EQ(ui->SpeedButton1->text(), "OK");
    EXPECT_EQ(ui->Panel3->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(ui->Panel2->palette().color(QPalette::Window), QColor(Qt::white));

    EXPECT_EQ(ui->lbProgramInfo->text(), "PROGRAM INFORMATION");
    EXPECT_EQ(ui->lbProgramInfo->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_EQ(ui->lbStarterName->text(), "Quillon Start Program");
    EXPECT_EQ(ui->lbQuiloName->text(), QString::fromUtf8("Dos Quillon\u2122"));
    EXPECT_EQ(ui->lbQuiloRelease->text(), "Release:  3.55-  05/11/2004");
    EXPECT_EQ(ui->lbCredits->text(), "CREDITS");
    EXPECT_EQ(ui->lbDosbox->text(), "Dosbox  ");
    EXPECT_EQ(ui->lbSumatra->text(), "SumatraPDF ");
    EXPECT_TRUE(ui->lbDosbox->font().bold());
    EXPECT_TRUE(ui->lbSumatra->font().bold());
    // Compared whole, character for character, so any change to the form's text needs the same
    // change here.
    EXPECT_EQ(ui->lbSumatraText->text(),
              "SumatraPDF is a free open source program that dispalys PDF files without a windows "
              "installed program like adobe acrobat reader. It is much smaller than reader and loads "
              "files much faster. A stand-alone copy is installed with quilo in the manuals folder.");
    // Only a phrase is checked, so the rest of this paragraph may change without failing the test.
    EXPECT_TRUE(ui->lbDosboxText->text().contains(QStringLiteral("64-bit Windows")));
    EXPECT_TRUE(ui->lbDosboxText->wordWrap());
    EXPECT_TRUE(ui->lbSumatraText->wordWrap());
}

TEST_F(AboutTest, CreditsSitBesideTheirHeadingsAndFitTheirPanel) {
    Open();
    auto ui = Widgets(form);
    const std::pair<QLabel*, QLabel*> pairs[] = {{ui->lbDosbox, ui->lbDosboxSite},
                                                 {ui->lbSumatra, ui->lbSumatraSite}};
    for (auto [heading, site] : pairs) {
        // QRect::right() is x + width - 1, so x equal to the heading's x + width means the address
        // starts right after the heading, with no gap.
        EXPECT_EQ(site->x(), heading->x() + heading->width());
        EXPECT_EQ(site->geometry().bottom(), heading->geometry().bottom());
    }
    // Each paragraph is tall enough for its wrapped lines and comes below its
    // heading; the last one ends inside the panel.
    for (QLabel* text : {ui->lbDosboxText, ui->lbSumatraText})
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_GT(ui->lbDosboxText->y(), ui->lbDosbox->geometry().bottom());
    EXPECT_GT(ui->lbSumatra->y(), ui->lbDosboxText->geometry().bottom());
    EXPECT_GT(ui->lbSumatraText->y(), ui->lbSumatra->geometry().bottom());
    // The bottom is compared with Panel2's height, which holds because the paragraph's geometry is
    // in the panel's own coordinates.
    EXPECT_LE(ui->lbSumatraText->geometry().bottom(), ui->Panel2->height());
}

struct ReleaseCase {
    const char* version;
    const char* text;
};

class AboutReleaseTest : public AboutTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(AboutReleaseTest, ReleaseLineIsCentredInItsPanel) {
    // Set before Open, because the release line is built when the box is constructed.
    platform.version = GetParam().version;
    Open();
    QLabel* label = Widgets(form)->lbStarterRelease;
    EXPECT_EQ(label->text(), QString::fromUtf8(GetParam().text));
    // The label fits its text and sits in the middle of the panel.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    // Integer division: a panel 273 wide and a label 200 wide put the label at x 36.
    EXPECT_EQ(label->x(), (Widgets(form)->Panel3->width() - label->width()) / 2);
}

// The third version makes the widest release text, to check that a long line still fits its label
// and stays centred.
INSTANTIATE_TEST_SUITE_P(Versions, AboutReleaseTest,
                         ::testing::Values(ReleaseCase{"3.55.1.22", "Release: 3.55.1.22 - 12/18/2024"},
                                           ReleaseCase{"3.56.0.4", "Release: 3.56.0.4 - 12/18/2024"},
                                           ReleaseCase{"10.100.1000.65535",
                                                       "Release: 10.100.1000.65535 - 12/18/2024"}));

TEST_F(AboutTest, ShowsTheMainWindowsBackdrop) {
    Open();
    // Equal cache keys mean the panel holds this same pixmap, not merely one with equal pixels.
    EXPECT_EQ(Widgets(form)->pnMain->picture().cacheKey(), backdrop.cacheKey());
    // Where no panel covers it, the backdrop is what the user sees.
    QImage shot = form->grab().toImage();
    QImage picture = backdrop.toImage();
    for (QPoint p : {QPoint(5, 5), QPoint(300, 60), QPoint(690, 100), QPoint(295, 300)}) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(p.x()).arg(p.y()).toStdString());
        // pnMain starts at row 24, so backdrop pixel p shows at p + (0, 24) in the box. Each point
        // lies outside Panel3 and Panel2; (295, 300), for one, falls in the gap between Panel3's
        // right edge at 289 and Panel2's left at 304.
        EXPECT_EQ(shot.pixelColor(p + QPoint(0, 24)), picture.pixelColor(p));
    }
}

TEST_F(AboutTest, CreditLinksOpenTheirHttpsAddresses) {
    Open();
    QLabel* site = Widgets(form)->lbDosboxSite;
    QTest::mouseClick(site, Qt::LeftButton, {}, site->rect().center());
    site = Widgets(form)->lbSumatraSite;
    QTest::mouseClick(site, Qt::LeftButton, {}, site->rect().center());
    // Neither direct call may reach the shell: the count of exactly two below leaves room only for
    // the two clicks, so the file address and the plain http address are both dropped.
    form->OpenCreditLink(QStringLiteral("file:///etc/passwd"));
    form->OpenCreditLink(QStringLiteral("http://www.dosbox.com"));
    ASSERT_EQ(platform.shellCalls.size(), 2u);
    EXPECT_EQ(platform.shellCalls[0].verb, "open");
    EXPECT_EQ(platform.shellCalls[0].file, "https://www.dosbox.com");
    EXPECT_EQ(platform.shellCalls[1].file, "https://www.sumatrapdfreader.org");
}

// ShowAbout runs the box modally; the user closes it one of three ways.
struct CloseCase {
    const char* name;
    // A std::function, so each case can carry its own lambda as the test's parameter.
    std::function<void(TAboutForm*)> close;
};

class AboutCloseTest : public AboutTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(AboutCloseTest, ClosesTheModalBox) {
    TAboutForm* seen = nullptr;
    bool centred = false;
    // The box must close within the answer's timeout.
    test::AnswerModal<TAboutForm>([&] { ShowAbout(&owner, backdrop); }, [&](TAboutForm* box) {
        seen = box;
        centred = seen->geometry().center() == owner.geometry().center();
        GetParam().close(seen);
    });
    // Null here means the answer never received a box.
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(centred);
    // A modal widget still active would mean the box was hidden but its modal state was never
    // ended.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AboutCloseTest,
    ::testing::Values(
        CloseCase{"OK", [](TAboutForm* f) { QTest::mouseClick(Widgets(f)->SpeedButton1, Qt::LeftButton); }},
        CloseCase{"x", [](TAboutForm* f) { QTest::mouseClick(Widgets(f)->BtnClose, Qt::LeftButton); }},
        CloseCase{"Esc", [](TAboutForm* f) { QTest::keyClick(f, Qt::Key_Escape); }}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// Tab goes from OK through the two web addresses to the close button;
// Enter or Space on an address opens it and leaves the box open.
TEST_F(AboutTest, CreditLinksOpenFromTheKeyboard) {
    Open();
    // Keyboard focus and Tab need an active window, so the test waits for activation before
    // checking focus.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto ui = Widgets(form);
    // OK holds the focus at the start, so the first Tab must land on the DOSBox address.
    ASSERT_TRUE(ui->SpeedButton1->hasFocus());
    const struct {
        QLabel* link;
        Qt::Key key;
        const char* opened;
    } cases[] = {{ui->lbDosboxSite, Qt::Key_Return, "https://www.dosbox.com"},
                 {ui->lbSumatraSite, Qt::Key_Space, "https://www.sumatrapdfreader.org"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opened);
        // Tab goes to whichever widget has the focus, so the test walks the form's real tab chain
        // rather than setting focus itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), c.link) << QApplication::focusWidget()->objectName().toStdString();
        // The focus mark frames the address.
        auto* mark = test::Child<QWidget>(c.link->parentWidget(), "focusMark");
        EXPECT_TRUE(mark->isVisible());
        // Containment only, unlike the exact frame the widget tests check, so the mark may be
        // larger than the address.
        EXPECT_TRUE(mark->geometry().contains(c.link->geometry()));
        // Counting from the calls already made lets each case check just the one call its own key
        // causes.
        const std::size_t before = platform.shellCalls.size();
        QTest::keyClick(c.link, c.key);
        ASSERT_EQ(platform.shellCalls.size(), before + 1);
        EXPECT_EQ(platform.shellCalls.back().file, c.opened);
        // The key opened the address without also pressing OK, so the box stays up.
        EXPECT_TRUE(form->isVisible());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ui->BtnClose);
}

// Every control a screen reader reaches has a name; the addresses are links.
TEST_F(AboutTest, ScreenReadersFindNamedControls) {
    Open();
    EXPECT_TRUE(test::UnnamedForReaders(form.get()).isEmpty())
        << test::UnnamedForReaders(form.get()).join(QLatin1Char(' ')).toStdString();
    auto ui = Widgets(form);
    for (QLabel* link : {ui->lbDosboxSite, ui->lbSumatraSite}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(link);
        EXPECT_EQ(a->role(), QAccessible::Link);
        EXPECT_TRUE(a->text(QAccessible::Name).startsWith(QStringLiteral("www."))) << a->text(QAccessible::Name).toStdString();
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form.get())->text(QAccessible::Name), form->windowTitle());
}

TEST(AboutCaption, TitleStripLeftOfTheCloseButtonDrags) {
    // The strip takes rows 0 to 23 and columns 0 to 660; column 661 is the close button's left
    // edge, and row 24 is where pnMain begins.
    EXPECT_TRUE(IsAboutCaptionPoint(0, 0));
    EXPECT_TRUE(IsAboutCaptionPoint(660, 23));
    EXPECT_FALSE(IsAboutCaptionPoint(661, 0));
    EXPECT_FALSE(IsAboutCaptionPoint(0, 24));
    EXPECT_FALSE(IsAboutCaptionPoint(680, 30));
}

TEST_F(AboutTest, DraggingTheTitleStripMovesTheBox) {
    Open();
    const QPoint start = form->pos();
    // The global position is mapped when each event is sent, so after the box moves the next event
    // still matches the pointer's screen position.
    auto send = [this](QEvent::Type type, QPoint local, Qt::MouseButton button,
                       Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(local), QPointF(form->mapToGlobal(local)), button, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(form.get(), &e);
    };
    // Below the strip nothing moves.
    send(QEvent::MouseButtonPress, QPoint(400, 30), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(440, 50), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(440, 50), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(form->pos(), start);
    // On the strip the box follows the pointer.
    send(QEvent::MouseButtonPress, QPoint(400, 10), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(430, 30), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(430, 30), Qt::LeftButton, Qt::NoButton);
    // The pointer moved 30 across and 20 down between press and move, and the box moves by exactly
    // that.
    EXPECT_EQ(form->pos(), start + QPoint(30, 20));
}

// An owner that runs off the screen's work area does not take the box with
// it: the box stays inside, its title strip visible.
TEST_F(AboutTest, KeptInsideTheWorkAreaWhenItsOwnerIsNot) {
    // The available geometry leaves out any space the platform reserves, so the box must fit
    // within this area, not just within the whole screen.
    const QRect area = owner.screen()->availableGeometry();
    const struct {
        const char* what;
        QPoint ownerAt;
    } cases[] = {
        {"owner off the right edge", QPoint(area.right() - 300, 40)},
        {"owner above the top edge", QPoint(40, area.top() - 200)},
        {"owner off the bottom left", QPoint(area.left() - 250, area.bottom() - 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        owner.move(c.ownerAt);
        // The box is only constructed, never shown, so this passes only if the constructor itself
        // places the box inside the work area.
        TAboutForm about(&owner, backdrop);
        EXPECT_TRUE(area.contains(about.frameGeometry()))
            << about.frameGeometry().x() << "," << about.frameGeometry().y();
    }
}

}  // namespace
