// The text viewer form. The paragraphs are rebuilt once from the text; the
// text area is refilled with them, wrapped to its width in columns of "W",
// each time its client width really changes. A long text (a file of tens of
// megabytes, or one word without a blank, which wraps into hundreds of
// thousands of lines) shows its beginning at once; the rest is added from
// the event loop a slice at a time, so the window opens and answers at once.
#include "forms/viewmemo.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

#include "support/TextWrap.h"
#include "support/VexFiles.h"
#include "widgets/AnsiText.h"
#include "widgets/ModalRun.h"
#include "widgets/Widgets.h"

namespace quilo {

namespace {

constexpr int kPanelHeight = 44;
constexpr int kMemoLeft = 10;
constexpr int kMemoMargin = 3;
constexpr int kButtonTop = 11;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kFontPixels = 16;
// Lines put into the text area at once, and then in each slice.
constexpr std::size_t kFirstLines = 5000;
constexpr std::size_t kSliceLines = 20000;

// Lines [from, to) joined with line feeds, as the text area takes them.
QString JoinedLines(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
    std::size_t size = 0;
    for (std::size_t i = from; i < to; ++i) size += lines[i].size() + 1;
    std::string joined;
    joined.reserve(size);
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) joined += '\n';
        joined += lines[i];
    }
    return FromAnsi(joined);
}

// Lucida Console where it is installed, else the system's fixed-pitch face.
QFont ViewerFont() {
    QString family = QStringLiteral("Lucida Console");
    if (!QFontDatabase::families().contains(family))
        family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    QFont font(family);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(kFontPixels);
    return font;
}

}  // namespace

Tviewform::Tviewform(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("viewform"));
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 255));
    setPalette(pal);
    setFont(ViewerFont());

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Said by a screen reader after the window's title.
    Memo1->setAccessibleName(QStringLiteral("Text"));
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    // Nothing is typed here; a text added in slices keeps no undo history.
    Memo1->setUndoRedoEnabled(false);
    // Read-only, but the keyboard still moves through and selects the text.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setWordWrapMode(QTextOption::NoWrap);
    // The bar is always there, so it never changes the width the text is
    // wrapped to as the text grows or shrinks.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setFont(ViewerFont());
    // No inner margin: the whole client width holds text, so a line of as
    // many characters as there are columns fits.
    Memo1->document()->setDocumentMargin(0);
    SetPaper(Memo1, QColor(0, 0, 255), Qt::white);
    FollowDesktopPalette(Memo1->verticalScrollBar());

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    FollowDesktopPalette(Panel1);

    BtnOK = new QPushButton(QStringLiteral("OK"), Panel1);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);

    // The edit actions work on the text area wherever the focus is in the
    // window.
    EditSelectAll1 = new QAction(QStringLiteral("Select &All"), this);
    EditSelectAll1->setObjectName(QStringLiteral("EditSelectAll1"));
    EditSelectAll1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    EditSelectAll1->setToolTip(QStringLiteral("Select All"));
    EditSelectAll1->setStatusTip(QStringLiteral("Selects the entire document"));
    EditSelectAll1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(EditSelectAll1, &QAction::triggered, Memo1, &QPlainTextEdit::selectAll);
    addAction(EditSelectAll1);

    EditCopy1 = new QAction(QStringLiteral("&Copy"), this);
    EditCopy1->setObjectName(QStringLiteral("EditCopy1"));
    EditCopy1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    EditCopy1->setToolTip(QStringLiteral("Copy"));
    EditCopy1->setStatusTip(QStringLiteral("Copies the selection and puts it on the Clipboard"));
    EditCopy1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(EditCopy1, &QAction::triggered, Memo1, &QPlainTextEdit::copy);
    addAction(EditCopy1);

    Memo1->setFocus();
}

Tviewform::~Tviewform() = default;

void Tviewform::SetText(const std::string& text) {
    FParagraphs = RebuildParagraphs(text);
    FLastWidth = 0;
    FormResize();
}

int Tviewform::Columns() const {
    return ColumnsFor(Memo1->viewport()->width(),
                      QFontMetrics(Memo1->font()).horizontalAdvance(QLatin1Char('W')));
}

void Tviewform::FormResize() {
    const int w = width();
    const int h = height();
    Panel1->setGeometry(0, h - kPanelHeight, w, kPanelHeight);
    Memo1->setGeometry(kMemoLeft, kMemoMargin, std::max(0, w - kMemoLeft - kMemoMargin),
                       std::max(0, h - kPanelHeight - 2 * kMemoMargin));
    BtnOK->setGeometry((w - kButtonWidth) / 2, kButtonTop, kButtonWidth, kButtonHeight);
    if (isVisible() && Memo1->viewport()->width() != FLastWidth) Rewrap();
}

void Tviewform::Rewrap() {
    pendingLines_ = WrapParagraphs(FParagraphs, Columns());
    nextLine_ = std::min(kFirstLines, pendingLines_.size());
    const unsigned fill = ++fill_;
    Memo1->setUpdatesEnabled(false);
    Memo1->setPlainText(JoinedLines(pendingLines_, 0, nextLine_));
    Memo1->setUpdatesEnabled(true);
    FLastWidth = Memo1->viewport()->width();
    ++wrapCount_;
    if (Filling()) QTimer::singleShot(0, this, [this, fill] { AppendSlice(fill); });
    else pendingLines_.clear();
}

void Tviewform::AppendSlice(unsigned fill) {
    if (fill != fill_ || !Filling()) return;
    const std::size_t end = std::min(nextLine_ + kSliceLines, pendingLines_.size());
    // A cursor of its own: the user's cursor, selection and scroll position
    // stay where they are.
    QTextCursor cursor(Memo1->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QLatin1Char('\n') + JoinedLines(pendingLines_, nextLine_, end));
    nextLine_ = end;
    if (Filling())
        QTimer::singleShot(0, this, [this, fill] { AppendSlice(fill); });
    else
        std::vector<std::string>().swap(pendingLines_);
}

void Tviewform::CoverRect(const QRect& outer) {
    FCover = outer;
    FFrameMargins = QMargins();
    // A window's position is that of its frame; its size is that of its
    // client area, which is the outer size less the frame.
    move(outer.topLeft());
    resize(outer.size());
    FitFrame();
}

void Tviewform::FitFrame() {
    if (FCover.isNull()) return;
    const QRect outer = frameGeometry();
    const QRect client = geometry();
    const QMargins margins(client.left() - outer.left(), client.top() - outer.top(),
                           outer.right() - client.right(), outer.bottom() - client.bottom());
    if (margins == FFrameMargins) return;
    FFrameMargins = margins;
    resize(FCover.width() - margins.left() - margins.right(), FCover.height() - margins.top() - margins.bottom());
    move(FCover.topLeft());
}

void Tviewform::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // A window manager makes its frame known when it has put the window in
    // it, which moves the client area.
    if (isVisible()) FitFrame();
}

void Tviewform::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (isVisible()) FitFrame();
    FormResize();
}

void Tviewform::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FitFrame();
    FormResize();
}

std::unique_ptr<Tviewform> CreateTextViewer(QWidget* owner, const std::string& title,
                                            const std::string& text) {
    auto form = std::make_unique<Tviewform>(owner);
    form->setWindowTitle(FromAnsi(title));
    if (owner != nullptr)
        form->CoverRect(owner->window()->frameGeometry());
    else
        form->resize(700, 520);
    form->SetText(text);
    return form;
}

void ViewText(QWidget* owner, const std::string& title, const std::string& text) {
    std::unique_ptr<Tviewform> form = CreateTextViewer(owner, title, text);
    RunModal(*form);
}

void ViewTextFile(QWidget* owner, const std::string& title, const std::string& path) {
    ViewText(owner, title, Loadstring(path));
}

}  // namespace quilo
