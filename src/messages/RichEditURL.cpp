// The message text area: the reader's document drawn into a QTextDocument.
#include "messages/RichEditURL.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTextObjectInterface>
#include <QTextTable>
#include <QTimer>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <algorithm>
#include <chrono>

#include "widgets/Widgets.h"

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

const QChar kZeroWidthSpace(0x200B);

// What goes into the text area at once when a message is shown, and in
// each later step: whichever of the paragraphs and the time ends first.
constexpr std::size_t kFirstParagraphs = 4000;
constexpr std::chrono::milliseconds kFirstBudget(150);
constexpr std::size_t kStepParagraphs = 2000;
constexpr std::chrono::milliseconds kStepBudget(25);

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

// Draws a picture placeholder: a grey frame of the picture's size with a
// light cross, so the reader sees that something is missing there.
class PicturePlaceholder : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
        return QSizeF(format.doubleProperty(kPlaceholderWidth), format.doubleProperty(kPlaceholderHeight));
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                    const QTextFormat&) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        const QRectF frame = rect.adjusted(0.5, 0.5, -0.5, -0.5);
        painter->setPen(QColor(210, 210, 210));
        painter->drawLine(frame.topLeft(), frame.bottomRight());
        painter->drawLine(frame.topRight(), frame.bottomLeft());
        painter->setPen(QColor(128, 128, 128));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(frame);
        painter->restore();
    }
};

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

std::size_t ColumnsOf(const RtfTable& table) {
    std::size_t columns = 1;
    for (const RtfTableRow& row : table.rows) columns = std::max(columns, row.cellRight.size());
    return columns;
}

bool TableFits(const RtfTable& table) {
    return !table.rows.empty() &&
           (long long)table.rows.size() * (long long)ColumnsOf(table) <= kMaxTableCells;
}

// Inserts a table with its columns' widths (those of its row of most
// cells), its cells' borders, and rows of fewer cells ending in one cell
// that spans the rest. The cursor is left in the first cell.
QTextTable* InsertTable(QTextCursor& c, const RtfTable& rtf) {
    const int rows = int(rtf.rows.size());
    const int columns = int(ColumnsOf(rtf));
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
    QTextTable* table = c.insertTable(rows, columns, format);
    const QBrush ink(Qt::black);
    for (int r = 0; r < rows; ++r) {
        const RtfTableRow& row = rtf.rows[std::size_t(r)];
        for (int k = 0; k < int(row.borders.size()) && k < columns; ++k) {
            const std::uint8_t sides = row.borders[std::size_t(k)];
            if (sides == 0) continue;
            QTextTableCell cell = table->cellAt(r, k);
            QTextTableCellFormat cf = cell.format().toTableCellFormat();
            auto side = [&](std::uint8_t bit, auto setWidth, auto setStyle, auto setBrush) {
                if (!(sides & bit)) return;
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
        const int cells = std::max(1, int(row.cellRight.size()));
        if (cells < columns) table->mergeCells(r, cells - 1, 1, columns - cells + 1);
    }
    return table;
}

}  // namespace

TRichEditURL::TRichEditURL(QWidget* parent) : QTextBrowser(parent), buildTimer_(new QTimer(this)) {
    document()->documentLayout()->registerHandler(kPicturePlaceholderObject,
                                                  new PicturePlaceholder(this));
    // A read-only text keeps no undo history.
    document()->setUndoRedoEnabled(false);
    buildTimer_->setInterval(0);
    connect(buildTimer_, &QTimer::timeout, this, &TRichEditURL::BuildStep);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    defaultFont_ = font();
}

void TRichEditURL::setDefaultTextFont(const QFont& font) {
    defaultFont_ = font;
    document()->setDefaultFont(font);
}

TRichEditURL::~TRichEditURL() = default;

void TRichEditURL::LoadRichText(const std::string& bytes) { ShowDocument(ReadRtf(bytes)); }

// Builds a document's text area piece by piece: a message is shown as soon
// as its first paragraphs are in, and the rest follows in steps between
// which the window answers.
class DocumentBuilder {
public:
    DocumentBuilder(RtfDocument doc, QTextDocument* d, qreal pixelRatio)
        : doc_(std::move(doc)), d_(d), c_(d), writer_(c_), pixelRatio_(pixelRatio) {
        // Worked out once for the document, not for each run or paragraph.
        for (std::size_t i = 0; i < doc_.fonts.size(); ++i) {
            families_.push_back(QStringList{Utf8(doc_.fonts[i])});
            hints_.push_back(StyleHintOf(doc_.fontFamilies[i]));
        }
        for (const RtfTable& table : doc_.tables) tableFits_.push_back(TableFits(table));
    }
    bool Done() const { return next_ >= doc_.paragraphs.size(); }
    // Adds paragraphs until all are in, maxParagraphs are added or the time
    // is up (checked between paragraphs).
    void Step(std::size_t maxParagraphs, std::chrono::milliseconds budget) {
        const auto until = std::chrono::steady_clock::now() + budget;
        QTextCursor edit(d_);
        edit.beginEditBlock();
        for (std::size_t n = 0; !Done() && n < maxParagraphs; ++n) {
            Paragraph(next_++);
            if ((n & 15) == 15 && std::chrono::steady_clock::now() >= until) break;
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
            if (para.table != tableIndex_) {
                table_ = InsertTable(c_, doc_.tables[std::size_t(para.table)]);
                tableIndex_ = para.table;
                lastRow_ = lastCell_ = -1;
            }
            const int row = int(para.row), cell = int(para.cell);
            if (row == lastRow_ && cell == lastCell_) {
                c_.insertBlock(block, QTextCharFormat());
            } else {
                c_ = table_->cellAt(row, cell).firstCursorPosition();
                c_.setBlockFormat(block);
                lastRow_ = row;
                lastCell_ = cell;
            }
        } else if (table_) {
            // The block after the table.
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
    QTextTable* table_ = nullptr;  // the table being filled
    std::int32_t tableIndex_ = -1;
    int lastRow_ = -1, lastCell_ = -1;
    std::size_t next_ = 0;  // the next paragraph to add
};

void TRichEditURL::ShowDocument(RtfDocument doc) {
    StopLoading();
    QTextDocument* d = document();
    const qreal margin = d->documentMargin();
    d->clear();
    d->setDefaultFont(defaultFont_);
    d->setDocumentMargin(margin);
    // Rich text's default tab stops lie every half inch (48 pixels).
    QTextOption option = d->defaultTextOption();
    option.setTabStopDistance(48);
    d->setDefaultTextOption(option);

    builder_ = std::make_unique<DocumentBuilder>(std::move(doc), d, std::max<qreal>(1.0, devicePixelRatioF()));
    builder_->Step(kFirstParagraphs, kFirstBudget);
    moveCursor(QTextCursor::Start);
    if (builder_->Done()) builder_.reset();
    else buildTimer_->start();
}

bool TRichEditURL::Loading() const { return builder_ != nullptr; }

void TRichEditURL::StopLoading() {
    buildTimer_->stop();
    builder_.reset();
}

void TRichEditURL::BuildStep() {
    if (!builder_) return;
    builder_->Step(kStepParagraphs, kStepBudget);
    if (builder_->Done()) StopLoading();
}

QMimeData* TRichEditURL::createMimeDataFromSelection() const {
    // The break opportunities put into long words and the blocks a long
    // paragraph was cut into are no part of the text.
    const QTextCursor selection = textCursor();
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    QString text;
    for (QTextBlock b = document()->findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
        if (b.position() > start && !b.blockFormat().boolProperty(kContinuedBlock)) text += u'\n';
        const int from = std::max(start, b.position()) - b.position();
        const int to = std::min(end, b.position() + b.length() - 1) - b.position();
        if (to > from) text += b.text().sliced(from, to - from);
    }
    text.remove(kZeroWidthSpace);
    text.remove(QChar::ObjectReplacementCharacter);
    text.replace(QChar::LineSeparator, u'\n');
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

QString TRichEditURL::LinkAt(const QPoint& viewportPos) const { return anchorAt(viewportPos); }

void TRichEditURL::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QString url = anchorAt(event->position().toPoint());
        if (!url.isEmpty()) {
            // Whatever goes wrong in the handler stays here: the page simply
            // does not open.
            try {
                emit OnURLClick(url);
            } catch (...) {
            }
        }
    }
    QTextBrowser::mousePressEvent(event);
}

void TRichEditURL::keyPressEvent(QKeyEvent* event) {
    if (IsLinkOpenKey(*event)) {
        const QString url = SelectedLink(*this);
        if (!url.isEmpty()) {
            event->accept();
            if (event->isAutoRepeat()) return;
            try {
                emit OnURLClick(url);
            } catch (...) {
            }
            return;
        }
    }
    QTextBrowser::keyPressEvent(event);
}

QVariant TRichEditURL::loadResource(int type, const QUrl& name) { return QVariant(); }

}  // namespace quilo

#include "RichEditURL.moc"
