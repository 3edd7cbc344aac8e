// Cost of re-wrapping the text viewer at a new width: 1 MiB of change notes,
// paragraphs rebuilt once, then wrapped and put into a QPlainTextEdit set up
// like the viewer's text area, against putting the file's own lines into the
// same text area without wrapping. Also the real viewer resized between two
// widths, and the core steps alone. Runs under the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <memory>
#include <string>
#include <vector>

#include "support/TextWrap.h"
#include "forms/viewmemo.h"
#include "widgets/AnsiText.h"

namespace {

// About 1 MiB of change notes in the shape of the real ones: headings,
// underlines, hard-wrapped prose, bullets with indented continuation lines,
// over-long lines and blank lines, CR LF line ends.
const std::string& Notes() {
    static const std::string notes = [] {
        std::string text;
        for (int version = 0; text.size() < (1u << 20); ++version) {
            text += "Version 3." + std::to_string(version) + ".0.4 - December 2026\r\n";
            text += "----------------------------------\r\n\r\n";
            text += "The Start Program now runs on 64-bit editions of Windows 11 24H2 and\r\n"
                    "later without the compatibility settings that some users needed\r\n"
                    "before.\r\n\r\n";
            text += "- The DOS window size you chose under Settings is now put back into\r\n"
                    "  dosbox.conf after every update of the Start Program, so an update\r\n"
                    "  never resets Quillon to a small window.\r\n";
            text += "- Links in the tips now open in your own web browser or e-mail "
                    "program. Other kinds of links are ignored, so a tip can never start a "
                    "program on your computer.\r\n";
            text += "* See http://www.example.com/quillon/change-notes/"
                    "a-rather-long-address-that-does-not-fit.htm for details.\r\n";
            text += "  = kept apart\r\n\r\n";
        }
        return text;
    }();
    return notes;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

QString Joined(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    for (const auto& line : lines) size += line.size() + 1;
    std::string joined;
    joined.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += lines[i];
    }
    return quilo::FromAnsi(joined);
}

// A text area set up like the viewer's, shown at the viewer's size.
struct TextArea {
    QPlainTextEdit edit;
    TextArea() {
        edit.setReadOnly(true);
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(16);
        edit.setFont(font);
        edit.resize(687, 470);
        edit.show();
    }
    void Fill(const QString& text) {
        edit.setUpdatesEnabled(false);
        edit.setPlainText(text);
        edit.setUpdatesEnabled(true);
    }
};

void BM_RewrapIntoTextArea(benchmark::State& state) {
    TextArea area;
    const std::vector<std::string> paragraphs = quilo::RebuildParagraphs(Notes());
    int cols = 60;
    for (auto _ : state) {
        cols = cols == 60 ? 61 : 60;  // a new width every time
        area.Fill(Joined(quilo::WrapParagraphs(paragraphs, cols)));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Notes().size()));
}
BENCHMARK(BM_RewrapIntoTextArea)->Unit(benchmark::kMillisecond);

void BM_BaselineLinesIntoTextArea(benchmark::State& state) {
    TextArea area;
    const std::vector<std::string> lines = SplitLines(Notes());
    for (auto _ : state) area.Fill(Joined(lines));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Notes().size()));
}
BENCHMARK(BM_BaselineLinesIntoTextArea)->Unit(benchmark::kMillisecond);

// The real viewer made narrower and wider by one column's worth each time.
void BM_ViewerResize(benchmark::State& state) {
    std::unique_ptr<quilo::Tviewform> form =
        quilo::CreateTextViewer(nullptr, "Quillon Change Notes", Notes());
    form->resize(700, 520);
    form->show();
    QApplication::processEvents();
    int width = 700;
    for (auto _ : state) {
        width = width == 700 ? 690 : 700;
        form->resize(width, 520);
        QApplication::processEvents();
    }
    state.counters["wraps"] = form->WrapCount();
}
BENCHMARK(BM_ViewerResize)->Unit(benchmark::kMillisecond);

// The real viewer opened on change notes that are one word of 1 MiB or
// 32 MiB without a blank: the time until it has been shown and painted.
void BM_ViewerOpenOneWord(benchmark::State& state) {
    const std::string word(std::size_t(state.range(0)) << 20, 'w');
    for (auto _ : state) {
        std::unique_ptr<quilo::Tviewform> form = quilo::CreateTextViewer(nullptr, "Quillon Change Notes", word);
        form->show();
        form->repaint();
        QApplication::processEvents();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(word.size()));
}
BENCHMARK(BM_ViewerOpenOneWord)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RebuildParagraphs(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(quilo::RebuildParagraphs(Notes()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Notes().size()));
}
BENCHMARK(BM_RebuildParagraphs)->Unit(benchmark::kMillisecond);

void BM_WrapParagraphs(benchmark::State& state) {
    const std::vector<std::string> paragraphs = quilo::RebuildParagraphs(Notes());
    for (auto _ : state) benchmark::DoNotOptimize(quilo::WrapParagraphs(paragraphs, 60));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Notes().size()));
}
BENCHMARK(BM_WrapParagraphs)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
