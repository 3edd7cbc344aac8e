// The message text area's document made from the reader's, piece by piece.
#include "messages/RichTextBuilder.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextTable>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <algorithm>
#include <chrono>
#include <limits>

#include "messages/RichEditURL.h"

namespace quilo {

namespace {

// Links are drawn as the rich-edit control draws them: blue, underlined.
const QColor kLinkColor(0, 0, 255);

Qt::Alignment AlignmentOf(RtfAlign a) {
    switch (a) {
        case RtfAlign::Centre: return Qt::AlignHCenter;
        case RtfAlign::Right: return Qt::AlignRight;
        case RtfAlign::Justify: return Qt::AlignJustify;
        case RtfAlign::Left: break;
    }
    return Qt::AlignLeft;
}

QString Utf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The bytes of a run's text converted at a time.
constexpr std::size_t kRunSlice = 1u << 16;

// The look to fall back on when a font's face is not installed.
QFont::StyleHint StyleHintOf(RtfFontFamily family) {
    switch (family) {
        case RtfFontFamily::Roman: return QFont::Serif;
        case RtfFontFamily::Swiss: return QFont::SansSerif;
        case RtfFontFamily::Modern: return QFont::Monospace;
        case RtfFontFamily::Script: return QFont::Cursive;
        case RtfFontFamily::Decor: return QFont::Decorative;
        case RtfFontFamily::Nil:
        case RtfFontFamily::Tech:
        case RtfFontFamily::Bidi: break;
    }
    return QFont::AnyStyle;
}

}  // namespace

namespace {

// Writes the text of paragraphs into the document in pieces its line layout
// takes in time proportional to their length. A word longer than kLongWord
// characters gets a break opportunity (a zero-width space) every
// kBreakEvery characters after that, so it breaks near the line's end as a
// rich edit control breaks it, instead of being searched for a word end at
// every line; and a paragraph longer than kMaxBlockChars goes on in a new
// block, so that the document is laid out block by block after it is shown
// while the window answers (one block is laid out at once).
class ParagraphWriter {
public:
    static constexpr qsizetype kLongWord = 200;
    static constexpr qsizetype kBreakEvery = 4;
    static constexpr qsizetype kMaxBlockChars = 16384;

    explicit ParagraphWriter(QTextCursor& cursor) : c_(cursor) {}

    // A new paragraph in this format begins (its block is the cursor's).
    void Begin(const QTextBlockFormat& block) {
        block_ = block;
        word_ = 0;
        blockChars_ = 0;
    }
    void Text(const QString& text, const QTextCharFormat& format) {
        const QString broken = WithBreaks(text);
        qsizetype pos = 0;
        while (pos < broken.size()) {
            if (blockChars_ >= kMaxBlockChars) Continue(format);
            qsizetype take = std::min(kMaxBlockChars - blockChars_, broken.size() - pos);
            // A surrogate pair stays whole.
            if (pos + take < broken.size() && broken[pos + take].isLowSurrogate() && take > 1) --take;
            c_.insertText(broken.sliced(pos, take), format);
            pos += take;
            blockChars_ += take;
        }
    }
    // An object (a picture) of one character.
    void Object(const QString& objectChar, const QTextCharFormat& format) {
        if (blockChars_ >= kMaxBlockChars) Continue(format);
        c_.insertText(objectChar, format);
        ++blockChars_;
        word_ = 0;
    }
    void Image(const QTextImageFormat& format) {
        if (blockChars_ >= kMaxBlockChars) Continue(format);
        c_.insertImage(format);
        ++blockChars_;
        word_ = 0;
    }

private:
    QString WithBreaks(const QString& text) {
        const qsizetype n = text.size();
        const QChar* in = text.constData();
        QString out;
        QChar* dst = nullptr;
        for (qsizetype i = 0; i < n; ++i) {
            const QChar ch = in[i];
            const char16_t u = ch.unicode();
            // Letters of the first pages are neither spaces nor marks.
            const bool space = u == u' ' || (u >= 9 && u <= 13) || (u >= 0x80 && ch.isSpace());
            if (space || u == kZeroWidthSpace) {
                word_ = 0;
            } else if (++word_ > kLongWord && (word_ - kLongWord) % kBreakEvery == 1 &&
                       !ch.isLowSurrogate() && !(u >= 0x300 && ch.isMark())) {
                if (!dst) {
                    out = QString(n + n / kBreakEvery + 1, Qt::Uninitialized);
                    dst = out.data();
                    std::copy(in, in + i, dst);
                    dst += i;
                }
                *dst++ = kZeroWidthSpace;
            }
            if (dst) *dst++ = ch;
        }
        if (!dst) return text;
        out.truncate(dst - out.constData());
        return out;
    }
    // The paragraph goes on in a new block that joins the last one without
    // a gap or a first-line indent.
    void Continue(const QTextCharFormat& format) {
        QTextBlockFormat ending = c_.blockFormat();
        ending.setBottomMargin(0);
        c_.setBlockFormat(ending);
        QTextBlockFormat next = block_;
        next.setTopMargin(0);
        next.setTextIndent(0);
        next.setProperty(kContinuedBlock, true);
        c_.insertBlock(next, format);
        blockChars_ = 0;
    }

    QTextCursor& c_;
    QTextBlockFormat block_;
    qsizetype word_ = 0;        // characters of the word the text ends in
    qsizetype blockChars_ = 0;  // characters in the cursor's block
};

// A tab stop in pixels.
QTextOption::Tab TabOf(const RtfTab& tab) {
    const qreal x = tab.position / 15.0;
    switch (tab.kind) {
        case RtfTabKind::Centre: return QTextOption::Tab(x, QTextOption::CenterTab);
        case RtfTabKind::Right: return QTextOption::Tab(x, QTextOption::RightTab);
        case RtfTabKind::Decimal: return QTextOption::Tab(x, QTextOption::DelimiterTab, QLatin1Char('.'));
        case RtfTabKind::Left: break;
    }
    return QTextOption::Tab(x, QTextOption::LeftTab);
}

// Tables of more cells than this are shown as their paragraphs one after
// another: a grid that large is no table a reader could take in, and its
// layout would keep the window waiting.
constexpr long long kMaxTableCells = 20000;
// So are tables with a row of more paragraphs or more bytes of text than
// this: a row is laid out at once, with all its cells, every time anything
// in its table changes.
constexpr std::uint32_t kMaxRowParagraphs = 1000;
constexpr std::uint32_t kMaxRowText = 32768;

// Qt lays a table out whole, twice over (once to measure its cells, once at
// their widths), whenever anything in it changes. A table is therefore built
// as a stack of tables of a few rows each, its bands, one right under the
// other and each added and laid out at once: a band holds rows up to about
// this many cells, paragraphs or bytes of text (and at least one row).
constexpr std::size_t kBandCells = 240;
constexpr std::size_t kBandParagraphs = 480;
constexpr std::size_t kBandText = 16384;

std::size_t ColumnsOf(const RtfTable& table) {
    std::size_t columns = 1;
    for (const RtfTableRow& row : table.rows) columns = std::max(columns, row.cellRight.size());
    return columns;
}

// How much each row of a table holds.
struct TableRows {
    std::vector<std::uint32_t> paragraphs;  // of each row
    std::vector<std::uint32_t> text;        // bytes of text of each row (at most kMaxRowText + 1)
};

bool TableFits(const RtfTable& table, const TableRows& rows) {
    if (table.rows.empty() || static_cast<long long>(table.rows.size() * ColumnsOf(table)) > kMaxTableCells)
        return false;
    for (std::size_t r = 0; r < table.rows.size(); ++r)
        if (rows.paragraphs[r] > kMaxRowParagraphs || rows.text[r] > kMaxRowText) return false;
    return true;
}

// The format of a table's bands: its columns' widths (those of its row of
// most cells), no border or spacing of its own (its cells have borders).
QTextTableFormat TableFormatOf(const RtfTable& rtf) {
    const RtfTableRow* widest = &rtf.rows.front();
    for (const RtfTableRow& row : rtf.rows)
        if (row.cellRight.size() > widest->cellRight.size()) widest = &row;
    QList<QTextLength> widths;
    std::int32_t left = widest->left;
    for (std::int32_t right : widest->cellRight) {
        widths << QTextLength(QTextLength::FixedLength, std::max(1, right - left) / 15.0);
        left = right;
    }
    QTextTableFormat format;
    format.setColumnWidthConstraints(widths);
    format.setBorder(0);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(4);
    return format;
}

// The border sides of the cell of a row that covers a column (the last
// cell of a row of fewer cells spans the rest).
std::uint8_t BordersAt(const RtfTableRow& row, std::size_t column) {
    if (row.borders.empty()) return 0;
    return row.borders[std::min(column, row.borders.size() - 1)];
}

// Inserts rows [first, end) of a table as a table of their own, with the
// cells' borders, and rows of fewer cells ending in one cell that spans the
// rest. Where the band meets the band above or below, it looks as the rows
// look in one table: a border on either side of the edge between two rows
// is drawn once, and the space the edge takes is shared between the rows
// (each band's edge cell takes half of it, and the band's margin gives back
// what the table adds for its outer edge).
QTextTable* InsertBand(QTextCursor& c, const RtfTable& rtf, QTextTableFormat format, int first, int end) {
    const int columns = int(format.columnWidthConstraints().size());
    const int rows = int(rtf.rows.size());
    // The sides of each cell of the band, row by row.
    std::vector<std::vector<std::uint8_t>> sides(std::size_t(end - first));
    bool topEdge = false, bottomEdge = false;
    for (int r = first; r < end; ++r) {
        const RtfTableRow& row = rtf.rows[std::size_t(r)];
        std::vector<std::uint8_t>& cells = sides[std::size_t(r - first)];
        cells.assign(std::min(row.borders.size(), std::size_t(columns)), 0);
        for (std::size_t k = 0; k < cells.size(); ++k) {
            cells[k] = row.borders[k];
            // The edge with the row above the band takes the border of the
            // cell above, and where that cell starts further left, that of
            // the cell below its start; the same for the edge with the row
            // below the band.
            if (r == first && first > 0) {
                const RtfTableRow& above = rtf.rows[std::size_t(r - 1)];
                const std::size_t start = std::min(k, above.borders.size() - 1);
                if (BordersAt(above, k) & kRtfBorderBottom) cells[k] |= kRtfBorderTop;
                if (start != k && (BordersAt(row, start) & kRtfBorderTop)) cells[k] |= kRtfBorderTop;
            }
            if (r == end - 1 && end < rows) {
                const RtfTableRow& below = rtf.rows[std::size_t(r + 1)];
                const std::size_t start = std::min(k, below.borders.size() - 1);
                if (BordersAt(below, k) & kRtfBorderTop) cells[k] |= kRtfBorderBottom;
                if (start != k && (BordersAt(row, start) & kRtfBorderBottom)) cells[k] |= kRtfBorderBottom;
            }
            if (r == first) topEdge = topEdge || (cells[k] & kRtfBorderTop);
            if (r == end - 1) bottomEdge = bottomEdge || (cells[k] & kRtfBorderBottom);
        }
    }
    // A band's outer edge of borders adds a pixel (half the 1-pixel border,
    // rounded up) above or below its rows.
    if (first > 0 && topEdge) format.setTopMargin(-1);
    if (end < rows && bottomEdge) format.setBottomMargin(-1);
    QTextTable* table = c.insertTable(end - first, columns, format);
    const QBrush ink(Qt::black);
    for (int r = first; r < end; ++r) {
        const RtfTableRow& row = rtf.rows[std::size_t(r)];
        const std::vector<std::uint8_t>& cells = sides[std::size_t(r - first)];
        for (int k = 0; k < int(cells.size()); ++k) {
            const std::uint8_t set = cells[std::size_t(k)];
            if (set == 0) continue;
            QTextTableCell cell = table->cellAt(r - first, k);
            QTextTableCellFormat cf = cell.format().toTableCellFormat();
            auto side = [&](std::uint8_t bit, auto setWidth, auto setStyle, auto setBrush) {
                if (!(set & bit)) return;
                (cf.*setWidth)(1);
                (cf.*setStyle)(QTextFrameFormat::BorderStyle_Solid);
                (cf.*setBrush)(ink);
            };
            side(kRtfBorderLeft, &QTextTableCellFormat::setLeftBorder,
                 &QTextTableCellFormat::setLeftBorderStyle, &QTextTableCellFormat::setLeftBorderBrush);
            side(kRtfBorderTop, &QTextTableCellFormat::setTopBorder,
                 &QTextTableCellFormat::setTopBorderStyle, &QTextTableCellFormat::setTopBorderBrush);
            side(kRtfBorderRight, &QTextTableCellFormat::setRightBorder,
                 &QTextTableCellFormat::setRightBorderStyle, &QTextTableCellFormat::setRightBorderBrush);
            side(kRtfBorderBottom, &QTextTableCellFormat::setBottomBorder,
                 &QTextTableCellFormat::setBottomBorderStyle, &QTextTableCellFormat::setBottomBorderBrush);
            cell.setFormat(cf);
        }
        const int used = std::max(1, int(row.cellRight.size()));
        if (used < columns) table->mergeCells(r - first, used - 1, 1, columns - used + 1);
    }
    return table;
}

}  // namespace

class DocumentBuilder::Impl {
public:
    Impl(RtfDocument doc, QTextDocument* d, qreal pixelRatio)
        : doc_(std::move(doc)), d_(d), c_(d), writer_(c_), pixelRatio_(pixelRatio) {
        // Worked out once for the document, not for each run or paragraph.
        for (std::size_t i = 0; i < doc_.fonts.size(); ++i) {
            families_.push_back(QStringList{Utf8(doc_.fonts[i])});
            hints_.push_back(StyleHintOf(doc_.fontFamilies[i]));
        }
        // What each row of each table holds, and whether the table is built
        // as one.
        std::vector<TableRows> rows(doc_.tables.size());
        for (std::size_t t = 0; t < doc_.tables.size(); ++t) {
            rows[t].paragraphs.assign(doc_.tables[t].rows.size(), 0);
            rows[t].text.assign(doc_.tables[t].rows.size(), 0);
        }
        std::vector<bool> whole(doc_.tables.size(), true);  // every paragraph in a row and cell of its table
        for (const RtfParagraph& para : doc_.paragraphs) {
            if (para.table < 0) continue;
            TableRows& table = rows[std::size_t(para.table)];
            if (para.row >= table.paragraphs.size() ||
                para.cell >= doc_.tables[std::size_t(para.table)].rows[para.row].cellRight.size()) {
                whole[std::size_t(para.table)] = false;
                continue;
            }
            ++table.paragraphs[para.row];
            std::uint32_t& text = table.text[para.row];
            for (std::uint32_t r = para.firstRun; r < para.firstRun + para.runCount && text <= kMaxRowText; ++r)
                text += std::min<std::uint32_t>(doc_.runs[r].length, kMaxRowText + 1 - text);
        }
        for (std::size_t t = 0; t < doc_.tables.size(); ++t) {
            tableFits_.push_back(whole[t] && TableFits(doc_.tables[t], rows[t]));
            if (!tableFits_.back()) rows[t] = TableRows();
            rowParagraphs_.push_back(std::move(rows[t].paragraphs));
            rowText_.push_back(std::move(rows[t].text));
        }
    }
    // True when every paragraph is in, and every row of the table they end
    // in.
    bool Done() const { return next_ >= doc_.paragraphs.size() && !RowsLeft(); }
    // Adds paragraphs (and the rows of a table none of its paragraphs are
    // in) until all are in, maxParagraphs or maxCells (paragraphs in table
    // cells) are added or the time is up. The time is checked between
    // paragraphs, and a band of a table is added whole: it is laid out once
    // it is in (when the text area is shown), and that time counts too.
    void Step(std::size_t maxParagraphs, std::size_t maxCells, std::chrono::milliseconds budget) {
        using Clock = std::chrono::steady_clock;
        const auto until = Clock::now() + budget;
        QTextCursor edit(d_);
        edit.beginEditBlock();
        std::size_t n = 0, cells = 0;
        auto bandStart = Clock::now();
        while (!Done()) {
            if (!BandOpen()) {
                // Something new begins: a paragraph, or a band of a table.
                if (n >= maxParagraphs || cells >= maxCells) break;
                const bool band = NextIsTable();
                if (band || (n & 15) == 0) {
                    const auto now = Clock::now();
                    // A band is begun only when it ends within the time, as
                    // far as the last one tells.
                    if (n > 0 && (now >= until || (band && now + lastBand_ > until))) break;
                    bandStart = now;
                }
            }
            if (RowsLeft() && !BandOpen()) {
                NextBand();
            } else {
                if (doc_.paragraphs[next_].table >= 0) ++cells;
                Paragraph(next_++);
            }
            ++n;
            if (table_ && !BandOpen()) {
                // The band is complete: laid out now, before the next.
                edit.endEditBlock();
                const auto now = Clock::now();
                lastBand_ = now - bandStart;
                if (now >= until) return;
                edit.beginEditBlock();
            }
        }
        edit.endEditBlock();
    }

private:
    void Paragraph(std::size_t p) {
        const RtfParagraph& para = doc_.paragraphs[p];
        QTextBlockFormat block;
        block.setAlignment(AlignmentOf(para.align));
        // Twips to pixels at 96 dots an inch: 1440 twips an inch, 15 a pixel.
        block.setTopMargin(para.spaceBefore / 15.0);
        block.setBottomMargin(para.spaceAfter / 15.0);
        // Text starts no further left than the text area's inner border: a
        // first line that hangs out past it starts at the border, as in a
        // rich edit control, instead of being cut off.
        const int leftIndent = std::max(0, para.leftIndent);
        const int firstIndent = std::max(para.firstIndent, -leftIndent);
        block.setLeftMargin(leftIndent / 15.0);
        block.setRightMargin(para.rightIndent / 15.0);
        block.setTextIndent(firstIndent / 15.0);
        QList<QTextOption::Tab> tabs;
        if (para.firstIndent < 0) {
            // A hanging first line: its tab reaches the paragraph's indent,
            // as in a numbered list.
            tabs << QTextOption::Tab(-para.firstIndent / 15.0, QTextOption::LeftTab);
        }
        for (std::uint32_t t = para.firstTab; t < para.firstTab + para.tabCount; ++t)
            tabs << TabOf(doc_.tabs[t]);
        if (!tabs.isEmpty()) {
            std::sort(tabs.begin(), tabs.end(),
                      [](const QTextOption::Tab& a, const QTextOption::Tab& b) { return a.position < b.position; });
            block.setTabPositions(tabs);
        }
        const bool inTable = para.table >= 0 && tableFits_[std::size_t(para.table)];
        if (inTable) {
            if (para.table != tableIndex_) BeginTable(para.table);
            const int row = int(para.row), cell = int(para.cell);
            while (row >= bandEnd_) NextBand();
            if (row == lastRow_ && cell == lastCell_) {
                c_.insertBlock(block, QTextCharFormat());
            } else {
                c_ = table_->cellAt(row - bandFirst_, cell).firstCursorPosition();
                c_.setBlockFormat(block);
                lastRow_ = row;
                lastCell_ = cell;
            }
        } else if (table_) {
            // The block after the table.
            while (RowsLeft()) NextBand();
            c_ = table_->lastCursorPosition();
            c_.movePosition(QTextCursor::NextBlock);
            c_.setBlockFormat(block);
            table_ = nullptr;
            tableIndex_ = -1;
        } else if (p == 0) {
            c_.setBlockFormat(block);
        } else {
            c_.insertBlock(block, QTextCharFormat());
        }
        writer_.Begin(block);
        for (std::uint32_t r = para.firstRun; r < para.firstRun + para.runCount; ++r) {
            const RtfRun& run = doc_.runs[r];
            QTextCharFormat f;
            // The face as named, and its family's look where it is not
            // installed (fontconfig then finds a face of that look, a
            // metric-compatible one where there is one).
            const std::int32_t font = run.format.font >= 0 ? run.format.font : doc_.defaultFont;
            if (font >= 0) {
                f.setFontFamilies(families_[std::size_t(font)]);
                f.setFontStyleHint(hints_[std::size_t(font)]);
            }
            if (run.format.halfPoints > 0)
                f.setProperty(QTextFormat::FontPixelSize, (run.format.halfPoints * 2 + 1) / 3);
            if (run.format.bold) f.setFontWeight(QFont::Bold);
            if (run.format.italic) f.setFontItalic(true);
            if (run.format.underline) f.setFontUnderline(true);
            if (run.format.strike) f.setFontStrikeOut(true);
            if (run.format.raise != 0)
                f.setVerticalAlignment(run.format.raise > 0 ? QTextCharFormat::AlignSuperScript
                                                            : QTextCharFormat::AlignSubScript);
            if (run.format.highlight >= 0)
                f.setBackground(QColor((run.format.highlight >> 16) & 0xFF,
                                       (run.format.highlight >> 8) & 0xFF, run.format.highlight & 0xFF));
            if (run.format.color >= 0)
                f.setForeground(QColor((run.format.color >> 16) & 0xFF, (run.format.color >> 8) & 0xFF,
                                       run.format.color & 0xFF));
            if (run.link >= 0) {
                f.setAnchor(true);
                f.setAnchorHref(Utf8(doc_.links[std::size_t(run.link)]));
                f.setForeground(kLinkColor);
                f.setFontUnderline(true);
            }
            if (run.picture >= 0) {
                const RtfPicture& pic = doc_.pictures[std::size_t(run.picture)];
                PictureDecoder::Result decoded = pictures_.Decode(pic, pixelRatio_);
                const QSize shown = decoded.shown;
                QImage image = std::move(decoded.image);
                if (image.isNull()) {
                    QTextCharFormat frame = f;
                    frame.setObjectType(kPicturePlaceholderObject);
                    frame.setProperty(kPlaceholderWidth, qreal(shown.width()));
                    frame.setProperty(kPlaceholderHeight, qreal(shown.height()));
                    writer_.Object(QString(QChar::ObjectReplacementCharacter), frame);
                    continue;
                }
                const QString name = QStringLiteral("rtfpic:%1").arg(run.picture);
                d_->addResource(QTextDocument::ImageResource, QUrl(name),
                               QPixmap::fromImage(std::move(image)));
                QTextImageFormat img;
                img.merge(f);
                img.setName(name);
                img.setWidth(shown.width());
                img.setHeight(shown.height());
                writer_.Image(img);
                continue;
            }
            // A long run goes in slices, so that only a slice at a time is
            // held twice (as UTF-8 and UTF-16) besides the document.
            const std::string_view all = doc_.RunText(run);
            std::size_t pos = 0;
            while (pos < all.size()) {
                std::size_t take = std::min(kRunSlice, all.size() - pos);
                // A character's UTF-8 bytes stay together.
                while (take > 1 && pos + take < all.size() &&
                       (static_cast<unsigned char>(all[pos + take]) & 0xC0) == 0x80)
                    --take;
                QString text = Utf8(all.substr(pos, take));
                // A line break stays inside its paragraph.
                text.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
                writer_.Text(text, f);
                pos += take;
            }
        }
    }

    // The rows of the table being built that its bands do not hold yet.
    bool RowsLeft() const {
        return table_ && std::size_t(bandEnd_) < doc_.tables[std::size_t(tableIndex_)].rows.size();
    }
    // True when what comes next goes into a table: a row no paragraph is
    // in, or a paragraph of a table built as one.
    bool NextIsTable() const {
        if (RowsLeft()) return true;
        if (next_ >= doc_.paragraphs.size()) return false;
        const std::int32_t t = doc_.paragraphs[next_].table;
        return t >= 0 && tableFits_[std::size_t(t)];
    }
    // True while the next paragraph goes into the band being filled.
    bool BandOpen() const {
        if (!table_ || next_ >= doc_.paragraphs.size()) return false;
        const RtfParagraph& next = doc_.paragraphs[next_];
        return next.table == tableIndex_ && int(next.row) < bandEnd_;
    }
    // The first band of a table goes where the cursor is.
    void BeginTable(std::int32_t t) {
        tableIndex_ = t;
        tableFormat_ = TableFormatOf(doc_.tables[std::size_t(t)]);
        // The block the table is put in; the one after the table takes its
        // format.
        afterTable_ = c_.blockFormat();
        bandFirst_ = bandEnd_ = 0;
        table_ = nullptr;
        NextBand();
    }
    // The next rows of the table being built go in a band of their own,
    // right under the last (the empty block between them takes no room).
    void NextBand() {
        const RtfTable& rtf = doc_.tables[std::size_t(tableIndex_)];
        const std::vector<std::uint32_t>& paragraphs = rowParagraphs_[std::size_t(tableIndex_)];
        const std::vector<std::uint32_t>& text = rowText_[std::size_t(tableIndex_)];
        if (table_) {
            c_ = table_->lastCursorPosition();
            c_.movePosition(QTextCursor::NextBlock);
            QTextBlockFormat joint;
            joint.setProperty(kTableJoint, true);
            c_.setBlockFormat(joint);
        }
        const std::size_t columns = std::size_t(tableFormat_.columnWidthConstraints().size());
        bandFirst_ = bandEnd_;
        std::size_t cells = columns, count = paragraphs[std::size_t(bandFirst_)], bytes = text[std::size_t(bandFirst_)];
        int end = bandFirst_ + 1;
        while (std::size_t(end) < rtf.rows.size() && cells + columns <= kBandCells &&
               count + paragraphs[std::size_t(end)] <= kBandParagraphs && bytes + text[std::size_t(end)] <= kBandText) {
            cells += columns;
            count += paragraphs[std::size_t(end)];
            bytes += text[std::size_t(end)];
            ++end;
        }
        bandEnd_ = end;
        table_ = InsertBand(c_, rtf, tableFormat_, bandFirst_, bandEnd_);
        // The block after the band has the format of the one the table was
        // put in, as it has after a table built at once.
        QTextCursor after = table_->lastCursorPosition();
        after.movePosition(QTextCursor::NextBlock);
        after.setBlockFormat(afterTable_);
        lastRow_ = lastCell_ = -1;
    }

    const RtfDocument doc_;
    QTextDocument* d_;
    QTextCursor c_;
    ParagraphWriter writer_;
    PictureDecoder pictures_;
    qreal pixelRatio_;
    // Each font's families and look, and whether each table is built as one.
    std::vector<QStringList> families_;
    std::vector<QFont::StyleHint> hints_;
    std::vector<bool> tableFits_;
    // The paragraphs and bytes of text of each row of each table built as one.
    std::vector<std::vector<std::uint32_t>> rowParagraphs_, rowText_;
    QTextTable* table_ = nullptr;  // the band being filled
    std::int32_t tableIndex_ = -1;  // its table
    QTextTableFormat tableFormat_;
    QTextBlockFormat afterTable_;
    int bandFirst_ = 0, bandEnd_ = 0;  // the band's rows
    int lastRow_ = -1, lastCell_ = -1;
    std::chrono::steady_clock::duration lastBand_{};  // how long the last band took to add and lay out
    std::size_t next_ = 0;  // the next paragraph to add
};

DocumentBuilder::DocumentBuilder(RtfDocument doc, QTextDocument* d, qreal pixelRatio)
    : impl_(std::make_unique<Impl>(std::move(doc), d, pixelRatio)) {}

DocumentBuilder::~DocumentBuilder() = default;

bool DocumentBuilder::Done() const { return impl_->Done(); }

void DocumentBuilder::Step(std::size_t maxParagraphs, std::size_t maxCells, std::chrono::milliseconds budget) {
    impl_->Step(maxParagraphs, maxCells, budget);
}

}  // namespace quilo
