// The message text area: the reader's document drawn into a QTextDocument.
#include "messages/RichEditURL.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTextObjectInterface>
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

// A picture of no known size is framed an inch square.
constexpr int kUnknownPicturePixels = 96;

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

// The size a picture is shown at: its goal size scaled, else its own.
QSize ShownSize(const RtfPicture& pic, QSize own) {
    int w = pic.goalWidthTwips > 0 ? TwipsToPixels(pic.goalWidthTwips) : own.width();
    int h = pic.goalHeightTwips > 0 ? TwipsToPixels(pic.goalHeightTwips) : own.height();
    w = std::clamp(int(std::min<long long>(1LL * w * pic.scaleX / 100, kMaxPicturePixels)), 1,
                   kMaxPicturePixels);
    h = std::clamp(int(std::min<long long>(1LL * h * pic.scaleY / 100, kMaxPicturePixels)), 1,
                   kMaxPicturePixels);
    return QSize(w, h);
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

// Decodes the pictures of one message within its pixel budget.
class PictureDecoder {
public:
    // The picture decoded at its shown size (times the screen's pixel
    // ratio); a null image when it must be framed instead. shown receives
    // the size it is shown at either way.
    QImage Decode(const RtfPicture& pic, qreal pixelRatio, QSize& shown) {
        if (pic.kind == RtfPictureKind::Placeholder || pic.data.empty()) {
            shown = ShownSize(pic, QSize(kUnknownPicturePixels, kUnknownPicturePixels));
            return QImage();
        }
        QByteArray bytes = QByteArray::fromRawData(pic.data.data(), qsizetype(pic.data.size()));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, pic.kind == RtfPictureKind::Png ? "png" : "jpeg");
        const QSize own = reader.size();
        if (!own.isValid() || own.isEmpty()) {
            shown = ShownSize(pic, QSize(kUnknownPicturePixels, kUnknownPicturePixels));
            return QImage();
        }
        shown = ShownSize(pic, own);
        // Never larger than the picture itself.
        const QSize target(std::min(own.width(), std::max(1, int(shown.width() * pixelRatio))),
                           std::min(own.height(), std::max(1, int(shown.height() * pixelRatio))));
        // PNG decodes whole before it is scaled; JPEG decodes at a fraction
        // of its size no smaller than the target (at most twice each way).
        const long long whole = 1LL * own.width() * own.height();
        const long long cost = pic.kind == RtfPictureKind::Jpeg
                                   ? std::min(whole, 4LL * target.width() * target.height())
                                   : whole;
        if (cost > kMessagePicturePixels - used_) return QImage();
        if (target != own) reader.setScaledSize(target);
        QImage image = reader.read();
        if (image.isNull()) return QImage();
        used_ += cost;
        return image;
    }

private:
    long long used_ = 0;
};

}  // namespace

TRichEditURL::TRichEditURL(QWidget* parent) : QTextBrowser(parent) {
    document()->documentLayout()->registerHandler(kPicturePlaceholderObject,
                                                  new PicturePlaceholder(this));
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
    QFont::StyleHint defaultHint = QFont::AnyStyle;
    if (doc.defaultFont >= 0) {
        defaultFamily << Utf8(doc.fonts[std::size_t(doc.defaultFont)]);
        defaultHint = StyleHintOf(doc.fontFamilies[std::size_t(doc.defaultFont)]);
    }
    PictureDecoder pictures;
    const qreal pixelRatio = std::max<qreal>(1.0, devicePixelRatioF());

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
            // The face as named, and its family's look where it is not
            // installed (fontconfig then finds a face of that look, a
            // metric-compatible one where there is one).
            if (run.format.font >= 0) {
                f.setFontFamilies(QStringList{Utf8(doc.fonts[std::size_t(run.format.font)])});
                f.setFontStyleHint(StyleHintOf(doc.fontFamilies[std::size_t(run.format.font)]));
            } else if (!defaultFamily.isEmpty()) {
                f.setFontFamilies(defaultFamily);
                f.setFontStyleHint(defaultHint);
            }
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
                QSize shown;
                QImage image = pictures.Decode(pic, pixelRatio, shown);
                if (image.isNull()) {
                    QTextCharFormat frame = f;
                    frame.setObjectType(kPicturePlaceholderObject);
                    frame.setProperty(kPlaceholderWidth, qreal(shown.width()));
                    frame.setProperty(kPlaceholderHeight, qreal(shown.height()));
                    c.insertText(QString(QChar::ObjectReplacementCharacter), frame);
                    continue;
                }
                const QString name = QStringLiteral("rtfpic:%1").arg(run.picture);
                d->addResource(QTextDocument::ImageResource, QUrl(name),
                               QPixmap::fromImage(std::move(image)));
                QTextImageFormat img;
                img.merge(f);
                img.setName(name);
                img.setWidth(shown.width());
                img.setHeight(shown.height());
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

#include "RichEditURL.moc"
