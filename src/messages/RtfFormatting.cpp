// The reader's fonts, colours and formats: font table entries, colour table
// entries, and the character and paragraph formats of the text.
#include <algorithm>
#include <string>

#include "messages/RtfReaderState.h"

namespace quilo::rtf {

// Trims spaces at both ends of the name (for example "  Arial " gives "Arial", with b=2 and e=7)
// and, if anything is left, adds the name, family and code page to three parallel lists at one
// shared index. fontIndex_ then maps the entry's number to that index, so a repeated number points
// to the later entry while the earlier one stays in the lists. The entry's code page, set and
// family are reset only when an entry is kept.
void Reader::CommitFont() {
    // Trim the name; an entry without one is left out.
    std::size_t b = 0, e = fontName_.size();
    while (b < e && fontName_[b] == ' ') ++b;
    while (e > b && fontName_[e - 1] == ' ') --e;
    if (e > b) {
        std::string name;
        // UTF-8 names and names in the symbol code page are copied byte for byte. Any other name
        // is decoded through the font's code page, or through the document's code page when the
        // font's is 0.
        if (fontNameIsUtf8_ || fontCodePage_ == kSymbolCodePage) {
            name = fontName_.substr(b, e - b);
        } else {
            const CodePage& page = codePages_.Get(fontCodePage_ != 0 ? fontCodePage_ : docCodePage_);
            for (std::size_t k = b; k < e; ++k) {
                const unsigned char c = static_cast<unsigned char>(fontName_[k]);
                // A lead byte takes the next byte as its pair only when that byte is still inside
                // the trimmed name. A lead byte at the end is decoded alone.
                if (page.IsLeadByte(c) && k + 1 < e) {
                    AppendUtf8(name, page.Decode(c, static_cast<unsigned char>(fontName_[++k])));
                } else {
                    AppendUtf8(name, page.Decode(c));
                }
            }
        }
        // A font named Symbol (or Wingdings) is read through its own table
        // whatever its set says; a font without a set may name one, as
        // "Arial CE" does.
        int codePage = fontCodePage_;
        if (IsSymbolFontName(name)) codePage = kSymbolCodePage;
        else if (!fontCharsetGiven_ && codePage == 0) codePage = CodePageOfFontName(name);
        fontIndex_[fontNumber_] = int(doc_.fonts.size());
        doc_.fonts.push_back(std::move(name));
        doc_.fontFamilies.push_back(fontFamily_);
        fontCodePages_.push_back(codePage);
        fontCodePage_ = 0;
        fontCharsetGiven_ = false;
        fontFamily_ = RtfFontFamily::Nil;
    }
    // The name buffer is cleared even when the entry was dropped, so the next entry starts empty.
    fontName_.clear();
    fontNameIsUtf8_ = false;
}

void Reader::ApplyFontTableWord(Word word, long long param) {
    switch (word) {
        case Word::F:  // a new entry
            // Starts a new entry. Its set, code page and family are reset here because an entry
            // without a name does not reset them in CommitFont.
            fontNumber_ = param;
            fontCodePage_ = 0;
            fontCharsetGiven_ = false;
            fontFamily_ = RtfFontFamily::Nil;
            break;
        case Word::Fcharset:
            // In a Mac document the "ANSI" set is the Mac's own.
            fontCodePage_ = param == 0 && docCodePage_ == 10000 ? 0 : CodePageOfCharset(param);
            fontCharsetGiven_ = param != 1;  // 1: the default set, which names none
            break;
        case Word::Cpg:
            // A code page outside 1 to 99999 is ignored, but it still counts as given, so no code
            // page is guessed from the name.
            if (param > 0 && param < 100000) fontCodePage_ = int(param);
            fontCharsetGiven_ = true;
            break;
        case Word::Fnil: fontFamily_ = RtfFontFamily::Nil; break;
        case Word::Froman: fontFamily_ = RtfFontFamily::Roman; break;
        case Word::Fswiss: fontFamily_ = RtfFontFamily::Swiss; break;
        case Word::Fmodern: fontFamily_ = RtfFontFamily::Modern; break;
        case Word::Fscript: fontFamily_ = RtfFontFamily::Script; break;
        case Word::Fdecor: fontFamily_ = RtfFontFamily::Decor; break;
        case Word::Ftech: fontFamily_ = RtfFontFamily::Tech; break;
        case Word::Fbidi: fontFamily_ = RtfFontFamily::Bidi; break;
        default: break;
    }
}

// Each channel is clamped to 0 to 255, so \red300 gives 255 and \green-5 gives 0. Words other than
// the three channels change nothing.
void Reader::ApplyColorWord(Word word, long long param) {
    auto clampInt = [](long long v, long long lo, long long hi) {
        return int(std::clamp(v, lo, hi));
    };
    const int v = clampInt(param, 0, 255);
    if (word == Word::Red) red_ = v, colorGiven_ = true;
    if (word == Word::Green) green_ = v, colorGiven_ = true;
    if (word == Word::Blue) blue_ = v, colorGiven_ = true;
}

void Reader::ApplyFormat(Word word, bool hasParam, long long param) {
    // A toggle without a parameter, or with a nonzero one, turns on; \b0 turns off.
    auto on = [&] { return !hasParam || param != 0; };
    auto clampInt = [](long long v, long long lo, long long hi) {
        return int(std::clamp(v, lo, hi));
    };
    switch (word) {
        case Word::B: st_.format.bold = on(); return;
        case Word::I: st_.format.italic = on(); return;
        case Word::Ul: st_.format.underline = on(); return;
        case Word::Ulnone: st_.format.underline = false; return;
        case Word::Fs:
            // Without a parameter the size is 24 half points (12 points). \fs1 is raised to 2, and
            // values above 3276 are cut to 3276.
            st_.format.halfPoints = std::uint16_t(hasParam ? clampInt(param, 2, 3276) : 24);
            return;
        case Word::Cf: {
            const long long n = hasParam ? param : 0;
            // \cf without a parameter takes table entry 0. An index outside the colour table gives
            // -1.
            st_.format.color =
                (n >= 0 && std::size_t(n) < colors_.size()) ? colors_[std::size_t(n)] : -1;
            return;
        }
        case Word::F: {
            auto it = fontIndex_.find(param);
            // A font number missing from the font table gives -1.
            st_.format.font = it == fontIndex_.end() ? -1 : it->second;
            return;
        }
        case Word::Plain:
            // Every character property back to its default: hidden and
            // deleted text end too.
            st_.format = RtfCharFormat{};  // the document's default font
            // Hidden and deleted are kept outside the character format, so they are cleared on
            // their own.
            st_.hidden = st_.deleted = false;
            return;
        case Word::V: st_.hidden = on(); return;
        case Word::Super: st_.format.raise = 1; return;
        case Word::Sub: st_.format.raise = -1; return;
        case Word::Nosupersub: st_.format.raise = 0; return;
        // Raised or lowered by half points (3 when not given); 0 ends it.
        case Word::Up: st_.format.raise = (!hasParam || param > 0) ? 1 : 0; return;
        case Word::Dn: st_.format.raise = (!hasParam || param > 0) ? -1 : 0; return;
        case Word::Strike: st_.format.strike = on(); return;
        case Word::Highlight: {
            const long long n = hasParam ? param : 0;
            st_.format.highlight =
                (n > 0 && std::size_t(n) < colors_.size()) ? colors_[std::size_t(n)] : -1;
            return;
        }
        case Word::Chftn: {
            // The footnote's mark: its number (the footnotes themselves are
            // not shown, as in a rich edit control).
            if (st_.dest != Dest::Body) return;
            // footnotes_ counts only marks met in the body, so the third such mark writes "3".
            const std::string mark = std::to_string(++footnotes_);
            Emit(mark.data(), mark.size());
            return;
        }
        case Word::Deleted: st_.deleted = on(); return;
        // Resets the paragraph's properties and tab stops. The character format is left as it is.
        case Word::Pard:
            st_.intbl = false;
            st_.list = 0;
            st_.level = 0;
            tabs_.clear();
            tabKind_ = RtfTabKind::Left;
            st_.align = RtfAlign::Left;
            st_.spaceBefore = st_.spaceAfter = st_.leftIndent = st_.rightIndent = st_.firstIndent = 0;
            return;
        // Spacing and indents beyond a page (about 22 inches) are no layout.
        case Word::Sb: st_.spaceBefore = hasParam ? clampInt(param, 0, 31680) : 0; return;
        case Word::Sa: st_.spaceAfter = hasParam ? clampInt(param, 0, 31680) : 0; return;
        case Word::Li: st_.leftIndent = hasParam ? clampInt(param, -31680, 31680) : 0; return;
        case Word::Ri: st_.rightIndent = hasParam ? clampInt(param, -31680, 31680) : 0; return;
        case Word::Fi: st_.firstIndent = hasParam ? clampInt(param, -31680, 31680) : 0; return;
        case Word::Qc: st_.align = RtfAlign::Centre; return;
        case Word::Ql: st_.align = RtfAlign::Left; return;
        case Word::Qr: st_.align = RtfAlign::Right; return;
        case Word::Qj: st_.align = RtfAlign::Justify; return;
        // Page and nested-row ends close the paragraph just as \par does.
        case Word::Par: case Word::Page: case Word::NestRow: Break(); return;
        case Word::Cell: case Word::Row: case Word::Intbl: case Word::Trowd: case Word::Trleft:
        case Word::Cellx: case Word::Clbrdrl: case Word::Clbrdrt: case Word::Clbrdrr: case Word::Clbrdrb:
            ApplyTableWord(word, param);
            return;
        case Word::Ls: st_.list = clampInt(param, -32768, 32767); return;
        case Word::Ilvl: st_.level = std::uint8_t(clampInt(param, 0, 8)); return;
        case Word::Tqc: tabKind_ = RtfTabKind::Centre; return;
        case Word::Tqr: tabKind_ = RtfTabKind::Right; return;
        case Word::Tqdec: tabKind_ = RtfTabKind::Decimal; return;
        case Word::Tx:
            // Stops beyond kRtfMaxTabs are dropped. The pending kind applies to the next \tx only,
            // so \tqc\tx100\tx200 gives a centre stop at 100 and a left stop at 200.
            if (tabs_.size() < kRtfMaxTabs) tabs_.push_back(RtfTab{clampInt(param, 0, 31680), tabKind_});
            tabKind_ = RtfTabKind::Left;
            return;
        // A line break stays inside the paragraph, unlike \par, which calls Break.
        case Word::Line: Emit("\n", 1); return;
        case Word::Tab: case Word::NestCell: Emit("\t", 1); return;
        case Word::Emdash: EmitCodePoint(0x2014); return;
        case Word::Endash: EmitCodePoint(0x2013); return;
        case Word::Bullet: EmitCodePoint(0x2022); return;
        case Word::Lquote: EmitCodePoint(0x2018); return;
        case Word::Rquote: EmitCodePoint(0x2019); return;
        case Word::Ldblquote: EmitCodePoint(0x201C); return;
        case Word::Rdblquote: EmitCodePoint(0x201D); return;
        case Word::Emspace: EmitCodePoint(0x2003); return;
        case Word::Enspace: EmitCodePoint(0x2002); return;
        default: return;
    }
}


}  // namespace quilo::rtf
