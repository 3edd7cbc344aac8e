// The rich-text reader: one forward pass with an explicit group stack.
#include "messages/RtfReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "messages/CodePages.h"
#include "support/AsciiText.h"

namespace quilo {

namespace {

// Code points of 0x80..0x9F in Windows-1252; the five bytes the code page
// leaves undefined keep their own value, as the forms' conversion does.
constexpr std::uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes that are text as they stand: printable ASCII except the three that
// RTF gives a meaning.
constexpr std::array<bool, 256> MakePlainTable() {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x7F; ++c) t[std::size_t(c)] = true;
    t[std::size_t('\\')] = false;
    t[std::size_t('{')] = false;
    t[std::size_t('}')] = false;
    return t;
}
constexpr std::array<bool, 256> kPlain = MakePlainTable();

inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Writes a code point as UTF-8 into buf (room for 4 bytes); returns the length.
std::size_t EncodeUtf8(std::uint32_t cp, char* buf) {
    if (cp < 0x80) {
        buf[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        buf[0] = char(0xC0 | (cp >> 6));
        buf[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        buf[0] = char(0xE0 | (cp >> 12));
        buf[1] = char(0x80 | ((cp >> 6) & 0x3F));
        buf[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    buf[0] = char(0xF0 | (cp >> 18));
    buf[1] = char(0x80 | ((cp >> 12) & 0x3F));
    buf[2] = char(0x80 | ((cp >> 6) & 0x3F));
    buf[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

// The control words the reader acts on.
enum class Word {
    Unknown,
    // document
    Rtf, Ansi, Ansicpg, Mac, Pc, Pca, Deff, Uc, U,
    // font table
    Fcharset, Cpg, Fnil, Froman, Fswiss, Fmodern, Fscript, Fdecor, Ftech, Fbidi,
    // destinations read
    Fonttbl, Colortbl, Field, Fldinst, Fldrslt, Pict, Shppict, Shpinst, Shptxt,
    // destinations skipped
    Skip,
    // character format
    B, I, Ul, Ulnone, Fs, Cf, F, Plain, V, Deleted, Super, Sub, Nosupersub, Up, Dn, Strike,
    Highlight, Chftn,
    // paragraph format
    Pard, Qc, Ql, Qr, Qj, Sb, Sa, Li, Ri, Fi, Tx, Tqc, Tqr, Tqdec,
    // tables
    Intbl, Trowd, Trleft, Cellx, Clbrdrl, Clbrdrt, Clbrdrr, Clbrdrb, NestCell, NestRow,
    // special characters
    Par, Line, Tab, Page, Cell, Row, Emdash, Endash, Bullet, Lquote, Rquote, Ldblquote,
    Rdblquote, Emspace, Enspace,
    // colour table
    Red, Green, Blue,
    // pictures
    Pngblip, Jpegblip, MetafileBlip, BitmapBlip, Picw, Pich, Picwgoal, Pichgoal, Picscalex,
    Picscaley, Bin,
};

struct WordEntry {
    std::string_view name;
    Word word;
};

// Sorted by name for the binary search below.
constexpr WordEntry kWords[] = {
    {"aftnsep", Word::Skip}, {"aftnsepc", Word::Skip}, {"annotation", Word::Skip},
    {"ansi", Word::Ansi}, {"ansicpg", Word::Ansicpg}, {"atnauthor", Word::Skip}, {"atndate", Word::Skip},
    {"atnid", Word::Skip}, {"author", Word::Skip}, {"b", Word::B}, {"bin", Word::Bin},
    {"blue", Word::Blue}, {"bullet", Word::Bullet}, {"buptim", Word::Skip},
    {"cell", Word::Cell}, {"cellx", Word::Cellx}, {"cf", Word::Cf}, {"chftn", Word::Chftn}, {"clbrdrb", Word::Clbrdrb},
    {"clbrdrl", Word::Clbrdrl}, {"clbrdrr", Word::Clbrdrr}, {"clbrdrt", Word::Clbrdrt},
    {"colortbl", Word::Colortbl},
    {"comment", Word::Skip}, {"company", Word::Skip}, {"cpg", Word::Cpg}, {"creatim", Word::Skip},
    {"datastore", Word::Skip}, {"deff", Word::Deff}, {"deleted", Word::Deleted}, {"dibitmap", Word::BitmapBlip}, {"dn", Word::Dn},
    {"doccomm", Word::Skip}, {"docvar", Word::Skip}, {"emdash", Word::Emdash},
    {"emfblip", Word::MetafileBlip}, {"emspace", Word::Emspace}, {"endash", Word::Endash},
    {"enspace", Word::Enspace}, {"f", Word::F}, {"fbidi", Word::Fbidi},
    {"fcharset", Word::Fcharset}, {"fdecor", Word::Fdecor}, {"fi", Word::Fi}, {"field", Word::Field},
    {"fldinst", Word::Fldinst}, {"fldrslt", Word::Fldrslt}, {"fmodern", Word::Fmodern},
    {"fnil", Word::Fnil}, {"fonttbl", Word::Fonttbl},
    {"footer", Word::Skip}, {"footerf", Word::Skip}, {"footerl", Word::Skip},
    {"footerr", Word::Skip}, {"footnote", Word::Skip}, {"froman", Word::Froman},
    {"fs", Word::Fs}, {"fscript", Word::Fscript}, {"fswiss", Word::Fswiss}, {"ftech", Word::Ftech},
    {"ftncn", Word::Skip},
    {"ftnsep", Word::Skip}, {"ftnsepc", Word::Skip}, {"generator", Word::Skip},
    {"green", Word::Green}, {"header", Word::Skip}, {"headerf", Word::Skip},
    {"headerl", Word::Skip}, {"headerr", Word::Skip}, {"highlight", Word::Highlight}, {"i", Word::I}, {"info", Word::Skip}, {"intbl", Word::Intbl},
    {"jpegblip", Word::Jpegblip}, {"keywords", Word::Skip}, {"latentstyles", Word::Skip},
    {"ldblquote", Word::Ldblquote}, {"li", Word::Li}, {"line", Word::Line},
    {"listoverridetable", Word::Skip},
    {"listtable", Word::Skip}, {"lquote", Word::Lquote}, {"mac", Word::Mac},
    {"macpict", Word::MetafileBlip},
    {"nestcell", Word::NestCell}, {"nestrow", Word::NestRow}, {"nonshppict", Word::Skip},
    {"nosupersub", Word::Nosupersub},
    {"objdata", Word::Skip}, {"object", Word::Unknown}, {"operator", Word::Skip},
    {"page", Word::Page}, {"par", Word::Par}, {"pard", Word::Pard}, {"pc", Word::Pc},
    {"pca", Word::Pca}, {"pgdsctbl", Word::Skip},
    {"pich", Word::Pich}, {"pichgoal", Word::Pichgoal}, {"picscalex", Word::Picscalex},
    {"picscaley", Word::Picscaley}, {"pict", Word::Pict}, {"picw", Word::Picw}, {"picwgoal", Word::Picwgoal},
    {"plain", Word::Plain}, {"pmmetafile", Word::MetafileBlip}, {"pn", Word::Skip},
    {"pngblip", Word::Pngblip}, {"printim", Word::Skip}, {"private", Word::Skip},
    {"qc", Word::Qc}, {"qj", Word::Qj}, {"ql", Word::Ql}, {"qr", Word::Qr},
    {"rdblquote", Word::Rdblquote}, {"red", Word::Red}, {"revtbl", Word::Skip},
    {"revtim", Word::Skip}, {"ri", Word::Ri}, {"row", Word::Row}, {"rquote", Word::Rquote},
    {"rsidtbl", Word::Skip}, {"rtf", Word::Rtf}, {"sa", Word::Sa}, {"sb", Word::Sb},
    {"sect", Word::Par},
    {"shpinst", Word::Shpinst}, {"shppict", Word::Shppict}, {"shprslt", Word::Skip},
    {"shptxt", Word::Shptxt}, {"strike", Word::Strike}, {"striked", Word::Strike}, {"stylesheet", Word::Skip},
    {"sub", Word::Sub}, {"subject", Word::Skip}, {"super", Word::Super},
    {"tab", Word::Tab}, {"tc", Word::Skip}, {"template", Word::Skip}, {"themedata", Word::Skip},
    {"title", Word::Skip}, {"tqc", Word::Tqc}, {"tqdec", Word::Tqdec}, {"tqr", Word::Tqr},
    {"trleft", Word::Trleft}, {"trowd", Word::Trowd}, {"tx", Word::Tx}, {"txe", Word::Skip}, {"u", Word::U}, {"uc", Word::Uc},
    {"ul", Word::Ul}, {"uld", Word::Ul}, {"uldash", Word::Ul}, {"uldashd", Word::Ul},
    {"uldashdd", Word::Ul}, {"uldb", Word::Ul}, {"ulhwave", Word::Ul}, {"ulnone", Word::Ulnone},
    {"ulth", Word::Ul}, {"ulw", Word::Ul}, {"ulwave", Word::Ul}, {"up", Word::Up}, {"userprops", Word::Skip},
    {"v", Word::V}, {"wbitmap", Word::BitmapBlip}, {"wmetafile", Word::MetafileBlip},
    {"xe", Word::Skip}, {"xmlnstbl", Word::Skip},
};

constexpr bool WordsSorted() {
    for (std::size_t i = 1; i < std::size(kWords); ++i)
        if (!(kWords[i - 1].name < kWords[i].name)) return false;
    return true;
}
static_assert(WordsSorted(), "kWords must stay sorted by name");

// The entries of kWords that start with each letter: [first, next first).
struct LetterRange {
    std::uint16_t begin = 0, end = 0;
};
constexpr std::array<LetterRange, 26> MakeLetterIndex() {
    std::array<LetterRange, 26> index{};
    for (std::size_t i = 0; i < std::size(kWords); ++i) {
        LetterRange& r = index[std::size_t(kWords[i].name[0] - 'a')];
        if (r.begin == r.end) r.begin = std::uint16_t(i);
        r.end = std::uint16_t(i + 1);
    }
    return index;
}
constexpr std::array<LetterRange, 26> kLetterIndex = MakeLetterIndex();

Word LookUp(std::string_view name) {
    // Control words are lower case; others are no word the reader knows.
    if (name.empty() || name[0] < 'a' || name[0] > 'z') return Word::Unknown;
    const LetterRange r = kLetterIndex[std::size_t(name[0] - 'a')];
    const WordEntry* first = std::begin(kWords) + r.begin;
    const WordEntry* last = std::begin(kWords) + r.end;
    auto it = std::lower_bound(first, last, name,
                               [](const WordEntry& e, std::string_view n) { return e.name < n; });
    return (it != last && it->name == name) ? it->word : Word::Unknown;
}

// Where the text of a group goes.
// Shape: a drawing's properties, whose text is no text of the document.
enum class Dest : std::uint8_t { Body, FontTable, ColorTable, FieldInst, Picture, Shape };

// What a group keeps: restored when it closes.
struct GroupState {
    RtfCharFormat format;
    std::int32_t link = -1;       // the link the text of this group belongs to
    std::int32_t fieldLink = -1;  // the link of the field this group is (HYPERLINK)
    RtfAlign align = RtfAlign::Left;
    // Spacing and indents of the paragraph (twips).
    std::int32_t spaceBefore = 0, spaceAfter = 0, leftIndent = 0, rightIndent = 0, firstIndent = 0;
    Dest dest = Dest::Body;
    std::uint8_t uc = 1;          // characters that stand in for a \uN
    bool intbl = false;           // \intbl: the paragraph is in a table cell
    bool hidden = false;          // \v: text not shown
    bool deleted = false;         // \deleted: a tracked deletion, not shown either
    bool Shown() const { return !hidden && !deleted; }
};

// The longest field instruction kept; a HYPERLINK fits easily.
constexpr std::size_t kMaxFieldInstruction = 4096;
// The longest font name kept.
constexpr std::size_t kMaxFontName = 255;

// Finds links in a stretch of UTF-8 text and calls found(begin, end) with
// their byte offsets.
template <typename Found>
void FindLinks(std::string_view s, Found found) {
    const std::size_t n = s.size();
    std::size_t i = 0;
    auto isWordChar = [](unsigned char c) {
        return (c >= '0' && c <= '9') || IsLetter(char(c)) || c == '_' || c >= 0x80;
    };
    auto startsWith = [&](std::size_t at, std::string_view prefix) {
        if (n - at < prefix.size()) return false;
        for (std::size_t k = 0; k < prefix.size(); ++k)
            if (AsciiLower(s[at + k]) != prefix[k]) return false;
        return true;
    };
    while (i < n) {
        const char c = AsciiLower(s[i]);
        if (c != 'h' && c != 'w' && c != 'm') {
            ++i;
            continue;
        }
        if (i > 0 && (isWordChar(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '.' ||
                      s[i - 1] == '/' || s[i - 1] == '@')) {
            ++i;
            continue;
        }
        std::size_t prefix = 0;
        if (c == 'h') {
            if (startsWith(i, "https://")) prefix = 8;
            else if (startsWith(i, "http://")) prefix = 7;
        } else if (c == 'w') {
            if (startsWith(i, "www.")) prefix = 4;
        } else if (startsWith(i, "mailto:")) {
            prefix = 7;
        }
        if (prefix == 0) {
            ++i;
            continue;
        }
        std::size_t j = i + prefix;
        int open = 0, close = 0;
        while (j < n) {
            const unsigned char ch = static_cast<unsigned char>(s[j]);
            if (ch <= 0x20 || ch == 0x7F || ch == '<' || ch == '>' || ch == '"' || ch == '{' ||
                ch == '}' || ch == '|' || ch == '\\' || ch == '^' || ch == '`')
                break;
            if (ch == '(') ++open;
            if (ch == ')') ++close;
            ++j;
        }
        // Punctuation that ends a sentence is not part of the address.
        while (j > i + prefix) {
            const char last = s[j - 1];
            if (last == '.' || last == ',' || last == ';' || last == ':' || last == '!' ||
                last == '?' || last == '\'') {
                --j;
            } else if (last == ')' && close > open) {
                --close;
                --j;
            } else {
                break;
            }
        }
        if (j > i + prefix) {
            found(i, j);
            i = j;
        } else {
            i += prefix;
        }
    }
}

// Splits the runs of each paragraph where links were found in its text and
// marks the pieces inside them. Runs that are already links (fields) or
// pictures keep what they are.
void MarkTextLinks(RtfDocument& doc) {
    struct Span {
        std::uint32_t begin, end;
        std::int32_t link;
    };
    std::vector<RtfRun> out;
    std::vector<Span> spans;
    bool any = false;
    for (const RtfParagraph& para : doc.paragraphs) {
        if (para.runCount == 0) continue;
        const RtfRun& first = doc.runs[para.firstRun];
        const RtfRun& last = doc.runs[para.firstRun + para.runCount - 1];
        // A paragraph's runs lie one after another in the text.
        std::string_view text = std::string_view(doc.text).substr(
            first.start, last.start + last.length - first.start);
        FindLinks(text, [&](std::size_t b, std::size_t e) {
            spans.push_back(Span{std::uint32_t(first.start + b), std::uint32_t(first.start + e),
                                 std::int32_t(doc.links.size())});
            doc.links.emplace_back(text.substr(b, e - b));
            any = true;
        });
    }
    if (!any) return;
    out.reserve(doc.runs.size() + 2 * spans.size());
    std::size_t s = 0;
    for (RtfParagraph& para : doc.paragraphs) {
        const std::uint32_t newFirst = std::uint32_t(out.size());
        for (std::uint32_t r = para.firstRun; r < para.firstRun + para.runCount; ++r) {
            RtfRun run = doc.runs[r];
            const std::uint32_t runEnd = run.start + run.length;
            while (s < spans.size() && spans[s].end <= run.start) ++s;
            if (run.link >= 0 || run.picture >= 0 || s >= spans.size() ||
                spans[s].begin >= runEnd) {
                out.push_back(run);
                continue;
            }
            std::uint32_t pos = run.start;
            std::size_t k = s;
            while (pos < runEnd) {
                if (k < spans.size() && spans[k].begin < runEnd) {
                    const std::uint32_t b = std::max(spans[k].begin, pos);
                    const std::uint32_t e = std::min(spans[k].end, runEnd);
                    if (b > pos) {
                        RtfRun piece = run;
                        piece.start = pos;
                        piece.length = b - pos;
                        out.push_back(piece);
                    }
                    RtfRun piece = run;
                    piece.start = b;
                    piece.length = e - b;
                    piece.link = spans[k].link;
                    out.push_back(piece);
                    pos = e;
                    if (spans[k].end <= runEnd) ++k;
                } else {
                    RtfRun piece = run;
                    piece.start = pos;
                    piece.length = runEnd - pos;
                    out.push_back(piece);
                    pos = runEnd;
                }
            }
        }
        para.firstRun = newFirst;
        para.runCount = std::uint32_t(out.size()) - newFirst;
    }
    doc.runs.swap(out);
}

// The target of a HYPERLINK field instruction: HYPERLINK "url" with
// switches; \l "anchor" alone gives "#anchor". Empty for other fields.
std::string HyperlinkTarget(std::string_view inst) {
    std::size_t i = 0;
    auto skipSpaces = [&] {
        while (i < inst.size() && (inst[i] == ' ' || inst[i] == '\t')) ++i;
    };
    auto token = [&]() -> std::string {
        skipSpaces();
        std::string t;
        if (i < inst.size() && inst[i] == '"') {
            ++i;
            while (i < inst.size() && inst[i] != '"') t += inst[i++];
            if (i < inst.size()) ++i;
        } else {
            while (i < inst.size() && inst[i] != ' ' && inst[i] != '\t') t += inst[i++];
        }
        return t;
    };
    std::string first = token();
    if (first.size() != 9) return "";
    for (std::size_t k = 0; k < 9; ++k)
        if (AsciiLower(first[k]) != "hyperlink"[k]) return "";
    std::string url, anchor;
    while (true) {
        skipSpaces();
        if (i >= inst.size()) break;
        const bool quoted = inst[i] == '"';
        std::string t = token();
        if (!quoted && t.size() == 2 && t[0] == '\\') {
            const char sw = AsciiLower(t[1]);
            if (sw == 'l') anchor = token();
            else if (sw == 'o' || sw == 't') token();
            continue;
        }
        if (url.empty()) url = t;
    }
    if (url.empty() && !anchor.empty()) url = "#" + anchor;
    return url;
}

class Reader {
public:
    Reader(std::string_view bytes, RtfDocument& doc)
        : p_(bytes.data()), end_(bytes.data() + bytes.size()), doc_(doc) {
        // Text is at most a few times its source; a first guess saves regrowth.
        doc_.text.reserve(bytes.size() / 2);
    }

    void Run();
    // Resolves what is only known at the end (the default font).
    void Finish();

private:
    // ---- groups ----
    void OpenGroup() {
        if (stack_.size() >= kRtfMaxDepth) {
            ++beyondDepth_;
            doc_.issues |= kRtfTooDeep;
            return;
        }
        stack_.push_back(st_);
    }
    // Closes the innermost group; false once the outermost group closed.
    bool CloseGroup() {
        if (beyondDepth_ > 0) {
            --beyondDepth_;
            return true;
        }
        if (stack_.empty()) {
            done_ = true;
            return false;
        }
        const Dest closing = st_.dest;
        const GroupState parent = stack_.back();
        if (closing == Dest::FontTable) {
            CommitFont();
            if (parent.dest != Dest::FontTable) ResolveDefaultFont();
        }
        if (closing == Dest::Picture && parent.dest != Dest::Picture) EndPicture();
        // The document's last paragraph, unless it is the empty one after a final \par.
        if (stack_.size() == 1 && doc_.runs.size() > paraFirstRun_) EndParagraph();
        std::int32_t fieldLink = -1;
        bool endsInstruction = closing == Dest::FieldInst && parent.dest != Dest::FieldInst;
        if (endsInstruction) {
            std::string target = HyperlinkTarget(fieldInst_);
            fieldInst_.clear();
            if (!target.empty()) {
                fieldLink = std::int32_t(doc_.links.size());
                doc_.links.push_back(std::move(target));
            }
        }
        st_ = parent;
        stack_.pop_back();
        if (endsInstruction) st_.fieldLink = fieldLink;
        if (stack_.empty()) done_ = true;  // the outermost group closed: the document ends
        return !done_;
    }
    // Skips the rest of the current group, nested groups and all, and closes it.
    bool SkipGroup();

    // ---- text ----
    void Emit(const char* s, std::size_t n);
    void EmitCodePoint(std::uint32_t cp) {
        char buf[4];
        if (st_.dest == Dest::FontTable) fontNameIsUtf8_ = true;
        Emit(buf, EncodeUtf8(cp, buf));
    }
    // A byte of the code page of the current font (or of the document).
    void EmitByte(unsigned char b);
    // The index into doc_.fonts of the current font; -1 when there is none.
    int CurrentFont() const { return st_.format.font >= 0 ? st_.format.font : defaultFontIndex_; }
    // The code page of a font: its own, else the document's.
    int FontCodePage(int font) const {
        const int own = font >= 0 ? fontCodePages_[std::size_t(font)] : 0;
        return own != 0 ? own : docCodePage_;
    }
    void EndParagraph(bool inCell = false) {
        const std::uint32_t count = std::uint32_t(doc_.runs.size()) - paraFirstRun_;
        RtfParagraph para;
        para.align = st_.align;
        para.spaceBefore = st_.spaceBefore;
        para.spaceAfter = st_.spaceAfter;
        para.leftIndent = st_.leftIndent;
        para.rightIndent = st_.rightIndent;
        para.firstIndent = st_.firstIndent;
        para.firstRun = paraFirstRun_;
        para.runCount = count;
        if (!tabs_.empty()) {
            para.firstTab = std::uint32_t(doc_.tabs.size());
            para.tabCount = std::uint32_t(tabs_.size());
            doc_.tabs.insert(doc_.tabs.end(), tabs_.begin(), tabs_.end());
        }
        if (st_.intbl || inCell) {
            if (table_ < 0) {
                table_ = std::int32_t(doc_.tables.size());
                doc_.tables.emplace_back();
                row_ = cell_ = 0;
                rowCells_ = 0;
            }
            para.table = table_;
            para.row = row_;
            para.cell = std::min<std::uint32_t>(cell_, kRtfMaxCells - 1);
            rowCells_ = std::max(rowCells_, para.cell + 1);
        } else if (table_ >= 0) {
            EndTable();
        }
        doc_.paragraphs.push_back(para);
        paraFirstRun_ = std::uint32_t(doc_.runs.size());
    }
    // Closes the row being read with the cell edges defined for it; cells
    // beyond those defined get an inch each.
    void EndRow() {
        RtfTableRow row = rowDef_;
        const std::size_t cells = std::max<std::size_t>(rowCells_, 1);
        while (row.cellRight.size() < cells) {
            row.cellRight.push_back((row.cellRight.empty() ? row.left : row.cellRight.back()) + 1440);
            row.borders.push_back(0);
        }
        doc_.tables[std::size_t(table_)].rows.push_back(std::move(row));
        ++row_;
        cell_ = 0;
        rowCells_ = 0;
    }
    // The table ends: a row its paragraphs began is closed.
    void EndTable() {
        if (table_ < 0) return;
        if (rowCells_ > 0) EndRow();
        table_ = -1;
    }
    void Break() {
        if (st_.dest == Dest::Body && st_.Shown()) EndParagraph();
    }
    void AddPicture(RtfPicture&& picture);

    // ---- control words ----
    void ControlWord();
    void ControlSymbol();
    void Apply(Word word, bool hasParam, long long param);
    void CommitFont();
    void BorderWord(std::string_view rest);
    void ResolveDefaultFont() {
        if (!hasDefaultFont_) return;
        auto it = fontIndex_.find(defaultFontNumber_);
        defaultFontIndex_ = it == fontIndex_.end() ? -1 : it->second;
    }
    void EndPicture();
    void SkipBinary(long long n, bool keep);

    const char* p_;
    const char* end_;
    RtfDocument& doc_;
    GroupState st_;
    std::vector<GroupState> stack_;
    std::size_t beyondDepth_ = 0;  // groups open beyond kRtfMaxDepth
    bool done_ = false;            // the outermost group has closed
    std::uint32_t paraFirstRun_ = 0;
    int ucSkip_ = 0;               // characters still to skip after a \uN
    std::uint32_t highSurrogate_ = 0;
    bool starred_ = false;         // the last control was \*
    long long defaultFontNumber_ = 0;  // \deffN
    bool hasDefaultFont_ = false;
    int defaultFontIndex_ = -1;        // the \deff font's index once the font table is read
    int docCodePage_ = 1252;           // \ansicpg, \mac, \pc, \pca
    int pendingLead_ = -1;             // the lead byte of a double-byte character
    int footnotes_ = 0;                // footnote marks so far
    // Paragraph tab stops (\tx) and the kind of the next one.
    std::vector<RtfTab> tabs_;
    RtfTabKind tabKind_ = RtfTabKind::Left;
    // The table being read: its index, the row and cell the text goes to,
    // the cells its paragraphs used in this row, and the row definition
    // (\trowd, \cellx) with the borders of the next \cellx.
    std::int32_t table_ = -1;
    std::uint32_t row_ = 0, cell_ = 0, rowCells_ = 0;
    RtfTableRow rowDef_;
    std::uint8_t cellBorders_ = 0;
    std::uint8_t borderSide_ = 0;      // the cell side a \brdr style word applies to
    CodePages codePages_;
    std::vector<int> fontCodePages_;   // per font: its code page, 0: the document's
    std::unordered_map<long long, int> fontIndex_;  // font number -> index into fonts

    // Font table entry being read.
    long long fontNumber_ = 0;
    std::string fontName_;          // bytes in the font's code page, or UTF-8
    bool fontNameIsUtf8_ = false;   // the name came (in part) as \uN
    int fontCodePage_ = 0;          // \fcharset, \cpg
    RtfFontFamily fontFamily_ = RtfFontFamily::Nil;
    // Colour table entry being read.
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorGiven_ = false;
    std::vector<std::int32_t> colors_;
    // Field instruction being read.
    std::string fieldInst_;
    // Picture being read.
    // Broken: data that claimed more bytes than there are.
    enum class PicKind { None, Png, Jpeg, Metafile, Bitmap, Broken } picKind_ = PicKind::None;
    long long picW_ = 0, picH_ = 0;  // \picw, \pich: 0.01 mm for metafiles, pixels for bitmaps
    RtfPicture pic_;
    int picNibble_ = -1;
    bool picTooLarge_ = false;
};

void Reader::Emit(const char* s, std::size_t n) {
    switch (st_.dest) {
        case Dest::Body: {
            if (!st_.Shown()) return;
            if (doc_.runs.size() == paraFirstRun_ || doc_.runs.back().picture >= 0 ||
                doc_.runs.back().link != st_.link || !(doc_.runs.back().format == st_.format)) {
                RtfRun run;
                run.start = std::uint32_t(doc_.text.size());
                run.format = st_.format;
                run.link = st_.link;
                doc_.runs.push_back(run);
            }
            doc_.text.append(s, n);
            doc_.runs.back().length += std::uint32_t(n);
            return;
        }
        case Dest::FontTable:
            for (std::size_t k = 0; k < n; ++k) {
                if (s[k] == ';') CommitFont();
                else if (fontName_.size() < kMaxFontName) fontName_ += s[k];
            }
            return;
        case Dest::ColorTable:
            for (std::size_t k = 0; k < n; ++k) {
                if (s[k] != ';') continue;
                colors_.push_back(colorGiven_ ? (red_ << 16) | (green_ << 8) | blue_ : -1);
                red_ = green_ = blue_ = 0;
                colorGiven_ = false;
            }
            return;
        case Dest::FieldInst:
            if (fieldInst_.size() < kMaxFieldInstruction)
                fieldInst_.append(s, std::min(n, kMaxFieldInstruction - fieldInst_.size()));
            return;
        case Dest::Shape:
            return;
        case Dest::Picture:
            if (picKind_ != PicKind::Png && picKind_ != PicKind::Jpeg) return;
            for (std::size_t k = 0; k < n; ++k) {
                const int v = HexDigitValue(s[k]);
                if (v < 0) continue;
                if (picNibble_ < 0) {
                    picNibble_ = v;
                } else {
                    if (pic_.data.size() < kRtfMaxPictureBytes)
                        pic_.data += char((picNibble_ << 4) | v);
                    else
                        picTooLarge_ = true;
                    picNibble_ = -1;
                }
            }
            return;
    }
}

void Reader::EmitByte(unsigned char b) {
    if (st_.dest == Dest::FontTable) {
        // A font's name is decoded once its character set is known.
        if (b >= 0x20 && fontName_.size() < kMaxFontName) fontName_ += char(b);
        return;
    }
    if (b < 0x80 && pendingLead_ < 0) {
        // Control bytes other than the tab show nothing.
        if (b < 0x20 && b != '\t') return;
        const char c = char(b);
        Emit(&c, 1);
        return;
    }
    const int font = CurrentFont();
    const int number = FontCodePage(font);
    if (number == kSymbolCodePage) {
        pendingLead_ = -1;
        const std::uint32_t cp =
            font >= 0 ? SymbolFontCodePoint(doc_.fonts[std::size_t(font)], b) : 0;
        if (cp == 0) {
            EmitCodePoint(Cp1252ToUnicode(b));
            return;
        }
        // The character is Unicode now: it is drawn in the document's font,
        // since the symbol font's own encoding may not hold it at that place.
        const std::int32_t symbolFont = st_.format.font;
        st_.format.font = -1;
        EmitCodePoint(cp);
        st_.format.font = symbolFont;
        return;
    }
    const CodePage& page = codePages_.Get(number);
    if (pendingLead_ >= 0) {
        const unsigned char lead = static_cast<unsigned char>(pendingLead_);
        pendingLead_ = -1;
        EmitCodePoint(page.Decode(lead, b));
        return;
    }
    if (page.IsLeadByte(b)) {
        pendingLead_ = b;
        return;
    }
    EmitCodePoint(page.Decode(b));
}

void Reader::CommitFont() {
    // Trim the name; an entry without one is left out.
    std::size_t b = 0, e = fontName_.size();
    while (b < e && fontName_[b] == ' ') ++b;
    while (e > b && fontName_[e - 1] == ' ') --e;
    if (e > b) {
        std::string name;
        if (fontNameIsUtf8_ || fontCodePage_ == kSymbolCodePage) {
            name = fontName_.substr(b, e - b);
        } else {
            const CodePage& page = codePages_.Get(fontCodePage_ != 0 ? fontCodePage_ : docCodePage_);
            for (std::size_t k = b; k < e; ++k) {
                const unsigned char c = static_cast<unsigned char>(fontName_[k]);
                if (page.IsLeadByte(c) && k + 1 < e) {
                    AppendUtf8(name, page.Decode(c, static_cast<unsigned char>(fontName_[++k])));
                } else {
                    AppendUtf8(name, page.Decode(c));
                }
            }
        }
        fontIndex_[fontNumber_] = int(doc_.fonts.size());
        doc_.fonts.push_back(std::move(name));
        doc_.fontFamilies.push_back(fontFamily_);
        fontCodePages_.push_back(fontCodePage_);
        fontCodePage_ = 0;
        fontFamily_ = RtfFontFamily::Nil;
    }
    fontName_.clear();
    fontNameIsUtf8_ = false;
}

void Reader::AddPicture(RtfPicture&& picture) {
    const std::int32_t index = std::int32_t(doc_.pictures.size());
    doc_.pictures.push_back(std::move(picture));
    // The picture sits in the body where its group began.
    RtfRun run;
    run.start = std::uint32_t(doc_.text.size());
    run.format = st_.format;
    run.link = st_.link;
    run.picture = index;
    doc_.runs.push_back(run);
}

void Reader::EndPicture() {
    const bool supported = picKind_ == PicKind::Png || picKind_ == PicKind::Jpeg;
    if (supported && !pic_.data.empty()) {
        const std::string& d = pic_.data;
        const bool png = d.size() >= 8 && std::memcmp(d.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
        const bool jpeg = d.size() >= 3 && static_cast<unsigned char>(d[0]) == 0xFF &&
                          static_cast<unsigned char>(d[1]) == 0xD8 &&
                          static_cast<unsigned char>(d[2]) == 0xFF;
        const bool fits = picKind_ == PicKind::Png ? png : jpeg;
        if (fits && !picTooLarge_) {
            pic_.kind = picKind_ == PicKind::Png ? RtfPictureKind::Png : RtfPictureKind::Jpeg;
            // The picture goes to the body the picture group sits in.
            const Dest saved = st_.dest;
            st_.dest = Dest::Body;
            if (st_.Shown()) AddPicture(std::move(pic_));
            st_.dest = saved;
        } else {
            doc_.issues |= kRtfBadPicture;
        }
    } else if (supported && picTooLarge_) {
        doc_.issues |= kRtfBadPicture;
    } else if (picKind_ == PicKind::Metafile || picKind_ == PicKind::Bitmap) {
        // A picture the viewer cannot draw keeps its place and size.
        pic_.kind = RtfPictureKind::Placeholder;
        pic_.data.clear();
        auto twips = [&](long long v) {
            v = picKind_ == PicKind::Metafile ? v * 1440 / 2540 : v * 15;
            return int(std::clamp(v, 0LL, 1000000LL));
        };
        if (pic_.goalWidthTwips == 0) pic_.goalWidthTwips = twips(picW_);
        if (pic_.goalHeightTwips == 0) pic_.goalHeightTwips = twips(picH_);
        if (st_.Shown()) AddPicture(std::move(pic_));
    }
    pic_ = RtfPicture{};
    picW_ = picH_ = 0;
    picKind_ = PicKind::None;
    picNibble_ = -1;
    picTooLarge_ = false;
}

void Reader::SkipBinary(long long n, bool keep) {
    const std::size_t left = std::size_t(end_ - p_);
    if (n < 0) n = 0;
    std::size_t take = std::size_t(n);
    if (static_cast<unsigned long long>(n) > left) {
        doc_.issues |= kRtfBinaryBeyondInput;
        take = left;
        // What the word claimed is not there: the picture is dropped.
        keep = false;
        if (st_.dest == Dest::Picture) picKind_ = PicKind::Broken;
    }
    if (keep) {
        if (pic_.data.size() + take <= kRtfMaxPictureBytes)
            pic_.data.append(p_, take);
        else
            picTooLarge_ = true;
    }
    p_ += take;
}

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
            if (!IsLetter(*p_)) {
                ++p_;  // an escaped brace or backslash is no group
                continue;
            }
            const char* nameStart = p_;
            while (p_ < end_ && IsLetter(*p_)) ++p_;
            const std::string_view name(nameStart, std::size_t(p_ - nameStart));
            bool negative = false;
            if (p_ < end_ && *p_ == '-') {
                negative = true;
                ++p_;
            }
            long long param = 0;
            while (p_ < end_ && IsDigit(*p_)) {
                if (param < 1000000000000LL) param = param * 10 + (*p_ - '0');
                ++p_;
            }
            if (p_ < end_ && *p_ == ' ') ++p_;
            if (name == "bin" && !negative) SkipBinary(param, false);
        }
    }
    doc_.issues |= kRtfUnbalanced;
    return false;
}

void Reader::ControlSymbol() {
    const char c = *p_++;
    starred_ = false;
    switch (c) {
        case '\'': {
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
        case '~': EmitCodePoint(0xA0); return;
        case '_': EmitCodePoint(0x2011); return;
        case '\r': case '\n': Break(); return;
        case '\t': Emit("\t", 1); return;
        default: return;  // \- optional hyphen, \: \| and unknown symbols show nothing
    }
}

void Reader::ControlWord() {
    pendingLead_ = -1;  // half a double-byte character shows nothing
    const char* nameStart = p_;
    while (p_ < end_ && IsLetter(*p_)) ++p_;
    std::string_view name(nameStart, std::size_t(p_ - nameStart));
    bool hasParam = false;
    long long param = 0;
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
            hasParam = true;
        }
    }
    if (p_ < end_ && *p_ == ' ') ++p_;
    const Word word = name.size() <= 32 ? LookUp(name) : Word::Unknown;
    if (word == Word::Unknown && name.size() > 4 && name.substr(0, 4) == "brdr") {
        BorderWord(name.substr(4));
        return;
    }
    const bool starred = starred_;
    starred_ = false;
    if (word == Word::Bin) {
        // Binary data counts as one character of a \uN stand-in.
        if (ucSkip_ > 0) --ucSkip_;
        const bool keep = st_.dest == Dest::Picture &&
                          (picKind_ == PicKind::Png || picKind_ == PicKind::Jpeg);
        SkipBinary(hasParam ? param : 0, keep);
        return;
    }
    if (ucSkip_ > 0 && word != Word::U) {
        --ucSkip_;
        return;
    }
    if (starred && word != Word::Fldinst && word != Word::Shppict && word != Word::Shpinst) {
        // An optional destination the reader does not know (or skips).
        SkipGroup();
        // The group is closed; the caller's loop goes on after it.
        return;
    }
    Apply(word, hasParam, param);
}

void Reader::Apply(Word word, bool hasParam, long long param) {
    auto on = [&] { return !hasParam || param != 0; };
    auto clampInt = [](long long v, long long lo, long long hi) {
        return int(std::clamp(v, lo, hi));
    };
    switch (word) {
        case Word::Unknown:
        case Word::Rtf:
        case Word::Bin:
            return;
        case Word::Ansi: docCodePage_ = 1252; return;
        case Word::Mac: docCodePage_ = 10000; return;
        case Word::Pc: docCodePage_ = 437; return;
        case Word::Pca: docCodePage_ = 850; return;
        case Word::Ansicpg:
            if (hasParam && param > 0 && param < 100000) docCodePage_ = int(param);
            return;
        case Word::Skip:
            SkipGroup();
            return;
        case Word::Deff:
            defaultFontNumber_ = param;
            hasDefaultFont_ = true;
            return;
        case Word::Uc:
            st_.uc = std::uint8_t(clampInt(param, 0, 10));
            return;
        case Word::U: {
            std::uint32_t unit = std::uint32_t(param < 0 ? param + 65536 : param) & 0xFFFF;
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
            highSurrogate_ = 0;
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
            st_.fieldLink = -1;
            return;
        case Word::Fldinst:
            st_.dest = Dest::FieldInst;
            fieldInst_.clear();
            return;
        case Word::Fldrslt:
            if (st_.fieldLink >= 0) st_.link = st_.fieldLink;
            return;
        case Word::Shppict:
            return;
        case Word::Shpinst:
            // A drawing: its picture shows inline where the shape is anchored.
            st_.dest = Dest::Shape;
            return;
        case Word::Shptxt:
            if (st_.dest == Dest::Shape) st_.dest = Dest::Body;  // a text box's text
            return;
        case Word::Pict:
            if (st_.dest == Dest::Picture) {
                SkipGroup();  // a picture inside a picture
                return;
            }
            st_.dest = Dest::Picture;
            pic_ = RtfPicture{};
            picKind_ = PicKind::None;
            picNibble_ = -1;
            picTooLarge_ = false;
            return;
        default:
            break;
    }

    if (st_.dest == Dest::FontTable) {
        switch (word) {
            case Word::F:  // a new entry
                fontNumber_ = param;
                fontCodePage_ = 0;
                fontFamily_ = RtfFontFamily::Nil;
                break;
            case Word::Fcharset:
                // In a Mac document the "ANSI" set is the Mac's own.
                fontCodePage_ = param == 0 && docCodePage_ == 10000 ? 0 : CodePageOfCharset(param);
                break;
            case Word::Cpg:
                if (param > 0 && param < 100000) fontCodePage_ = int(param);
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
        return;
    }
    if (st_.dest == Dest::ColorTable) {
        const int v = clampInt(param, 0, 255);
        if (word == Word::Red) red_ = v, colorGiven_ = true;
        if (word == Word::Green) green_ = v, colorGiven_ = true;
        if (word == Word::Blue) blue_ = v, colorGiven_ = true;
        return;
    }
    if (st_.dest == Dest::Picture) {
        switch (word) {
            case Word::Pngblip: picKind_ = PicKind::Png; break;
            case Word::Jpegblip: picKind_ = PicKind::Jpeg; break;
            case Word::MetafileBlip: picKind_ = PicKind::Metafile; break;
            case Word::BitmapBlip: picKind_ = PicKind::Bitmap; break;
            case Word::Picw: picW_ = std::clamp(param, 0LL, 1000000LL); break;
            case Word::Pich: picH_ = std::clamp(param, 0LL, 1000000LL); break;
            case Word::Picwgoal: pic_.goalWidthTwips = clampInt(param, 0, 1000000); break;
            case Word::Pichgoal: pic_.goalHeightTwips = clampInt(param, 0, 1000000); break;
            case Word::Picscalex: pic_.scaleX = clampInt(param, 1, 1000); break;
            case Word::Picscaley: pic_.scaleY = clampInt(param, 1, 1000); break;
            default: break;
        }
        return;
    }
    if (st_.dest == Dest::FieldInst) {
        // Field instructions only carry text; a tab or line inside is a space.
        if (word == Word::Tab || word == Word::Line || word == Word::Par) Emit(" ", 1);
        return;
    }

    switch (word) {
        case Word::B: st_.format.bold = on(); return;
        case Word::I: st_.format.italic = on(); return;
        case Word::Ul: st_.format.underline = on(); return;
        case Word::Ulnone: st_.format.underline = false; return;
        case Word::Fs:
            st_.format.halfPoints = std::uint16_t(hasParam ? clampInt(param, 2, 3276) : 24);
            return;
        case Word::Cf: {
            const long long n = hasParam ? param : 0;
            st_.format.color =
                (n >= 0 && std::size_t(n) < colors_.size()) ? colors_[std::size_t(n)] : -1;
            return;
        }
        case Word::F: {
            auto it = fontIndex_.find(param);
            st_.format.font = it == fontIndex_.end() ? -1 : it->second;
            return;
        }
        case Word::Plain:
            // Every character property back to its default: hidden and
            // deleted text end too.
            st_.format = RtfCharFormat{};  // the document's default font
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
            const std::string mark = std::to_string(++footnotes_);
            Emit(mark.data(), mark.size());
            return;
        }
        case Word::Deleted: st_.deleted = on(); return;
        case Word::Pard:
            st_.intbl = false;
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
        case Word::Par: case Word::Page: case Word::NestRow: Break(); return;
        case Word::Cell:
            if (st_.dest == Dest::Body && st_.Shown()) {
                EndParagraph(true);
                ++cell_;
                rowCells_ = std::max(rowCells_, std::min<std::uint32_t>(cell_, kRtfMaxCells));
            }
            return;
        case Word::Row:
            if (table_ >= 0 && st_.dest == Dest::Body && st_.Shown()) {
                // Text after the last cell of the row is a cell of its own.
                if (doc_.runs.size() > paraFirstRun_) EndParagraph(true);
                EndRow();
            }
            return;
        case Word::Intbl: st_.intbl = true; return;
        case Word::Trowd:
            rowDef_ = RtfTableRow{};
            cellBorders_ = borderSide_ = 0;
            return;
        case Word::Trleft: rowDef_.left = clampInt(param, -31680, 31680); return;
        case Word::Cellx:
            if (rowDef_.cellRight.size() < kRtfMaxCells) {
                rowDef_.cellRight.push_back(clampInt(param, -31680, 63360));
                rowDef_.borders.push_back(cellBorders_);
            }
            cellBorders_ = borderSide_ = 0;
            return;
        case Word::Clbrdrl: borderSide_ = kRtfBorderLeft; return;
        case Word::Clbrdrt: borderSide_ = kRtfBorderTop; return;
        case Word::Clbrdrr: borderSide_ = kRtfBorderRight; return;
        case Word::Clbrdrb: borderSide_ = kRtfBorderBottom; return;
        case Word::Tqc: tabKind_ = RtfTabKind::Centre; return;
        case Word::Tqr: tabKind_ = RtfTabKind::Right; return;
        case Word::Tqdec: tabKind_ = RtfTabKind::Decimal; return;
        case Word::Tx:
            if (tabs_.size() < kRtfMaxTabs) tabs_.push_back(RtfTab{clampInt(param, 0, 31680), tabKind_});
            tabKind_ = RtfTabKind::Left;
            return;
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

void Reader::BorderWord(std::string_view rest) {
    // \brdrt, \brdrb, ... are a paragraph's border sides, which are not
    // drawn; \brdrw, \brdrcf and \brdrsp say how a border looks; any other
    // word but \brdrnone is a style that draws the cell side named before.
    if (rest == "t" || rest == "b" || rest == "l" || rest == "r" || rest == "btw" || rest == "bar") {
        borderSide_ = 0;
    } else if (rest != "w" && rest != "cf" && rest != "sp" && rest != "none") {
        cellBorders_ |= borderSide_;
    }
}

void Reader::Finish() {
    EndTable();
    ResolveDefaultFont();
    doc_.defaultFont = defaultFontIndex_;
}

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
            const char* s = p_;
            while (p_ < end_ && kPlain[static_cast<unsigned char>(*p_)]) ++p_;
            Emit(s, std::size_t(p_ - s));
            continue;
        }
        ++p_;
        switch (c) {
            case '{':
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
                if (p_ >= end_) break;
                if (IsLetter(*p_)) ControlWord();
                else ControlSymbol();
                break;
            case '\r':
            case '\n':
                break;
            default:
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
    if (done_) return;
    // The input ended inside a group.
    doc_.issues |= kRtfUnbalanced;
    if (st_.dest == Dest::Picture) EndPicture();
    if (doc_.runs.size() > paraFirstRun_) EndParagraph();
}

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
        Reader reader(bytes, doc);
        reader.Run();
        reader.Finish();
    } else {
        ReadPlain(bytes, doc);
    }
    MarkTextLinks(doc);
    return doc;
}

}  // namespace quilo
