// Start-up probe: shows either the launcher's main window (on the
// installation that holds this executable) or, built as the baseline, an
// empty frameless Qt window of the same size; prints how long after the
// moment given in argv[1] (CLOCK_REALTIME in microseconds, taken by the
// harness just before it started this process) the window was first exposed,
// then idles for two seconds and prints the resident memory.
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#ifdef QUILO_PROBE
#include "app/Launcher.h"
#include "app/QuiloApplication.h"
#include "app/fmMain.h"
#include "platform/host/HostPlatform.h"
#include "app/LauncherDialogs.h"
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

class ExposeWatch : public QObject {
public:
    explicit ExposeWatch(long long start) : start_(start) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!done_ && e->type() == QEvent::Expose && static_cast<QWindow*>(o)->isExposed()) {
            done_ = true;
            std::printf("shown_ms %.2f\n", double(NowMicros() - start_) / 1000.0);
            QTimer::singleShot(2000, [] {
                std::printf("rss_kib %ld\n", ResidentKiB());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    long long start_;
    bool done_ = false;
};
}  // namespace

int main(int argc, char** argv) {
    long long start = argc > 1 ? std::stoll(argv[1]) : NowMicros();
#ifdef QUILO_PROBE
    quilo::HostPlatform host;
    quilo::SetPlatform(&host);
    quilo::QuiloApplication app(argc, argv);
    quilo::LauncherDialogs dialogs;
    quilo::SetDialogService(&dialogs);
    quilo::PrepareApplication();
    auto window = std::make_unique<quilo::TMainForm>("");
#else
    QApplication app(argc, argv);
    auto window = std::make_unique<QWidget>();
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window->setFixedSize(700, 520);
#endif
    window->setAttribute(Qt::WA_NativeWindow);
    ExposeWatch watch(start);
    window->windowHandle()->installEventFilter(&watch);
    window->show();
    int rc = app.exec();
#ifdef QUILO_PROBE
    window.reset();
    quilo::SetDialogService(nullptr);
    quilo::SetPlatform(nullptr);
#endif
    return rc;
}
