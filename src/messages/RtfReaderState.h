// The rich-text reader's own parts, shared by its files: the control words
// it knows, the state a group keeps, and the reader itself (one forward
// pass with an explicit group stack). RtfTokens.cpp reads the bytes, groups
// and destinations; RtfFormatting.cpp the fonts, colours and formats;
// RtfFields.cpp fields and links; RtfTables.cpp tables; RtfPictures.cpp
// pictures; RtfLists.cpp the list table and list numbers. Not for use
// outside the reader.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "messages/CodePages.h"
#include "messages/RtfReader.h"

namespace quilo::rtf {

inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Writes a code point as UTF-8 into buf (room for 4 bytes); returns the length.
inline std::size_t EncodeUtf8(std::uint32_t cp, char* buf) {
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
    // lists: the tables, a paragraph's list and level, a number's own text
    Listtable, List, Listlevel, Levelnfc, Levelstartat, Levelfollow, Levelnorestart, Leveltext,
    Levelnumbers, Listid, Listoverridetable, Listoverride, Ls, Ilvl, Listtext,
    // drawings: a shape's property, a Word 6 drawing object and its text box
    Sp, Do, Dptxbxtext,
};

// Where the text of a group goes.
// Shape: a drawing's properties, whose text is no text of the document.
// ListTable, ListOverrides: the list tables; LevelText: a list level's
// \leveltext or \levelnumbers. Dropped: text that is not shown, as the
// result of a field the reader writes itself.
enum class Dest : std::uint8_t {
    Body, FontTable, ColorTable, FieldInst, Picture, Shape, ListTable, ListOverrides, LevelText, Dropped
};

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
    bool listText = false;        // \listtext: a list paragraph's own number or bullet
    std::uint8_t level = 0;       // \ilvl: the paragraph's list level
    std::int32_t list = 0;        // \ls: the paragraph's list; 0 for none
    std::int32_t fieldText = -1;  // the text the field this group is writes (fieldTexts_)
    bool Shown() const { return !hidden && !deleted; }
};

// A list level of the list table (\listlevel).
struct ListLevel {
    std::uint8_t format = 0;     // \levelnfc: 0 decimal, 1/2 upper/lower roman, 3/4 upper/lower letter, ...
    std::uint8_t follow = 0;     // \levelfollow: 0 a tab, 1 a space, 2 nothing
    bool noRestart = false;      // \levelnorestart: not restarted by a lower level
    std::int32_t startAt = 1;    // \levelstartat
    long long fontNumber = -1;   // \f: the font of the number's text
    // \leveltext as read: its length, then its characters; bytes (given as
    // \'hh) are kRawByte | byte, decoded with the level's font.
    std::vector<std::uint32_t> text;
    // \levelnumbers: where in the text level numbers stand (the length
    // counting as place 0); none given: at the bytes 0 to 8.
    std::bitset<256> numberAt;
    bool numbersGiven = false;
};
inline constexpr std::uint32_t kRawByte = 0x80000000u;

// A list of the list table (\list) and how far its levels have counted.
struct List {
    long long id = 0;  // \listid
    std::vector<ListLevel> levels;
    std::int32_t counters[9] = {};
    bool counted[9] = {};  // a level's counter has begun
};

// What a field writes itself in place of its result: the character of a
// SYMBOL field (always), the base text of a ruby EQ field (when the
// result is empty).
struct FieldText {
    bool replacesResult = false;
    std::string text;  // UTF-8
    bool symbol = false;  // a symbol font's character: drawn in the document's font
    std::size_t textBefore = 0, runsBefore = 0;  // the document when the result began
};

// The longest field instruction kept; a HYPERLINK fits easily.
constexpr std::size_t kMaxFieldInstruction = 4096;
// The longest font name kept.
constexpr std::size_t kMaxFontName = 255;

// The target of a HYPERLINK field instruction: HYPERLINK "url" with
// switches; \l "anchor" alone gives "#anchor". Empty for other fields.
std::string HyperlinkTarget(std::string_view inst);

// Splits the runs of each paragraph where links were found in its text and
// marks the pieces inside them. Runs that are already links (fields) or
// pictures keep what they are.
void MarkTextLinks(RtfDocument& doc);

// What a SYMBOL field asks for: SYMBOL code [\f "font"] [\u | \a | \j]
// [\s size] [\h]; the code in decimal or as 0x hexadecimal.
struct SymbolRequest {
    std::uint32_t code = 0;
    std::string font;  // empty: the font of the text
    bool unicode = false, shiftJis = false;
};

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
        std::int32_t fieldLink = -1, fieldText = -1;
        bool endsInstruction = closing == Dest::FieldInst && parent.dest != Dest::FieldInst;
        if (endsInstruction) EndInstruction(fieldLink, fieldText);
        // The group of a field that writes its own text closes.
        const std::int32_t endsField = st_.fieldText != parent.fieldText ? st_.fieldText : -1;
        st_ = parent;
        stack_.pop_back();
        if (endsInstruction) {
            st_.fieldLink = fieldLink;
            st_.fieldText = fieldText;
        }
        // (Not once the document has ended: its last paragraph is closed.)
        if (endsField >= 0 && !stack_.empty() && !tooLong_) EndField(endsField);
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
        if (st_.dest == Dest::LevelText) {
            AddLevelText(cp);
            return;
        }
        Emit(buf, EncodeUtf8(cp, buf));
    }
    // A character drawn in the document's font instead of the current one:
    // a symbol font's character turned into Unicode, which the symbol
    // font's own encoding may not hold at that place.
    void EmitInDocumentFont(std::uint32_t cp) {
        const std::int32_t font = st_.format.font;
        st_.format.font = -1;
        EmitCodePoint(cp);
        st_.format.font = font;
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
        if (doc_.paragraphs.size() >= kRtfMaxParagraphs) {
            TooLong();
            return;
        }
        // A list paragraph's number counts even when the paragraph wrote
        // its own; an empty one shows it too.
        if (st_.list != 0 && !paraListCounted_)
            ListItem(!paraListShown_ && doc_.runs.size() == paraFirstRun_);
        paraListShown_ = paraListCounted_ = false;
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
            // Paragraphs with the same stops as the one before share them.
            if (lastTabCount_ != tabs_.size() ||
                !std::equal(tabs_.begin(), tabs_.end(), doc_.tabs.end() - std::ptrdiff_t(lastTabCount_))) {
                lastTabFirst_ = std::uint32_t(doc_.tabs.size());
                lastTabCount_ = tabs_.size();
                doc_.tabs.insert(doc_.tabs.end(), tabs_.begin(), tabs_.end());
            }
            para.firstTab = lastTabFirst_;
            para.tabCount = std::uint32_t(tabs_.size());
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
    void EndRow();
    // The table ends: a row its paragraphs began is closed.
    void EndTable();
    void Break() {
        if (st_.dest == Dest::Body && st_.Shown()) EndParagraph();
    }
    void AddPicture(RtfPicture&& picture);
    // The document has reached kRtfMaxParagraphs: the paragraph being read
    // and the rest are left out, a last paragraph says so, reading ends.
    void TooLong();

    // ---- lists ----
    // The words of the list tables.
    void ApplyListWord(Word word, bool hasParam, long long param);
    void AddLevelText(std::uint32_t item);
    // A list paragraph's number: counted, and written when show is true.
    void ListItem(bool show);
    // The paragraph's list number or bullet is due before its first text.
    bool ListMarkerDue() const {
        return st_.list != 0 && !paraListShown_ && doc_.runs.size() == paraFirstRun_;
    }

    // ---- fields ----
    // The instruction of a field has been read: its link, and what the
    // field writes itself (index into fieldTexts_; -1 for nothing).
    void EndInstruction(std::int32_t& fieldLink, std::int32_t& fieldText);
    // A field that writes its own text has closed.
    void EndField(std::int32_t fieldText);
    // The character a SYMBOL field asks for; symbolFont is set when it is
    // a symbol font's character turned into Unicode.
    std::uint32_t SymbolCharacter(const SymbolRequest& request, bool& symbolFont);
    // A control word inside a field instruction, kept as the switch it is.
    bool KeepInInstruction(std::string_view name, bool hasParam);

    // ---- control words ----
    void ControlWord();
    void ControlSymbol();
    void Apply(Word word, bool hasParam, long long param);
    // The words of the font table, the colour table, a picture, a table
    // row, and the character and paragraph formats of the text.
    void ApplyFontTableWord(Word word, long long param);
    void ApplyColorWord(Word word, long long param);
    void ApplyPictureWord(Word word, long long param);
    void ApplyTableWord(Word word, long long param);
    void ApplyFormat(Word word, bool hasParam, long long param);
    void CommitFont();
    void BorderWord(std::string_view rest);
    void ResolveDefaultFont() {
        if (!hasDefaultFont_) return;
        auto it = fontIndex_.find(defaultFontNumber_);
        defaultFontIndex_ = it == fontIndex_.end() ? -1 : it->second;
    }
    void BeginPicture();
    // Hexadecimal picture data.
    void AppendPictureHex(const char* s, std::size_t n);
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
    bool fontCharsetGiven_ = false; // a \fcharset (other than the default set) or \cpg
    RtfFontFamily fontFamily_ = RtfFontFamily::Nil;
    // Colour table entry being read.
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorGiven_ = false;
    std::vector<std::int32_t> colors_;
    // Field instruction being read, and the texts of the open fields that
    // write their own.
    std::string fieldInst_;
    std::vector<FieldText> fieldTexts_;
    // The end of the document was reached (kRtfMaxParagraphs).
    bool tooLong_ = false;
    std::size_t rows_ = 0;  // table rows so far
    // The tab stops the last paragraph stored: [lastTabFirst_, + lastTabCount_).
    std::uint32_t lastTabFirst_ = 0;
    std::size_t lastTabCount_ = 0;
    // Lists: the list table, the list each \ls stands for, the list and
    // level being read, and the state of the paragraph being read (its
    // number shown, by the reader or by \listtext; its number counted).
    std::vector<List> lists_;
    std::unordered_map<long long, std::size_t> listIndex_;    // \listid -> index into lists_
    std::unordered_map<long long, long long> listOverrides_;  // \ls -> \listid
    bool readingList_ = false;     // the words of the list table go to lists_.back()
    long long overrideList_ = 0;   // the \listid of the \listoverride being read
    bool inLevelNumbers_ = false;  // the level text being read is \levelnumbers
    bool paraListShown_ = false, paraListCounted_ = false;
    // Picture being read.
    // Broken: data that claimed more bytes than there are.
    enum class PicKind { None, Png, Jpeg, Metafile, Bitmap, Broken } picKind_ = PicKind::None;
    long long picW_ = 0, picH_ = 0;  // \picw, \pich: 0.01 mm for metafiles, pixels for bitmaps
    RtfPicture pic_;
    int picNibble_ = -1;
    bool picTooLarge_ = false;
};

}  // namespace quilo::rtf
