// The message viewer form.
#include "messages/fmViewAlert.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/Platform.h"
#include "platform/host/WindowCaption.h"
#include "support/MessageBoxes.h"
#include "support/VexFiles.h"
#include "support/uLogging.h"
#include "ui_fmViewAlert.h"
#include "widgets/AccessibleControls.h"
#include "widgets/AnsiText.h"
#include "widgets/Widgets.h"
#include "widgets/ModalRun.h"

namespace quilo {

namespace {

const QColor kCream(255, 251, 240);  // clCream
constexpr int kBorderWidth = 1;      // the form's inner border
constexpr int kBarHeight = 30;       // Panel1
constexpr int kCloseRightGap = 104;  // BtnClose's left edge from the bar's right edge
constexpr int kTextInnerBorder = 10;
constexpr int kUiPixels = 11;        // Tahoma 8 point
constexpr int kTextPixels = 15;      // font size 11 of the text area
constexpr int kNoMessagePixels = 27; // 20 point
constexpr int kEmptyLinesBeforeNoMessage = 5;

// The delete button's picture: a waste bin.
QIcon BinIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(QColor(160, 160, 160));
    p.drawRect(3, 4, 9, 10);            // the bin
    p.drawRect(2, 2, 11, 2);            // its lid
    p.drawRect(6, 0, 3, 2);             // the handle
    p.drawLine(6, 6, 6, 12);
    p.drawLine(9, 6, 9, 12);
    return QIcon(pm);
}

}  // namespace

TViewAlertForm::TViewAlertForm(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::TViewAlertForm>()) {
    ui_->setupUi(this);
    setModal(true);
    setWindowTitle(QString());
    ApplyLook();
    connect(ui_->btnPrev, &QPushButton::clicked, this, &TViewAlertForm::btnPrevClick);
    connect(ui_->BtnNext, &QPushButton::clicked, this, &TViewAlertForm::BtnNextClick);
    connect(ui_->btnDelete, &QToolButton::clicked, this, &TViewAlertForm::btnDeleteClick);
    connect(ui_->BtnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(ui_->rtfEdit, &TRichEditURL::OnURLClick, this, &TViewAlertForm::rtfEditURLClick);

    resize(626, 438);
    // Centred on the screen.
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) move(screen->availableGeometry().center() - rect().center());
}

TViewAlertForm::~TViewAlertForm() = default;

void TViewAlertForm::ApplyLook() {
    const QString family = UiFamily();
    setFont(PixelFont(family, kUiPixels, false));
    // Cream paper with black text, whatever the desktop's palette: a message
    // whose text names no colour is written for it.
    SetPaper(this, kCream, Qt::black);

    // The bottom bar keeps the system's colours, light or dark.
    FollowDesktopPalette(ui_->Panel1);
    ui_->Panel1->setFont(PixelFont(family, kUiPixels, false));

    TRichEditURL* edit = ui_->rtfEdit;
    SetPaper(edit, kCream, Qt::black);
    edit->document()->setDocumentMargin(kTextInnerBorder);
    edit->setDefaultTextFont(PixelFont(family, kTextPixels, false));

    ui_->btnDelete->setIcon(BinIcon());
    ui_->btnDelete->setIconSize(QSize(16, 16));
    ui_->btnDelete->setToolTip(QString::fromLatin1(kDeleteHintStart));
    ui_->lbHyperLink->hide();

    // What a screen reader says for the controls; the captions stay.
    MarkAccessibleDocument(edit, QStringLiteral("Message"));
    ui_->btnPrev->setAccessibleName(QStringLiteral("Previous message"));
    ui_->BtnNext->setAccessibleName(QStringLiteral("Next message"));
    ui_->btnDelete->setAccessibleName(QStringLiteral("Delete message"));
    ui_->BtnClose->setAccessibleName(QStringLiteral("Close"));
    for (QWidget* b : {static_cast<QWidget*>(ui_->btnPrev), static_cast<QWidget*>(ui_->BtnNext)})
        b->setAccessibleDescription(b->toolTip());
    // The buttons show the keyboard's focus plainly.
    ShowFocusMarks({ui_->btnPrev, ui_->BtnNext, ui_->btnDelete, ui_->BtnClose});
}

void TViewAlertForm::NameForReaders() {
    // The window is announced by its title; without one (no message
    // shown) by what it is.
    setAccessibleName(windowTitle().isEmpty() ? QStringLiteral("Past Messages") : windowTitle());
    ui_->btnDelete->setAccessibleDescription(ui_->btnDelete->toolTip());
}

void TViewAlertForm::Open(const std::string& target) {
    list_.Open(target);
    ui_->btnDelete->setEnabled(list_.Count() > 0);
    ShowMessageAt();
}

void TViewAlertForm::ShowMessageAt() {
    TRichEditURL* edit = ui_->rtfEdit;
    if (list_.HasMessage()) {
        const std::string path = list_.CurrentPath();
        const SavedMessage message = SplitSavedMessage(Loadstring(path));
        // A message cut at the reader's limit says so in its last line;
        // the log names the file.
        if (edit->LoadRichText(message.text) & kRtfTooLong) LogStr("Message too long, shown in part: " + path);
        setWindowTitle(FromAnsi(MessageWindowTitle(path, list_.CurrentEntry()->day, message.title)));
        ui_->btnDelete->setToolTip(FromAnsi(DeleteHint(path)));
    } else {
        ShowNoMessages();
    }
    ui_->btnPrev->setEnabled(list_.CanPrev());
    ui_->BtnNext->setEnabled(list_.CanNext());
    NameForReaders();
}

// Five empty lines, then "No Saved Messages Found." centred in large red
// bold letters.
void TViewAlertForm::ShowNoMessages() {
    // Nothing more of a message still being added comes after this.
    ui_->rtfEdit->StopLoading();
    QTextDocument* d = ui_->rtfEdit->document();
    d->clear();
    d->setDocumentMargin(kTextInnerBorder);
    QTextCharFormat f;
    f.setFontFamilies(QStringList{UiFamily()});
    f.setProperty(QTextFormat::FontPixelSize, kNoMessagePixels);
    f.setFontWeight(QFont::Bold);
    f.setForeground(QColor(255, 0, 0));
    QTextCursor c(d);
    c.setBlockCharFormat(f);
    for (int i = 1; i < kEmptyLinesBeforeNoMessage; ++i) c.insertBlock(QTextBlockFormat(), f);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centred, f);
    c.insertText(QString::fromLatin1(kNoMessagesText), f);
}

void TViewAlertForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (windowTitle().isEmpty()) ShowEmptyCaption(windowHandle());
}

void TViewAlertForm::BtnNextClick() {
    list_.Next();
    ShowMessageAt();
}

void TViewAlertForm::btnPrevClick() {
    list_.Prev();
    ShowMessageAt();
}

void TViewAlertForm::btnDeleteClick() {
    if (!list_.HasMessage()) return;
    const std::string path = list_.CurrentPath();
    if (!ThePlatform().MoveToTrash(path)) {
        ShowTitled("Delete Message",
                   "The message file " + path +
                       " could not be moved to the trash, so it was not deleted.");
        return;
    }
    list_.RemoveCurrent();
    ShowMessageAt();
    if (list_.Count() == 0) ui_->btnDelete->setEnabled(false);
}

void TViewAlertForm::rtfEditURLClick(const QString& url) {
    QLabel* label = ui_->lbHyperLink;
    label->setText(QString::fromLatin1(kOpeningPage) + url);
    label->adjustSize();
    CentreLabel(label);
    label->show();
    // Paint the label now: opening the page may take the system a moment.
    label->repaint();
    const std::string address = url.toStdString();
    const std::string target = LinkToOpen(address);
    if (target.empty()) {
        LogStr("Refused a link from a message: " + address);
    } else {
        ShellRequest r;
        r.verb = "";
        r.file = target;
        r.params = "";
        r.dir = "";
        r.show = 0;
        ThePlatform().ShellExecute(r);
    }
    label->hide();
}

void TViewAlertForm::FormResize() {
    const int w = width() - 2 * kBorderWidth;
    const int h = height() - 2 * kBorderWidth;
    ui_->Panel1->setGeometry(kBorderWidth, kBorderWidth + h - kBarHeight, w, kBarHeight);
    ui_->Panel2->setGeometry(kBorderWidth, kBorderWidth, w, h - kBarHeight);
    ui_->rtfEdit->setGeometry(ui_->Panel2->rect());
    ui_->BtnClose->move(ui_->Panel1->width() - kCloseRightGap, ui_->BtnClose->y());
}

void TViewAlertForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void TViewAlertForm::closeEvent(QCloseEvent* event) {
    // FormClose: the list is released.
    list_ = MessageList{};
    QDialog::closeEvent(event);
}

void ViewMessages(QWidget* owner, const std::string& target) {
    TViewAlertForm form(owner);
    form.Open(target);
    RunModal(form);
}

}  // namespace quilo
