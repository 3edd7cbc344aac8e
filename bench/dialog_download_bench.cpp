// Download throughput of an installer with the progress window shown, as the
// upgrade downloads it, against the curl tool. The time runs from the moment
// the window is up to the last byte (connection and TLS handshake included,
// as in curl's own figure).
//
// Starts the local maker site (tools/site) over a folder holding one file of
// random bytes (16 MiB unless given in MiB as the first argument), then
// alternates, for a number of rounds (second argument, default 15): a
// thttpAccess::GetFile of the file while a TdlProgressForm is shown and fed
// by the same callbacks the upgrade uses (the progress callback moves the
// bar and reads Cancel, the hold callback reads Pause), and the curl tool
// fetching the same file into /dev/null. Prints the median throughput of
// each and the ratio.
//
// With a third argument, "contact" or "about", every round downloads twice
// (the two taking turns at going first), once as above and once with a box
// of the main window open over a stand-in
// main window (700 by 520, shown in both) while the download runs: the
// Contact Us box (the task dialog of the dialog service, as the main
// window's link opens it) or the About box. The box is opened from a timer
// once the download window is up, and closed as soon as the last byte has
// been shown. Both downloads are timed from the window being up to the last
// byte shown in the window; printed are both throughputs, their ratio and
// how much of the file came while the box was open.
//
// Runs under the offscreen platform unless QT_QPA_PLATFORM says otherwise
// (run it under Xvfb with QT_QPA_PLATFORM=xcb to count real drawing).
#include <QApplication>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CurlBaseline.h"
#include "MakerSite.h"
#include "TestPlatform.h"
#include "net/WebAccess.h"
#include "forms/fmDlProgress.h"
#include "platform/host/EventLoopWait.h"
#include "support/ContactInfo.h"
#include "forms/fmAbout.h"
#include "forms/fmTaskDialog.h"
#include "widgets/Widgets.h"

using quilo::bench::CurlSeconds;
using quilo::bench::Median;
using Clock = std::chrono::steady_clock;

namespace {

enum class Box { None, Contact, About };

// The boxes of the main window as the program shows them; the owner is the
// stand-in main window, made active before each box opens.
class BenchDialogs : public quilo::QtDialogService {
public:
    explicit BenchDialogs(QWidget* main) : main_(main) {}
    std::unique_ptr<quilo::ProgressDialog> CreateProgressDialog() override { return nullptr; }
    void ViewMessages(const std::string&) override {}
    void ViewTextFile(const std::string&, const std::string&) override {}

protected:
    QWidget* FallbackOwner() override { return main_; }

private:
    QWidget* main_;
};

struct Round {
    double seconds = 0;       // window up to the last byte shown
    double boxFraction = 0;   // of the file that came while the box was open
    bool boxOverMain = true;  // the box was modal to the main window alone (window-modal)
};

// One download with the progress window, as the upgrade does it; with a box
// opened over the main window while it runs.
Round Download(const std::string& location, std::size_t bytes, QWidget& main, Box box,
               const QPixmap& backdrop) {
    Round round;
    quilo::thttpAccess web(location.substr(0, location.find('/')), "", "");
    quilo::TdlProgressForm dialog;
    dialog.InitProgress("Quillon Start Program", "setup.run", static_cast<std::uint32_t>(bytes));
    dialog.SetDownloadColours();
    dialog.Show();
    QCoreApplication::processEvents();
    // The window is up; from here on it is the download that counts.
    const auto t0 = Clock::now();
    auto tLast = t0;
    bool boxSeen = false;
    std::uint32_t boxFrom = 0;
    QPointer<QWidget> openBox;
    web.OnProgress = [&](const std::string&, std::uint32_t pos, std::uint32_t, bool& cancel) {
        dialog.SetPosition(pos);
        cancel = dialog.Cancelled();
        if (box != Box::None && !boxSeen) {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &dialog) {
                boxSeen = true;
                boxFrom = pos;
                openBox = modal;
                round.boxOverMain = modal->windowModality() == Qt::WindowModal && modal->parentWidget() &&
                                    modal->parentWidget()->window() == &main;
            }
        }
        if (pos == bytes) {
            tLast = Clock::now();
            // The box is closed once the last byte has been shown (its own
            // loop then ends and the download's wait comes back).
            if (openBox) QTimer::singleShot(0, openBox.data(), [b = openBox] { if (b) b->close(); });
        }
    };
    web.OnWaiting = [&dialog](bool& cancel) { cancel = dialog.Cancelled(); };
    web.OnHold = [&dialog] { return dialog.Paused(); };
    bool boxRan = false;
    if (box != Box::None) {
        // Opened from a timer, as a click on the main window would, while
        // the download's wait turns the event loop.
        QTimer::singleShot(0, &main, [&] {
            main.activateWindow();
            QCoreApplication::processEvents();
            boxRan = true;
            if (box == Box::Contact)
                quilo::ShowContactInfo();
            else
                quilo::ShowAbout(&main, backdrop);
        });
    }
    const std::string body = web.GetFile(location);
    web.OnProgress = nullptr;
    web.OnWaiting = nullptr;
    web.OnHold = nullptr;
    if (body.size() != bytes || tLast == t0 || (box != Box::None && (!boxRan || !boxSeen))) {
        std::fprintf(stderr, "download failed (%zu bytes, box opened %d, seen %d)\n", body.size(), boxRan, boxSeen);
        std::exit(1);
    }
    round.seconds = std::chrono::duration<double>(tLast - t0).count();
    if (box != Box::None) round.boxFraction = 1.0 - static_cast<double>(boxFrom) / static_cast<double>(bytes);
    return round;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quilo::RegisterFonts();
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
    const Box box = argc > 3 && std::strcmp(argv[3], "contact") == 0 ? Box::Contact
                    : argc > 3 && std::strcmp(argv[3], "about") == 0 ? Box::About
                                                                       : Box::None;
    if (argc > 3 && box == Box::None) {
        std::fprintf(stderr, "usage: %s [MiB] [rounds] [contact|about]\n", argv[0]);
        return 2;
    }
    const std::size_t bytes = mib * 1024 * 1024;

    quilo::test::TestPlatform platform;
    // The download waits as in the program: the window's event loop turns.
    quilo::test::TestPlatform::SetWaiter(&quilo::WaitTurningEvents, &quilo::WakeEventLoop);
    platform.WriteFile("site/exes/setup.run", quilo::bench::RandomBytes(bytes));
    // Serves the folder on 127.0.0.1 and points the transport's trust at it.
    quilo::test::MakerSite site(platform.Root() + "site");
    const std::string& caFile = site.CaFile();
    const std::string location = site.Host() + "/exes/setup.run";

    // The stand-in main window the boxes belong to, shown in every round.
    QWidget main;
    main.setWindowTitle(QStringLiteral("Quillon Launcher"));
    main.resize(700, 520);
    BenchDialogs dialogs(&main);
    quilo::SetDialogService(&dialogs);
    if (box != Box::None) main.show();
    QPixmap backdrop(700, 520);
    backdrop.fill(Qt::darkRed);

    std::vector<double> ours, withBox, theirs, fractions;
    bool boxOverMain = true;
    for (int round = 0; round < rounds; ++round) {
        // The two halves take turns at going first: the second download of a
        // round finds the memory the first gave back (the allocator keeps
        // bodies up to 32 MiB once one was freed), which makes it faster.
        const bool boxFirst = box != Box::None && round % 2 == 1;
        for (int half = 0; half < (box != Box::None ? 2 : 1); ++half) {
            if ((half == 0) != boxFirst) {
                ours.push_back(Download(location, bytes, main, Box::None, backdrop).seconds);
            } else {
                const Round r = Download(location, bytes, main, box, backdrop);
                withBox.push_back(r.seconds);
                fractions.push_back(r.boxFraction);
                boxOverMain = boxOverMain && r.boxOverMain;
            }
            QCoreApplication::processEvents();
        }
        const double curl = CurlSeconds("https://" + location, caFile, bytes);
        if (curl <= 0) {
            std::fprintf(stderr, "curl download failed\n");
            return 1;
        }
        theirs.push_back(curl);
    }
    quilo::SetDialogService(nullptr);

    std::printf("platform: %s, file: %zu MiB, rounds: %d\n", qgetenv("QT_QPA_PLATFORM").constData(), mib, rounds);
    quilo::bench::PrintComparison("download with the progress window:", ours, theirs, bytes);
    if (box != Box::None) {
        const double mibs = static_cast<double>(bytes) / (1024.0 * 1024.0);
        const char* name = box == Box::Contact ? "Contact Us" : "About";
        std::printf("%-34s median %.3f s, %.1f MiB/s (%.0f %% of the file came with the box open; %s)\n",
                    (std::string("the same with ") + name + " open:").c_str(), Median(withBox),
                    mibs / Median(withBox), 100.0 * Median(fractions),
                    boxOverMain ? "modal to the main window" : "NOT modal to the main window alone");
        std::printf("with the box / without: %.2f (goal: no loss); with the box / curl: %.2f\n",
                    Median(ours) / Median(withBox), Median(theirs) / Median(withBox));
    }
    return 0;
}
