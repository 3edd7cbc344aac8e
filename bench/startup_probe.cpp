// Start-up probe: shows either the launcher's main window (on the
// installation that holds this executable) or, built as the baseline, the
// floor to compare it with: a frameless Qt window of the same size that
// decodes and shows the same backdrop picture and draws five labels with the
// panels' texts where the launcher has its panels. Prints how long after the
// moment given in argv[1] (CLOCK_REALTIME in microseconds, taken by the
// harness just before it started this process) the window was first exposed,
// then idles for two seconds and prints the resident memory.
//
// With "hover" as argv[2] (launcher only, X11) it measures instead how soon
// the window answers the pointer: the pointer is parked outside the window
// before it is shown; when the window is first exposed a helper thread warps
// it onto the first action panel through its own X connection, as a user's
// mouse would move it, and the probe prints the time from that expose until
// the panel is painted in its hover colour (white), then ends. It also prints
// when the start-up work (the posted idle call on the window) began, so a
// run in which the hover was answered before that work can be told apart.
// It ends the process at once, also while a transfer still waits for a site
// that does not answer.
//
// With "menuhover" as argv[2] the same is measured while a check chosen from
// the Settings menu waits ("Check for quilo.exe program update", started
// 300 ms after the first expose): the pointer is moved as the command
// starts, and the figure is the time from that moment.
#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#ifdef QUILO_PROBE
#include <xcb/xcb.h>

#include "app/Launcher.h"
#include "app/LauncherDialogs.h"
#include "app/QuiloApplication.h"
#include "app/fmMain.h"
#include "platform/host/HostPlatform.h"
#include "widgets/Widgets.h"
#else
#include <QApplication>
#endif

namespace {
long long NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

#ifdef QUILO_PROBE
double MillisSince(long long micros) { return double(NowMicros() - micros) / 1000.0; }

// Moves the X pointer to a point of the root window through a connection of
// its own (callable from any thread; the window's own connection is Qt's).
void WarpPointer(int x, int y) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_warp_pointer(c, XCB_NONE, screen->root, 0, 0, 0, 0, std::int16_t(x), std::int16_t(y));
        // A round trip makes sure the server has moved the pointer.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    xcb_disconnect(c);
}

// Watches the first panel and the window's posted calls in hover mode.
class HoverWatch : public QObject {
public:
    HoverWatch(QWidget* window, quilo::ActionPanel* panel) : window_(window), panel_(panel) {}

    void Exposed(long long at) {
        exposed_ = at;
        const QPoint target = panel_->mapToGlobal(panel_->rect().center());
        mover_ = std::thread([target] { WarpPointer(target.x(), target.y()); });
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        if (exposed_ && idleAt_ < 0 && o == window_ && e->type() == QEvent::MetaCall)
            idleAt_ = MillisSince(exposed_);
        if (exposed_ && o == panel_ && e->type() == QEvent::Paint && !answered_ &&
            panel_->color() == QColor(Qt::white)) {
            answered_ = true;
            std::printf("idle_ms %.2f\nanswered_ms %.2f\n", idleAt_, MillisSince(exposed_));
            std::fflush(stdout);
            // The flow that waits may be held by a silent site for half a
            // minute: the probe has its figure and ends here.
            std::_Exit(0);
        }
        return false;
    }

    ~HoverWatch() override {
        if (mover_.joinable()) mover_.join();
    }

private:
    QWidget* window_;
    quilo::ActionPanel* panel_;
    long long exposed_ = 0;
    double idleAt_ = -1;
    bool answered_ = false;
    std::thread mover_;
};
#else
// The floor: the backdrop picture decoded from the same resource and shown at
// the launcher's main panel position, and five labels with the panels' texts.
class Floor : public QWidget {
public:
    Floor() : backdrop_(QStringLiteral(":/images/backdrop.png")) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setFixedSize(700, 520);
        const char* texts[] = {"Start Quillon\u2122", "View Quick Start Guide", "View PDF Manual",
                               "Start Vorizor Odedizu", "Go to www.marrowby.com"};
        const int tops[] = {131, 202, 275, 347, 418};
        for (int i = 0; i < 5; ++i) {
            auto* label = new QLabel(QString::fromUtf8(texts[i]), this);
            label->setGeometry(8 + 311 + 52, 21 + tops[i], 310, 51);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(128, 0, 0));
        painter.drawPixmap(8, 21, backdrop_);
    }

private:
    QPixmap backdrop_;
};
#endif

class ExposeWatch : public QObject {
public:
    ExposeWatch(long long start, bool hover) : start_(start), hover_(hover) {}
    std::function<void(long long)> onExposed;

    bool eventFilter(QObject* o, QEvent* e) override {
        if (!done_ && e->type() == QEvent::Expose && static_cast<QWindow*>(o)->isExposed()) {
            done_ = true;
            const long long now = NowMicros();
            std::printf("shown_ms %.2f\n", double(now - start_) / 1000.0);
            // The same moment on the monotonic clock, for matching with a
            // profile recorded with `perf record -k CLOCK_MONOTONIC`.
            std::printf("shown_monotonic %.6f\n",
                        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
            std::fflush(stdout);
            // The window paints and flushes its first frame while it handles
            // this expose; a zero timer fires once that is done.
            QTimer::singleShot(0, [start = start_] {
                std::printf("painted_ms %.2f\n", double(NowMicros() - start) / 1000.0);
                std::printf("painted_monotonic %.6f\n",
                            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
                std::fflush(stdout);
                // PROBE_QUIT_PAINTED=1 ends the run here, for profiling the
                // start alone.
                if (std::getenv("PROBE_QUIT_PAINTED") != nullptr) QCoreApplication::quit();
            });
            if (onExposed) onExposed(now);
            if (!hover_ && std::getenv("PROBE_QUIT_PAINTED") == nullptr) {
                QTimer::singleShot(2000, [] {
                    std::printf("rss_kib %ld\n", ResidentKiB());
                    std::fflush(stdout);
                    // PROBE_SMAPS=<file> keeps the idle mappings for a closer look.
                    if (const char* out = std::getenv("PROBE_SMAPS")) {
                        std::ifstream in("/proc/self/smaps", std::ios::binary);
                        std::ofstream(out, std::ios::binary) << in.rdbuf();
                    }
                    QCoreApplication::quit();
                });
            }
        }
        return false;
    }

private:
    long long start_;
    bool hover_;
    bool done_ = false;
};
}  // namespace

int main(int argc, char** argv) {
    long long start = argc > 1 ? std::stoll(argv[1]) : NowMicros();
    const bool menuHover = argc > 2 && std::strcmp(argv[2], "menuhover") == 0;
    const bool hover = menuHover || (argc > 2 && std::strcmp(argv[2], "hover") == 0);
    // PROBE_STEPS=1: the time of each step of the start, for finding where
    // it goes.
    const bool steps = std::getenv("PROBE_STEPS") != nullptr;
    auto step = [&](const char* name) {
        if (steps) std::printf("step %-12s %.2f\n", name, double(NowMicros() - start) / 1000.0);
    };
    step("main");
#ifdef QUILO_PROBE
    quilo::HostPlatform host;
    quilo::SetPlatform(&host);
    quilo::StartupWarmUp warmUp;
    quilo::QuiloApplication app(argc, argv);
    step("appobject");
    warmUp.ApplicationMade();
    step("application");
    quilo::LauncherDialogs dialogs;
    quilo::SetDialogService(&dialogs);
    quilo::PrepareApplication();
    step("fonts");
    auto window = std::make_unique<quilo::TMainForm>("");
    step("window");
#else
    QApplication app(argc, argv);
    step("application");
    if (hover) {
        std::fprintf(stderr, "hover needs the launcher probe\n");
        return 2;
    }
    auto window = std::make_unique<Floor>();
    step("window");
#endif
    window->setAttribute(Qt::WA_NativeWindow);
    ExposeWatch watch(start, hover);
#ifdef QUILO_PROBE
    std::unique_ptr<HoverWatch> hoverWatch;
    if (hover) {
        auto* panel = window->findChild<quilo::ActionPanel*>(QStringLiteral("pn1"));
        if (!panel) {
            std::fprintf(stderr, "no panel pn1\n");
            return 2;
        }
        WarpPointer(0, 0);  // outside the centred window
        hoverWatch = std::make_unique<HoverWatch>(window.get(), panel);
        panel->installEventFilter(hoverWatch.get());
        window->installEventFilter(hoverWatch.get());
        if (menuHover) {
            QWidget* form = window.get();
            watch.onExposed = [&hoverWatch, form](long long) {
                QTimer::singleShot(300, form, [&hoverWatch, form] {
                    auto* command = form->findChild<QAction*>(QStringLiteral("CheckforQuiloexeprogramupdate1"));
                    if (!command) {
                        std::fprintf(stderr, "no update command\n");
                        std::_Exit(2);
                    }
                    hoverWatch->Exposed(NowMicros());
                    command->trigger();
                });
            };
        } else {
            watch.onExposed = [&hoverWatch](long long at) { hoverWatch->Exposed(at); };
        }
    }
#endif
    window->show();
    step("show");
    // Installed after the show, so this filter sees the expose before the
    // launcher's own (the one installed last is asked first) and its zero
    // timer is queued ahead of the start-up work the launcher queues there:
    // the painted figure is the frame alone, as for the floor.
    window->windowHandle()->installEventFilter(&watch);
    int rc = app.exec();
#ifdef QUILO_PROBE
    hoverWatch.reset();
    window.reset();
    quilo::SetDialogService(nullptr);
    quilo::SetPlatform(nullptr);
#endif
    return rc;
}
