// How the message viewer copes with large messages: for each message, the
// time until the viewer shows it ("open_ms": opened, shown and painted), the
// longest single turn of the event loop while the rest is added and laid
// out ("worst_turn_ms": the longest the window keeps the user waiting), the
// time until the layout stops growing ("laid_out_ms"), and the peak
// resident memory of the process while it opens and lays out the message
// ("peak_mb"; "idle_mb" is what was resident just before the opening).
//
// Each message runs in a process of its own, so that the peak of one does
// not hide that of the next:
//
//   viewer_layout_bench [--limit SECONDS] [--show-turns MS] [--resize] [message...]
//
// runs the named messages (all when none are named), each in a child
// process, and prints a line per message (and, with --show-turns, each
// turn of the event loop longer than MS milliseconds; with --resize, the
// longest turn while the message is laid out again after the window was
// made 100 pixels wider once it was laid out). The messages are generated here:
//   table         a table of 1,000 rows of 20 cells with borders (as draw
//                 results come), a line of text before and after it
//   tables10      ten such tables one after another (200,000 cells)
//   table300      a table of 300 rows of 10 cells
//   textcells     a table of 200 rows of 4 cells of 2,000 bytes of prose
//   empty         32 MiB of "\par " alone (about 6.7 million paragraphs)
//   empty200k     200,000 empty paragraphs
//   prose         32 MiB of paragraphs of 60 letters (about 500,000)
// The layout is given up on after --limit seconds (default 60); the line
// then says so. Runs under the offscreen platform in a temporary folder.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextDocument>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProcessMemory.h"
#include "TestPlatform.h"
#include "messages/RichEditURL.h"
#include "messages/fmViewAlert.h"
#include "widgets/Widgets.h"

namespace fs = std::filesystem;
using quilo::bench::StatusKiB;

namespace {

const char* const kMessages[] = {"table", "tables10", "table300", "textcells", "empty", "empty200k", "prose"};

// A table of draw results: a row of headings, then a row a draw (its
// number, its date and the numbers drawn), every cell boxed.
std::string Table(int rows, int cells, int serial) {
    std::string row = "\\trowd\\trgaph60\\trleft0";
    for (int k = 1; k <= cells; ++k)
        row += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
               "\\clbrdrr\\brdrs\\brdrw10\\cellx" + std::to_string(900 + (k - 1) * 400);
    std::string rtf;
    for (int r = 0; r < rows; ++r) {
        rtf += row + "\\pard\\intbl\\ql ";
        for (int k = 0; k < cells; ++k) {
            if (r == 0) rtf += k == 0 ? "{\\b Draw}" : "{\\b N" + std::to_string(k) + "}";
            else if (k == 0) rtf += std::to_string(serial + r);
            else rtf += std::to_string((r * 7 + k * 13) % 49 + 1);
            rtf += "\\cell ";
        }
        rtf += "\\row\r\n";
    }
    return rtf;
}

std::string Message(const std::string& name) {
    const std::string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Tahoma;}}\\f0\\fs20 ";
    if (name == "table" || name == "table300") {
        const bool big = name == "table";
        return head + "Results of the last draws\\par " + Table(big ? 1000 : 300, big ? 20 : 10, 1) +
               "\\pard Good luck with the next draw.\\par }";
    }
    if (name == "textcells") {
        std::string prose;
        while (prose.size() < 2000) prose += "the numbers drawn this week were kept in the table ";
        std::string rtf = head + "Notes\\par ";
        for (int r = 0; r < 200; ++r) {
            rtf += "\\trowd\\cellx2200\\cellx4400\\cellx6600\\cellx8800\\pard\\intbl ";
            for (int k = 0; k < 4; ++k) rtf += prose + "\\cell ";
            rtf += "\\row\r\n";
        }
        return rtf + "\\pard The end.\\par }";
    }
    if (name == "tables10") {
        std::string rtf = head;
        for (int t = 0; t < 10; ++t)
            rtf += "\\pard Block " + std::to_string(t + 1) + "\\par " + Table(1000, 20, t * 1000);
        return rtf + "\\pard The end.\\par }";
    }
    std::string paragraph;
    std::size_t size = 32u << 20;
    if (name == "empty") paragraph = "\\par ";
    else if (name == "empty200k") paragraph = "\\par ", size = 7 + 200000 * 5 + 1;
    else if (name == "prose") paragraph = "word word word word word word word word word word word word\\par ";
    else return std::string();
    std::string rtf = "{\\rtf1 ";
    rtf.reserve(size + 64);
    while (rtf.size() + paragraph.size() < size + 1) rtf += paragraph;
    return rtf + "}";
}


// Opens the viewer on one message and turns the event loop until its
// layout has stopped growing; prints the figures.
int RunOne(const std::string& name, double limitSeconds, double showTurns, bool resize) {
    quilo::test::TestPlatform platform;
    const std::string folder = platform.Root() + "one/";
    fs::create_directories(folder);
    {
        const std::string rtf = Message(name);
        if (rtf.empty()) {
            std::fprintf(stderr, "unknown message %s\n", name.c_str());
            return 2;
        }
        platform.WriteFile("one/m.rtf", rtf);
    }
    quilo::TViewAlertForm form;
    QApplication::processEvents();
    const long idle = StatusKiB("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts from here

    QElapsedTimer clock;
    clock.start();
    form.Open(folder);
    form.show();
    QApplication::processEvents();
    form.repaint();
    const double openMs = double(clock.nsecsElapsed()) / 1e6;

    auto* edit = form.findChild<quilo::TRichEditURL*>(QStringLiteral("rtfEdit"));
    if (!edit) return 2;
    // The layout's size as it grows, without asking for the rest to be laid
    // out (documentSize() would lay out all at once).
    double lastGrowth = openMs;
    QSizeF size;
    QObject::connect(edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                     [&](const QSizeF& s) {
                         if (s != size) lastGrowth = double(clock.nsecsElapsed()) / 1e6;
                         size = s;
                     });
    double worst = 0;
    bool done = false;
    while (clock.elapsed() < qint64(limitSeconds * 1000)) {
        QElapsedTimer turn;
        turn.start();
        QApplication::processEvents(QEventLoop::AllEvents);
        const double ms = double(turn.nsecsElapsed()) / 1e6;
        worst = std::max(worst, ms);
        if (showTurns > 0 && ms > showTurns)
            std::fprintf(stderr, "%s: turn of %.1f ms at %.0f ms\n", name.c_str(), ms, double(clock.nsecsElapsed()) / 1e6);
        const double now = double(clock.nsecsElapsed()) / 1e6;
        if (!edit->Loading() && now - lastGrowth > 2000) {
            done = true;
            break;
        }
        if (ms < 1) QThread::usleep(500);
    }
    // Made wider once laid out, the text area is laid out again: the longest
    // turn until that layout has stopped changing.
    const double laidOut = done ? lastGrowth : double(clock.elapsed());
    double resizeWorst = -1;
    if (done && resize) {
        // The window system's resize event is handled in a turn of its
        // own: the resize (sent at once to a shown window) is one.
        QElapsedTimer turn;
        turn.start();
        form.resize(form.width() + 100, form.height());
        resizeWorst = double(turn.nsecsElapsed()) / 1e6;
        lastGrowth = double(clock.nsecsElapsed()) / 1e6;
        for (;;) {
            QElapsedTimer turn;
            turn.start();
            QApplication::processEvents(QEventLoop::AllEvents);
            const double ms = double(turn.nsecsElapsed()) / 1e6;
            resizeWorst = std::max(resizeWorst, ms);
            if (double(clock.nsecsElapsed()) / 1e6 - lastGrowth > 2000) break;
            if (ms < 1) QThread::usleep(500);
        }
    }
    const long peak = StatusKiB("VmHWM:");
    std::printf("%-10s open_ms %8.1f  worst_turn_ms %8.1f  laid_out_ms %9.1f%s  height_px %10.0f  "
                "idle_mb %6.1f  peak_mb %7.1f\n",
                name.c_str(), openMs, worst, laidOut,
                done ? "" : " (not laid out)", size.height(), double(idle) / 1024.0, double(peak) / 1024.0);
    if (resizeWorst >= 0) std::printf("%-10s resized: worst_turn_ms %8.1f\n", name.c_str(), resizeWorst);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    double limit = 60;
    double showTurns = 0;
    bool resize = false;
    std::vector<std::string> names;
    bool child = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--limit") == 0 && i + 1 < argc) limit = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--show-turns") == 0 && i + 1 < argc) showTurns = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--child") == 0) child = true;
        else if (std::strcmp(argv[i], "--resize") == 0) resize = true;
        else names.emplace_back(argv[i]);
    }
    if (child && names.size() == 1) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        int qtArgc = 1;
        char* qtArgv[] = {argv[0], nullptr};
        QApplication app(qtArgc, qtArgv);
        quilo::RegisterFonts();
        return RunOne(names.front(), limit, showTurns, resize);
    }
    if (names.empty()) names.assign(std::begin(kMessages), std::end(kMessages));
    int status = 0;
    for (const std::string& name : names) {
        const std::string limitText = std::to_string(limit), turnsText = std::to_string(showTurns);
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/proc/self/exe", argv[0], "--child", "--limit", limitText.c_str(), "--show-turns",
                  turnsText.c_str(), resize ? "--resize" : "--child", name.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int wstatus = 0;
        struct rusage usage {};
        if (pid < 0 || wait4(pid, &wstatus, 0, &usage) < 0 || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) {
            std::printf("%-10s failed\n", name.c_str());
            status = 1;
        } else {
            std::printf("%-10s cpu_s %6.1f  max_rss_mb %7.1f\n", name.c_str(),
                        double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
                        double(usage.ru_maxrss) / 1024.0);
        }
        std::fflush(stdout);
    }
    return status;
}
