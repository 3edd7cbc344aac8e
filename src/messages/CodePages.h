// Code pages of rich text: the Windows and Mac code pages that a document's
// \ansicpg, \mac, \pc and \pca and a font's \fcharset or \cpg name, decoded
// to Unicode through the C library's iconv. Single-byte pages are turned
// into a table of their upper half once; double-byte pages (Japanese,
// Chinese, Korean) say which bytes lead a character and decode each pair.
// The Symbol font, which no code page describes, has its own table, and
// Wingdings the few characters word processors use it for (list bullets).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace quilo {

// The code page a font's character set (\fcharsetN) stands for; 0 when the
// set names none of its own (then the document's code page applies), and
// kSymbolCodePage for the symbol set.
int CodePageOfCharset(long long charset);
inline constexpr int kSymbolCodePage = 42;  // as Windows numbers CP_SYMBOL

class CodePage {
public:
    // A code page by its Windows number (1252, 1251, 932, 10000, ...). One
    // the C library does not know decodes as Windows-1252.
    explicit CodePage(int number);
    ~CodePage();
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

    int Number() const { return number_; }
    // True for a byte that only starts a character of a double-byte page.
    bool IsLeadByte(unsigned char byte) const { return byte >= 0x80 && high_[byte - 0x80] == kLead; }
    // The code point of a single byte. A byte the page leaves undefined
    // keeps its own value, as Windows' conversion does.
    std::uint32_t Decode(unsigned char byte) const {
        if (byte < 0x80) return byte;
        const std::uint32_t cp = high_[byte - 0x80];
        return cp == kLead ? 0xFFFD : cp;
    }
    // The code point of a lead and a trail byte; U+FFFD when the pair is
    // no character of the page.
    std::uint32_t Decode(unsigned char lead, unsigned char trail) const;

private:
    static constexpr std::uint32_t kLead = 0xFFFFFFFFu;
    int number_;
    void* iconv_ = nullptr;  // iconv_t of a double-byte page
    std::array<std::uint32_t, 128> high_{};
};

// True for the symbol fonts whose characters the reader knows: Symbol and
// Wingdings (any letter case).
bool IsSymbolFontName(std::string_view fontName);

// Symbol and Wingdings: the code point a byte of the named symbol font
// shows; 0 when the font is none of them or has no such character. Symbol
// is known whole, Wingdings for the few characters of Word's lists.
std::uint32_t SymbolFontCodePoint(std::string_view fontName, unsigned char byte);

// A symbol font's character as Unicode text writes it: the private-use
// code point U+F000 plus its byte (U+F020..U+F0FF). Its meaning in the
// Wingdings font when fontName is Wingdings, else in the Symbol font; 0
// when the code point is none of these or has no meaning there.
std::uint32_t SymbolPrivateUseCodePoint(std::string_view fontName, std::uint32_t cp);

// The code page a font's name stands for when the font table gives it no
// character set, as Windows named its fonts per script: "Arial CE" is
// Central European (1250), "... Cyr" Cyrillic, "... Greek", "... Tur",
// "... Baltic", "... (Hebrew)", "... (Arabic)"; 0 for other names.
int CodePageOfFontName(std::string_view fontName);

// The code pages met in one document, each opened once.
class CodePages {
public:
    const CodePage& Get(int number);

private:
    std::unordered_map<int, std::unique_ptr<CodePage>> pages_;
    const CodePage* last_ = nullptr;
    int lastNumber_ = 0;
};

}  // namespace quilo
