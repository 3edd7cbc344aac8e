// The About box.
#include "forms/fmAbout.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <cstdio>

#include "config/MakerSite.h"
#include "platform/Platform.h"
#include "support/VexFiles.h"
#include "support/uLogging.h"
#include "ui_fmAbout.h"
#include "widgets/AccessibleControls.h"
#include "widgets/AnsiText.h"
#include "widgets/Pictures.h"
#include "widgets/Widgets.h"
#include "widgets/WindowPlacement.h"
#include "widgets/ModalRun.h"

namespace quilo {

namespace {
using namespace colors;
constexpr unsigned kHover = kButtonHover;
constexpr unsigned kPressed = kButtonPressed;

// The launcher's release date, shown after its version.
constexpr const char* kStarterReleaseDate = "12/18/2024";

// The close button's left edge and height: the title strip left of and
// above them drags the window.
constexpr int kCloseLeft = 661;
constexpr int kCloseHeight = 24;

}  // namespace

bool IsAboutCaptionPoint(int x, int y) { return y < kCloseHeight && x < kCloseLeft; }

TAboutForm::TAboutForm(QWidget* owner, const QPixmap& backdrop)
    : QDialog(owner), ui_(std::make_unique<Ui::TAboutForm>()) {
    FormCreate(backdrop);
    CentreOn(owner);
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::FormCreate(const QPixmap& backdrop) {
    EnsureResources();
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    ApplyLook();

    // 1. The main window's backdrop.
    ui_->pnMain->setPicture(backdrop);

    // 2.
    setFixedSize(697, 520);

    // 3. The launcher's release, centred in the program-information panel.
    char release[128];
    std::snprintf(release, sizeof release, "Release: %s - %s", ExeVersionText().c_str(),
                  kStarterReleaseDate);
    ui_->lbStarterRelease->setText(FromAnsi(release));
    ui_->lbStarterRelease->adjustSize();
    CentreLabel(ui_->lbStarterRelease);

    connect(ui_->SpeedButton1, &QToolButton::clicked, this, &TAboutForm::SpeedButton1Click);
    connect(ui_->BtnClose, &QToolButton::clicked, this, &TAboutForm::SpeedButton1Click);
    for (QLabel* link : {ui_->lbDosboxSite, ui_->lbSumatraSite})
        connect(link, &QLabel::linkActivated, this, &TAboutForm::OpenCreditLink);

    // OK is the default button: it has the focus when the box opens, so
    // Enter (and Space) press it; Tab goes on to the two web addresses and
    // the close button.
    ui_->SpeedButton1->setAccessibleName(QStringLiteral("OK"));
    ui_->BtnClose->setAccessibleName(QStringLiteral("Close"));
    setTabOrder(ui_->SpeedButton1, ui_->lbDosboxSite);
    setTabOrder(ui_->lbDosboxSite, ui_->lbSumatraSite);
    setTabOrder(ui_->lbSumatraSite, ui_->BtnClose);
    ui_->SpeedButton1->setFocus(Qt::OtherFocusReason);
    setAccessibleName(QStringLiteral("About Quillon Start Program"));
}

void TAboutForm::ApplyLook() {
    const QString family = UiFamily();
    SetBackground(this, kMaroon);
    setFont(PixelFont(family, 11, false));
    setWindowIcon(QIcon(Picture(QStringLiteral(":/images/quilo.png"))));

    ui_->Label3->setFont(PixelFont(family, 13, true));
    SetTextColor(ui_->Label3, kWhite);

    MakeFlatButton(ui_->BtnClose, PixelFont(family, 19, true), WinColor(kHover), WinColor(kPressed));
    ui_->BtnClose->raise();

    SetBackground(ui_->pnMain, kWhite);

    // Program information.
    SetBackground(ui_->Panel3, kWhite);
    ui_->Panel3->setFont(PixelFont(family, 12, false));
    ui_->lbProgramInfo->setFont(PixelFont(family, 16, true));
    SetTextColor(ui_->lbProgramInfo, kNavy);
    for (QLabel* l : {ui_->lbStarterName, ui_->lbQuiloName, ui_->lbMakerName})
        l->setFont(PixelFont(family, 13, true));
    ui_->lbMakerSite->setText(QString::fromLatin1(kMakerWebSite));

    // Credits.
    SetBackground(ui_->Panel2, kWhite);
    ui_->lbCredits->setFont(PixelFont(family, 13, true));
    for (QLabel* l : {ui_->lbDosbox, ui_->lbSumatra}) l->setFont(PixelFont(family, 13, true));
    for (QLabel* l : {ui_->lbDosboxText, ui_->lbSumatraText}) l->setFont(PixelFont(family, 13, false));
    for (QLabel* l : {ui_->lbDosboxSite, ui_->lbSumatraSite}) {
        l->setFont(PixelFont(family, 12, false));
        // Tab reaches each address (one stop: the label holds one link);
        // Enter or Space opens it (eventFilter), the focus mark shows it.
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        l->setFocusPolicy(Qt::StrongFocus);
        l->setOpenExternalLinks(false);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        // The label's reader gives a link the desktop's link colour (a
        // light blue under a dark theme): it is given one that reads on the
        // white panel.
        l->setText(l->text().replace(QStringLiteral("<a "), QStringLiteral("<a style=\"color: %1\" ")
                                                              .arg(LinkColorOn(WinColor(kWhite)).name())));
        // Announced as a link by its address.
        MarkPressable(l, QAccessible::Link, l->text().remove(QRegularExpression(QStringLiteral("<[^>]*>"))),
                      QString());
    }
    ShowFocusMarks({ui_->lbDosboxSite, ui_->lbSumatraSite});
    LayoutCredits();

    SetBackground(ui_->Panel4, kMaroon);

    // The bottom strip with its OK button.
    SetBackground(ui_->Panel1, kPanelRed);
    ui_->SpeedButton1->setFont(PixelFont(family, 16, true));
    ui_->SpeedButton1->setColors(QColor(), QColor(255, 255, 255, 60), QColor(0, 0, 0, 60),
                                 WinColor(kWhite));
}

// Each credit: its bold heading with the web address right beside it, and
// below them the paragraph, as tall as its wrapped lines need.
void TAboutForm::LayoutCredits() {
    struct Credit {
        QLabel* heading;
        QLabel* site;
        QLabel* text;
    };
    int y = ui_->lbDosbox->y();
    for (const Credit& c : {Credit{ui_->lbDosbox, ui_->lbDosboxSite, ui_->lbDosboxText},
                            Credit{ui_->lbSumatra, ui_->lbSumatraSite, ui_->lbSumatraText}}) {
        c.heading->adjustSize();
        c.heading->move(c.heading->x(), y);
        c.site->adjustSize();
        // Bottoms of the two texts line up.
        c.site->move(c.heading->x() + c.heading->width(),
                     y + c.heading->height() - c.site->height());
        y += c.heading->height() + 2;
        c.text->move(c.text->x(), y);
        c.text->resize(c.text->width(), c.text->heightForWidth(c.text->width()));
        y += c.text->height() + 14;
    }
}

void TAboutForm::CentreOn(QWidget* owner) {
    QRect area;
    if (owner)
        area = owner->window()->frameGeometry();
    else if (QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    if (area.isValid()) move(area.center() - rect().center());
    // Within the work area of its screen, the title strip visible.
    KeepOnScreen(this);
}

void TAboutForm::SpeedButton1Click() { close(); }

void TAboutForm::OpenCreditLink(const QString& url) {
    const std::string address = url.toStdString();
    if (!url.startsWith(QStringLiteral("https://"))) {
        LogStr("Refused a link in the About box: " + address);
        return;
    }
    ShellRequest r;
    r.verb = "open";
    r.file = address;
    ThePlatform().ShellExecute(r);
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    auto* link = qobject_cast<QLabel*>(watched);
    const bool credit = link && (link == ui_->lbDosboxSite || link == ui_->lbSumatraSite);
    if (credit && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!IsLinkOpenKey(*key)) return false;
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
            // The address the label links to: its one anchor's target.
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).match(link->text());
            if (m.hasMatch()) OpenCreditLink(m.captured(1));
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::keyPressEvent(QKeyEvent* event) {
    // FormKeyPress: Esc closes the box; so does Enter, for the default
    // button OK, wherever the focus is.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAboutForm::mousePressEvent(QMouseEvent* event) {
    QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton && IsAboutCaptionPoint(p.x(), p.y())) {
        // Moved by the window system where it can, as the main window.
        drag_.Begin(this, event);
        return;
    }
    QDialog::mousePressEvent(event);
}

void TAboutForm::mouseMoveEvent(QMouseEvent* event) {
    if (drag_.Follow(this, event)) return;
    QDialog::mouseMoveEvent(event);
}

void TAboutForm::mouseReleaseEvent(QMouseEvent* event) {
    drag_.End();
    QDialog::mouseReleaseEvent(event);
}

void ShowAbout(QWidget* owner, const QPixmap& backdrop) {
    TAboutForm form(owner, backdrop);
    RunModal(form);
}

}  // namespace quilo
