// Code pages of rich text, decoded through iconv.
#include "messages/CodePages.h"

#include <iconv.h>

#include <cerrno>
#include <string>

#include "messages/RtfReader.h"

namespace quilo {

namespace {

// The name iconv knows a Windows code page number by.
std::string IconvName(int number) {
    switch (number) {
        case 10000: return "MACINTOSH";
        case 10001: return "SHIFT_JIS";
        case 10002: return "BIG5";
        case 10003: return "UHC";
        case 10007: return "MAC-CYRILLIC";
        case 10008: return "GBK";
        case 20932: return "EUC-JP";
        case 20936: return "GB2312";
        default: return "CP" + std::to_string(number);
    }
}

// Decodes one character (one or two bytes) to a code point. Returns the
// number of bytes used, 0 when the bytes only start a character, -1 when
// they are none.
int DecodeWith(iconv_t cd, const unsigned char* bytes, std::size_t n, std::uint32_t& cp) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    char in[2] = {char(bytes[0]), n > 1 ? char(bytes[1]) : '\0'};
    unsigned char out[8];
    char* inp = in;
    std::size_t inLeft = n;
    char* outp = reinterpret_cast<char*>(out);
    std::size_t outLeft = sizeof out;
    const std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    if (r == std::size_t(-1) && errno == EINVAL) return 0;
    if (r == std::size_t(-1) && errno != E2BIG) return -1;
    // Pages that combine a letter with the marks after it (Windows-1255,
    // Hebrew) hold the letter back until told the input has ended.
    if (r != std::size_t(-1)) iconv(cd, nullptr, nullptr, &outp, &outLeft);
    if (sizeof out - outLeft < 4) return -1;
    cp = std::uint32_t(out[0]) | std::uint32_t(out[1]) << 8 | std::uint32_t(out[2]) << 16 |
         std::uint32_t(out[3]) << 24;
    return int(n - inLeft);
}

}  // namespace

int CodePageOfCharset(long long charset) {
    switch (charset) {
        case 0: return 1252;    // ANSI
        case 2: return kSymbolCodePage;
        case 77: return 10000;  // Mac Roman
        case 78: return 10001;  // Mac Japanese
        case 79: return 10003;  // Mac Korean
        case 80: return 10008;  // Mac simplified Chinese
        case 81: return 10002;  // Mac traditional Chinese
        case 89: return 10007;  // Mac Cyrillic
        case 128: return 932;   // Shift-JIS
        case 129: return 949;   // Hangul
        case 130: return 1361;  // Johab
        case 134: return 936;   // GB2312
        case 136: return 950;   // Big5
        case 161: return 1253;  // Greek
        case 162: return 1254;  // Turkish
        case 163: return 1258;  // Vietnamese
        case 177: return 1255;  // Hebrew
        case 178: return 1256;  // Arabic
        case 186: return 1257;  // Baltic
        case 204: return 1251;  // Cyrillic
        case 222: return 874;   // Thai
        case 238: return 1250;  // Central European
        case 254: return 437;   // PC 437
        case 255: return 850;   // OEM
        default: return 0;      // 1 (default) and unknown sets: the document's page
    }
}

CodePage::CodePage(int number) : number_(number) {
    // Windows-1252, the pages' default and the fallback, is the reader's own
    // table; no conversion is opened for it.
    iconv_t cd = number == 1252 ? iconv_t(-1) : iconv_open("UTF-32LE", IconvName(number).c_str());
    if (cd == iconv_t(-1)) {
        number_ = 1252;
        for (unsigned b = 0x80; b < 0x100; ++b) high_[b - 0x80] = Cp1252ToUnicode(static_cast<unsigned char>(b));
        return;
    }
    bool doubleByte = false;
    for (unsigned b = 0x80; b < 0x100; ++b) {
        std::uint32_t cp = b;
        const unsigned char byte = static_cast<unsigned char>(b);
        const int used = DecodeWith(cd, &byte, 1, cp);
        if (used == 0) {
            cp = kLead;
            doubleByte = true;
        } else if (used < 0) {
            cp = b;
        }
        high_[b - 0x80] = cp;
    }
    if (doubleByte) iconv_ = cd;
    else iconv_close(cd);
}

CodePage::~CodePage() {
    if (iconv_) iconv_close(static_cast<iconv_t>(iconv_));
}

std::uint32_t CodePage::Decode(unsigned char lead, unsigned char trail) const {
    if (!iconv_) return 0xFFFD;
    const unsigned char pair[2] = {lead, trail};
    std::uint32_t cp = 0;
    return DecodeWith(static_cast<iconv_t>(iconv_), pair, 2, cp) == 2 ? cp : 0xFFFD;
}

namespace {

bool NameIs(std::string_view fontName, std::string_view name) {
    if (fontName.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if ((fontName[i] | 0x20) != (name[i] | 0x20)) return false;
    return true;
}

bool NameEndsWith(std::string_view fontName, std::string_view end) {
    if (fontName.size() <= end.size()) return false;
    const std::string_view tail = fontName.substr(fontName.size() - end.size());
    for (std::size_t i = 0; i < end.size(); ++i)
        if ((tail[i] | 0x20) != (end[i] | 0x20)) return false;
    return true;
}

// The Symbol font's characters from 0x20 on (Adobe's Symbol encoding, with
// the euro Windows added at 0xA0); 0 where the font has none.
constexpr std::uint16_t kSymbol[224] = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
    0x002C, 0x2212, 0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A,
    0x039B, 0x039C, 0x039D, 0x039F,
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
    0x2234, 0x005D, 0x22A5, 0x005F,
    // 0x60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA,
    0x03BB, 0x03BC, 0x03BD, 0x03BF,
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B,
    0x007C, 0x007D, 0x223C, 0,
    // 0x80, 0x90: none
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0: the upper half's arrows, signs and the bullet of Word's lists
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193,
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0x23D0, 0x23AF, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284,
    0x2282, 0x2286, 0x2208, 0x2209,
    // 0xD0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4,
    0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3,
    0x23A7, 0x23A8, 0x23A9, 0x23AA,
    // 0xF0
    0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6,
    0x23AB, 0x23AC, 0x23AD, 0};

}  // namespace

bool IsSymbolFontName(std::string_view fontName) {
    return NameIs(fontName, "symbol") || NameIs(fontName, "wingdings");
}

std::uint32_t SymbolFontCodePoint(std::string_view fontName, unsigned char byte) {
    if (NameIs(fontName, "symbol")) return byte >= 0x20 ? kSymbol[byte - 0x20] : 0;
    if (NameIs(fontName, "wingdings")) {
        switch (byte) {
            case 0xA7: return 0x25AA;  // the small square of Word's third list level
            case 0xD8: return 0x27A2;  // arrowhead
            case 0xFC: return 0x2713;  // check mark
            default: return 0;
        }
    }
    return 0;
}

std::uint32_t SymbolPrivateUseCodePoint(std::string_view fontName, std::uint32_t cp) {
    if (cp < 0xF020 || cp > 0xF0FF) return 0;
    if (NameIs(fontName, "wingdings")) return SymbolFontCodePoint(fontName, static_cast<unsigned char>(cp - 0xF000));
    // LibreOffice writes the en dash of its lists as the Symbol font's
    // dash, its closest character there.
    if (cp == 0xF02D) return 0x2013;
    return kSymbol[cp - 0xF020];
}

int CodePageOfFontName(std::string_view fontName) {
    struct Ending {
        std::string_view end;
        int codePage;
    };
    static constexpr Ending kEndings[] = {
        {" CE", 1250},     {" Cyr", 1251},      {" Greek", 1253},   {" Tur", 1254},
        {" Baltic", 1257}, {" (Hebrew)", 1255}, {" (Arabic)", 1256},
    };
    for (const Ending& e : kEndings)
        if (NameEndsWith(fontName, e.end)) return e.codePage;
    return 0;
}

const CodePage& CodePages::Get(int number) {
    // By the number asked for: a page the library does not know stands as
    // Windows-1252 under its own number.
    if (last_ && lastNumber_ == number) return *last_;
    auto& page = pages_[number];
    if (!page) page = std::make_unique<CodePage>(number);
    last_ = page.get();
    lastNumber_ = number;
    return *page;
}

}  // namespace quilo
