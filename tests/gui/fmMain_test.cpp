// The main window under the offscreen platform: its start-up, layout and
// texts, the panel highlight, the tip pane, the link labels, the Settings
// menu and what closing it writes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QColorSpace>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>

#include "GuiTestSupport.h"
#include "MakerSite.h"
#include "TestPlatform.h"
#include "UpgradeSite.h"
#include "support/MessageBoxes.h"
#include "app/Launcher.h"
#include "app/TipBrowser.h"
#include "app/fmMain.h"
#include "app/uHintWin.h"
#include "config/ConfigData.h"
#include "support/VexUtils.h"
#include "support/uLogging.h"
#include "widgets/Pictures.h"
#include "widgets/Widgets.h"

using namespace quilo;
using quilo::test::ReadFile;
using quilo::test::ScriptedDialogs;
using quilo::test::TestPlatform;

namespace {

// The main window's widgets the tests look at, by object name.
struct MainWidgets {
    const QWidget* form;
    QLabel* lbCaption = test::Child<QLabel>(form, "lbCaption");
    FlatToolButton* BtnClose = test::Child<FlatToolButton>(form, "BtnClose");
    StyledPanel* pnMain = test::Child<StyledPanel>(form, "pnMain");
    QLabel* lbVersion = test::Child<QLabel>(form, "lbVersion");
    QLabel* lbInstalledDir = test::Child<QLabel>(form, "lbInstalledDir");
    QLabel* lbFaq = test::Child<QLabel>(form, "lbFaq");
    QLabel* lbContact = test::Child<QLabel>(form, "lbContact");
    TipBrowser* web = test::Child<TipBrowser>(form, "web");
    QLabel* im1 = test::Child<QLabel>(form, "im1");
    QLabel* lb1 = test::Child<QLabel>(form, "lb1");
    QLabel* im2 = test::Child<QLabel>(form, "im2");
    QLabel* lb2 = test::Child<QLabel>(form, "lb2");
    QLabel* im3 = test::Child<QLabel>(form, "im3");
    QLabel* lb3 = test::Child<QLabel>(form, "lb3");
    QLabel* im4 = test::Child<QLabel>(form, "im4");
    QLabel* lb4 = test::Child<QLabel>(form, "lb4");
    QLabel* im5 = test::Child<QLabel>(form, "im5");
    QLabel* lb5 = test::Child<QLabel>(form, "lb5");
};

auto Widgets(const auto& form) { return test::FindWidgets<MainWidgets>(form); }

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFonts();
        for (int i = 1; i <= 13; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "qv/tips/tip%04d.htm", i);
            platform.WriteFile(name, "<html><body><p>Tip " + std::to_string(i) +
                                         " <a href=\"https://www.example.com/t\">web</a>"
                                         " <a href=\"tip0001.htm\">other</a>"
                                         " <a href=\"file:///etc/passwd\">file</a></p></body></html>");
        }
        ini = platform.Root() + "qv/quilo.ini";
    }
    void TearDown() override {
        form.reset();
        ResetLogging();
    }
    void Open() {
        form = std::make_unique<TMainForm>("");
        form->move(100, 50);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Moves the pointer to a point given from the window's left edge and the
    // main panel's top edge.
    void PointAt(int x, int y) {
        QPoint global = form->geometry().topLeft() + QPoint(x, y + 21);
        QCursor::setPos(global);
        form->FormMouseMove();
    }
    std::string TipShown() const {
        return form->CurrentTip().toStdString().substr(platform.Root().size());
    }

    TestPlatform platform;
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
    std::string ini;
};

TEST_F(MainWindowTest, LayoutTextsAndColours) {
    Open();
    auto ui = Widgets(form);
    EXPECT_EQ(form->size(), QSize(700, 520));
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form->windowTitle(), "Quillon Launcher");
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(128, 0, 0));
    EXPECT_EQ(ui->lbCaption->text(), QString::fromUtf8("Quillon\u2122 Start Program"));
    EXPECT_EQ(ui->pnMain->geometry(), QRect(8, 21, 697, 542));
    EXPECT_FALSE(ui->pnMain->picture().isNull());
    EXPECT_EQ(ui->pnMain->picture().size(), QSize(697, 542));

    const char* captions[] = {"Start Quillon\u2122", "View Quick Start Guide", "View PDF Manual",
                              "Start Vorizor Odedizu", "Go to www.marrowby.com"};
    QLabel* labels[] = {ui->lb1, ui->lb2, ui->lb3, ui->lb4, ui->lb5};
    QLabel* images[] = {ui->im1, ui->im2, ui->im3, ui->im4, ui->im5};
    const int tops[] = {131, 202, 275, 347, 418};
    for (int i = 0; i < 5; ++i) {
        ActionPanel* p = form->Panel(i);
        EXPECT_EQ(p->geometry(), QRect(311, tops[i], 367, 51));
        EXPECT_EQ(p->color(), QColor(223, 1, 12));
        EXPECT_EQ(p->fontColor(), QColor(255, 204, 51));
        EXPECT_EQ(labels[i]->text(), QString::fromUtf8(captions[i]));
        // The whole panel shows its label's hint.
        EXPECT_FALSE(labels[i]->toolTip().isEmpty());
        EXPECT_EQ(p->toolTip(), labels[i]->toolTip());
        EXPECT_EQ(images[i]->toolTip(), labels[i]->toolTip());
        EXPECT_FALSE(images[i]->pixmap().isNull());
    }
    EXPECT_EQ(ui->lbVersion->text(), "quilo.exe version 3.56.0.4");
    EXPECT_EQ(ui->lbVersion->x() + ui->lbVersion->width(), 311 + 367);
    std::string folder = platform.Root() + "qv";
    EXPECT_EQ(ui->lbInstalledDir->text().toStdString(), "Installed Location: " + folder);
    EXPECT_EQ(ui->lbInstalledDir->toolTip().toStdString(), "Quillon is installed in " + folder + ".");
    // The close button moved to the top-right corner once the window showed.
    EXPECT_EQ(ui->BtnClose->geometry(), QRect(677, 0, 23, 24));
    if (std::filesystem::exists("/usr/share/wine/fonts/tahomabd.ttf")) {
        EXPECT_EQ(QFontInfo(ui->lb1->font()).family(), "Tahoma");
        EXPECT_TRUE(QFontInfo(ui->lb1->font()).bold());
        EXPECT_EQ(QFontInfo(ui->lb1->font()).pixelSize(), 23);
    }
}

TEST_F(MainWindowTest, HighlightFollowsTheBandsAndRestoresBeforeRaising) {
    Open();
    PointAt(400, 150);
    EXPECT_EQ(form->HoverIndex(), 0);
    EXPECT_EQ(form->Panel(0)->y(), 130);
    EXPECT_EQ(form->Panel(0)->color(), QColor(Qt::white));
    EXPECT_EQ(form->Panel(0)->fontColor(), QColor(0, 0, 128));
    EXPECT_TRUE(form->Panel(0)->raisedBorder());

    PointAt(400, 204 + 72);  // straight into the third band
    EXPECT_EQ(form->HoverIndex(), 2);
    EXPECT_EQ(form->Panel(0)->y(), 131);
    EXPECT_EQ(form->Panel(0)->color(), QColor(223, 1, 12));
    EXPECT_FALSE(form->Panel(0)->raisedBorder());
    EXPECT_EQ(form->Panel(2)->y(), 274);

    PointAt(400, 480);  // below the last band
    EXPECT_EQ(form->HoverIndex(), -1);
    const int tops[] = {131, 202, 275, 347, 418};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(form->Panel(i)->y(), tops[i]);
        EXPECT_EQ(form->Panel(i)->fontColor(), QColor(255, 204, 51));
    }
}

TEST_F(MainWindowTest, SecondTipShowsAfterStartAndButtonsStep) {
    Open();
    EXPECT_EQ(TipShown(), "qv/tips/tip0002.htm");
    EXPECT_TRUE(Widgets(form)->web->toPlainText().contains(QStringLiteral("Tip 2")));
    EXPECT_TRUE(form->Timer1().isActive());

    form->sbClick(0);
    EXPECT_EQ(TipShown(), "qv/tips/tip0001.htm");
    form->sbClick(1);
    form->sbClick(1);
    EXPECT_EQ(TipShown(), "qv/tips/tip0003.htm");
}

TEST_F(MainWindowTest, MissingTipCostsOneStep) {
    std::filesystem::remove(platform.Root() + "qv/tips/tip0003.htm");
    Open();
    form->sbClick(1);  // tip0003 is missing: the pane keeps tip0002
    EXPECT_EQ(TipShown(), "qv/tips/tip0002.htm");
    form->sbClick(1);
    EXPECT_EQ(TipShown(), "qv/tips/tip0004.htm");
}

TEST_F(MainWindowTest, WithoutATipsFolderThePaneStaysBlank) {
    std::filesystem::remove_all(platform.Root() + "qv/tips");
    Open();
    EXPECT_TRUE(form->CurrentTip().isEmpty());
    EXPECT_TRUE(Widgets(form)->web->toPlainText().isEmpty());
    form->sbClick(1);
    EXPECT_TRUE(form->CurrentTip().isEmpty());
}

TEST_F(MainWindowTest, LinksInATipGoToTheShellOrAreRefused) {
    Open();
    TipBrowser* web = Widgets(form)->web;
    emit web->anchorClicked(QUrl(QStringLiteral("https://www.example.com/t")));
    ASSERT_EQ(platform.shellCalls.size(), 1u);
    EXPECT_EQ(platform.shellCalls[0].verb, "open");
    EXPECT_EQ(platform.shellCalls[0].file, "https://www.example.com/t");
    EXPECT_EQ(platform.shellCalls[0].params, "");

    emit web->anchorClicked(QUrl(QStringLiteral("tip0001.htm")));  // another tip: not followed
    emit web->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_EQ(platform.shellCalls.size(), 1u);
    EXPECT_EQ(TipShown(), "qv/tips/tip0002.htm");
    EXPECT_TRUE(web->toPlainText().contains(QStringLiteral("Tip 2")));
    std::string log = ReadFile(platform.Root() + "qv/quilo.log");
    EXPECT_NE(log.find("Refused a link from a tip: file:///etc/passwd"), std::string::npos);

    // A host that mixes scripts (a Cyrillic a among Latin letters) opens in
    // its ASCII form; a link holding a no-break space is refused.
    emit web->anchorClicked(QUrl(QString::fromUtf8("https://\xD0\xB0pple.com/x")));
    emit web->anchorClicked(QUrl(QString::fromUtf8("https://www.example.com/\xC2\xA0x")));
    ASSERT_EQ(platform.shellCalls.size(), 2u);
    EXPECT_EQ(platform.shellCalls[1].file, "https://xn--pple-43d.com/x");

    // The current tip itself is let through.
    EXPECT_TRUE(web->Navigate(QUrl::fromLocalFile(form->CurrentTip()).toString()));
}

TEST_F(MainWindowTest, TimerFollowsThePointerOverTheMainPanel) {
    platform.WriteFile("qv/quilo.ini", "[quilo]\r\ntimerdelay=3\r\n");
    Open();
    EXPECT_EQ(form->TipInterval(), 3000);
    form->pnMainMouseLeave();
    EXPECT_FALSE(form->Timer1().isActive());
    form->pnMainMouseEnter();
    EXPECT_TRUE(form->Timer1().isActive());
    EXPECT_EQ(form->Timer1().interval(), 3000);
}

// While the tip is read (the pointer on the pane, or the pane holding the
// keyboard's focus) the rotation rests and a tick changes nothing; after,
// it goes on.
TEST_F(MainWindowTest, TipsRestWhileTheTipIsRead) {
    platform.WriteFile("qv/quilo.ini", "[quilo]\r\ntimerdelay=3\r\n");
    Open();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TipBrowser* web = Widgets(form)->web;
    ActionPanel* panel = form->Panel(0);
    const struct {
        const char* how;
        std::function<void()> begin, end;
    } ways[] = {
        {"pointer", [&] { QTest::mouseMove(web->viewport(), web->viewport()->rect().center()); },
         [&] { QTest::mouseMove(panel, panel->rect().center()); }},
        {"focus", [&] { web->setFocus(Qt::TabFocusReason); }, [&] { panel->setFocus(Qt::TabFocusReason); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        form->pnMainMouseEnter();
        ASSERT_TRUE(form->Timer1().isActive());
        w.begin();
        QCoreApplication::processEvents();
        EXPECT_FALSE(form->Timer1().isActive());
        const std::string before = TipShown();
        form->Timer1Timer();
        EXPECT_EQ(TipShown(), before);
        // Entering the main panel again (its inner controls report it) does
        // not wake the rotation while the tip is read.
        form->pnMainMouseEnter();
        EXPECT_FALSE(form->Timer1().isActive());

        w.end();
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->Timer1().isActive());
        EXPECT_EQ(form->Timer1().interval(), 3000);
        form->Timer1Timer();
        EXPECT_NE(TipShown(), before);
    }
}

TEST_F(MainWindowTest, ZeroOrNegativeDelayNeverTicksButButtonsWork) {
    for (const char* value : {"0", "-5"}) {
        platform.WriteFile("qv/quilo.ini", std::string("[quilo]\r\ntimerdelay=") + value + "\r\n");
        Open();
        form->pnMainMouseEnter();
        EXPECT_FALSE(form->Timer1().isActive()) << value;
        form->sbClick(1);
        EXPECT_EQ(TipShown(), "qv/tips/tip0003.htm") << value;
        form.reset();
        ResetLogging();
    }
}

TEST_F(MainWindowTest, LinkLabelHoverReturnsToDesignSizeAndPlace) {
    Open();
    QLabel* faq = Widgets(form)->lbFaq;
    QRect design = faq->geometry();
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(faq, &enter);
    EXPECT_EQ(faq->x(), design.x() - 2);
    EXPECT_EQ(faq->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_GT(faq->font().pixelSize(), 13);
    QApplication::sendEvent(faq, &leave);
    EXPECT_EQ(faq->geometry(), design);
    EXPECT_EQ(faq->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    EXPECT_EQ(faq->font().pixelSize(), 13);
}

TEST_F(MainWindowTest, PanelClicksStartTargetsAndFaqOpensThePage) {
    platform.WriteFile("qv/mbdosmon.exe", "#!/bin/sh\n");
    Open();
    QTest::mouseClick(Widgets(form)->lb1, Qt::LeftButton);
    ASSERT_EQ(platform.shellCalls.size(), 1u);
    EXPECT_EQ(platform.shellCalls[0].file, platform.Root() + "qv/mbdosmon.exe");
    EXPECT_EQ(platform.shellCalls[0].params, "1 ");
    QTest::mouseClick(Widgets(form)->im1, Qt::LeftButton);
    QTest::mouseClick(form->Panel(0), Qt::LeftButton, {}, QPoint(300, 40));
    EXPECT_EQ(platform.shellCalls.size(), 3u);
    QTest::mouseClick(Widgets(form)->lbFaq, Qt::LeftButton);
    // The page lies on the maker's host (here the test's stand-in host).
    EXPECT_EQ(platform.shellCalls.back().file,
              "https://" + qgetenv("QUILO_MAKER_HOST").toStdString() +
                  "/faq/lottery-questions-answered.htm#tech");
}

TEST_F(MainWindowTest, SettingsMenuItemsAndInternetChecksSwitch) {
    platform.wow64 = false;
    Open();
    QStringList captions;
    for (QAction* a : form->PopupMenu1()->actions()) captions << a->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Change Quillon WINDOW SIZE"),
                                     QStringLiteral("*** Edit Dosbox.conf (ADVANCED USE ONLY)"),
                                     QStringLiteral("Check for Quilo.exe PROGRAM UPDATE"),
                                     QStringLiteral("Check for NEW MESSAGE  from Marrowby"), QStringLiteral("Browse PAST MESSAGES"),
                                     QStringLiteral("Enable Internet AUTO CHECKS on startup"), QStringLiteral("See What's NEW"),
                                     QStringLiteral("ABOUT Quilo Start Program")}));
    EXPECT_FALSE(form->miEditDosboxConf()->isVisible());
    EXPECT_TRUE(form->miInternetChecks()->isChecked());

    form->miInternetChecks()->trigger();
    EXPECT_FALSE(form->miInternetChecks()->isChecked());
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].title, "Quillon Starter Program");
    EXPECT_EQ(dialogs.dialogs[0].instruction,
              "Internet auto checks on startup are turned off. This means the program will not be "
              "able to tell you:\n  1) if a new version becomes available,\n  2) New tips become "
              "available,\n  3) New Message from Marrowby is available\n  4) New Special offers are "
              "available.\n\nCheck settings then item again to re-Enable auto Internet Checks.");
    EXPECT_NE(ReadFile(ini).find("checkinternet=0"), std::string::npos);

    form->miInternetChecks()->trigger();
    EXPECT_TRUE(form->miInternetChecks()->isChecked());
    ASSERT_EQ(dialogs.dialogs.size(), 2u);
    EXPECT_EQ(dialogs.dialogs[1].title, "Quillon Starter Program");
    EXPECT_EQ(dialogs.dialogs[1].instruction, "Automatic Internet checks on startup are enabled.");
    EXPECT_NE(ReadFile(ini).find("checkinternet=1"), std::string::npos);
}

TEST_F(MainWindowTest, TheSettingsMenuOpensBelowItsLabelOrAtTheRightClick) {
    platform.wow64 = false;
    Open();
    form->move(0, 0);
    QLabel* settings = test::Child<QLabel>(form.get(), "lbSettings");
    QMenu* menu = form->PopupMenu1();
    QTest::mouseClick(settings, Qt::LeftButton);
    ASSERT_TRUE(menu->isVisible());
    // Below the label's bottom-left corner: 456 and 45 from the window's corner.
    EXPECT_EQ(menu->pos(), form->pos() + QPoint(456, 45));
    menu->hide();

    QTest::mousePress(settings, Qt::RightButton, {}, QPoint(10, 4));
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos(), settings->mapToGlobal(QPoint(10, 4)));
    menu->hide();
}

// Runs open and closes the modal window it shows, once it is up; gives the
// window's title.
QString CloseModalOf(const std::function<void()>& open) {
    QString title;
    test::AnswerModal(open, [&title](QWidget* modal) {
        title = modal->windowTitle();
        modal->close();
    });
    return title;
}

TEST_F(MainWindowTest, SettingsCommandsOpenTheirWindowsAndTargets) {
    platform.WriteFile("qv/dosbox.conf", "[sdl]\r\nwindowresolution=1024x768\r\n");
    platform.WriteFile("qv/manuals/quiloguide.pdf", "%PDF");
    Open();
    for (QAction* a : form->PopupMenu1()->actions()) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    const std::string folder = platform.Root() + "qv/";

    form->miEditDosboxConfClick();
    ASSERT_EQ(platform.shellCalls.size(), 1u);
    EXPECT_EQ(platform.shellCalls[0].verb, "edit");
    EXPECT_EQ(platform.shellCalls[0].file, folder + "dosbox.conf");

    // Without DOSBox the window-size item opens the guide at page 11.
    platform.wow64 = false;
    form->miQuiloWindowSizeClick();
    ASSERT_EQ(platform.shellCalls.size(), 2u);
    EXPECT_EQ(platform.shellCalls[1].file, folder + "manuals/sumatrapdf.exe");
    EXPECT_EQ(platform.shellCalls[1].params, folder + "manuals/quiloguide.pdf -page 11");

    // With DOSBox the picker opens; closing it changes nothing.
    platform.wow64 = true;
    QString title = CloseModalOf([this] { form->miQuiloWindowSizeClick(); });
    EXPECT_EQ(title, "Adjust Dosbox Window Size (in blue)");
    EXPECT_EQ(ReadFile(folder + "dosbox.conf"), "[sdl]\r\nwindowresolution=1024x768\r\n");

    // Change notes: missing, then shown in the viewer.
    form->QuillonStarterChanges1Click();
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].instruction, "Unable to locate Change Notes.");
    EXPECT_EQ(dialogs.dialogs[0].icon, IconInformation);
    platform.WriteFile("qv/quilover.txt", "Version 3.56.0.4\r\n- Notes\r\n");
    title = CloseModalOf([this] { form->QuillonStarterChanges1Click(); });
    EXPECT_EQ(title, "Quillon Change Notes");

    CloseModalOf([this] { form->AboutQuiloStartProgram1Click(); });
    EXPECT_TRUE(QApplication::activeModalWidget() == nullptr);

    QTest::mouseClick(Widgets(form)->lbContact, Qt::LeftButton);
    ASSERT_EQ(dialogs.dialogs.size(), 2u);
    EXPECT_EQ(dialogs.dialogs[1].title, "Marrowby Contact Information");
    EXPECT_EQ(dialogs.dialogs[1].instruction.rfind("MARROWBY OFFICE TIME NOW IS   ", 0), 0u);
}

TEST_F(MainWindowTest, TheUpdateAndMessageCommands) {
    Open();
    auto item = [this](const char* name) { return form->PopupMenu1()->findChild<QAction*>(QString::fromLatin1(name)); };
    // Past messages are browsed in the program's own message folder.
    item("BrowseAlreadyviewedMessages1")->trigger();
    ASSERT_EQ(dialogs.viewedMessages.size(), 1u);
    EXPECT_EQ(dialogs.viewedMessages[0], platform.Root() + "qv/messages/");
    // With the site out of reach both checks say so.
    item("CheckforQuiloexeprogramupdate1")->trigger();
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].instruction.rfind("Unable to access the Internet or the Marrowby web site.\r\n", 0), 0u);
    item("CheckforNewMessagefromMarrowby1")->trigger();
    ASSERT_EQ(dialogs.dialogs.size(), 2u);
    EXPECT_EQ(dialogs.dialogs[1].title, "Check for Message from Marrowby");
    EXPECT_TRUE(form->isVisible());

    // While a download runs the commands that reach the site wait, and the
    // window does not close under it.
    {
        ProgressWindow download;
        ASSERT_TRUE(download);
        emit form->PopupMenu1()->aboutToShow();
        EXPECT_FALSE(item("CheckforQuiloexeprogramupdate1")->isEnabled());
        EXPECT_FALSE(item("CheckforNewMessagefromMarrowby1")->isEnabled());
        EXPECT_TRUE(item("BrowseAlreadyviewedMessages1")->isEnabled());
        EXPECT_FALSE(form->close());
        EXPECT_TRUE(form->isVisible());
    }
    emit form->PopupMenu1()->aboutToShow();
    EXPECT_TRUE(item("CheckforQuiloexeprogramupdate1")->isEnabled());
    EXPECT_TRUE(item("CheckforNewMessagefromMarrowby1")->isEnabled());
}

TEST_F(MainWindowTest, AfterAnUpdateTheDosboxSizeIsPutBack) {
    const std::string conf = "# DOSBox settings\n[sdl]\nfullscreen=false\n[autoexec]\nmount c .\n";
    platform.WriteFile("qv/dosbox.conf", conf);
    platform.WriteFile("qv/quilo.ini", "[quilo]\r\nlastversion=3.55.1.22\r\ndosboxsize=1280x960\r\n");
    Open();  // a new build: just updated
    EXPECT_EQ(ReadFile(platform.Root() + "qv/dosbox.conf"),
              "# DOSBox settings\n[sdl]\nfullscreen=false\nwindowresolution=1280x960\n[autoexec]\nmount c .\n");
    form.reset();
    ResetLogging();

    platform.WriteFile("qv/dosbox.conf", conf);
    Open();  // the same build again: dosbox.conf is left alone
    EXPECT_EQ(ReadFile(platform.Root() + "qv/dosbox.conf"), conf);
}

TEST_F(MainWindowTest, StartUpChecksRunOnceIdleWhenSwitchedOn) {
    const std::string log = platform.Root() + "qv/quilo.log";
    Open();
    // The checks run on the first idle moment; the maker's host here is a
    // closed port, so they end at once without data.
    for (int i = 0; i < 200 && ReadFile(log).find("InternetChecks.done") == std::string::npos; ++i)
        QTest::qWait(10);
    std::string text = ReadFile(log);
    EXPECT_NE(text.find("InternetChecks-mbVers.create"), std::string::npos);
    EXPECT_NE(text.find("mbVers.done [No Access]"), std::string::npos);
    EXPECT_NE(text.find("InternetChecks.done: False"), std::string::npos);
    EXPECT_EQ(form->Timer1().interval(), 10000);
    form.reset();
    ResetLogging();

    platform.WriteFile("qv/quilo.ini", "[quilo]\r\ncheckinternet=0\r\n");
    std::filesystem::remove(log);
    Open();
    QTest::qWait(50);
    EXPECT_EQ(ReadFile(log).find("InternetChecks"), std::string::npos);
    EXPECT_EQ(form->Timer1().interval(), 10000);
}

TEST_F(MainWindowTest, StartUpOffersThroughTheRealWindow) {
    const std::string installer = "#!/bin/sh\necho installed\n";
    const std::string key = test::PublishUpgradeSite(platform, installer);
    platform.WriteFile("qv/QuiloChanges.txt", "What changed");
    test::MakerSite site(platform.Root() + "site");
    auto idleDone = [this] {
        for (int i = 0; i < 300 && dialogs.infoBoxes.empty() &&
                        ReadFile(platform.Root() + "qv/quilo.log").find("InternetChecks.done") == std::string::npos;
             ++i)
            QTest::qWait(10);
        QTest::qWait(20);
    };

    // A first run counts as an update: the change notes, nothing offered.
    platform.WriteFile("qv/quilo.ini", "[quilo]\r\nmakerkey=" + key + "\r\n");
    Open();
    idleDone();
    ASSERT_EQ(dialogs.viewedTexts.size(), 1u);
    EXPECT_EQ(dialogs.viewedTexts[0].first, "Your Quillon Start Program has been Updated");
    EXPECT_TRUE(dialogs.dialogs.empty());
    form.reset();
    ResetLogging();

    // The next start offers the upgrade; Yes downloads and starts the
    // installer, and the window closes.
    std::filesystem::remove(platform.Root() + "qv/quilo.log");
    dialogs.answers = {{IdYes, false}};
    Open();
    idleDone();
    for (int i = 0; i < 300 && form->isVisible(); ++i) QTest::qWait(10);
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].title, "Upgrade Available");
    ASSERT_EQ(platform.shellCalls.size(), 1u);
    // Started from a folder of the user's own; a copy stays in the maker's folder.
    ASSERT_EQ(platform.privateFolders.size(), 1u);
    EXPECT_EQ(platform.shellCalls[0].file, platform.privateFolders[0] + "q.run");
    EXPECT_TRUE(std::filesystem::exists(platform.Root() + "docs/marrowby/q.run"));
    EXPECT_FALSE(form->isVisible());
    form.reset();
    ResetLogging();

    // A versions copy damaged on disk (a damaged download is never kept, so
    // the one on the site leaves the copy in place): the error is reported
    // twice as the start-up checks do, and the window lives on.
    std::filesystem::remove(platform.Root() + "qv/quilo.log");
    std::string damaged = ReadFile(platform.Root() + "docs/marrowby/mbvers.dat");
    ASSERT_GT(damaged.size(), 16u);
    damaged.resize(damaged.size() - 4);
    platform.WriteFile("docs/marrowby/mbvers.dat", damaged);
    platform.WriteFile("site/exes/mbvers.dat", "#MBV6D2B91A1this is no zlib stream at all");
    // Each report is in the log while its box is up.
    std::vector<std::string> logWhileUp;
    dialogs.onInfoBox = [&](const std::string&) { logWhileUp.push_back(ReadFile(platform.Root() + "qv/quilo.log")); };
    Open();
    idleDone();
    for (int i = 0; i < 100 && dialogs.infoBoxes.size() < 2; ++i) QTest::qWait(10);
    dialogs.onInfoBox = nullptr;
    ASSERT_EQ(dialogs.infoBoxes.size(), 2u);
    EXPECT_EQ(dialogs.infoBoxes[0], "Error happened in DoIdle, Error");
    EXPECT_EQ(dialogs.infoBoxes[1], "Error");
    ASSERT_EQ(logWhileUp.size(), 2u);
    EXPECT_NE(logWhileUp[0].find("Error happened in DoIdle, Error"), std::string::npos) << logWhileUp[0];
    EXPECT_NE(logWhileUp[1].find("Error reported: Error"), std::string::npos) << logWhileUp[1];
    EXPECT_TRUE(form->isVisible());
}

TEST_F(MainWindowTest, AutomaticChecksSwitchSurvivesARestart) {
    Open();
    form->miInternetChecks()->trigger();
    form.reset();
    ResetLogging();
    Open();
    EXPECT_FALSE(form->miInternetChecks()->isChecked());
}

TEST_F(MainWindowTest, ClosingSavesTheChecksAndTheClosingValues) {
    Open();
    form->miInternetChecks()->setChecked(false);
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    form.reset();
    std::string text = ReadFile(ini);
    EXPECT_NE(text.find("checkinternet=0"), std::string::npos);
    EXPECT_NE(text.find("timerdelay=10"), std::string::npos);
    EXPECT_NE(text.find("lastrundate=" + std::to_string(DayNumber(2026, 12, 13))), std::string::npos);
    EXPECT_NE(text.find("tip_index=1"), std::string::npos);
    EXPECT_EQ(ConfigData, nullptr);
}

TEST_F(MainWindowTest, HintsAreNavyWhiteAndAFifthOfTheScreenWide) {
    Open();
    tCusHintWindow hint;
    QString text = Widgets(form)->lb4->toolTip();
    hint.ShowHint(text, QPoint(10, 10), 1920 / 5);
    EXPECT_LE(hint.width(), 384);
    EXPECT_GT(hint.height(), hint.fontMetrics().height() * 2);  // wrapped onto several lines
    EXPECT_EQ(hint.palette().color(QPalette::Window), QColor(0, 0, 128));
    EXPECT_EQ(hint.palette().color(QPalette::WindowText), QColor(255, 255, 255));
    EXPECT_EQ(hint.font().family(), "Segoui");
    EXPECT_EQ(hint.font().pointSize(), 13);
    EXPECT_EQ(TheHintSettings().delayMs, 200);
    EXPECT_EQ(TheHintSettings().hideAfterMs, 15000);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 200);

    // A tooltip request on a panel's label shows the label's hint in the hint window.
    QLabel* label = Widgets(form)->lb4;
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(label, &help);
    ASSERT_NE(CurrentHintWindow(), nullptr);
    EXPECT_TRUE(CurrentHintWindow()->isVisible());
    EXPECT_EQ(CurrentHintWindow()->text(), text);
}

TEST_F(MainWindowTest, DraggingTheTopStripMovesTheWindow) {
    Open();
    QPoint start = form->pos();
    QTest::mousePress(form.get(), Qt::LeftButton, {}, QPoint(300, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(340, 30), form->mapToGlobal(QPointF(340, 30)),
                     Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(form.get(), &move);
    QTest::mouseRelease(form.get(), Qt::LeftButton, {}, QPoint(340, 30));
    EXPECT_EQ(form->pos(), start + QPoint(40, 20));
}

// The strip's lower edge lies over the top of pnMain: a press there passes
// up from the panel to the form but does not drag.
TEST_F(MainWindowTest, PressesOnTheMainPanelDoNotDrag) {
    Open();
    const QPoint start = form->pos();
    const struct {
        const char* what;
        QWidget* widget;
        QPoint at;
    } cases[] = {
        {"the panel's top row", Widgets(form)->pnMain, QPoint(300, 0)},
        {"the panel's last row inside the strip", Widgets(form)->pnMain, QPoint(100, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint onForm = c.widget->mapTo(form.get(), c.at);
        ASSERT_LT(onForm.y(), 27) << "the point lies inside the strip";
        QTest::mousePress(c.widget, Qt::LeftButton, {}, c.at);
        const QPointF to = QPointF(onForm + QPoint(40, 20));
        QMouseEvent move(QEvent::MouseMove, to, form->mapToGlobal(to), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(form.get(), &move);
        QTest::mouseRelease(c.widget, Qt::LeftButton, {}, c.widget->mapFrom(form.get(), to.toPoint()));
        EXPECT_EQ(form->pos(), start);
    }
}

}  // namespace

namespace {

TEST(LauncherRun, InvalidLogLocationIsShownAndEndsWithAnError) {
    TestPlatform platform;
    ScriptedDialogs dialogs;
    // The program's folder lies inside the program-files folder.
    platform.programFiles = platform.Root() + "qv";
    EXPECT_EQ(RunLauncher(""), 1);
    ASSERT_EQ(dialogs.infoBoxes.size(), 1u);
    EXPECT_EQ(dialogs.infoBoxes[0], "Invalid log file location - " + LowerCase(platform.Root()) + "qv/");
    EXPECT_EQ(ConfigData, nullptr);
    EXPECT_EQ(MainForm, nullptr);
    ResetLogging();
}

}  // namespace

namespace {

// The warm-up made around the application object: the backdrop is decoded
// ahead (here after the application object, which changes nothing for it),
// the window then takes the picture itself, and fonts work as without it.
TEST(LauncherRun, TheStartUpWarmUpGivesTheSamePictureAndFonts) {
    // Size, format and every pixel. The colour space Qt's reader derives
    // from a file's gamma chunks is not taken over: nothing draws with it.
    auto pixels = [](const QPixmap& p) {
        QImage image = p.toImage();
        image.setColorSpace(QColorSpace());
        return image;
    };
    const QString backdrop = QStringLiteral(":/images/backdrop.png");
    EnsureResources();
    const QImage direct = pixels(QPixmap(backdrop));
    ASSERT_FALSE(direct.isNull());
    StartupWarmUp warmUp;
    warmUp.ApplicationMade();
    EXPECT_TRUE(PicturePreloaded(backdrop));
    EXPECT_EQ(pixels(Picture(backdrop)), direct);
    // The preload is taken once; later calls load the picture themselves.
    EXPECT_FALSE(PicturePreloaded(backdrop));
    EXPECT_EQ(pixels(Picture(backdrop)), direct);
    EXPECT_EQ(RegisterFonts(), QStringLiteral("Tahoma"));
    EXPECT_EQ(QFontInfo(PixelFont(RegisterFonts(), 19, true)).family(), QStringLiteral("Tahoma"));

    // A picture with transparency comes out as the reader gives it.
    const QString icon = QStringLiteral(":/images/quilo.png");
    PreloadPicture(icon);
    EXPECT_TRUE(PicturePreloaded(icon));
    EXPECT_EQ(pixels(Picture(icon)), pixels(QPixmap(icon)));

    // What is not a compiled-in picture is not preloaded and loads as usual.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("red.png"));
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(file));
    PreloadPicture(file);
    EXPECT_FALSE(PicturePreloaded(file));
    EXPECT_EQ(pixels(Picture(file)), pixels(QPixmap(file)));

    const QString missing = QStringLiteral(":/images/none.png");
    PreloadPicture(missing);
    EXPECT_FALSE(PicturePreloaded(missing));
    EXPECT_TRUE(Picture(missing).isNull());
}

}  // namespace
