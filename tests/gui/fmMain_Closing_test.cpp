// Closing the main window while a box is open over it, with the program's
// own boxes: the box goes as if dismissed, no box comes after it, the flow
// it belonged to unwinds and the window closes, and nothing half-written is
// left in the maker's folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "GuiTestSupport.h"
#include "MakerSite.h"
#include "TestPlatform.h"
#include "UpgradeSite.h"
#include "app/LauncherDialogs.h"
#include "app/fmMain.h"
#include "config/ConfigData.h"
#include "support/MessageBoxes.h"
#include "forms/fmAbout.h"
#include "forms/fmTaskDialog.h"
#include "support/uLogging.h"
#include "forms/viewmemo.h"
#include "widgets/ModalRun.h"
#include "widgets/Widgets.h"

using namespace quilo;
using quilo::test::TestPlatform;
namespace fs = std::filesystem;

namespace {

class MainWindowClosingTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFonts();
        SetDialogService(&dialogs);
    }
    void TearDown() override {
        form.reset();
        SetDialogService(nullptr);
        SetProgramEnding(false);
        ResetLogging();
    }
    // Every file below a folder of the test's root (none when it is missing).
    std::vector<std::string> FilesIn(const std::string& relative) const {
        std::vector<std::string> out;
        const fs::path dir = platform.Root() + relative;
        if (!fs::exists(dir)) return out;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    TestPlatform platform;
    LauncherDialogs dialogs;
    std::unique_ptr<TMainForm> form;
};

// One box of a start-up flow (or one the user opened) at a time: the window
// opens, the box comes up, the window is closed. Every modal window seen
// after the close is counted.
TEST_F(MainWindowClosingTest, ClosingWhileABoxIsOpenDismissesItAndEndsTheProgram) {
    const std::string installer = "#!/bin/sh\necho installed\n";
    const std::string key = test::PublishUpgradeSite(platform, installer);
    platform.WriteFile("qv/QuiloChanges.txt", "What changed");
    test::MakerSite site(platform.Root() + "site");

    const struct {
        const char* what;
        std::string ini;
        // Whether the box of the case is the one up now; answers the boxes
        // before it (an offer answered Yes to reach the failure).
        std::function<bool(QWidget*)> isTheBox;
        bool userBox;  // opened by the user from the menu, not by a flow
    } cases[] = {
        {"the change notes after an update", "[quilo]\r\nmakerkey=" + key + "\r\n",
         [](QWidget* w) { return qobject_cast<Tviewform*>(w) != nullptr; }, false},
        {"the upgrade offer", "[quilo]\r\nmakerkey=" + key + "\r\nlastversion=" + platform.version + "\r\n",
         [](QWidget* w) { return qobject_cast<TTaskDialogForm*>(w) != nullptr; }, false},
        // Without a trusted key the upgrade fails before it downloads.
        {"the Update Failed box", "[quilo]\r\nlastversion=" + platform.version + "\r\n",
         [](QWidget* w) {
             auto* box = qobject_cast<TTaskDialogForm*>(w);
             if (!box) return false;
             if (box->windowTitle() == QStringLiteral("Upgrade Available")) {
                 if (auto* yes = box->findChild<QPushButton*>(QStringLiteral("button6"))) yes->click();
                 return false;
             }
             return true;
         },
         false},
        {"the About box", "[quilo]\r\ncheckinternet=0\r\nlastversion=" + platform.version + "\r\n",
         [](QWidget* w) { return qobject_cast<TAboutForm*>(w) != nullptr; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform.WriteFile("qv/quilo.ini", c.ini);
        fs::remove(platform.Root() + "qv/quilo.log");
        const auto before = FilesIn("docs");
        bool closed = false;
        int boxesAfterClose = 0;
        QWidget* lastSeen = nullptr;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (closed) {
                if (modal && modal != lastSeen) ++boxesAfterClose;
                return;
            }
            if (!modal || !modal->isVisible() || !c.isTheBox(modal)) return;
            lastSeen = modal;
            closed = true;
            form->close();
        });
        poll.start();
        form = std::make_unique<TMainForm>("");
        form->move(100, 50);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        if (c.userBox) QTimer::singleShot(0, form.get(), [this] { form->AboutQuiloStartProgram1Click(); });
        QElapsedTimer clock;
        clock.start();
        while ((form->isVisible() || ModalBoxOpen()) && clock.elapsed() < 20000) QTest::qWait(10);
        // A moment more, for any box that would come after the close.
        QTest::qWait(200);
        poll.stop();
        EXPECT_TRUE(closed);
        EXPECT_FALSE(form->isVisible());
        EXPECT_FALSE(ModalBoxOpen());
        EXPECT_EQ(boxesAfterClose, 0);
        EXPECT_TRUE(platform.shellCalls.empty());
        // Nothing new in the maker's folder but a whole versions copy.
        for (const std::string& f : FilesIn("docs"))
            if (std::find(before.begin(), before.end(), f) == before.end()) {
                EXPECT_EQ(f, "mbvers.dat");
            }
        form.reset();
        SetProgramEnding(false);
        ResetLogging();
    }
}

}  // namespace
