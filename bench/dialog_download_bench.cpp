// Download throughput of an installer with the progress window shown, as the
// upgrade downloads it, against the curl tool. The time runs from the moment
// the window is up to the last byte (connection and TLS handshake included,
// as in curl's own figure).
//
// Starts the local maker site (tools/site) over a folder holding one file of
// random bytes (16 MiB unless given in MiB as the first argument), then
// alternates, for a number of rounds (second argument, default 15): a
// thttpAccess::GetFile of the file while a TdlProgressForm is shown and fed
// by the same progress callback the upgrade uses (every report moves the bar
// and lets Qt handle pending events), and the curl tool fetching the same
// file into /dev/null. Prints the median throughput of each and the ratio.
// Runs under the offscreen platform unless QT_QPA_PLATFORM says otherwise
// (run it under Xvfb with QT_QPA_PLATFORM=xcb to count real drawing).
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CurlBaseline.h"
#include "MakerSite.h"
#include "TestPlatform.h"
#include "net/WebAccess.h"
#include "net/fmDlProgress.h"
#include "platform/host/EventLoopWait.h"
#include "widgets/Widgets.h"

using quilo::bench::CurlSeconds;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quilo::RegisterFonts();
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
    const std::size_t bytes = mib * 1024 * 1024;

    quilo::test::TestPlatform platform;
    // The download waits as in the program: the window's event loop turns.
    quilo::test::TestPlatform::SetWaiter(&quilo::WaitTurningEvents, &quilo::WakeEventLoop);
    platform.WriteFile("site/exes/setup.run", quilo::bench::RandomBytes(bytes));
    // Serves the folder on 127.0.0.1 and points the transport's trust at it.
    quilo::test::MakerSite site(platform.Root() + "site");
    const std::string& caFile = site.CaFile();
    const std::string location = site.Host() + "/exes/setup.run";

    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        {
            quilo::thttpAccess web(site.Host(), "", "");
            quilo::TdlProgressForm dialog;
            dialog.InitProgress("Quillon Start Program", "setup.run", static_cast<std::uint32_t>(bytes));
            dialog.SetDownloadColours();
            dialog.Show();
            QCoreApplication::processEvents();
            // The window is up; from here on it is the download that counts.
            const auto t0 = std::chrono::steady_clock::now();
            web.OnProgress = [&dialog](const std::string&, std::uint32_t pos, std::uint32_t, bool& cancel) {
                dialog.SetPosition(pos);
                cancel = dialog.Cancelled();
            };
            const std::string body = web.GetFile(location);
            web.OnProgress = nullptr;
            const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
            if (body.size() != bytes) {
                std::fprintf(stderr, "download failed (%zu bytes)\n", body.size());
                return 1;
            }
            ours.push_back(dt.count());
        }
        QCoreApplication::processEvents();
        const double curl = CurlSeconds("https://" + location, caFile, bytes);
        if (curl <= 0) {
            std::fprintf(stderr, "curl download failed\n");
            return 1;
        }
        theirs.push_back(curl);
    }

    std::printf("platform: %s, file: %zu MiB, rounds: %d\n", qgetenv("QT_QPA_PLATFORM").constData(), mib, rounds);
    quilo::bench::PrintComparison("download with the progress window:", ours, theirs, bytes);
    return 0;
}
