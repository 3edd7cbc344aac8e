// Windows-1252 conversion: Latin-1 except for the block 0x80 to 0x9F.
#include "widgets/AnsiText.h"

namespace quilo {
namespace {
// Code points of 0x80..0x9F in Windows-1252; 0 where the code page has none.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

QString FromAnsi(const std::string& text) {
    QString out;
    out.reserve(qsizetype(text.size()));
    for (unsigned char c : text) {
        if (c >= 0x80 && c <= 0x9F && kHigh[c - 0x80] != 0)
            out.append(QChar(kHigh[c - 0x80]));
        else
            out.append(QChar(char16_t(c)));  // the byte's own code point
    }
    return out;
}

std::string ToAnsi(const QString& text) {
    std::string out;
    out.reserve(std::size_t(text.size()));
    for (QChar ch : text) {
        char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += char(u);
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] == u && u != 0) mapped = char(0x80 + i);
        out += mapped;
    }
    return out;
}

QString FromPath(const std::string& path) { return QString::fromLocal8Bit(path.c_str()); }
std::string ToPath(const QString& path) { return path.toLocal8Bit().toStdString(); }

}  // namespace quilo
