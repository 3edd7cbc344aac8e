// The widget set's colour and keyboard helpers: the contrast of two colours,
// the text and link colours chosen for a background, the paper of a text
// area, the link a text browser has reached with Tab, the keys that open it
// and the focus mark that follows the focus.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include "GuiTestSupport.h"
#include "widgets/Widgets.h"

using namespace quilo;

namespace {

TEST(ContrastRatioTest, FollowsTheGuidelinesFormula) {
    const struct {
        QColor a, b;
        double ratio;
    } cases[] = {
        {QColor(0, 0, 0), QColor(255, 255, 255), 21.0},
        {QColor(255, 255, 255), QColor(0, 0, 0), 21.0},  // either order
        {QColor(128, 0, 0), QColor(128, 0, 0), 1.0},
        {QColor(0x76, 0x76, 0x76), QColor(255, 255, 255), 4.54},  // the lightest grey that passes on white
        {QColor(0x77, 0x77, 0x77), QColor(255, 255, 255), 4.48},
        {QColor(0, 0, 255), QColor(0, 0, 128), 1.86},  // a blue link on navy
        {QColor(255, 204, 51), QColor(223, 1, 12), 3.36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.name().toStdString() + " " + c.b.name().toStdString());
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01);
    }
}

TEST(ReadableOnTest, TextAndLinksReadOnEveryBackground) {
    const struct {
        QColor background;
        QColor text;
    } cases[] = {
        {QColor(255, 255, 255), QColor(0, 0, 0)},   {QColor(255, 251, 240), QColor(0, 0, 0)},
        {QColor(128, 0, 0), QColor(255, 255, 255)}, {QColor(0, 0, 255), QColor(255, 255, 255)},
        {QColor(223, 1, 12), QColor(255, 255, 255)}, {QColor(30, 30, 30), QColor(255, 255, 255)},
        {QColor(128, 128, 128), QColor(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.background.name().toStdString());
        EXPECT_EQ(ReadableOn(c.background), c.text);
        EXPECT_GE(ContrastRatio(ReadableOn(c.background), c.background), 4.5);
        EXPECT_GE(ContrastRatio(LinkColorOn(c.background), c.background), 4.5);
    }
}

// A surface that fixes its background fixes the text and link colours with
// it, whatever the palette around it; SetTextColor afterwards wins.
TEST(SetBackgroundTest, SetsTheTextColoursWithTheBackground) {
    test::DarkPalette dark;
    QWidget panel;
    SetBackground(&panel, colors::kWhite);
    EXPECT_TRUE(panel.autoFillBackground());
    const QColor white(255, 255, 255);
    EXPECT_EQ(panel.palette().color(QPalette::Window), white);
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Link, QPalette::LinkVisited})
        EXPECT_GE(ContrastRatio(panel.palette().color(r), white), 4.5) << int(r);
    SetTextColor(&panel, colors::kNavy);
    EXPECT_EQ(panel.palette().color(QPalette::WindowText), QColor(0, 0, 128));
}

TEST(SetPaperTest, TextLinksAndSelectionReadOnThePaper) {
    test::DarkPalette dark;
    for (const QColor& paper : {QColor(255, 251, 240), QColor(0, 0, 255)}) {
        SCOPED_TRACE(paper.name().toStdString());
        QTextBrowser area;
        const QColor text = ReadableOn(paper);
        SetPaper(&area, paper, text);
        const QPalette p = area.palette();
        EXPECT_EQ(p.color(QPalette::Base), paper);
        EXPECT_EQ(p.color(QPalette::Text), text);
        EXPECT_GE(ContrastRatio(p.color(QPalette::Link), paper), 4.5);
        EXPECT_GE(ContrastRatio(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)), 4.5);
        // A link reached with Tab is shown selected: the selection stands out
        // from the paper.
        EXPECT_GE(ContrastRatio(p.color(QPalette::Highlight), paper), 3.0);
    }
}

TEST(SelectedLinkTest, GivesTheLinkTheSelectionLiesIn) {
    QTextBrowser browser;
    browser.setHtml(QStringLiteral("<p>Before <a href=\"https://a.example/\">first</a> between "
                                   "<a href=\"mailto:b@example.com\">second</a> after</p>"));
    auto select = [&](const QString& text) {
        QTextCursor c = browser.document()->find(text);
        ASSERT_FALSE(c.isNull()) << text.toStdString();
        browser.setTextCursor(c);
    };
    const struct {
        const char* selected;
        const char* link;
    } cases[] = {{"first", "https://a.example/"}, {"second", "mailto:b@example.com"},
                 {"irs", "https://a.example/"},  // a part of the link
                 {"between", ""}, {"first between", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        select(QString::fromUtf8(c.selected));
        EXPECT_EQ(SelectedLink(browser).toStdString(), c.link);
    }
    browser.setTextCursor(QTextCursor(browser.document()));  // nothing selected
    EXPECT_TRUE(SelectedLink(browser).isEmpty());
}

TEST(IsLinkOpenKeyTest, EnterReturnAndSpaceWithoutModifiers) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool opens;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, true},      {Qt::Key_Enter, Qt::KeypadModifier, true},
        {Qt::Key_Space, Qt::NoModifier, true},       {Qt::Key_Space, Qt::ShiftModifier, false},
        {Qt::Key_Return, Qt::ControlModifier, false}, {Qt::Key_Tab, Qt::NoModifier, false},
        {Qt::Key_A, Qt::NoModifier, false},
    };
    for (const auto& c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods);
        EXPECT_EQ(IsLinkOpenKey(e), c.opens) << c.key << " " << int(c.mods);
    }
}

// The mark follows the focus among its controls, just outside the one that
// has it, and goes when the focus leaves them.
TEST(ShowFocusMarksTest, FollowsTheFocus) {
    QWidget window;
    window.resize(300, 100);
    auto* a = new QPushButton(QStringLiteral("A"), &window);
    auto* b = new QPushButton(QStringLiteral("B"), &window);
    auto* other = new QPushButton(QStringLiteral("C"), &window);
    a->setGeometry(10, 10, 60, 25);
    b->setGeometry(100, 10, 60, 25);
    other->setGeometry(200, 10, 60, 25);
    ShowFocusMarks({a, b});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* mark = test::Child<QWidget>(&window, "focusMark");
    for (QPushButton* w : {a, b}) {
        w->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(mark->isVisible());
        EXPECT_EQ(mark->geometry(), w->geometry().adjusted(-kFocusMarkWidth, -kFocusMarkWidth, kFocusMarkWidth, kFocusMarkWidth));
    }
    b->move(120, 40);
    EXPECT_EQ(mark->geometry(), b->geometry().adjusted(-kFocusMarkWidth, -kFocusMarkWidth, kFocusMarkWidth, kFocusMarkWidth));
    other->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(mark->isVisible());
    // The mark changes what is seen round the control by at least 3:1.
    const QRect around = a->geometry().adjusted(-kFocusMarkWidth, -kFocusMarkWidth, kFocusMarkWidth, kFocusMarkWidth);
    const QImage unfocused = window.grab(around).toImage();
    a->setFocus(Qt::TabFocusReason);
    const QImage focused = window.grab(around).toImage();
    EXPECT_GE(test::PixelsChangedBy(unfocused, focused, 3.0), a->width() + a->height());
}

}  // namespace
