// Entry of the GUI tests: a QApplication under the platform the test
// environment names (offscreen under ctest), then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "TestPlatform.h"
#include "platform/host/EventLoopWait.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                       : qgetenv("QT_QPA_PLATFORM"));
    // The start-up checks of a window under test never reach the maker's
    // real host: a port on this machine that the run holds closed answers
    // at once.
    const quilo::test::ClosedLocalHost closed;
    if (qgetenv("QUILO_MAKER_HOST").isEmpty())
        qputenv("QUILO_MAKER_HOST", QByteArray::fromStdString(closed.Host()));
    QApplication app(argc, argv);
    // A form under test answers while its transfers wait, as in the program.
    quilo::test::TestPlatform::SetWaiter(&quilo::WaitTurningEvents, &quilo::WakeEventLoop);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
