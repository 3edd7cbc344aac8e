// The reader's tokens and destinations: the control words it knows, the
// main loop over the bytes (text, groups, control words and symbols), group
// skipping, where each destination's text goes (bytes decoded in the code
// page of the current font or of the document), and the words that open
// destinations or set the document's properties.
#include <algorithm>
#include <array>

#include "messages/RtfReaderState.h"
#include "support/AsciiText.h"

namespace quilo::rtf {

namespace {

// Bytes that are text as they stand: printable ASCII except the three that
// RTF gives a meaning.
constexpr std::array<bool, 256> MakePlainTable() {
    // Value-initialised, so every byte starts as not plain. Control bytes, 0x7F and the whole
    // upper half fall to Run's switch, where a tab is emitted, bytes from 0x80 go through EmitByte
    // and the rest show nothing.
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x7F; ++c) t[std::size_t(c)] = true;
    t[std::size_t('\\')] = false;
    t[std::size_t('{')] = false;
    t[std::size_t('}')] = false;
    return t;
}
// Built at compile time. Run tests each byte against it and hands a whole stretch of plain bytes
// to Emit in one call.
constexpr std::array<bool, 256> kPlain = MakePlainTable();

// One spelling and the Word it means. Several spellings share a Word: "sect" acts as Par, the
// "ul..." variants as Ul, "pntext" as Listtext, and many destinations as Skip, whose group is
// passed over.
struct WordEntry {
    std::string_view name;
    Word word;
};

// Sorted by name for the binary search below.
constexpr WordEntry kWords[] = {
    {"aftnsep", Word::Skip}, {"aftnsepc", Word::Skip}, {"annotation", Word::Skip},
    {"ansi", Word::Ansi}, {"ansicpg", Word::Ansicpg}, {"atnauthor", Word::Skip},
    {"atndate", Word::Skip}, {"atnid", Word::Skip}, {"author", Word::Skip}, {"b", Word::B},
    {"bin", Word::Bin}, {"blue", Word::Blue}, {"bullet", Word::Bullet}, {"buptim", Word::Skip},
    {"cell", Word::Cell}, {"cellx", Word::Cellx}, {"cf", Word::Cf}, {"chftn", Word::Chftn},
    {"clbrdrb", Word::Clbrdrb}, {"clbrdrl", Word::Clbrdrl}, {"clbrdrr", Word::Clbrdrr},
    {"clbrdrt", Word::Clbrdrt}, {"colortbl", Word::Colortbl}, {"comment", Word::Skip},
    {"company", Word::Skip}, {"cpg", Word::Cpg}, {"creatim", Word::Skip}, {"datastore", Word::Skip},
    {"deff", Word::Deff}, {"deleted", Word::Deleted}, {"dibitmap", Word::BitmapBlip},
    {"dn", Word::Dn}, {"do", Word::Do}, {"doccomm", Word::Skip}, {"docvar", Word::Skip},
    {"dptxbxtext", Word::Dptxbxtext}, {"emdash", Word::Emdash}, {"emfblip", Word::MetafileBlip},
    {"emspace", Word::Emspace}, {"endash", Word::Endash}, {"enspace", Word::Enspace},
    {"f", Word::F}, {"fbidi", Word::Fbidi}, {"fcharset", Word::Fcharset}, {"fdecor", Word::Fdecor},
    {"fi", Word::Fi}, {"field", Word::Field}, {"fldinst", Word::Fldinst},
    {"fldrslt", Word::Fldrslt}, {"fmodern", Word::Fmodern}, {"fnil", Word::Fnil},
    {"fonttbl", Word::Fonttbl}, {"footer", Word::Skip}, {"footerf", Word::Skip},
    {"footerl", Word::Skip}, {"footerr", Word::Skip}, {"footnote", Word::Skip},
    {"froman", Word::Froman}, {"fs", Word::Fs}, {"fscript", Word::Fscript},
    {"fswiss", Word::Fswiss}, {"ftech", Word::Ftech}, {"ftncn", Word::Skip}, {"ftnsep", Word::Skip},
    {"ftnsepc", Word::Skip}, {"generator", Word::Skip}, {"green", Word::Green},
    {"header", Word::Skip}, {"headerf", Word::Skip}, {"headerl", Word::Skip},
    {"headerr", Word::Skip}, {"highlight", Word::Highlight}, {"i", Word::I}, {"ilvl", Word::Ilvl},
    {"info", Word::Skip}, {"intbl", Word::Intbl}, {"jpegblip", Word::Jpegblip},
    {"keywords", Word::Skip}, {"latentstyles", Word::Skip}, {"ldblquote", Word::Ldblquote},
    {"levelfollow", Word::Levelfollow}, {"levelnfc", Word::Levelnfc}, {"levelnfcn", Word::Levelnfc},
    {"levelnorestart", Word::Levelnorestart}, {"levelnumbers", Word::Levelnumbers},
    {"levelstartat", Word::Levelstartat}, {"leveltext", Word::Leveltext}, {"lfolevel", Word::Skip},
    {"li", Word::Li}, {"line", Word::Line}, {"list", Word::List}, {"listid", Word::Listid},
    {"listlevel", Word::Listlevel}, {"listoverride", Word::Listoverride},
    {"listoverridetable", Word::Listoverridetable}, {"listtable", Word::Listtable},
    {"listtext", Word::Listtext}, {"lquote", Word::Lquote}, {"ls", Word::Ls}, {"mac", Word::Mac},
    {"macpict", Word::MetafileBlip}, {"nestcell", Word::NestCell}, {"nestrow", Word::NestRow},
    {"nonshppict", Word::Skip}, {"nosupersub", Word::Nosupersub}, {"objdata", Word::Skip},
    {"object", Word::Unknown}, {"operator", Word::Skip}, {"page", Word::Page}, {"par", Word::Par},
    {"pard", Word::Pard}, {"pc", Word::Pc}, {"pca", Word::Pca}, {"pgdsctbl", Word::Skip},
    {"pich", Word::Pich}, {"pichgoal", Word::Pichgoal}, {"picscalex", Word::Picscalex},
    {"picscaley", Word::Picscaley}, {"pict", Word::Pict}, {"picw", Word::Picw},
    {"picwgoal", Word::Picwgoal}, {"plain", Word::Plain}, {"pmmetafile", Word::MetafileBlip},
    {"pn", Word::Skip}, {"pngblip", Word::Pngblip}, {"pntext", Word::Listtext},
    {"printim", Word::Skip}, {"private", Word::Skip}, {"qc", Word::Qc}, {"qj", Word::Qj},
    {"ql", Word::Ql}, {"qr", Word::Qr}, {"rdblquote", Word::Rdblquote}, {"red", Word::Red},
    {"revtbl", Word::Skip}, {"revtim", Word::Skip}, {"ri", Word::Ri}, {"row", Word::Row},
    {"rquote", Word::Rquote}, {"rsidtbl", Word::Skip}, {"rtf", Word::Rtf}, {"sa", Word::Sa},
    {"sb", Word::Sb}, {"sect", Word::Par}, {"shpinst", Word::Shpinst}, {"shppict", Word::Shppict},
    {"shprslt", Word::Skip}, {"shptxt", Word::Shptxt}, {"sp", Word::Sp}, {"strike", Word::Strike},
    {"striked", Word::Strike}, {"stylesheet", Word::Skip}, {"sub", Word::Sub},
    {"subject", Word::Skip}, {"super", Word::Super}, {"tab", Word::Tab}, {"tc", Word::Skip},
    {"template", Word::Skip}, {"themedata", Word::Skip}, {"title", Word::Skip}, {"tqc", Word::Tqc},
    {"tqdec", Word::Tqdec}, {"tqr", Word::Tqr}, {"trleft", Word::Trleft}, {"trowd", Word::Trowd},
    {"tx", Word::Tx}, {"txe", Word::Skip}, {"u", Word::U}, {"uc", Word::Uc}, {"ul", Word::Ul},
    {"uld", Word::Ul}, {"uldash", Word::Ul}, {"uldashd", Word::Ul}, {"uldashdd", Word::Ul},
    {"uldb", Word::Ul}, {"ulhwave", Word::Ul}, {"ulnone", Word::Ulnone}, {"ulth", Word::Ul},
    {"ulw", Word::Ul}, {"ulwave", Word::Ul}, {"up", Word::Up}, {"userprops", Word::Skip},
    {"v", Word::V}, {"wbitmap", Word::BitmapBlip}, {"wmetafile", Word::MetafileBlip},
    {"xe", Word::Skip}, {"xmlnstbl", Word::Skip},
};

// Strict order is checked, so a duplicate name fails too. An entry out of place would make
// LookUp's binary search miss words, so the build stops instead.
constexpr bool WordsSorted() {
    for (std::size_t i = 1; i < std::size(kWords); ++i)
        if (!(kWords[i - 1].name < kWords[i].name)) return false;
    return true;
}
static_assert(WordsSorted(), "kWords must stay sorted by name");

// The entries of kWords that start with each letter: [first, next first).
struct LetterRange {
    // begin == end means no name starts with the letter, and LookUp then searches an empty range.
    std::uint16_t begin = 0, end = 0;
};
// Sorting keeps each letter's names together, so one pass finds every range. The nine names from
// "aftnsep" to "author" give 'a' the range [0, 9), and "b" to "buptim" give 'b' [9, 14). Each
// name's first byte must be a lower-case letter to index the array.
constexpr std::array<LetterRange, 26> MakeLetterIndex() {
    std::array<LetterRange, 26> index{};
    for (std::size_t i = 0; i < std::size(kWords); ++i) {
        LetterRange& r = index[std::size_t(kWords[i].name[0] - 'a')];
        // Both bounds start at 0, so equality marks a letter not seen yet. Once it is seen, end is
        // past begin and begin stays put.
        if (r.begin == r.end) r.begin = std::uint16_t(i);
        r.end = std::uint16_t(i + 1);
    }
    return index;
}
constexpr std::array<LetterRange, 26> kLetterIndex = MakeLetterIndex();

// Finds a control word's Word by narrowing to the entries of its first letter and binary-searching
// them for an exact match. For "blue" the range is [9, 14) and lower_bound lands on index 11. For
// "bo" it lands on "bullet", which differs, so the result is Unknown.
Word LookUp(std::string_view name) {
    // Control words are lower case; others are no word the reader knows.
    if (name.empty() || name[0] < 'a' || name[0] > 'z') return Word::Unknown;
    const LetterRange r = kLetterIndex[std::size_t(name[0] - 'a')];
    const WordEntry* first = std::begin(kWords) + r.begin;
    const WordEntry* last = std::begin(kWords) + r.end;
    // The comparator takes an entry and the searched name and compares them by byte order, the
    // order the table is sorted in.
    auto it = std::lower_bound(first, last, name,
                               [](const WordEntry& e, std::string_view n) { return e.name < n; });
    // lower_bound returns last when every name in the range is smaller. Otherwise it returns the
    // first name not smaller, which must then equal the name exactly.
    return (it != last && it->name == name) ? it->word : Word::Unknown;
}

}  // namespace

// Sends text to the current destination. Body text becomes runs, and font and colour table text
// ends an entry at each ';'. Field instructions collect it, list level text and picture hex go to
// their own readers, and the rest is dropped.
void Reader::Emit(const char* s, std::size_t n) {
    switch (st_.dest) {
        case Dest::Body: {
            // Text the state does not show adds no run at all.
            if (!st_.Shown()) return;
            if (ListMarkerDue()) ListItem(true);
            // A new run starts when the paragraph has none yet, after a picture run, or when the
            // link or format differs; otherwise the text extends the last run. "ab" then "cd" in
            // one format make one run of length 4, but a \b between them starts a second run at
            // offset 2.
            if (doc_.runs.size() == paraFirstRun_ || doc_.runs.back().picture >= 0 ||
                doc_.runs.back().link != st_.link || !(doc_.runs.back().format == st_.format)) {
                RtfRun run;
                // start and length count bytes of doc_.text.
                run.start = std::uint32_t(doc_.text.size());
                run.format = st_.format;
                run.link = st_.link;
                doc_.runs.push_back(run);
            }
            doc_.text.append(s, n);
            doc_.runs.back().length += std::uint32_t(n);
            return;
        }
        // Each ';' ends one font entry through CommitFont. Other bytes build its name, cut at
        // kMaxFontName.
        case Dest::FontTable:
            for (std::size_t k = 0; k < n; ++k) {
                if (s[k] == ';') CommitFont();
                else if (fontName_.size() < kMaxFontName) fontName_ += s[k];
            }
            return;
        // Each ';' adds one entry: 0xRRGGBB when colorGiven_ is set, else -1, as for an empty
        // entry before the first ';'. With \red255\green128\blue0; the entry is 0xFF8000. The
        // components then reset for the next entry.
        case Dest::ColorTable:
            for (std::size_t k = 0; k < n; ++k) {
                if (s[k] != ';') continue;
                colors_.push_back(colorGiven_ ? (red_ << 16) | (green_ << 8) | blue_ : -1);
                red_ = green_ = blue_ = 0;
                colorGiven_ = false;
            }
            return;
        case Dest::FieldInst:
            // The instruction is cut at kMaxFieldInstruction bytes: append takes only the room
            // left, and nothing once it is full.
            if (fieldInst_.size() < kMaxFieldInstruction)
                fieldInst_.append(s, std::min(n, kMaxFieldInstruction - fieldInst_.size()));
            return;
        // These destinations keep no text.
        case Dest::Shape:
        case Dest::ListTable:
        case Dest::ListOverrides:
        case Dest::Dropped:
            return;
        case Dest::LevelText:
            // Each byte goes to AddLevelText as it stands, while bytes from EmitByte come tagged
            // with kRawByte instead.
            for (std::size_t k = 0; k < n; ++k) AddLevelText(static_cast<unsigned char>(s[k]));
            return;
        case Dest::Picture:
            // A picture's text is its hex data.
            AppendPictureHex(s, n);
            return;
    }
}

// Handles a byte from the upper half, from \'hh, or a trail byte after a waiting lead. Font names
// and list level text keep bytes raw, and other ASCII passes straight to Emit. The rest is decoded
// in the current font's code page: a symbol font by its own mapping, and a double-byte code page's
// lead byte waits in pendingLead_ for its trail.
inline void Reader::EmitByte(unsigned char b) {
    // Bytes below 0x20 are left out of a font's name, which is cut at kMaxFontName.
    if (st_.dest == Dest::FontTable) {
        // A font's name is decoded once its character set is known.
        if (b >= 0x20 && fontName_.size() < kMaxFontName) fontName_ += char(b);
        return;
    }
    if (st_.dest == Dest::LevelText) {
        // Decoded with the level's font, which comes after it.
        AddLevelText(kRawByte | b);
        return;
    }
    // An ASCII byte is plain text only when no lead byte waits; otherwise it is the trail of a
    // double-byte character.
    if (b < 0x80 && pendingLead_ < 0) {
        // Control bytes other than the tab show nothing.
        if (b < 0x20 && b != '\t') return;
        const char c = char(b);
        Emit(&c, 1);
        return;
    }
    const int font = CurrentFont();
    const int number = FontCodePage(font);
    // Symbol fonts read one byte at a time, so a waiting lead byte is dropped. A byte with no
    // symbol mapping, or with no current font (font < 0), falls back to its code page 1252
    // character.
    if (number == kSymbolCodePage) {
        pendingLead_ = -1;
        const std::uint32_t cp =
            font >= 0 ? SymbolFontCodePoint(doc_.fonts[std::size_t(font)], b) : 0;
        if (cp == 0) {
            EmitCodePoint(Cp1252ToUnicode(b));
            return;
        }
        EmitInDocumentFont(cp);
        return;
    }
    const CodePage& page = codePages_.Get(number);
    // The second byte of a pair: the two decode together to one code point, and the wait ends.
    if (pendingLead_ >= 0) {
        const unsigned char lead = static_cast<unsigned char>(pendingLead_);
        pendingLead_ = -1;
        EmitCodePoint(page.Decode(lead, b));
        return;
    }
    // A lead byte shows nothing yet. Braces, control words and a symbol font clear pendingLead_,
    // so a lead not followed by its trail is lost.
    if (page.IsLeadByte(b)) {
        pendingLead_ = b;
        return;
    }
    EmitCodePoint(page.Decode(b));
}

// Passes over the rest of the current group; it is called after the word that opened it. Nested
// braces count up and down, and at the brace that closes the current group CloseGroup runs and its
// result is returned. For "{\*\x {a}b}" after \x: '{' gives depth 1, '}' depth 0, then 'b', then
// the last '}' closes. Input that ends first marks kRtfUnbalanced and returns false.
bool Reader::SkipGroup() {
    std::size_t depth = 0;
    while (p_ < end_) {
        const char c = *p_++;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth == 0) return CloseGroup();
            --depth;
        } else if (c == '\\' && p_ < end_) {
            // A control symbol is one byte. For \'hh the hex digits that follow are plain bytes
            // here and change nothing.
            if (!IsLetter(*p_)) {
                ++p_;  // an escaped brace or backslash is no group
                continue;
            }
            const char* nameStart = p_;
            while (p_ < end_ && IsLetter(*p_)) ++p_;
            // Control words are parsed in full so that \binN is seen: its N raw bytes may hold
            // braces that must not count.
            const std::string_view name(nameStart, std::size_t(p_ - nameStart));
            bool negative = false;
            if (p_ < end_ && *p_ == '-') {
                negative = true;
                ++p_;
            }
            long long param = 0;
            while (p_ < end_ && IsDigit(*p_)) {
                // Digits past 10^12 are read but not added, so a long run of digits cannot
                // overflow. The same cap holds in ControlWord.
                if (param < 1000000000000LL) param = param * 10 + (*p_ - '0');
                ++p_;
            }
            // One space ends a control word and belongs to it.
            if (p_ < end_ && *p_ == ' ') ++p_;
            // With false, SkipBinary passes over the bytes and does not keep them.
            if (name == "bin" && !negative) SkipBinary(param, false);
        }
    }
    doc_.issues |= kRtfUnbalanced;
    return false;
}

inline void Reader::ControlSymbol() {
    const char c = *p_++;
    // Only a control word straight after \* sees starred_; any other symbol clears it.
    starred_ = false;
    switch (c) {
        case '\'': {
            // Both hex digits must be there, which also keeps the reads inside the input. \'e9
            // gives 14 * 16 + 9 = 0xE9.
            if (end_ - p_ >= 2 && HexDigitValue(p_[0]) >= 0 && HexDigitValue(p_[1]) >= 0) {
                const unsigned char b = static_cast<unsigned char>(HexDigitValue(p_[0]) * 16 + HexDigitValue(p_[1]));
                p_ += 2;
                if (ucSkip_ > 0) {
                    --ucSkip_;
                    return;
                }
                EmitByte(b);
            } else if (p_ < end_ && HexDigitValue(p_[0]) >= 0) {
                ++p_;  // half an escape shows nothing
            }
            return;
        }
        case '*':
            starred_ = true;
            return;
        default:
            break;
    }
    if (ucSkip_ > 0) {
        --ucSkip_;
        return;
    }
    switch (c) {
        case '\\': case '{': case '}':
            // An escaped byte may be the trail of a double-byte character.
            if (pendingLead_ >= 0) EmitByte(static_cast<unsigned char>(c));
            else Emit(&c, 1);
            return;
        // \~ is U+00A0, the no-break space; \_ on the next line is U+2011, the non-breaking
        // hyphen.
        case '~': EmitCodePoint(0xA0); return;
        case '_': EmitCodePoint(0x2011); return;
        // A backslash before a raw line end calls Break, while a bare line end in Run shows
        // nothing.
        case '\r': case '\n': Break(); return;
        case '\t': Emit("\t", 1); return;
        default: return;  // \- optional hyphen, \: \| and unknown symbols show nothing
    }
}

inline void Reader::ControlWord() {
    pendingLead_ = -1;  // half a double-byte character shows nothing
    const char* nameStart = p_;
    while (p_ < end_ && IsLetter(*p_)) ++p_;
    std::string_view name(nameStart, std::size_t(p_ - nameStart));
    bool hasParam = false;
    long long param = 0;
    // A minus is a sign only before a digit. "\li-360" gives -360, while in "\b-" the minus stays
    // in the input as text and the word has no parameter.
    if (p_ < end_ && *p_ == '-' && end_ - p_ >= 2 && IsDigit(p_[1])) {
        ++p_;
        while (p_ < end_ && IsDigit(*p_)) {
            if (param < 1000000000000LL) param = param * 10 + (*p_ - '0');
            ++p_;
        }
        param = -param;
        hasParam = true;
    } else {
        while (p_ < end_ && IsDigit(*p_)) {
            if (param < 1000000000000LL) param = param * 10 + (*p_ - '0');
            ++p_;
            // hasParam is set only by a digit, so "\b" has none and param stays 0.
            hasParam = true;
        }
    }
    if (p_ < end_ && *p_ == ' ') ++p_;
    // Names over 32 letters skip the lookup; no table name is that long.
    const Word word = name.size() <= 32 ? LookUp(name) : Word::Unknown;
    // Unknown words of more than four letters that start with "brdr" pass the rest of the name to
    // BorderWord, so "\brdrs" gives "s". This happens before starred_ is cleared and before the
    // fallback count.
    if (word == Word::Unknown && name.size() > 4 && name.substr(0, 4) == "brdr") {
        BorderWord(name.substr(4));
        return;
    }
    const bool starred = starred_;
    starred_ = false;
    if (word == Word::Bin) {
        // Binary data counts as one character of a \uN stand-in.
        if (ucSkip_ > 0) --ucSkip_;
        // The data is kept only in a PNG or JPEG picture and skipped anywhere else. A missing N
        // passes 0.
        const bool keep = st_.dest == Dest::Picture &&
                          (picKind_ == PicKind::Png || picKind_ == PicKind::Jpeg);
        SkipBinary(hasParam ? param : 0, keep);
        return;
    }
    if (ucSkip_ > 0 && word != Word::U) {
        --ucSkip_;
        return;
    }
    // Only these starred words are acted on. Any other word after \* skips its whole group, even a
    // word that is in the table.
    if (starred && word != Word::Fldinst && word != Word::Shppict && word != Word::Shpinst &&
        word != Word::Listtable && word != Word::Listoverridetable && word != Word::Do) {
        // An optional destination the reader does not know (or skips).
        SkipGroup();
        // The group is closed; the caller's loop goes on after it.
        return;
    }
    // Inside a field instruction, a word that KeepInInstruction takes is not applied.
    if (st_.dest == Dest::FieldInst && KeepInInstruction(name, hasParam)) return;
    Apply(word, hasParam, param);
}

inline void Reader::Apply(Word word, bool hasParam, long long param) {
    auto clampInt = [](long long v, long long lo, long long hi) {
        return int(std::clamp(v, lo, hi));
    };
    switch (word) {
        case Word::Unknown:
        case Word::Rtf:
        case Word::Bin:
            return;
        // These words set the well-known code page numbers: ANSI 1252, Mac Roman 10000, and IBM PC
        // 437 and 850.
        case Word::Ansi: docCodePage_ = 1252; return;
        case Word::Mac: docCodePage_ = 10000; return;
        case Word::Pc: docCodePage_ = 437; return;
        case Word::Pca: docCodePage_ = 850; return;
        case Word::Ansicpg:
            // Only a parameter from 1 to 99999 is taken; anything else leaves the code page as it
            // was.
            if (hasParam && param > 0 && param < 100000) docCodePage_ = int(param);
            return;
        case Word::Skip:
            SkipGroup();
            return;
        case Word::Deff:
            // Without a parameter this sets font 0, since param is then 0.
            defaultFontNumber_ = param;
            hasDefaultFont_ = true;
            return;
        case Word::Uc:
            st_.uc = std::uint8_t(clampInt(param, 0, 10));
            return;
        case Word::U: {
            std::uint32_t unit = std::uint32_t(param < 0 ? param + 65536 : param) & 0xFFFF;
            // The next st_.uc characters are this unit's fallback, even when the unit is half a
            // surrogate pair.
            ucSkip_ = st_.uc;
            if (unit >= 0xD800 && unit < 0xDC00) {
                highSurrogate_ = unit;
                return;
            }
            if (unit >= 0xDC00 && unit < 0xE000) {
                if (highSurrogate_ != 0)
                    EmitCodePoint(0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00));
                highSurrogate_ = 0;
                return;
            }
            // Any other unit drops a waiting high surrogate.
            highSurrogate_ = 0;
            // Units from 0xF020 to 0xF0FF, such as 0xF0B7 above, map through
            // SymbolPrivateUseCodePoint only in list text or in a font IsSymbolFontName accepts.
            // Otherwise, or when no mapping is found, the unit is shown as it is.
            if (unit >= 0xF020 && unit <= 0xF0FF && st_.dest == Dest::Body) {
                // A symbol font's character as a private-use code point: its
                // meaning, in a symbol font or as a list's bullet.
                const int font = CurrentFont();
                const std::string_view name = font >= 0 ? std::string_view(doc_.fonts[std::size_t(font)]) : "";
                const std::uint32_t cp =
                    st_.listText || IsSymbolFontName(name) ? SymbolPrivateUseCodePoint(name, unit) : 0;
                if (cp != 0) {
                    EmitInDocumentFont(cp);
                    return;
                }
            }
            if (unit != 0) EmitCodePoint(unit);
            return;
        }
        case Word::Fonttbl:
            st_.dest = Dest::FontTable;
            return;
        case Word::Colortbl:
            st_.dest = Dest::ColorTable;
            return;
        case Word::Field:
            // A new field starts with fieldLink at -1, no link.
            st_.fieldLink = -1;
            return;
        case Word::Fldinst:
            st_.dest = Dest::FieldInst;
            fieldInst_.clear();
            return;
        case Word::Fldrslt:
            // The field's link, when it has one, covers its result text. A result that the field's
            // own text replaces is dropped.
            if (st_.fieldLink >= 0) st_.link = st_.fieldLink;
            if (st_.fieldText >= 0 && fieldTexts_[std::size_t(st_.fieldText)].replacesResult)
                st_.dest = Dest::Dropped;
            return;
        case Word::Shppict:
            // Listed only so that \*\shppict is not skipped; its contents are read in the current
            // destination.
            return;
        case Word::Shpinst:
            // A drawing: its picture shows inline where the shape is anchored.
            st_.dest = Dest::Shape;
            return;
        case Word::Shptxt:
        case Word::Dptxbxtext:
            // Only from a shape, so text box words elsewhere change nothing.
            if (st_.dest == Dest::Shape) st_.dest = Dest::Body;  // a text box's text
            return;
        case Word::Sp:
        case Word::Do:
            // A shape's property, a Word 6 drawing object: no text of the
            // document, but for a text box's.
            if (st_.dest == Dest::Body) st_.dest = Dest::Shape;
            return;
        case Word::Listtable:
            st_.dest = Dest::ListTable;
            return;
        case Word::Listoverridetable:
            st_.dest = Dest::ListOverrides;
            return;
        case Word::Listtext:
            // The paragraph's number or bullet as its writer shows it.
            st_.listText = true;
            // paraListShown_ records that the paragraph's writer gave its own marker.
            paraListShown_ = true;
            return;
        case Word::Pict:
            BeginPicture();
            return;
        default:
            break;
    }

    // Words with no meaning of their own in every destination depend on where they are.
    if (st_.dest == Dest::FontTable) {
        ApplyFontTableWord(word, param);
        return;
    }
    if (st_.dest == Dest::ColorTable) {
        ApplyColorWord(word, param);
        return;
    }
    if (st_.dest == Dest::Picture) {
        ApplyPictureWord(word, param);
        return;
    }
    if (st_.dest == Dest::ListTable || st_.dest == Dest::ListOverrides || st_.dest == Dest::LevelText) {
        ApplyListWord(word, hasParam, param);
        return;
    }
    // \par counts too; every other word is ignored here.
    if (st_.dest == Dest::FieldInst) {
        // Field instructions only carry text; a tab or line inside is a space.
        if (word == Word::Tab || word == Word::Line || word == Word::Par) Emit(" ", 1);
        return;
    }
    // The body, shapes and dropped text all take formatting words.
    ApplyFormat(word, hasParam, param);
}

// Reads the input in one pass over its bytes (text, groups, control words and symbols) until done_
// is set or the input ends.
void Reader::Run() {
    // The caller checked the opening "{\rtf"; white space before it is passed.
    while (p_ < end_ && *p_ != '{') ++p_;
    while (p_ < end_ && !done_) {
        const char c = *p_;
        if (kPlain[static_cast<unsigned char>(c)]) {
            if (ucSkip_ > 0) {
                --ucSkip_;
                ++p_;
                continue;
            }
            starred_ = false;
            if (pendingLead_ >= 0) {
                // The trail byte of a double-byte character may be plain ASCII.
                EmitByte(static_cast<unsigned char>(*p_++));
                continue;
            }
            // A stretch of plain bytes reaches Emit in one call, which keeps it in one run when
            // the format stays the same.
            const char* s = p_;
            while (p_ < end_ && kPlain[static_cast<unsigned char>(*p_)]) ++p_;
            Emit(s, std::size_t(p_ - s));
            continue;
        }
        ++p_;
        switch (c) {
            case '{':
                // A group boundary ends any fallback, \* and waiting lead byte, so none of them
                // carries into or out of a group.
                ucSkip_ = 0;
                starred_ = false;
                pendingLead_ = -1;
                OpenGroup();
                break;
            case '}':
                ucSkip_ = 0;
                starred_ = false;
                pendingLead_ = -1;
                CloseGroup();
                break;
            case '\\':
                // A backslash as the last byte is dropped.
                if (p_ >= end_) break;
                if (IsLetter(*p_)) ControlWord();
                else ControlSymbol();
                break;
            case '\r':
            case '\n':
                // Raw line ends are not text in RTF.
                break;
            default:
                // Other bytes count as fallback characters too.
                if (ucSkip_ > 0) {
                    --ucSkip_;
                    break;
                }
                // A raw tab is a tab; other control bytes show nothing; the
                // upper half is the code page's.
                if (c == '\t') Emit("\t", 1);
                else if (static_cast<unsigned char>(c) >= 0x80) EmitByte(static_cast<unsigned char>(c));
                break;
        }
    }
    // done_ set means the reader finished; otherwise the last group never closed.
    if (done_) return;
    // The input ended inside a group.
    doc_.issues |= kRtfUnbalanced;
    // Whatever is still open is ended: a picture still being read, and a paragraph with runs since
    // paraFirstRun_.
    if (st_.dest == Dest::Picture) EndPicture();
    if (doc_.runs.size() > paraFirstRun_) EndParagraph();
}

}  // namespace quilo::rtf
