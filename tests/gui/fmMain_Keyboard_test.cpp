// The main window used without a mouse and through a screen reader, under
// the offscreen platform: the Tab order, Enter and Space on every control,
// the keys that open the Settings menu and change tips, the highlight
// following the events' own positions, the links' look after a menu, the
// About box's default button, and what assistive technology reads through
// Qt's accessibility interfaces.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include "GuiTestSupport.h"
#include "TestPlatform.h"
#include "app/LaunchActions.h"
#include "app/fmMain.h"
#include "app/uHintWin.h"
#include "forms/fmAbout.h"
#include "support/uLogging.h"
#include "widgets/Widgets.h"

using namespace quilo;
using quilo::test::ScriptedDialogs;
using quilo::test::TestPlatform;

namespace {

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFonts();
        for (int i = 1; i <= 13; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "qv/tips/tip%04d.htm", i);
            platform.WriteFile(name, "<html><head><title>Quillon tip " + std::to_string(i) +
                                         "</title></head><body><table><tr><td><b>QUILLON TIP " +
                                         std::to_string(i) + " OF 13</b></td></tr></table><p>Tip text " +
                                         std::to_string(i) + "</p></body></html>");
        }
        for (const char* target : {"qv/mbdosmon.exe", "qv/manuals/quiloguide.pdf", "qv/manuals/quilo.pdf",
                                   "qv/mbhhttp.exe"})
            platform.WriteFile(target, "x");
    }
    void TearDown() override {
        form.reset();
        ResetLogging();
    }
    void Open() {
        form = std::make_unique<TMainForm>("");
        form->move(0, 50);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // A key pressed and released as the user types it: to the popup when
    // one is open, else to the widget with the focus (the window when none).
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::activePopupWidget();
        if (!target) target = QApplication::focusWidget();
        if (!target) target = form.get();
        QTest::keyClick(target, key, mods);
    }
    QString FocusName() const {
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName() : QStringLiteral("(none)");
    }
    template <class T = QWidget>
    T* W(const char* name) const {
        return test::Child<T>(form.get(), name);
    }
    std::string TipShown() const { return form->CurrentTip().toStdString().substr(platform.Root().size()); }

    TestPlatform platform;
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
};

TEST_F(KeyboardTest, TabVisitsEveryControlInOrderAndWraps) {
    Open();
    // Nothing inside is focused before the first Tab: no panel is lit.
    EXPECT_TRUE(QApplication::focusWidget() == nullptr || QApplication::focusWidget() == form.get())
        << FocusName().toStdString();
    EXPECT_EQ(form->HoverIndex(), -1);
    const QStringList expected{
        QStringLiteral("pn1"),        QStringLiteral("pn2"),     QStringLiteral("pn3"),
        QStringLiteral("pn4"),        QStringLiteral("pn5"),     QStringLiteral("lbSettings"),
        QStringLiteral("lbFaq"),      QStringLiteral("lbContact"), QStringLiteral("sbLeft"),
        QStringLiteral("sbRight"),    QStringLiteral("web"),       QStringLiteral("btnMinimize"),
        QStringLiteral("BtnClose"),   QStringLiteral("pn1")};
    QStringList visited;
    for (int i = 0; i < expected.size(); ++i) {
        Key(Qt::Key_Tab);
        visited << FocusName();
    }
    EXPECT_EQ(visited, expected);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusName(), QStringLiteral("BtnClose"));
}

TEST_F(KeyboardTest, ShiftTabFirstGoesToClose) {
    Open();
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusName(), QStringLiteral("BtnClose"));
}

TEST_F(KeyboardTest, TheFocusedPanelIsLitAndShowsItsHint) {
    Open();
    Key(Qt::Key_Tab);
    ASSERT_EQ(form->HoverIndex(), 0);
    EXPECT_EQ(form->Panel(0)->color(), QColor(255, 255, 255));
    EXPECT_TRUE(form->Panel(0)->raisedBorder());
    ASSERT_NE(CurrentHintWindow(), nullptr);
    EXPECT_TRUE(CurrentHintWindow()->isVisible());
    EXPECT_EQ(CurrentHintWindow()->text(), "Start Quillon program");
    const int top0 = form->Panel(0)->y();

    Key(Qt::Key_Tab);
    EXPECT_EQ(form->HoverIndex(), 1);
    EXPECT_EQ(form->Panel(0)->color(), QColor(223, 1, 12));
    EXPECT_EQ(form->Panel(0)->y(), top0 + 1);
    EXPECT_EQ(CurrentHintWindow()->text(), "View Quillon Quick Start Guide (Does not require Internet).");

    // Leaving the panels restores the last one.
    for (int i = 0; i < 4; ++i) Key(Qt::Key_Tab);
    EXPECT_EQ(FocusName(), QStringLiteral("lbSettings"));
    EXPECT_EQ(form->HoverIndex(), -1);
    EXPECT_EQ(form->Panel(4)->color(), QColor(223, 1, 12));
}

TEST_F(KeyboardTest, EnterAndSpaceStartEachPanel) {
    Open();
    const struct {
        int panel;
        Qt::Key key;
        std::string file;  // after the installation folder, or the web address
    } cases[] = {
        {0, Qt::Key_Return, "qv/mbdosmon.exe"},
        {0, Qt::Key_Space, "qv/mbdosmon.exe"},
        {1, Qt::Key_Enter, "qv/manuals/sumatrapdf.exe"},
        {2, Qt::Key_Space, "qv/manuals/sumatrapdf.exe"},
        {3, Qt::Key_Return, "qv/mbhhttp.exe"},
        {4, Qt::Key_Space, LaunchTarget(4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("panel " + std::to_string(c.panel + 1) + " key " + std::to_string(c.key));
        form->Panel(c.panel)->setFocus(Qt::TabFocusReason);
        const std::size_t before = platform.shellCalls.size();
        Key(c.key);
        ASSERT_EQ(platform.shellCalls.size(), before + 1);
        EXPECT_EQ(platform.shellCalls.back().file, c.panel == 4 ? c.file : platform.Root() + c.file);
    }
    // Other keys start nothing.
    form->Panel(0)->setFocus(Qt::TabFocusReason);
    const std::size_t before = platform.shellCalls.size();
    Key(Qt::Key_A);
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(platform.shellCalls.size(), before);
}

TEST_F(KeyboardTest, LinksArePressedWithEnterAndSpaceAndLitWhileFocused) {
    Open();
    auto* faq = W<QLabel>("lbFaq");
    const QRect design = faq->geometry();
    faq->setFocus(Qt::TabFocusReason);
    // Golden with the focus (blue is the pointer's look), framed by the
    // focus mark.
    EXPECT_EQ(faq->palette().color(QPalette::WindowText), QColor(255, 204, 51));
    EXPECT_EQ(faq->x(), design.x() - 2);
    auto* mark = test::Child<QWidget>(faq->parentWidget(), "focusMark");
    EXPECT_TRUE(mark->isVisible());
    EXPECT_TRUE(mark->geometry().contains(faq->geometry()));
    Key(Qt::Key_Return);
    ASSERT_EQ(platform.shellCalls.size(), 1u);
    EXPECT_NE(platform.shellCalls[0].file.find("/faq/lottery-questions-answered.htm#tech"), std::string::npos);

    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusName(), QStringLiteral("lbContact"));
    EXPECT_EQ(faq->geometry(), design);
    EXPECT_EQ(faq->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    Key(Qt::Key_Space);
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].title, "Marrowby Contact Information");
}

// The tip pane: Tab enters it, goes from link to link and leaves after the
// last; Enter and Space open the link reached; the scrolling keys scroll it
// and do not change the tip.
TEST_F(KeyboardTest, TheTipPaneIsUsedWithKeys) {
    std::string lines;
    for (int i = 0; i < 80; ++i) lines += "<p>Line " + std::to_string(i) + "</p>";
    platform.WriteFile("qv/tips/tip0002.htm",
                       "<html><body><table><tr><td><b>QUILLON TIP 2 OF 13</b></td></tr></table>"
                       "<p><a href=\"https://www.example.com/one\">First link</a></p>"
                       "<p><a href=\"mailto:help@example.com\">Second link</a></p>" +
                           lines + "</body></html>");
    Open();
    ASSERT_EQ(TipShown(), "qv/tips/tip0002.htm");
    auto* web = W<QTextBrowser>("web");
    W("sbRight")->setFocus(Qt::TabFocusReason);
    Key(Qt::Key_Tab);
    ASSERT_EQ(FocusName(), QStringLiteral("web"));

    const struct {
        Qt::Key key;
        const char* opened;
    } links[] = {{Qt::Key_Return, "https://www.example.com/one"}, {Qt::Key_Space, "mailto:help@example.com"}};
    for (const auto& l : links) {
        SCOPED_TRACE(l.opened);
        const std::size_t before = platform.shellCalls.size();
        Key(Qt::Key_Tab);
        EXPECT_EQ(FocusName(), QStringLiteral("web"));
        Key(l.key);
        ASSERT_EQ(platform.shellCalls.size(), before + 1);
        EXPECT_EQ(platform.shellCalls.back().file, l.opened);
    }
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusName(), QStringLiteral("btnMinimize"));

    // Scrolling, from the top; the tip stays.
    web->setFocus(Qt::TabFocusReason);
    QScrollBar* bar = web->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    Key(Qt::Key_PageDown);
    const int page = bar->value();
    EXPECT_GT(page, 0);
    Key(Qt::Key_Down);
    EXPECT_GT(bar->value(), page);
    Key(Qt::Key_PageUp);
    EXPECT_LT(bar->value(), page);
    Key(Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    Key(Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(TipShown(), "qv/tips/tip0002.htm");
    EXPECT_EQ(platform.shellCalls.size(), 2u);
}

// Every control reached with Tab but the panels (which light up) shows a
// focus mark that differs from its unfocused look by at least 3:1 all
// round it: the tip arrows, minimise and close keep their face and glyph,
// the links and the tip pane are framed.
TEST_F(KeyboardTest, EveryControlShowsItsFocus) {
    Open();
    for (const char* name : {"lbSettings", "lbFaq", "lbContact", "sbLeft", "sbRight", "web", "btnMinimize", "BtnClose"}) {
        SCOPED_TRACE(name);
        QWidget* w = W(name);
        w->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(w->hasFocus());
        const QRect around = QRect(w->mapTo(form.get(), QPoint(0, 0)), w->size()).adjusted(-kFocusMarkWidth, -kFocusMarkWidth, kFocusMarkWidth, kFocusMarkWidth);
        const QImage focused = form->grab(around).toImage();
        form->Panel(0)->setFocus(Qt::TabFocusReason);
        const QImage unfocused = form->grab(around).toImage();
        EXPECT_GE(test::PixelsChangedBy(unfocused, focused, 3.0), w->width() + w->height());
        // The glyph of minimise and close keeps its contrast with the focus.
        if (auto* button = qobject_cast<QToolButton*>(w); button && !button->text().isEmpty()) {
            const QImage inner = form->grab(around.adjusted(4, 4, -4, -4)).toImage();
            EXPECT_EQ(inner.pixelColor(inner.width() / 2, 1), QColor(0, 0, 0)) << "the face stays black";
        }
    }
}

TEST_F(KeyboardTest, MenuKeysOpenTheSettingsMenuAtTheLink) {
    Open();
    auto* settings = W<QLabel>("lbSettings");
    const QPoint below = settings->parentWidget()->mapToGlobal(settings->geometry().bottomLeft() + QPoint(0, 1));
    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool onLink;  // pressed with the focus on the link itself
    } cases[] = {
        {"F10", Qt::Key_F10, Qt::NoModifier, false},
        {"Alt+S", Qt::Key_S, Qt::AltModifier, false},
        {"the menu key", Qt::Key_Menu, Qt::NoModifier, false},
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, false},
        {"Enter on Settings", Qt::Key_Return, Qt::NoModifier, true},
        {"Space on Settings", Qt::Key_Space, Qt::NoModifier, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.onLink) settings->setFocus(Qt::TabFocusReason);
        else form->Panel(2)->setFocus(Qt::TabFocusReason);
        Key(c.key, c.mods);
        QMenu* menu = form->PopupMenu1();
        ASSERT_TRUE(menu->isVisible());
        // The focused panel's hint does not stay over the menu.
        if (!c.onLink) {
            ASSERT_NE(CurrentHintWindow(), nullptr);
            EXPECT_FALSE(CurrentHintWindow()->isVisible());
        }
        // Below the link; moved left only as far as the screen's edge asks.
        EXPECT_EQ(menu->y(), below.y());
        const int screenRight = form->screen()->geometry().right();
        EXPECT_TRUE(menu->x() == below.x() || (menu->x() < below.x() && menu->geometry().right() == screenRight))
            << menu->x() << " " << below.x();
        ASSERT_NE(menu->activeAction(), nullptr);
        EXPECT_EQ(menu->activeAction()->objectName(), QStringLiteral("miQuiloWindowSize"));
        Key(Qt::Key_Escape);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_TRUE(form->isVisible());
    }
}

// Esc closes the About box and F10 follows at once. Under Wayland (and
// under X11 until the window manager refocuses) the window system makes the
// launcher active again only later, and the key reaches the focused panel
// meanwhile: either way the menu opens, the panel's hint stays away, and
// the next Enter goes to the menu's first command, not to the panel.
TEST_F(KeyboardTest, F10RightAfterTheAboutBoxOpensTheMenu) {
    Open();
    QMenu* menu = form->PopupMenu1();
    const struct {
        const char* what;
        bool activeAgain;
    } cases[] = {
        {"the launcher active again", true},
        {"the launcher not yet active again", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form->Panel(1)->setFocus(Qt::TabFocusReason);
        Key(Qt::Key_F10);
        ASSERT_TRUE(menu->isVisible());
        // About is the menu's last command.
        ASSERT_TRUE(test::AnswerModal<TAboutForm>(
            [&] {
                Key(Qt::Key_Up);
                Key(Qt::Key_Return);
            },
            [](TAboutForm* about) { QTest::keyClick(about, Qt::Key_Escape); }));
        ASSERT_FALSE(menu->isVisible());
        if (c.activeAgain) {
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        } else {
            QApplication::setActiveWindow(nullptr);
        }
        // The window system hands the key to the window's focused control.
        QWidget* target = form->focusWidget() ? form->focusWidget() : form.get();
        EXPECT_EQ(target, form->Panel(1));
        QTest::keyClick(target, Qt::Key_F10);
        ASSERT_TRUE(menu->isVisible());
        // The activation arrives while the menu is open.
        form->activateWindow();
        QCoreApplication::processEvents();
        EXPECT_TRUE(menu->isVisible());
        EXPECT_TRUE(CurrentHintWindow() == nullptr || !CurrentHintWindow()->isVisible());
        ASSERT_NE(menu->activeAction(), nullptr);
        EXPECT_EQ(menu->activeAction()->objectName(), QStringLiteral("miQuiloWindowSize"));
        EXPECT_TRUE(platform.shellCalls.empty());
        Key(Qt::Key_Escape);
        EXPECT_FALSE(menu->isVisible());
    }
}

TEST_F(KeyboardTest, ArrowAndPageKeysChangeTips) {
    Open();
    ASSERT_EQ(TipShown(), "qv/tips/tip0002.htm");
    form->Panel(0)->setFocus(Qt::TabFocusReason);
    const struct {
        Qt::Key key;
        const char* tip;
    } steps[] = {
        {Qt::Key_Right, "qv/tips/tip0003.htm"},  {Qt::Key_PageDown, "qv/tips/tip0004.htm"},
        {Qt::Key_Left, "qv/tips/tip0003.htm"},   {Qt::Key_PageUp, "qv/tips/tip0002.htm"},
    };
    for (const auto& s : steps) {
        Key(s.key);
        EXPECT_EQ(TipShown(), s.tip);
    }
    // The tip buttons take Enter as well as Space.
    W<QToolButton>("sbRight")->setFocus(Qt::TabFocusReason);
    Key(Qt::Key_Return);
    EXPECT_EQ(TipShown(), "qv/tips/tip0003.htm");
    Key(Qt::Key_Space);
    EXPECT_EQ(TipShown(), "qv/tips/tip0004.htm");
}

// Wayland tells no window where the pointer is on the screen, only where it
// is in the window: the highlight follows the events' own positions.
TEST_F(KeyboardTest, HighlightFollowsTheEventsPositionsNotTheScreenPointer) {
    Open();
    QCursor::setPos(QPoint(5, 5));  // far from every band
    auto* lb2 = W<QLabel>("lb2");
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), lb2->mapToGlobal(QPointF(20, 20)) + QPointF(900, 900),
                     Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(lb2, &move);
    EXPECT_EQ(form->HoverIndex(), 1);
    auto* lb4 = W<QLabel>("lb4");
    QEnterEvent enter(QPointF(30, 10), QPointF(30, 10), QPointF(-500, -500));
    QApplication::sendEvent(lb4, &enter);
    EXPECT_EQ(form->HoverIndex(), 3);
    EXPECT_EQ(form->Panel(1)->color(), QColor(223, 1, 12));
    // Leaving the main panel leaves every band.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(W("pnMain"), &leave);
    EXPECT_EQ(form->HoverIndex(), -1);
    EXPECT_EQ(form->Panel(3)->color(), QColor(223, 1, 12));
}

// A menu takes the pointer without the link ever hearing that it left (as
// under Wayland); the link is plain again once the menu has closed, at its
// design place, however often it happens.
TEST_F(KeyboardTest, LinksKeepTheirLookAfterTheMenu) {
    Open();
    auto* settings = W<QLabel>("lbSettings");
    const QRect design = settings->geometry();
    for (int i = 0; i < 3; ++i) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), settings->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(settings, &enter);
        EXPECT_EQ(settings->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        form->lbSettingsClick();
        ASSERT_TRUE(form->PopupMenu1()->isVisible());
        form->PopupMenu1()->close();
    }
    EXPECT_EQ(settings->geometry(), design);
    EXPECT_EQ(settings->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    EXPECT_EQ(settings->font().pixelSize(), 13);
    // Two enters in a row (the leave between them lost) shift it only once.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), settings->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(settings, &enter);
    QApplication::sendEvent(settings, &enter);
    EXPECT_EQ(settings->x(), design.x() - 2);
}

TEST_F(KeyboardTest, TheAboutBoxTakesEnterForOk) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(int(key));
        TAboutForm about(nullptr, QPixmap());
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        about.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
        EXPECT_EQ(QApplication::focusWidget(), test::Child<QWidget>(&about, "SpeedButton1"));
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_FALSE(about.isVisible());
    }
    // Space presses the focused OK as well.
    TAboutForm about(nullptr, QPixmap());
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(about.isVisible());
}

// ---- what a screen reader reads ---------------------------------------------

QAccessibleInterface* Accessible(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

TEST_F(KeyboardTest, ScreenReadersFindNamedRolesAndActions) {
    Open();
    const struct {
        const char* object;
        QAccessible::Role role;
        const char* name;
        const char* description;  // empty: not looked at
        bool press;
    } cases[] = {
        {"pn1", QAccessible::Button, "Start Quillon™", "Start Quillon program", true},
        {"pn2", QAccessible::Button, "View Quick Start Guide",
         "View Quillon Quick Start Guide (Does not require Internet).", true},
        {"pn3", QAccessible::Button, "View PDF Manual", "View Quillon Manual and Tutorial (Does not require Internet.",
         true},
        {"pn4", QAccessible::Button, "Start Vorizor Odedizu",
         "Run Vorizor Odedizu to update your favorite lottery history files from our web site. (Requires Internet "
         "connection).",
         true},
        {"pn5", QAccessible::Button, "", "Go to Marrowby web site (Requires Internt Connection).", true},
        {"lbSettings", QAccessible::ButtonMenu, "Settings", "Change Settings, check upgrade, view information", true},
        {"lbFaq", QAccessible::Link, "Web FAQ", "", true},
        {"lbContact", QAccessible::Button, "Contact Us", "Get phone numbers and email adresses to contact Marrowby.",
         true},
        {"sbLeft", QAccessible::Button, "Previous tip", "View Previous Tip", true},
        {"sbRight", QAccessible::Button, "Next tip", "View Next Tip", true},
        {"btnMinimize", QAccessible::Button, "Minimize", "", true},
        {"BtnClose", QAccessible::Button, "Close", "", true},
        {"web", QAccessible::Document, "Quillon tip 2 of 13", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        QAccessibleInterface* a = Accessible(W(c.object));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), c.role);
        if (*c.name) {
            EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name));
        } else {
            EXPECT_TRUE(a->text(QAccessible::Name).startsWith(QStringLiteral("Go to ")));
        }
        if (*c.description) {
            EXPECT_EQ(a->text(QAccessible::Description), QString::fromUtf8(c.description));
        }
        if (c.press) {
            ASSERT_NE(a->actionInterface(), nullptr);
            EXPECT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
            EXPECT_TRUE(a->state().focusable);
        }
    }
    EXPECT_TRUE(test::UnnamedForReaders(form.get()).isEmpty())
        << test::UnnamedForReaders(form.get()).join(QLatin1Char(' ')).toStdString();
    // The tip pane's text is readable, and its name follows the tip.
    QAccessibleInterface* web = Accessible(W("web"));
    ASSERT_NE(web->textInterface(), nullptr);
    const QString text = web->textInterface()->text(0, web->textInterface()->characterCount());
    EXPECT_TRUE(text.contains(QStringLiteral("Tip text 2"))) << text.toStdString();
    // The header table's frame marks are no part of what is read out.
    for (QChar ch : text) EXPECT_FALSE(ch.unicode() >= 0xFDD0 && ch.unicode() <= 0xFDEF) << int(ch.unicode());
    EXPECT_EQ(text.size(), web->textInterface()->characterCount());
    form->sbClick(1);
    EXPECT_EQ(web->text(QAccessible::Name), "Quillon tip 3 of 13");

    // Settings says it opens a menu.
    QAccessibleInterface* settings = Accessible(W("lbSettings"));
    EXPECT_TRUE(settings->state().hasPopup);
    EXPECT_TRUE(settings->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));

    // The window.
    QAccessibleInterface* window = Accessible(form.get());
    EXPECT_EQ(window->role(), QAccessible::Window);
    // Named as its title bar and the task bar name it.
    EXPECT_EQ(window->text(QAccessible::Name), form->windowTitle());
    EXPECT_EQ(window->text(QAccessible::Name), "Quillon Launcher");
}

TEST_F(KeyboardTest, PressActionsDoWhatTheMouseDoes) {
    Open();
    QAccessibleInterface* pn1 = Accessible(form->Panel(0));
    pn1->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(platform.shellCalls.empty()) << "the action is carried out after the call returns";
    QCoreApplication::processEvents();
    ASSERT_EQ(platform.shellCalls.size(), 1u);
    EXPECT_EQ(platform.shellCalls[0].file, platform.Root() + "qv/mbdosmon.exe");

    Accessible(W("lbFaq"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    ASSERT_EQ(platform.shellCalls.size(), 2u);

    // Settings: the menu opens, and then it is in the window's tree.
    QAccessibleInterface* window = Accessible(form.get());
    const int closedCount = window->childCount();
    Accessible(W("lbSettings"))->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->PopupMenu1()->isVisible());
    ASSERT_EQ(window->childCount(), closedCount + 1);
    QAccessibleInterface* menu = window->child(closedCount);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->object(), form->PopupMenu1());
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    EXPECT_EQ(window->indexOfChild(menu), closedCount);
    EXPECT_EQ(menu->child(0)->text(QAccessible::Name), "Change Quillon WINDOW SIZE");
    form->PopupMenu1()->close();
    EXPECT_EQ(window->childCount(), closedCount);
}

}  // namespace
