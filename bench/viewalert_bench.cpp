// Speed of the message viewer: the rich-text reader on about 5 MB of
// text-heavy rich text (target at least 200 MB/s), and the real viewer on a
// folder of 1,000 saved messages of a few KB with one small PNG each:
// opening it (listing, sorting, showing the newest) and stepping with "<"
// and ">" through 100 of them, each step painted (target under 16 ms a
// step). Then single messages that are hard on it: one word of 1 MiB and
// of 32 MiB, and 32 MiB of paragraphs, each opened and painted within 1 s;
// the rest of a long message is added and laid out afterwards, and the
// longest turn of the event loop meanwhile is the counter "worst_turn_ms",
// the memory taken above what was resident before "peak_mb". Last, 24 PNG
// pictures of 5600 x 5600 pixels (the memory taken above the idle viewer,
// "peak_mb", at most 200 MB). Runs under the offscreen platform in a
// temporary folder.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextDocument>
#include <QTextEdit>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ProcessMemory.h"
#include "TestPlatform.h"
#include "messages/RtfReader.h"
#include "messages/fmViewAlert.h"
#include "widgets/Widgets.h"

namespace fs = std::filesystem;
using quilo::bench::StatusKiB;

namespace {

// One paragraph of prose as a word processor writes it: mostly plain text,
// a bold and an italic stretch, accented letters as code-page escapes, a
// Unicode character with its stand-in, and now and then a link.
std::string Paragraph(int i) {
    std::string p = "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22 ";
    p += "Quillon looks at the draws of your lottery from many sides at once, and the ";
    p += "{\\b new filters} in this release make it quicker to narrow a large field down to ";
    p += "the few combinations you want to play. Users in Qu\\'e9bec and M\\'fcnchen wrote to ";
    p += "say that the {\\i wheel reports} now print on one page, and the price stays at ";
    p += "\\u8364? 39 for the year. ";
    if (i % 8 == 0) p += "See https://www.example.com/news/" + std::to_string(i) + " for the details. ";
    p += "Thank you for your letters; we read every one of them and answer as soon as we can.";
    p += "\\par\r\n";
    return p;
}

const std::string& BigRtf() {
    static const std::string rtf = [] {
        std::string s = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset0 "
                        "Calibri;}{\\f1\\fswiss Tahoma;}}{\\colortbl ;\\red0\\green0\\blue255;}"
                        "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1\r\n";
        for (int i = 0; s.size() < 5u * 1000u * 1000u; ++i) s += Paragraph(i);
        s += "}";
        return s;
    }();
    return rtf;
}

void BM_ReadRtf(benchmark::State& state) {
    const std::string& rtf = BigRtf();
    for (auto _ : state) {
        quilo::RtfDocument doc = quilo::ReadRtf(rtf);
        benchmark::DoNotOptimize(doc.text.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(rtf.size()));
    state.counters["bytes"] = double(rtf.size());
}
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond);

std::string SmallPng() {
    QImage image(48, 32, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(255, 204, 51));
    p.setPen(QColor(128, 0, 0));
    p.drawEllipse(4, 4, 40, 24);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A folder of 1,000 saved messages, a few KB each with one PNG, saved on
// 250 different days.
class MessageFolder {
public:
    MessageFolder() {
        folder_ = platform_.Root() + "msgs/";
        fs::create_directories(folder_);
        static const char* digits = "0123456789abcdef";
        std::string hex;
        for (unsigned char b : SmallPng()) {
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        using namespace std::chrono;
        const sys_days first = year_month_day{year{2020}, January, day{1}};
        for (int i = 0; i < 1000; ++i) {
            std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}{\\colortbl;\\red128\\green0\\blue0;}"
                              "\\qc\\b\\fs32\\cf1 Message " + std::to_string(i) + "\\par\\pard\\plain\\fs20 ";
            rtf += "{\\pict\\pngblip\\picwgoal720\\pichgoal480 " + hex + "}\\par ";
            for (int k = 0; k < 6; ++k) rtf += Paragraph(i + k);
            rtf += "}|Parameters|1/1/2020,30,\"News " + std::to_string(i) + "\"";
            const std::string path = platform_.WriteFile("msgs/m" + std::to_string(i) + ".rtf", rtf);
            fs::last_write_time(path, file_clock::from_sys(system_clock::time_point(first + days{i / 4} + hours(12))));
        }
    }
    const std::string& Folder() const { return folder_; }

private:
    quilo::test::TestPlatform platform_;
    std::string folder_;
};

MessageFolder& Folder() {
    static MessageFolder folder;
    return folder;
}

void BM_ViewerOpen(benchmark::State& state) {
    const std::string& folder = Folder().Folder();
    for (auto _ : state) {
        quilo::TViewAlertForm form;
        form.Open(folder);
        form.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.Messages().Count());
        state.counters["messages"] = form.Messages().Count();
    }
}
BENCHMARK(BM_ViewerOpen)->Unit(benchmark::kMillisecond);

// One iteration is one step; the steps go 100 messages back from the
// newest, then 100 forward, and so on.
void BM_ViewerStep(benchmark::State& state) {
    quilo::TViewAlertForm form;
    form.Open(Folder().Folder());
    form.show();
    QApplication::processEvents();
    auto* prev = form.findChild<QPushButton*>(QStringLiteral("btnPrev"));
    auto* next = form.findChild<QPushButton*>(QStringLiteral("BtnNext"));
    if (!prev || !next) {
        state.SkipWithError("the viewer has no step buttons");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        QPushButton* button = (step / 100) % 2 == 0 ? prev : next;
        button->click();
        QApplication::processEvents();
        ++step;
    }
    state.counters["shown"] = form.Messages().Current();
}
BENCHMARK(BM_ViewerStep)->Unit(benchmark::kMillisecond)->Iterations(400);

// Starts a new peak: the kernel's high-water mark is set to what is resident now.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// One saved message in a folder of its own.
class OneMessage {
public:
    explicit OneMessage(const std::string& rtf) {
        folder_ = platform_.Root() + "one/";
        fs::create_directories(folder_);
        platform_.WriteFile("one/m.rtf", rtf);
    }
    const std::string& Folder() const { return folder_; }

private:
    quilo::test::TestPlatform platform_;
    std::string folder_;
};

// Opens the viewer on a folder and paints it; then turns the event loop
// until the document is laid out to its end, noting the longest turn.
void OpenAndLayOut(benchmark::State& state, const std::string& folder) {
    double worst = 0;
    long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long idle = StatusKiB("VmRSS:");
        ResetPeak();
        state.ResumeTiming();
        quilo::TViewAlertForm form;
        form.Open(folder);
        form.show();
        QApplication::processEvents();
        state.PauseTiming();
        auto* edit = form.findChild<QTextEdit*>(QStringLiteral("rtfEdit"));
        QTextDocument* doc = edit ? edit->document() : nullptr;
        QElapsedTimer all;
        all.start();
        qreal height = -1;
        int still = 0;
        while (doc && still < 20 && all.elapsed() < 120000) {
            QElapsedTimer turn;
            turn.start();
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            worst = std::max(worst, double(turn.nsecsElapsed()) / 1e6);
            const qreal h = doc->documentLayout()->documentSize().height();
            still = h == height ? still + 1 : 0;
            height = h;
        }
        state.counters["laid_out_ms"] = double(all.elapsed());
        peak = std::max(peak, StatusKiB("VmHWM:") - idle);
        state.ResumeTiming();
    }
    state.counters["worst_turn_ms"] = worst;
    state.counters["peak_mb"] = double(peak) / 1024.0;
}

void BM_ViewerOpenLongWord(benchmark::State& state) {
    const std::size_t size = std::size_t(state.range(0)) * 1024 * 1024;
    std::string rtf = "{\\rtf1 ";
    rtf.append(size, 'x');
    rtf += "}";
    OneMessage message(rtf);
    OpenAndLayOut(state, message.Folder());
}
BENCHMARK(BM_ViewerOpenLongWord)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(3);

// 32 MiB of paragraphs: of prose (Arg 0: 60 letters each, about 500,000),
// and of nothing (Arg 1: "\par " alone, about 6.7 million).
void BM_ViewerOpenManyParagraphs(benchmark::State& state) {
    const std::string paragraph =
        state.range(0) == 0 ? "word word word word word word word word word word word word\\par " : "\\par ";
    std::string rtf = "{\\rtf1 ";
    while (rtf.size() + paragraph.size() < (32u << 20)) rtf += paragraph;
    rtf += "}";
    OneMessage message(rtf);
    OpenAndLayOut(state, message.Folder());
}
BENCHMARK(BM_ViewerOpenManyParagraphs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ViewerManyPictures(benchmark::State& state) {
    std::string png;
    {
        QImage image(5600, 5600, QImage::Format_RGB32);
        image.fill(QColor(40, 90, 160));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        png = bytes.toStdString();
    }
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : png) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < 24; ++i) rtf += "Picture " + std::to_string(i) + " {\\pict\\pngblip " + hex + "}\\par ";
    rtf += "}";
    OneMessage message(rtf);
    long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<quilo::TViewAlertForm>();
        form->show();
        QApplication::processEvents();
        const long idle = StatusKiB("VmRSS:");
        ResetPeak();
        state.ResumeTiming();
        form->Open(message.Folder());
        QApplication::processEvents();
        form->repaint();
        state.PauseTiming();
        peak = std::max(peak, StatusKiB("VmHWM:") - idle);
        form.reset();
        state.ResumeTiming();
    }
    state.counters["peak_mb"] = double(peak) / 1024.0;
}
BENCHMARK(BM_ViewerManyPictures)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quilo::RegisterFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
