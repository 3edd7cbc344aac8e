// The reader of saved messages: rich text (RTF) bytes turned into a neutral
// document of paragraphs (with their tab stops and, in tables, their cells),
// formatted runs, links, pictures and tables, which the message viewer
// draws. Text that is not rich text at all is read as plain
// lines.
//
// The reader is a single forward pass over the bytes with an explicit group
// stack. It never reads past its input, caps the group depth it keeps state
// for, and takes the size of binary and hexadecimal picture data from the
// bytes actually present, never from what a control word claims.
//
// Text in the document is UTF-8: RTF's \uN escapes are Unicode, and the
// bytes of the document's code page (\ansicpg, \mac, \pc, \pca) or of the
// current font's character set (\fcharset, \cpg, else what the font's name
// says, as "Arial CE"), given as \'hh or as 8-bit characters, are decoded
// as they are read, double-byte pages included; the Symbol font's
// characters become their Unicode meaning.
//
// What a word processor shows but the bytes only describe is written into
// the text: the numbers and bullets of list paragraphs that come without
// their own \listtext (from the list table), the character of a SYMBOL
// field and the base text of a ruby (EQ) field whose result is empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quilo {

enum class RtfAlign : std::uint8_t { Left, Centre, Right, Justify };

// The character format of a run.
struct RtfCharFormat {
    std::int32_t color = -1;       // 0xRRGGBB; -1: the viewer's text colour
    std::int32_t font = -1;        // index into RtfDocument::fonts; -1: the default face
    std::uint16_t halfPoints = 0;  // font size in half points; 0: the viewer's size
    std::int32_t highlight = -1;   // background 0xRRGGBB (\highlight); -1: none
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;           // \strike, \striked
    std::int8_t raise = 0;         // 1: superscript (\super, \up), -1: subscript (\sub, \dn)
    bool operator==(const RtfCharFormat&) const = default;
};

// A stretch of text in one format, or a picture (then the text is empty).
struct RtfRun {
    std::uint32_t start = 0;   // byte offset in RtfDocument::text
    std::uint32_t length = 0;  // bytes of text
    RtfCharFormat format;
    std::int32_t link = -1;     // index into RtfDocument::links
    std::int32_t picture = -1;  // index into RtfDocument::pictures
};

// A paragraph: runs [firstRun, firstRun + runCount) of RtfDocument::runs.
// Within a run's text "\n" is a line break (\line) and "\t" a tab.
struct RtfParagraph {
    RtfAlign align = RtfAlign::Left;
    std::uint32_t firstRun = 0;
    std::uint32_t runCount = 0;
    // Spacing and indents in twips (1/1440 inch): \sb, \sa, \li, \ri and
    // \fi (the first line's indent from the left indent; negative hangs).
    std::int32_t spaceBefore = 0, spaceAfter = 0;
    std::int32_t leftIndent = 0, rightIndent = 0, firstIndent = 0;
    // Tab stops: [firstTab, firstTab + tabCount) of RtfDocument::tabs.
    std::uint32_t firstTab = 0, tabCount = 0;
    // A paragraph in a table cell: the table (index into
    // RtfDocument::tables), its row and its cell; table -1 outside tables.
    std::int32_t table = -1;
    std::uint32_t row = 0, cell = 0;
};

enum class RtfTabKind : std::uint8_t { Left, Centre, Right, Decimal };

// A tab stop (\txN, its kind from \tqc, \tqr or \tqdec before it).
struct RtfTab {
    std::int32_t position = 0;  // twips from the paragraph's left indent
    RtfTabKind kind = RtfTabKind::Left;
    bool operator==(const RtfTab&) const = default;
};

// Border sides of a table cell.
enum RtfBorder : std::uint8_t { kRtfBorderLeft = 1, kRtfBorderTop = 2, kRtfBorderRight = 4, kRtfBorderBottom = 8 };

// One row of a table (\trowd ... \row): where each cell ends and which of
// its sides have borders.
struct RtfTableRow {
    std::int32_t left = 0;                 // \trleft: where the row starts (twips)
    std::vector<std::int32_t> cellRight;   // \cellx: each cell's right edge (twips)
    std::vector<std::uint8_t> borders;     // RtfBorder bits per cell
};

struct RtfTable {
    std::vector<RtfTableRow> rows;
};

// Cells kept of one row; further cells share the last one.
inline constexpr std::size_t kRtfMaxCells = 64;
// Tab stops kept of one paragraph.
inline constexpr std::size_t kRtfMaxTabs = 64;

// A font's family (\froman, \fswiss, ...): the look to fall back on when
// the face itself is not installed.
enum class RtfFontFamily : std::uint8_t { Nil, Roman, Swiss, Modern, Script, Decor, Tech, Bidi };

// Placeholder: a picture kept only by its place and size (metafiles and
// device-independent bitmaps), which the viewer frames.
enum class RtfPictureKind : std::uint8_t { Png, Jpeg, Placeholder };

struct RtfPicture {
    RtfPictureKind kind = RtfPictureKind::Png;
    std::string data;         // the encoded picture, signature checked; empty for placeholders
    int goalWidthTwips = 0;   // \picwgoal (for placeholders else from \picw); 0 when not given
    int goalHeightTwips = 0;  // \pichgoal (for placeholders else from \pich); 0 when not given
    int scaleX = 100;         // \picscalex, per cent
    int scaleY = 100;         // \picscaley, per cent
};

// What went wrong while reading; the document holds what could be read.
enum RtfIssue : unsigned {
    kRtfUnbalanced = 1u,           // the input ended inside a group
    kRtfTooDeep = 2u,              // groups nested beyond kRtfMaxDepth
    kRtfBinaryBeyondInput = 4u,    // \binN claimed more bytes than are left
    kRtfBadPicture = 8u,           // picture data that is no PNG or JPEG, or too large
    // More than kRtfMaxParagraphs paragraphs (or table rows): the rest of
    // the document is left out and a last paragraph says so.
    kRtfTooLong = 16u,
};

// The most paragraphs a document keeps, those of table cells included; as
// many table rows at most. Past it a last paragraph, kRtfTooLongNotice,
// stands for the rest.
inline constexpr std::size_t kRtfMaxParagraphs = 200000;
inline constexpr std::string_view kRtfTooLongNotice = "The rest of this message is too long to show.";

// Groups nested deeper than this share the state of the deepest kept one.
inline constexpr std::size_t kRtfMaxDepth = 512;
// The largest picture kept; larger ones are dropped.
inline constexpr std::size_t kRtfMaxPictureBytes = 16u * 1024u * 1024u;

struct RtfDocument {
    bool isRtf = false;    // false: the input was read as plain text
    std::string text;      // every run's text, one after another (UTF-8)
    std::vector<RtfRun> runs;
    std::vector<RtfParagraph> paragraphs;
    std::vector<RtfPicture> pictures;
    std::vector<RtfTable> tables;
    std::vector<RtfTab> tabs;
    std::vector<std::string> links;  // link targets as given (UTF-8)
    std::vector<std::string> fonts;  // face names of the font table (UTF-8)
    std::vector<RtfFontFamily> fontFamilies;  // the family of each font
    std::int32_t defaultFont = -1;   // \deffN: the face of runs whose font is -1
    unsigned issues = 0;             // RtfIssue bits

    std::string_view RunText(const RtfRun& run) const {
        return std::string_view(text).substr(run.start, run.length);
    }
    // The text of every paragraph, each followed by "\n"; pictures left out.
    std::string PlainText() const;
};

// True when the bytes start (after white space) with "{\rtf".
bool LooksLikeRtf(std::string_view bytes);

// Reads rich text, or plain text when the bytes are no rich text. Links in
// the text (http://, https://, www., mailto:) are found and marked as well
// as HYPERLINK fields.
RtfDocument ReadRtf(std::string_view bytes);

// Appends a code point as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t codePoint);
// The Unicode code point of a Windows-1252 byte.
std::uint32_t Cp1252ToUnicode(unsigned char byte);

}  // namespace quilo
