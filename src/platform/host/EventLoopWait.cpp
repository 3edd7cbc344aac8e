// The event-loop wait of the window's thread.
//
// The step of a wait is run by a timer and by posted wake-ups, not by a
// loop of this wait's own: timers and posted events are delivered by
// whatever event loop turns, so a box opened on top of a waiting flow (its
// own nested loop) goes on showing a download's progress, and a stop or
// Cancel reaches the worker all the same. The wait itself only turns a
// local event loop until its step gives true; a box still open then keeps
// the flow until it closes, but never the transfer.
#include "platform/host/EventLoopWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <vector>

namespace quilo {

namespace {

// One running wait, innermost last.
struct Waiter {
    const std::function<bool()>* step = nullptr;
    QEventLoop* loop = nullptr;
    bool done = false;
    bool stepping = false;  // the step runs (a nested loop of its own came round again)
    std::exception_ptr error;

    void Run() {
        if (done || stepping) return;
        stepping = true;
        try {
            done = (*step)();
        } catch (...) {
            error = std::current_exception();
            done = true;
        }
        stepping = false;
        if (done) loop->quit();
    }
};

std::vector<Waiter*> gWaiters;  // the application thread's alone

// The object that posted wake-ups go to; it lives on the application thread.
class WakeTarget : public QObject {
public:
    static const QEvent::Type kWake;
    std::atomic<bool> posted{false};

    bool event(QEvent* e) override {
        if (e->type() != kWake) return QObject::event(e);
        posted = false;
        // Every wait looks: a wait nested in another's step is the one that
        // can end first, the outer ones only after it.
        const std::vector<Waiter*> waiters = gWaiters;
        for (auto it = waiters.rbegin(); it != waiters.rend(); ++it) (*it)->Run();
        return true;
    }
};
const QEvent::Type WakeTarget::kWake = static_cast<QEvent::Type>(QEvent::registerEventType());

std::atomic<WakeTarget*> gTarget{nullptr};

WakeTarget* Target() {
    WakeTarget* t = gTarget.load();
    if (t) return t;
    // Made on the application thread by the first wait; it goes with the
    // application object.
    t = new WakeTarget;
    t->setParent(QCoreApplication::instance());
    QObject::connect(t, &QObject::destroyed, [] { gTarget = nullptr; });
    gTarget = t;
    return t;
}

}  // namespace

bool WaitTurningEvents(const std::function<bool()>& step, int tickMs) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return false;
    Target();
    QEventLoop loop;
    Waiter waiter;
    waiter.step = &step;
    waiter.loop = &loop;
    gWaiters.push_back(&waiter);
    struct Unlist {
        Waiter* w;
        ~Unlist() { std::erase(gWaiters, w); }
    } unlist{&waiter};
    // The ticks run the step at least every tickMs in any loop that turns.
    QTimer ticks;
    ticks.setInterval(tickMs);
    QObject::connect(&ticks, &QTimer::timeout, &loop, [&waiter] { waiter.Run(); });
    ticks.start();
    waiter.Run();
    while (!waiter.done) {
        loop.exec(QEventLoop::AllEvents);
        // A loop that returns at once (the application is quitting) leaves
        // the wait to plain rounds of events; the ticks still come.
        if (!waiter.done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (waiter.error) std::rethrow_exception(waiter.error);
    return true;
}

void WakeEventLoop() {
    WakeTarget* t = gTarget.load();
    if (!t || !QCoreApplication::instance()) return;
    // One wake-up waits in the queue at a time.
    if (t->posted.exchange(true)) return;
    QCoreApplication::postEvent(t, new QEvent(WakeTarget::kWake));
}

}  // namespace quilo
