// The event-loop wait of the window's thread.
#include "platform/host/EventLoopWait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace quilo {

bool WaitTurningEvents(const std::function<bool()>& step, int tickMs) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return false;
    // The timer's ticks end a wait for events when nothing else happens, so
    // step runs at least every tick.
    QTimer ticks;
    ticks.setInterval(tickMs);
    ticks.start();
    while (!step()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return true;
}

void WakeEventLoop() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread()))
        dispatcher->wakeUp();
}

}  // namespace quilo
