// One launcher per installation, as the program uses it: a later start of
// the folder is answered from the running launcher's event loop and hands
// over the desktop's activation token, another folder runs on its own, a
// launcher that does not answer is given up, and the window comes back to
// the front.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <optional>
#include <thread>

#include "GuiTestSupport.h"
#include "app/SingleInstance.h"

using namespace quilo;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    // A start of folder made on another thread, as another process would
    // make it, while this thread's event loop turns; gives whether the
    // running launcher took it over.
    bool StartAnother(const std::string& folder, const QString& token, int answerMs = kTwinAnswerMs) {
        std::atomic<bool> done = false;
        bool handedOver = false;
        std::thread start([&] {
            SingleInstance later(runtime, folder, token, answerMs);
            handedOver = later.HandedOver();
            done = true;
        });
        QElapsedTimer guard;
        guard.start();
        while (!done && guard.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        start.join();
        return handedOver;
    }

    QTemporaryDir dir;
    std::string runtime = dir.path().toStdString();
};

TEST_F(SingleInstanceTest, ALaterStartOfTheFolderIsTakenOverWithItsToken) {
    SingleInstance running(runtime, "/home/ann/qv", QString());
    ASSERT_FALSE(running.HandedOver());
    ASSERT_TRUE(running.Listen());
    std::optional<QString> asked;
    running.OnRequest([&asked](const QString& token) { asked = token; });
    const struct {
        const char* sent;
        const char* received;  // what the running launcher passes on
    } cases[] = {
        {"", ""},
        {"quilo-start_1234567890-TIME42", "quilo-start_1234567890-TIME42"},
        {"two words", ""},     // not a token: nothing is passed on
        {"caf\xc3\xa9", ""},  // nor anything beyond ASCII
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        asked.reset();
        EXPECT_TRUE(StartAnother("/home/ann/qv", QString::fromUtf8(c.sent)));
        ASSERT_TRUE(asked.has_value());
        EXPECT_EQ(*asked, QString::fromUtf8(c.received));
    }
    // Another folder's start runs on its own and asks nothing here.
    asked.reset();
    SingleInstance other(runtime, "/home/ann/qv-other", QString());
    EXPECT_FALSE(other.HandedOver());
    EXPECT_TRUE(other.Listen());
    EXPECT_FALSE(asked.has_value());
}

TEST_F(SingleInstanceTest, AStartRunsOnItsOwnWhenTheRunningOneDoesNotAnswer) {
    // Running, but its event loop never looks at the socket.
    SingleInstance busy(runtime, "/home/ann/qv", QString());
    ASSERT_FALSE(busy.HandedOver());
    EXPECT_FALSE(StartAnother("/home/ann/qv", QString(), 200));
    // A start that could not answer others does not listen.
    SingleInstance later(runtime, "/home/ann/qv", QString(), 200);
    EXPECT_FALSE(later.HandedOver());
    EXPECT_FALSE(later.Listen());
}

TEST_F(SingleInstanceTest, WithoutARuntimeFolderEveryStartRunsOnItsOwn) {
    SingleInstance first("", "/home/ann/qv", QString());
    SingleInstance second("", "/home/ann/qv", QString());
    EXPECT_FALSE(first.HandedOver());
    EXPECT_FALSE(second.HandedOver());
    EXPECT_FALSE(first.Listen());
}

TEST_F(SingleInstanceTest, TheStartTokenComesFromTheDesktop) {
    const QByteArray savedWayland = qgetenv("XDG_ACTIVATION_TOKEN");
    const QByteArray savedX11 = qgetenv("DESKTOP_STARTUP_ID");
    const struct {
        const char* wayland;  // nullptr: not set
        const char* x11;
        const char* token;
    } cases[] = {
        {nullptr, nullptr, ""},
        {"wl-token-1", nullptr, "wl-token-1"},
        {nullptr, "x11-id_TIME123", "x11-id_TIME123"},
        {"wl-token-1", "x11-id_TIME123", "wl-token-1"},
        {"bad token", "x11-id_TIME123", "x11-id_TIME123"},
        {"bad\ttoken", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.wayland ? c.wayland : "-") + " / " + (c.x11 ? c.x11 : "-"));
        if (c.wayland) qputenv("XDG_ACTIVATION_TOKEN", c.wayland);
        else qunsetenv("XDG_ACTIVATION_TOKEN");
        if (c.x11) qputenv("DESKTOP_STARTUP_ID", c.x11);
        else qunsetenv("DESKTOP_STARTUP_ID");
        EXPECT_EQ(StartToken(), QString::fromUtf8(c.token));
    }
    if (savedWayland.isNull()) qunsetenv("XDG_ACTIVATION_TOKEN");
    else qputenv("XDG_ACTIVATION_TOKEN", savedWayland);
    if (savedX11.isNull()) qunsetenv("DESKTOP_STARTUP_ID");
    else qputenv("DESKTOP_STARTUP_ID", savedX11);
}

TEST_F(SingleInstanceTest, TheInstallationIsTheExecutablesResolvedFolder) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("qv")));
    ASSERT_TRUE(QFile::link(root.path() + QStringLiteral("/qv"), root.path() + QStringLiteral("/link")));
    const std::string qv = QFileInfo(root.path() + QStringLiteral("/qv")).canonicalFilePath().toStdString();
    const std::string base = root.path().toStdString();
    for (const std::string& exe : {base + "/qv/quilo", base + "/link/quilo", base + "/qv/../qv/quilo"}) {
        SCOPED_TRACE(exe);
        EXPECT_EQ(InstallationOf(exe), qv);
    }
    EXPECT_NE(InstallationOf(base + "/quilo"), qv);
}

TEST_F(SingleInstanceTest, TheWindowComesBackFromTheTaskBar) {
    QWidget window;
    window.resize(200, 100);
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    BringToFront(&window, QString());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

}  // namespace
