// The message text area: the reader's document drawn into a QTextDocument.
#include "messages/RichEditURL.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextObjectInterface>
#include <QTimer>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <limits>

#include "messages/RichTextBuilder.h"
#include "widgets/Widgets.h"

namespace quilo {

namespace {

// What goes into the text area at once when a message is shown, and in
// each later step: whichever of the paragraphs (or, at once, the paragraphs
// in table cells) and the time ends first.
constexpr std::size_t kFirstParagraphs = 4000;
constexpr std::size_t kFirstCells = 400;  // paragraphs in table cells, which take longer to lay out
constexpr std::chrono::milliseconds kFirstBudget(150);
constexpr std::size_t kStepParagraphs = 2000;
constexpr std::chrono::milliseconds kStepBudget(25);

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

unsigned TRichEditURL::LoadRichText(const std::string& bytes) {
    RtfDocument doc = ReadRtf(bytes);
    const unsigned issues = doc.issues;
    ShowDocument(std::move(doc));
    return issues;
}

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
    builder_->Step(kFirstParagraphs, kFirstCells, kFirstBudget);
    builtHeight_ = 0;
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
    // What a step adds goes at the end of the document. Qt repaints the whole
    // text area after each change to a table (or a block between tables), so
    // the layout's signals wait while the step adds, and the text area is
    // repainted only when the end of the document was in view; the scroll
    // bars are told the new size.
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const bool endInView =
        builtHeight_ - document()->documentMargin() <= verticalScrollBar()->value() + viewport()->height();
    {
        const QSignalBlocker quiet(layout);
        builder_->Step(kStepParagraphs, std::numeric_limits<std::size_t>::max(), kStepBudget);
    }
    // The step laid out what it added (when the text area is shown): the
    // size is known without more layout.
    const QSizeF size = layout->documentSize();
    builtHeight_ = size.height();
    if (endInView) viewport()->update();
    emit layout->documentSizeChanged(size);
    if (builder_->Done()) StopLoading();
}

QMimeData* TRichEditURL::createMimeDataFromSelection() const {
    // The break opportunities put into long words, the blocks a long
    // paragraph was cut into and the blocks between the bands of a table
    // are no part of the text.
    const QTextCursor selection = textCursor();
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    QString text;
    for (QTextBlock b = document()->findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
        const QTextBlockFormat format = b.blockFormat();
        if (b.position() > start && !format.boolProperty(kContinuedBlock) && !format.boolProperty(kTableJoint))
            text += u'\n';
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
