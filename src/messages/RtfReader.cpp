// The rich-text reader's entry points: rich text read by the reader of
// RtfReaderState.h, text that is no rich text read as lines, and the
// document's plain text.
#include "messages/RtfReader.h"

#include "messages/RtfReaderState.h"
#include "support/AsciiText.h"

namespace quilo {

namespace rtf {

void Reader::Finish() {
    EndTable();
    ResolveDefaultFont();
    doc_.defaultFont = defaultFontIndex_;
}

void Reader::TooLong() {
    if (tooLong_) return;
    tooLong_ = true;
    if (doc_.runs.size() > paraFirstRun_) {
        doc_.text.resize(doc_.runs[paraFirstRun_].start);
        doc_.runs.resize(paraFirstRun_);
    }
    EndTable();
    RtfRun run;
    run.start = std::uint32_t(doc_.text.size());
    run.length = std::uint32_t(kRtfTooLongNotice.size());
    doc_.text += kRtfTooLongNotice;
    doc_.runs.push_back(run);
    RtfParagraph para;
    para.firstRun = paraFirstRun_;
    para.runCount = 1;
    doc_.paragraphs.push_back(para);
    paraFirstRun_ = std::uint32_t(doc_.runs.size());
    doc_.issues |= kRtfTooLong;
    done_ = true;
}

}  // namespace rtf

namespace {

// Code points of 0x80..0x9F in Windows-1252; the five bytes the code page
// leaves undefined keep their own value, as the forms' conversion does.
constexpr std::uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Plain text: lines ended by CR LF, LF or CR are paragraphs; the bytes are
// Windows-1252.
void ReadPlain(std::string_view bytes, RtfDocument& doc) {
    doc.text.reserve(bytes.size());
    std::uint32_t paraFirst = 0;
    auto endParagraph = [&] {
        doc.paragraphs.push_back(
            RtfParagraph{RtfAlign::Left, paraFirst, std::uint32_t(doc.runs.size()) - paraFirst});
        paraFirst = std::uint32_t(doc.runs.size());
    };
    std::size_t lineStart = 0;
    while (lineStart < bytes.size()) {
        const LineBounds line = LineAt(bytes, lineStart);
        if (line.end > lineStart) {
            RtfRun run;
            run.start = std::uint32_t(doc.text.size());
            for (std::size_t k = lineStart; k < line.end; ++k) {
                const unsigned char b = static_cast<unsigned char>(bytes[k]);
                if (b < 0x80) doc.text += char(b);
                else AppendUtf8(doc.text, Cp1252ToUnicode(b));
            }
            run.length = std::uint32_t(doc.text.size() - run.start);
            doc.runs.push_back(run);
        }
        endParagraph();
        lineStart = line.next;
    }
}

}  // namespace

using rtf::EncodeUtf8;

std::uint32_t Cp1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
    return byte;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
    char buf[4];
    out.append(buf, EncodeUtf8(cp, buf));
}

std::string RtfDocument::PlainText() const {
    std::string out;
    for (const RtfParagraph& para : paragraphs) {
        for (std::uint32_t r = para.firstRun; r < para.firstRun + para.runCount; ++r)
            out += RunText(runs[r]);
        out += '\n';
    }
    return out;
}

bool LooksLikeRtf(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' ||
                                bytes[i] == '\n'))
        ++i;
    return bytes.substr(i, 5) == "{\\rtf";
}

RtfDocument ReadRtf(std::string_view bytes) {
    RtfDocument doc;
    // Offsets in the document are 32-bit; larger inputs are read in part.
    if (bytes.size() > 0x3FFFFFFFu) bytes = bytes.substr(0, 0x3FFFFFFFu);
    if (LooksLikeRtf(bytes)) {
        doc.isRtf = true;
        rtf::Reader reader(bytes, doc);
        reader.Run();
        reader.Finish();
    } else {
        ReadPlain(bytes, doc);
    }
    rtf::MarkTextLinks(doc);
    return doc;
}

}  // namespace quilo
