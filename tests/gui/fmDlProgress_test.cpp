// The download progress window under the offscreen platform: layout and
// texts, the byte-count label's refresh rule, Pause/Resume as a held state,
// Cancel, the close request that cancels, the bar's colour levels, and a
// real download through it from a local HTTPS site with a pause held in the
// middle.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QTest>
#include <QPointer>
#include <QTimer>
#include <filesystem>

#include "GuiTestSupport.h"
#include "MakerSite.h"
#include "TestPlatform.h"
#include "UpgradeSite.h"
#include "app/LauncherDialogs.h"
#include "forms/fmAbout.h"
#include "config/ConfigData.h"
#include "net/WebAccess.h"
#include "forms/fmDlProgress.h"
#include "forms/fmTaskDialog.h"
#include "support/uLogging.h"
#include "versions/mbVers.h"
#include "widgets/GradientWidgets.h"
#include "widgets/Widgets.h"

using namespace quilo;
namespace fs = std::filesystem;

namespace {

// The progress window's widgets the tests look at, by object name.
struct DlProgressWidgets {
    const QWidget* form;
    GradientPanel* MainPanel = test::Child<GradientPanel>(form, "MainPanel");
    QLabel* lbState = test::Child<QLabel>(form, "lbState");
    QLabel* lbCommonName = test::Child<QLabel>(form, "lbCommonName");
    QLabel* lbFileName = test::Child<QLabel>(form, "lbFileName");
    QLabel* lbPercentDone = test::Child<QLabel>(form, "lbPercentDone");
    QLabel* lbTotal = test::Child<QLabel>(form, "lbTotal");
    LevelProgressBar* pbar = test::Child<LevelProgressBar>(form, "pbar");
    GradientPanel* AdvPanel2 = test::Child<GradientPanel>(form, "AdvPanel2");
    GradientButton* btnPause = test::Child<GradientButton>(form, "btnPause");
    GradientButton* btnCancel = test::Child<GradientButton>(form, "btnCancel");
};

auto Widgets(const auto& form) { return test::FindWidgets<DlProgressWidgets>(form); }

class DlProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFonts();
        form = std::make_unique<TdlProgressForm>();
    }
    auto ui() const { return Widgets(form); }

    test::TestPlatform platform;
    test::ScriptedDialogs dialogs;
    std::unique_ptr<TdlProgressForm> form;
};

TEST_F(DlProgressTest, LayoutAndTexts) {
    form->InitProgress("Quillon Start Program", "quilo-setup-3.57.0.1.run", 1234567);
    form->SetDownloadColours();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(form->windowTitle(), "Download Progress");
    EXPECT_EQ(form->size(), QSize(451, 174));
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(ui()->MainPanel->geometry(), QRect(0, 0, 451, 133));
    EXPECT_EQ(ui()->AdvPanel2->geometry(), QRect(0, 133, 451, 41));
    EXPECT_EQ(ui()->MainPanel->colorFrom(), QColor(165, 1, 10));
    EXPECT_EQ(ui()->MainPanel->colorTo(), QColor(128, 0, 0));
    EXPECT_EQ(ui()->lbState->text(), "Downloading:");
    EXPECT_EQ(ui()->lbState->pos(), QPoint(8, 10));
    EXPECT_EQ(ui()->pbar->geometry(), QRect(8, 99, 433, 18));
    EXPECT_EQ(ui()->btnPause->geometry(), QRect(54, 6, 114, 26));
    EXPECT_EQ(ui()->btnCancel->geometry(), QRect(267, 6, 114, 26));
    EXPECT_EQ(ui()->btnPause->text(), "Pause");
    EXPECT_EQ(ui()->btnCancel->text(), "Cancel");
    EXPECT_EQ(ui()->btnCancel->toolTip(), "Cancel this Filter");

    EXPECT_EQ(ui()->lbFileName->text(), "quilo-setup-3.57.0.1.run");
    QLabel* name = ui()->lbCommonName;
    EXPECT_EQ(name->text(), "Quillon Start Program");
    EXPECT_EQ(name->x(), (451 - name->width()) / 2);
    EXPECT_EQ(name->y(), 41);
    // Count and total right-aligned, ten pixels apart and from the edge.
    QLabel* total = ui()->lbTotal;
    QLabel* count = ui()->lbPercentDone;
    EXPECT_EQ(total->text(), "of 1,234,567 bytes");
    EXPECT_EQ(total->x() + total->width(), 451 - 10);
    EXPECT_EQ(count->x() + count->width(), total->x() - 10);
    EXPECT_EQ(count->width(), total->width());
    EXPECT_TRUE(count->alignment() & Qt::AlignRight);
    EXPECT_EQ(count->text(), "0");
    EXPECT_EQ(ui()->pbar->maximum(), 1234567);
    for (QLabel* l : {ui()->lbState, name, ui()->lbFileName, count})
        EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(Qt::white));
}

TEST_F(DlProgressTest, TheCountLabelMovesInFiftiethsTheBarOnEveryReport) {
    struct Case {
        std::uint32_t total;
        std::vector<std::pair<std::uint32_t, const char*>> steps;  // position, label after it
    } cases[] = {
        // Step 20: a change of less than 20 keeps the label; the end always shows.
        {1000, {{5, "0"}, {19, "0"}, {20, "20"}, {39, "20"}, {45, "45"}, {990, "990"}, {1000, "1,000"}}},
        // Below 50 bytes the step is 0: every report shows.
        {30, {{1, "1"}, {2, "2"}, {30, "30"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        form->InitProgress("t", "f", c.total);
        EXPECT_EQ(form->Step(), c.total / 50);
        EXPECT_EQ(ui()->lbPercentDone->text(), "0");
        for (const auto& [pos, label] : c.steps) {
            form->SetPosition(pos);
            EXPECT_EQ(ui()->pbar->value(), int(pos));
            EXPECT_EQ(ui()->lbPercentDone->text(), QString::fromUtf8(label)) << pos;
        }
    }
}

// Pause holds the download (the download reads Paused) until Resume; the
// caption alternates; Cancel ends a pause. The buttons answer at once: no
// loop of their own runs inside the click.
TEST_F(DlProgressTest, PauseHoldsUntilResumeAndCancelEndsThePause) {
    form->InitProgress("t", "f", 100);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::mouseClick(ui()->btnPause, Qt::LeftButton);
    EXPECT_TRUE(form->Paused());
    EXPECT_EQ(ui()->btnPause->text(), "Resume");
    QTest::mouseClick(ui()->btnPause, Qt::LeftButton);
    EXPECT_FALSE(form->Paused());
    EXPECT_EQ(ui()->btnPause->text(), "Pause");
    EXPECT_FALSE(form->Cancelled());

    // Pause, then Cancel: the pause ends and the download is to stop.
    QTest::mouseClick(ui()->btnPause, Qt::LeftButton);
    EXPECT_TRUE(form->Paused());
    QTest::mouseClick(ui()->btnCancel, Qt::LeftButton);
    EXPECT_TRUE(form->Cancelled());
    EXPECT_FALSE(form->Paused());
    EXPECT_EQ(ui()->btnPause->text(), "Pause");
}

TEST_F(DlProgressTest, TheFirstCloseRequestCancelsInsteadOfClosing) {
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Cancelled());
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());

    auto other = std::make_unique<TdlProgressForm>();
    other->Show();
    QTest::keyClick(other.get(), Qt::Key_Escape);
    EXPECT_TRUE(other->Cancelled());
    EXPECT_TRUE(other->isVisible());
}

TEST_F(DlProgressTest, TheBarChangesColourAtSeventyAndNinetyPercent) {
    LevelProgressBar* bar = ui()->pbar;
    bar->setRange(0, 1000);
    bar->setValue(699);
    const QColor low = bar->fillColor();
    bar->setValue(700);
    const QColor middle = bar->fillColor();
    bar->setValue(899);
    EXPECT_EQ(bar->fillColor(), middle);
    bar->setValue(900);
    const QColor high = bar->fillColor();
    EXPECT_NE(low, middle);
    EXPECT_NE(middle, high);
    // What is drawn is that colour.
    bar->resize(433, 18);
    EXPECT_EQ(bar->grab().toImage().pixelColor(5, 9), high);
}

TEST(DlProgressRealTest, APauseHeldDuringARealDownloadLosesNothing) {
    test::TestPlatform platform;
    LauncherDialogs dialogs;
    SetDialogService(&dialogs);
    std::string installer(1024 * 1024, '\0');
    for (std::size_t i = 0; i < installer.size(); ++i) installer[i] = char((i * 131 + i / 977) & 0xFF);
    const std::string key = test::PublishUpgradeSite(platform, installer);
    test::MakerSite site(platform.Root() + "site");
    // Slow enough that the window is there to be paused.
    site.Server().SetRate(4 * 1024 * 1024);
    ResetLogging();
    CreateConfig(platform.exePath);
    ConfigData->WriteString("quilo", "makerkey", key);
    ASSERT_TRUE(ConfigData->InternetChecks());

    // Once the window shows, press Pause; hold it, then Resume.
    bool paused = false, resumed = false, stoodStill = false;
    int heldAt = -1;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<TdlProgressForm*>(w);
            if (!form || !form->isVisible()) continue;
            if (paused) continue;
            paused = true;
            QTest::mouseClick(Widgets(form)->btnPause, Qt::LeftButton);
            // Once the piece under way is in, the bar stands still until Resume.
            QTimer::singleShot(400, form, [form, &heldAt] { heldAt = Widgets(form)->pbar->value(); });
            QTimer::singleShot(1000, form, [form, &resumed, &heldAt, &stoodStill] {
                resumed = form->Paused();
                stoodStill = Widgets(form)->pbar->value() == heldAt;
                QTest::mouseClick(Widgets(form)->btnPause, Qt::LeftButton);
            });
        }
    });
    poll.start();
    EXPECT_TRUE(ConfigData->GetNewVersion());
    poll.stop();
    EXPECT_TRUE(paused);
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(stoodStill);
    EXPECT_EQ(test::ReadFile(platform.Root() + "docs/marrowby/q.run"), installer);
    EXPECT_EQ(platform.shellCalls.size(), 1u);
    EXPECT_FALSE(ProgressWindowOpen());
    FreeConfig();
    ResetLogging();
    SetDialogService(nullptr);
}


// Cancel pressed while the server sends nothing ends the download there
// and then, as a cancel, not at the stall limit half a minute later.
TEST(DlProgressRealTest, CancelWhileTheServerSendsNothingEndsTheDownloadAtOnce) {
    test::TestPlatform platform;
    LauncherDialogs dialogs;
    SetDialogService(&dialogs);
    const WebTimeouts saved = DefaultWebTimeouts();
    SetDefaultWebTimeouts(WebTimeouts{});
    const std::string installer(256 * 1024, 'i');
    const std::string key = test::PublishUpgradeSite(platform, installer);
    test::MakerSite site(platform.Root() + "site");
    // The first bytes come, then nothing.
    site.SetFault(site::Fault::Stall, "/exes/q.run");
    ResetLogging();
    CreateConfig(platform.exePath);
    ConfigData->WriteString("quilo", "makerkey", key);
    ASSERT_TRUE(ConfigData->InternetChecks());

    // Once the first bytes show, Cancel; the "Update Failed" box that
    // follows is closed.
    bool cancelled = false;
    std::string failure;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<TTaskDialogForm*>(w); box && box->isVisible()) {
                failure = "shown";
                box->reject();
            }
            auto* form = qobject_cast<TdlProgressForm*>(w);
            if (cancelled || !form || !form->isVisible() || Widgets(form)->pbar->value() == 0) continue;
            cancelled = true;
            QTest::mouseClick(Widgets(form)->btnCancel, Qt::LeftButton);
        }
    });
    poll.start();
    EXPECT_FALSE(ConfigData->GetNewVersion());
    poll.stop();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(failure, "shown");
    EXPECT_EQ(ConfigData->FVersions->FLastError, "Download Cancelled!");
    EXPECT_EQ(ConfigData->FVersions->FWeb->LastResult().status, WebStatus::Cancelled);
    EXPECT_FALSE(fs::exists(platform.Root() + "docs/marrowby/q.run"));
    EXPECT_TRUE(platform.shellCalls.empty());
    FreeConfig();
    ResetLogging();
    SetDialogService(nullptr);
    SetDefaultWebTimeouts(saved);
}

// A box opened over the launcher during a download (About here) neither
// stops the download nor its window: the count goes on while the box is
// open, and Cancel in the download window ends the download there and then.
TEST(DlProgressRealTest, ABoxOpenedDuringADownloadDoesNotStopItsProgressOrItsCancel) {
    test::TestPlatform platform;
    LauncherDialogs dialogs;
    SetDialogService(&dialogs);
    EnsureResources();
    QWidget mainWindow;
    mainWindow.setGeometry(60, 40, 700, 520);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    const std::string installer(8 * 1024 * 1024, 'i');
    const std::string key = test::PublishUpgradeSite(platform, installer);
    test::MakerSite site(platform.Root() + "site");
    // Eight seconds for the whole file: the box comes and goes well before.
    site.Server().SetRate(1024 * 1024);
    ResetLogging();
    CreateConfig(platform.exePath);
    ConfigData->WriteString("quilo", "makerkey", key);
    ASSERT_TRUE(ConfigData->InternetChecks());

    bool boxOpened = false, cancelled = false, failureShown = false;
    int before = -1, during = -1;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<TTaskDialogForm*>(w); box && box->isVisible()) {
                failureShown = true;
                box->reject();
            }
            auto* form = qobject_cast<TdlProgressForm*>(w);
            if (boxOpened || !form || !form->isVisible() || Widgets(form)->pbar->value() == 0) continue;
            boxOpened = true;
            QPointer<TdlProgressForm> download(form);
            QTimer::singleShot(100, &mainWindow, [&, download] { before = Widgets(download)->pbar->value(); });
            QTimer::singleShot(900, &mainWindow, [&, download] {
                during = Widgets(download)->pbar->value();
                QTest::mouseClick(Widgets(download)->btnCancel, Qt::LeftButton);
                cancelled = download->Cancelled();
            });
            // The box stays open a while after the Cancel, then is closed.
            QTimer::singleShot(1400, &mainWindow, [] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* about = qobject_cast<TAboutForm*>(top)) about->reject();
            });
            ShowAbout(&mainWindow, QPixmap(QStringLiteral(":/images/backdrop.png")));
        }
    });
    poll.start();
    EXPECT_FALSE(ConfigData->GetNewVersion());
    poll.stop();
    EXPECT_TRUE(boxOpened);
    EXPECT_GT(before, 0);
    EXPECT_GT(during, before);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(failureShown);
    EXPECT_EQ(ConfigData->FVersions->FLastError, "Download Cancelled!");
    EXPECT_EQ(ConfigData->FVersions->FWeb->LastResult().status, WebStatus::Cancelled);
    EXPECT_LT(ConfigData->FVersions->FWeb->LastResult().received, installer.size());
    FreeConfig();
    ResetLogging();
    SetDialogService(nullptr);
}

}  // namespace

namespace {

// What a screen reader finds: the bar as a progress bar with its value,
// the buttons named by their captions and described by what they do now.
TEST_F(DlProgressTest, ScreenReadersFindTheBarsValueAndTheButtons) {
    form->InitProgress("Quillon Start Program", "quilo-setup-3.57.0.1.run", 1000);
    form->SetDownloadColours();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->SetPosition(250);

    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(ui()->pbar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    EXPECT_EQ(bar->text(QAccessible::Name), "Download progress");
    EXPECT_EQ(bar->text(QAccessible::Value), "25%");
    QAccessibleValueInterface* value = bar->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toLongLong(), 250);
    EXPECT_EQ(value->minimumValue().toLongLong(), 0);
    EXPECT_EQ(value->maximumValue().toLongLong(), 1000);
    form->SetPosition(1000);
    EXPECT_EQ(value->currentValue().toLongLong(), 1000);

    const struct {
        bool paused;
        const char* pauseName;
        const char* pauseDescription;
    } states[] = {{false, "Pause", "Pause the download"}, {true, "Resume", "Resume the download"}};
    for (const auto& s : states) {
        SCOPED_TRACE(s.pauseName);
        form->SetPaused(s.paused);
        QAccessibleInterface* pause = QAccessible::queryAccessibleInterface(ui()->btnPause);
        EXPECT_EQ(pause->role(), QAccessible::Button);
        EXPECT_EQ(pause->text(QAccessible::Name), QString::fromUtf8(s.pauseName));
        EXPECT_EQ(pause->text(QAccessible::Description), QString::fromUtf8(s.pauseDescription));
    }
    QAccessibleInterface* cancel = QAccessible::queryAccessibleInterface(ui()->btnCancel);
    EXPECT_EQ(cancel->text(QAccessible::Name), "Cancel");
    EXPECT_EQ(cancel->text(QAccessible::Description), "Cancel the download");
    // The hint keeps its text; only what is said changes.
    EXPECT_EQ(ui()->btnCancel->toolTip(), "Cancel this Filter");
    EXPECT_TRUE(test::UnnamedForReaders(form.get()).isEmpty())
        << test::UnnamedForReaders(form.get()).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form.get())->text(QAccessible::Name), "Download Progress");
}

// Pause and Cancel with the keyboard's focus: a mark of at least 3:1 against
// the unfocused look runs round the button.
TEST_F(DlProgressTest, PauseAndCancelShowTheirFocus) {
    form->InitProgress("Quillon Start Program", "quilo-setup-3.57.0.1.run", 1000);
    form->SetDownloadColours();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const struct {
        QWidget* button;
        QWidget* other;
    } cases[] = {{ui()->btnPause, ui()->btnCancel}, {ui()->btnCancel, ui()->btnPause}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        c.other->setFocus(Qt::TabFocusReason);
        const QImage unfocused = c.button->grab().toImage();
        c.button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.button->hasFocus());
        const QImage focused = c.button->grab().toImage();
        EXPECT_GE(test::PixelsChangedBy(unfocused, focused, 3.0), c.button->width() + c.button->height());
    }
}

}  // namespace
