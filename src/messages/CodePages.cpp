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

std::uint32_t SymbolFontCodePoint(std::string_view fontName, unsigned char byte) {
    auto is = [&](std::string_view name) {
        if (fontName.size() != name.size()) return false;
        for (std::size_t i = 0; i < name.size(); ++i)
            if ((fontName[i] | 0x20) != (name[i] | 0x20)) return false;
        return true;
    };
    if (is("symbol")) {
        // The upper half's arrows, signs and the bullet of Word's lists.
        static constexpr std::uint16_t kSymbolA0[] = {
            0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665,
            0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265,
            0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248, 0x2026};
        if (byte >= 0xA0 && byte < 0xA0 + std::size(kSymbolA0)) return kSymbolA0[byte - 0xA0];
        return 0;
    }
    if (is("wingdings")) {
        switch (byte) {
            case 0xA7: return 0x25AA;  // the small square of Word's third list level
            case 0xD8: return 0x27A2;  // arrowhead
            case 0xFC: return 0x2713;  // check mark
            default: return 0;
        }
    }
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
