// The main window while its transfers wait for a site that does not answer:
// the window keeps answering, the commands that reach the site wait, and a
// close ends the program at once without a box and without a file left.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "GuiTestSupport.h"
#include "MakerSite.h"
#include "TestPlatform.h"
#include "UpgradeSite.h"
#include "app/fmMain.h"
#include "net/WebAccess.h"
#include "support/MessageBoxes.h"
#include "support/uLogging.h"
#include "widgets/Widgets.h"

using namespace quilo;
using quilo::test::ScriptedDialogs;
using quilo::test::TestPlatform;
namespace fs = std::filesystem;

namespace {

// How long the window may take to go after `inside` ran: far more than a
// stopped transfer needs, far less than the half minute a limit of the
// transfer would take to end it.
constexpr int kEndWithinMs = 10000;

class MainWindowTransfersTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFonts();
        // The program's own limits: a silent site holds a transfer for half
        // a minute unless the close stops it.
        saved_ = DefaultWebTimeouts();
        SetDefaultWebTimeouts(WebTimeouts{});
    }
    void TearDown() override {
        form.reset();
        ResetLogging();
        SetDefaultWebTimeouts(saved_);
    }
    void Open() {
        form = std::make_unique<TMainForm>("");
        form->move(100, 50);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    QAction* Item(const char* name) const {
        return form->PopupMenu1()->findChild<QAction*>(QString::fromLatin1(name));
    }
    // Opens the window (with `start` run from the event loop once it
    // shows), runs `inside` once, from the event loop, at the first moment
    // `when` holds, then waits until the window is gone. Gives whether
    // `inside` ran and the window went within kEndWithinMs of it. The watch
    // begins before the window opens: its start-up check may begin while
    // it is being shown. The flow runs inside the wait below, so the time
    // is read when it has returned.
    bool RunUntilClosed(const std::function<bool()>& when, const std::function<void()>& inside,
                        const std::function<void()>& start = nullptr) {
        bool ran = false;
        QElapsedTimer sinceInside;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            if (ran || !when()) return;
            ran = true;
            sinceInside.start();
            inside();
        });
        poll.start();
        Open();
        if (start) QTimer::singleShot(0, form.get(), start);
        QElapsedTimer clock;
        clock.start();
        while (form->isVisible() && clock.elapsed() < 4 * kEndWithinMs) QTest::qWait(10);
        return ran && !form->isVisible() && sinceInside.elapsed() < kEndWithinMs;
    }
    // Every file below a folder of the test's root (none when it is missing).
    std::vector<std::string> FilesIn(const std::string& relative) const {
        std::vector<std::string> out;
        const fs::path dir = platform.Root() + relative;
        if (!fs::exists(dir)) return out;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) out.push_back(e.path().filename().string());
        return out;
    }

    TestPlatform platform;
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
    WebTimeouts saved_;
};

// The silent start-up check: the window answers the pointer, the two
// commands that reach the site are disabled, and Escape ends the program
// without a box and without a versions copy.
TEST_F(MainWindowTransfersTest, CloseDuringTheSilentStartUpCheckEndsAtOnce) {
    test::MakerSite site(platform.Root() + "site", site::Fault::Silent);
    bool hovered = false, updateEnabled = true, messageEnabled = true, othersEnabled = false;
    const bool closed = RunUntilClosed([] { return TransferRunning(); }, [&] {
        // The pointer over the first panel turns it white while the check waits.
        QCursor::setPos(form->geometry().topLeft() + QPoint(400, 150 + 21));
        form->FormMouseMove();
        hovered = form->HoverIndex() == 0 && form->Panel(0)->color() == QColor(Qt::white);
        emit form->PopupMenu1()->aboutToShow();
        updateEnabled = Item("CheckforQuiloexeprogramupdate1")->isEnabled();
        messageEnabled = Item("CheckforNewMessagefromMarrowby1")->isEnabled();
        othersEnabled = Item("BrowseAlreadyviewedMessages1")->isEnabled() &&
                        Item("AboutQuiloStartProgram1")->isEnabled();
        QTest::keyClick(form.get(), Qt::Key_Escape);
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(hovered);
    EXPECT_FALSE(updateEnabled);
    EXPECT_FALSE(messageEnabled);
    EXPECT_TRUE(othersEnabled);
    EXPECT_TRUE(dialogs.dialogs.empty());
    EXPECT_TRUE(dialogs.infoBoxes.empty());
    EXPECT_EQ(FilesIn("docs"), std::vector<std::string>{});
    EXPECT_FALSE(TransferRunning());
}

// A check chosen from the menu against a silent site: the window's close
// button ends it the same way, without the "Unable to access" box.
TEST_F(MainWindowTransfersTest, CloseDuringAMenuCheckEndsAtOnce) {
    test::MakerSite site(platform.Root() + "site", site::Fault::Silent);
    platform.WriteFile("qv/quilo.ini", "[quilo]\r\ncheckinternet=0\r\n");
    bool secondRefused = false;
    const bool closed = RunUntilClosed(
        [] { return TransferRunning(); },
        [&] {
            // The other command, chosen from a menu opened earlier, waits.
            const std::size_t before = site.Requests().size();
            Item("CheckforNewMessagefromMarrowby1")->trigger();
            secondRefused = site.Requests().size() == before && dialogs.dialogs.empty();
            form->close();
        },
        [this] { Item("CheckforQuiloexeprogramupdate1")->trigger(); });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(secondRefused);
    EXPECT_TRUE(dialogs.dialogs.empty());
    EXPECT_TRUE(dialogs.infoBoxes.empty());
    EXPECT_EQ(FilesIn("docs"), std::vector<std::string>{});
}

// The upgrade offered at start and accepted: closing the main window while
// the download stalls ends the program once the download has returned,
// without the "Update Failed" box, and leaves no installer, whole or part.
TEST_F(MainWindowTransfersTest, CloseDuringTheStartUpUpgradeDownloadEndsTheProgram) {
    const std::string installer(64 * 1024, 'i');
    const std::string key = test::PublishUpgradeSite(platform, installer);
    platform.WriteFile("qv/quilo.ini", "[quilo]\r\nlastversion=3.56.0.4\r\nmakerkey=" +
                                           key + "\r\n");
    test::MakerSite site(platform.Root() + "site");
    // The installer's first bytes come, then nothing.
    site.SetFault(site::Fault::Stall, "/exes/q.run");
    dialogs.answers = {{IdYes, false}};
    const bool closed = RunUntilClosed(
        [this] { return !dialogs.progress.empty() && !dialogs.progress[0].positions.empty(); },
        [this] { form->close(); });
    EXPECT_TRUE(closed);
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].title, "Upgrade Available");
    ASSERT_EQ(dialogs.progress.size(), 1u);
    EXPECT_TRUE(dialogs.progress[0].destroyed);
    EXPECT_TRUE(platform.shellCalls.empty());
    EXPECT_EQ(FilesIn("docs/marrowby"), std::vector<std::string>{"mbvers.dat"});
    EXPECT_FALSE(ProgressWindowOpen());
}

}  // namespace
