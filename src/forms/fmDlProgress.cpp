// The download progress window.
#include "forms/fmDlProgress.h"

#include <QApplication>
#include <QCloseEvent>

#include "support/VexUtils.h"
#include "ui_fmDlProgress.h"
#include "widgets/AnsiText.h"
#include "widgets/WindowPlacement.h"
#include "widgets/Widgets.h"

namespace quilo {

namespace {
// The last byte count written to the count label; shared by every progress window and never reset,
// so SetPosition measures each step from the count last shown by whichever window set it.
std::uint32_t g_lastShown = 0;
const QColor kRed(255, 0, 0);
const QColor kMaroon(128, 0, 0);
const QColor kBlack(0, 0, 0);
const QColor kOrange(233, 140, 1);

// A byte count as label text, formatted by Format's "n" conversion with no decimals.
QString Grouped(std::uint32_t n) { return FromAnsi(Format("%.0n", {double(n)})); }
}  // namespace

std::uint32_t TdlProgressForm::LastShown() { return g_lastShown; }

// The window is modeless: the download keeps running while it shows, and the download's owner
// decides when it goes away.
TdlProgressForm::TdlProgressForm(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TdlProgressForm>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(451, 174);
    setModal(false);
    const QString family = UiFamily();
    setFont(PixelFont(family, 11, false));
    SetBackground(this, colors::kMaroon);

    ui_->MainPanel->setColors(kRed, kMaroon);
    ui_->AdvPanel2->setColors(kRed, kMaroon);
    for (QWidget* w : {static_cast<QWidget*>(ui_->MainPanel), static_cast<QWidget*>(ui_->AdvPanel2)}) {
        w->setFont(PixelFont(family, 13, true));
        SetTextColor(w, colors::kWhite);
    }
    ui_->lbState->setFont(PixelFont(family, 13, true));
    ui_->lbCommonName->setFont(PixelFont(family, 15, true));
    for (QLabel* l : {ui_->lbState, ui_->lbCommonName, ui_->lbFileName, ui_->lbPercentDone, ui_->lbTotal})
        SetTextColor(l, colors::kWhite);
    for (GradientButton* b : {ui_->btnPause, ui_->btnCancel}) {
        b->setShades(kRed, kBlack, kRed, kOrange, kOrange, kRed);
        b->setFont(PixelFont(family, 13, true));
    }
    // What a screen reader says: the bar by what it counts, Cancel by what
    // it cancels (its hint names a filter), Pause by what it does now.
    ui_->pbar->setAccessibleName(QStringLiteral("Download progress"));
    ui_->btnCancel->setAccessibleDescription(QStringLiteral("Cancel the download"));
    // One button, two handlers: pauseResumes_ picks Resume after a Pause and Pause after a Resume,
    // and the click that runs each handler flips the flag for the next click.
    connect(ui_->btnPause, &QToolButton::clicked, this, [this] {
        if (pauseResumes_)
            AltPauseClick();
        else
            btnPauseClick();
    });
    connect(ui_->btnCancel, &QToolButton::clicked, this, &TdlProgressForm::btnCancelClick);
    // Centred in the work area of the launcher's screen.
    PlaceCentredOnScreen(this, parent);
    // Runs last because SetPaused writes the Pause button's caption and description, which exist
    // only after setupUi.
    FormCreate();
}

TdlProgressForm::~TdlProgressForm() = default;

void TdlProgressForm::FormCreate() {
    SetPaused(false);
    SetCancelled(false);
}

// Lays out the labels for a new download and resets the bar to zero before any SetPosition call
// from the download.
void TdlProgressForm::InitProgress(const std::string& title, const std::string& fileName,
                                   std::uint32_t total) {
    ui_->lbFileName->setText(FromAnsi(fileName));
    ui_->lbFileName->adjustSize();
    QLabel* name = ui_->lbCommonName;
    name->setText(FromAnsi(title));
    name->adjustSize();
    // Centres the title across its parent's width, keeping its own top.
    name->move((name->parentWidget()->width() - name->width()) / 2, name->y());
    SetTotal(total);
    SetPosition(0);
    // Set before the total's label is built, so that label ends in "bytes".
    SetUnits("bytes");
    QLabel* of = ui_->lbTotal;
    of->setText(QStringLiteral("of ") + Grouped(total) + QLatin1Char(' ') + FromAnsi(FUnits));
    of->adjustSize();
    // The total's label sits 10 px in from the panel's right edge; the count label takes the same
    // size with its right edge 10 px left of it, e.g. a 120 px total label at x 270 puts the count
    // at x 140.
    of->move(ui_->MainPanel->width() - of->width() - 10, of->y());
    QLabel* count = ui_->lbPercentDone;
    count->setGeometry(of->x() - of->width() - 10, count->y(), of->width(), of->height());
    // About one label refresh per 2 %: a total of 1,000,000 gives steps of 20,000; a total under
    // 50 gives 0, so every position is shown.
    FStep = total / 50;
}

void TdlProgressForm::SetTotal(std::uint32_t total) {
    FTotal = total;
    ui_->pbar->setRange(0, total);
    ui_->pbar->repaint();
}

void TdlProgressForm::SetUnits(const std::string& unit) { FUnits = unit; }

void TdlProgressForm::SetPosition(std::uint32_t bytes) {
    ui_->pbar->setValue(bytes);
    // The bar follows every position; the count label changes only at 0, at the total, or once the
    // count is at least FStep past the count last shown.
    if (bytes == 0 || bytes == FTotal || bytes - g_lastShown >= FStep) {
        ui_->lbPercentDone->setText(Grouped(bytes));
        g_lastShown = bytes;
    }
}

void TdlProgressForm::SetPaused(bool paused) {
    FPaused = paused;
    ui_->btnPause->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    ui_->btnPause->setAccessibleDescription(paused ? QStringLiteral("Resume the download")
                                                   : QStringLiteral("Pause the download"));
}

// Cancelling also lifts a pause, so Paused reads false and the button reads Pause again.
void TdlProgressForm::SetCancelled(bool cancelled) {
    SetPaused(false);
    FCancelled = cancelled;
}

void TdlProgressForm::SetDownloadColours() {
    ui_->MainPanel->setColors(WinColor(655781), WinColor(128));
    for (QWidget* w : {static_cast<QWidget*>(ui_->MainPanel), static_cast<QWidget*>(ui_->lbState),
                       static_cast<QWidget*>(ui_->lbCommonName), static_cast<QWidget*>(ui_->lbFileName),
                       static_cast<QWidget*>(ui_->lbPercentDone)}) {
        SetTextColor(w, colors::kWhite);
        // Without a filled background the labels show the recoloured panel behind them.
        w->setAutoFillBackground(false);
    }
}

// Returns at once, since the window is not modal.
void TdlProgressForm::Show() { show(); }

void TdlProgressForm::btnPauseClick() {
    // The next click on the same button resumes.
    pauseResumes_ = true;
    // The download reads the hold at its next piece and reads nothing more
    // from the connection until Resume or Cancel.
    SetPaused(true);
}

void TdlProgressForm::AltPauseClick() {
    SetPaused(false);
    pauseResumes_ = false;
}

void TdlProgressForm::btnCancelClick() { SetCancelled(true); }

void TdlProgressForm::closeEvent(QCloseEvent* event) {
    // The first request stops the download instead of closing the window;
    // its owner removes the window once the download has returned.
    const bool allowed = FCancelled;
    // Any close request cancels; only one made after cancelling is accepted.
    SetCancelled(true);
    if (allowed)
        event->accept();
    else
        event->ignore();
}

// Esc follows the same rule as the close button: the first press cancels, and a press after
// cancelling closes the window.
void TdlProgressForm::reject() {
    if (FCancelled) {
        QDialog::reject();
        return;
    }
    SetCancelled(true);
}

}  // namespace quilo
