// The message text area: the reader's document drawn into a QTextDocument.
#include "messages/RichEditURL.h"

#include <QImage>
#include <QMouseEvent>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <algorithm>

namespace quilo {

namespace {

// Pictures are drawn at most this many pixels wide or high.
constexpr int kMaxPicturePixels = 4096;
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

// Pixels of a length in twips at 96 dots per inch.
int TwipsToPixels(int twips) { return (twips + 7) / 15; }

}  // namespace

TRichEditURL::TRichEditURL(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    defaultFont_ = font();
}

void TRichEditURL::setDefaultTextFont(const QFont& font) {
    defaultFont_ = font;
    document()->setDefaultFont(font);
}

void TRichEditURL::LoadRichText(const std::string& bytes) { ShowDocument(ReadRtf(bytes)); }

void TRichEditURL::ShowDocument(const RtfDocument& doc) {
    QTextDocument* d = document();
    const qreal margin = d->documentMargin();
    d->clear();
    d->setDefaultFont(defaultFont_);
    d->setDocumentMargin(margin);
    // Rich text's default tab stops lie every half inch (48 pixels).
    QTextOption option = d->defaultTextOption();
    option.setTabStopDistance(48);
    d->setDefaultTextOption(option);

    QStringList defaultFamily;
    if (doc.defaultFont >= 0) defaultFamily << Utf8(doc.fonts[std::size_t(doc.defaultFont)]);

    QTextCursor c(d);
    c.beginEditBlock();
    for (std::size_t p = 0; p < doc.paragraphs.size(); ++p) {
        const RtfParagraph& para = doc.paragraphs[p];
        QTextBlockFormat block;
        block.setAlignment(AlignmentOf(para.align));
        // Twips to pixels at 96 dots an inch: 1440 twips an inch, 15 a pixel.
        block.setTopMargin(para.spaceBefore / 15.0);
        block.setBottomMargin(para.spaceAfter / 15.0);
        block.setLeftMargin(para.leftIndent / 15.0);
        block.setRightMargin(para.rightIndent / 15.0);
        block.setTextIndent(para.firstIndent / 15.0);
        if (para.firstIndent < 0) {
            // A hanging first line: its tab reaches the paragraph's indent,
            // as in a numbered list.
            block.setTabPositions({QTextOption::Tab(-para.firstIndent / 15.0, QTextOption::LeftTab)});
        }
        if (p == 0) c.setBlockFormat(block);
        else c.insertBlock(block, QTextCharFormat());
        for (std::uint32_t r = para.firstRun; r < para.firstRun + para.runCount; ++r) {
            const RtfRun& run = doc.runs[r];
            QTextCharFormat f;
            if (run.format.font >= 0)
                f.setFontFamilies(QStringList{Utf8(doc.fonts[std::size_t(run.format.font)])});
            else if (!defaultFamily.isEmpty())
                f.setFontFamilies(defaultFamily);
            if (run.format.halfPoints > 0)
                f.setProperty(QTextFormat::FontPixelSize, (run.format.halfPoints * 2 + 1) / 3);
            if (run.format.bold) f.setFontWeight(QFont::Bold);
            if (run.format.italic) f.setFontItalic(true);
            if (run.format.underline) f.setFontUnderline(true);
            if (run.format.color >= 0)
                f.setForeground(QColor((run.format.color >> 16) & 0xFF, (run.format.color >> 8) & 0xFF,
                                       run.format.color & 0xFF));
            if (run.link >= 0) {
                f.setAnchor(true);
                f.setAnchorHref(Utf8(doc.links[std::size_t(run.link)]));
                f.setForeground(kLinkColor);
                f.setFontUnderline(true);
            }
            if (run.picture >= 0) {
                const RtfPicture& pic = doc.pictures[std::size_t(run.picture)];
                QImage image;
                image.loadFromData(reinterpret_cast<const uchar*>(pic.data.data()),
                                   qsizetype(pic.data.size()),
                                   pic.kind == RtfPictureKind::Png ? "PNG" : "JPG");
                if (image.isNull()) continue;  // a picture Qt cannot decode is left out
                const QString name = QStringLiteral("rtfpic:%1").arg(run.picture);
                d->addResource(QTextDocument::ImageResource, QUrl(name), image);
                int w = pic.goalWidthTwips > 0 ? TwipsToPixels(pic.goalWidthTwips) : image.width();
                int h = pic.goalHeightTwips > 0 ? TwipsToPixels(pic.goalHeightTwips) : image.height();
                w = std::clamp(w * pic.scaleX / 100, 1, kMaxPicturePixels);
                h = std::clamp(h * pic.scaleY / 100, 1, kMaxPicturePixels);
                QTextImageFormat img;
                img.merge(f);
                img.setName(name);
                img.setWidth(w);
                img.setHeight(h);
                c.insertImage(img);
                continue;
            }
            QString text = Utf8(doc.RunText(run));
            // A line break stays inside its paragraph.
            text.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
            c.insertText(text, f);
        }
    }
    c.endEditBlock();
    moveCursor(QTextCursor::Start);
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

QVariant TRichEditURL::loadResource(int type, const QUrl& name) { return QVariant(); }

}  // namespace quilo
