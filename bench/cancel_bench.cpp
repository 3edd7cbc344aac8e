// How soon Cancel in the download window ends a download whose server has
// stopped sending: the upgrade's download (its progress and waiting
// callbacks, the real TdlProgressForm) of a file whose first bytes come and
// then nothing (the local maker site's stall). Once the first bytes are on
// the bar and the site has been silent for 200 ms, Cancel is clicked; the
// figure is the time from the click until the download has returned.
// Rounds (first argument, default 9): prints each and the median. Runs
// under the offscreen platform unless QT_QPA_PLATFORM says otherwise, with
// the transfer waiting as in the program (the window's event loop turns).
#include <QAbstractButton>
#include <QApplication>
#include "widgets/GradientWidgets.h"
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "MakerSite.h"
#include "TestPlatform.h"
#include "net/WebAccess.h"
#include "forms/fmDlProgress.h"
#include "platform/host/EventLoopWait.h"
#include "widgets/Widgets.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quilo::RegisterFonts();
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;

    quilo::test::TestPlatform platform;
    quilo::test::TestPlatform::SetWaiter(&quilo::WaitTurningEvents, &quilo::WakeEventLoop);
    platform.WriteFile("site/exes/setup.run", std::string(1024 * 1024, 'i'));

    using Clock = std::chrono::steady_clock;
    std::vector<double> figures;
    for (int round = 0; round < rounds; ++round) {
        // A site of its own each round: a stalled answer holds one of the
        // server's threads until the server stops.
        quilo::test::MakerSite site(platform.Root() + "site", quilo::site::Fault::Stall);
        const std::string location = site.Host() + "/exes/setup.run";
        quilo::thttpAccess web(site.Host(), "", "");
        quilo::TdlProgressForm dialog;
        dialog.InitProgress("Quillon Start Program", "setup.run", 1024 * 1024);
        dialog.SetDownloadColours();
        dialog.Show();
        web.OnProgress = [&dialog](const std::string&, std::uint32_t pos, std::uint32_t, bool& cancel) {
            dialog.SetPosition(pos);
            cancel = dialog.Cancelled();
        };
        web.OnWaiting = [&dialog](bool& cancel) { cancel = dialog.Cancelled(); };
        auto* bar = dialog.findChild<quilo::LevelProgressBar*>(QStringLiteral("pbar"));
        auto* cancelButton = dialog.findChild<QAbstractButton*>(QStringLiteral("btnCancel"));
        if (!bar || !cancelButton) {
            std::fprintf(stderr, "the download window has no bar or Cancel button\n");
            return 1;
        }
        Clock::time_point firstBytes{}, clicked{};
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            if (clicked != Clock::time_point{} || bar->value() == 0) return;
            if (firstBytes == Clock::time_point{}) firstBytes = Clock::now();
            if (Clock::now() - firstBytes < std::chrono::milliseconds(200)) return;
            clicked = Clock::now();
            cancelButton->click();
        });
        poll.start();
        const std::string body = web.GetFile(location);
        const Clock::time_point returned = Clock::now();
        poll.stop();
        if (!body.empty() || web.LastResult().status != quilo::WebStatus::Cancelled || clicked == Clock::time_point{}) {
            std::fprintf(stderr, "round %d: the download did not end as a cancel (%s)\n", round,
                         quilo::WebStatusName(web.LastResult().status));
            return 1;
        }
        figures.push_back(std::chrono::duration<double, std::milli>(returned - clicked).count());
        std::printf("round %d: cancel answered after %.1f ms\n", round, figures.back());
    }
    std::sort(figures.begin(), figures.end());
    std::printf("cancel in a stalled download: median %.1f ms, max %.1f ms (%d rounds)\n",
                figures[figures.size() / 2], figures.back(), rounds);
    return 0;
}
