// The DOSBox window-size picker.
#include "dosbox/fmAdjDbox.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include "platform/Platform.h"
#include "ui_fmAdjDbox.h"
#include "widgets/AnsiText.h"
#include "widgets/Widgets.h"
#include "widgets/WindowPlacement.h"
#include "widgets/ModalRun.h"

namespace quilo {
namespace {
// Colours, as Windows colour values.
using namespace colors;
constexpr unsigned kDialogRed = kPanelRed;
constexpr unsigned kBlack = 0x000000;
constexpr unsigned kTeal = 0x808000;
constexpr unsigned kYellow = 0x00FFFF;
constexpr int kClientHeight = 360;

}  // namespace

TAdjForm::TAdjForm(const DosboxSize& size, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TAdjForm>()), result_(size) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    ApplyLook();
    connect(ui_->sb1, &QScrollBar::valueChanged, this, [this] { sb1Change(); });
    connect(ui_->btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(ui_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ui_->sb1->installEventFilter(this);
    // The bar and the buttons show the keyboard's focus plainly.
    ShowFocusMarks({ui_->sb1, ui_->btnSave, ui_->BtnCancel});
    // What a screen reader says for the bar, which the dialog opens on.
    ui_->sb1->setAccessibleName(QStringLiteral("DOSBox window height"));
    ui_->sb1->setAccessibleDescription(QStringLiteral("Drag to Resize"));
    Setup(size);
    ui_->sb1->setFocus();
}

TAdjForm::~TAdjForm() = default;

void TAdjForm::ApplyLook() {
    const QString family = UiFamily();
    SetBackground(this, kDialogRed, true);
    setFont(PixelFont(family, 16, true));

    ui_->Label2->setFont(PixelFont(family, 11, true));
    SetTextColor(ui_->Label2, kWhite);
    ui_->Label1->setFont(PixelFont(family, 16, true));
    SetTextColor(ui_->Label1, kWhite);
    ui_->Label3->setFont(PixelFont(family, 11, false));
    SetTextColor(ui_->Label3, kYellow);
    // Captions size themselves to their text.
    for (QLabel* l : {ui_->Label1, ui_->Label2, ui_->Label3}) l->adjustSize();

    SetBackground(ui_->pnScreen, kBlack, true);
    SetBackground(ui_->pnDosbox, kBlue, true);
    SetBackground(ui_->pnHeader, kTeal, true);
    for (QFrame* f : {ui_->pnScreen, ui_->pnDosbox, ui_->pnHeader}) f->setFrameShape(QFrame::NoFrame);
}

void TAdjForm::Setup(const DosboxSize& size) {
    // The work area of the screen the launcher is on, in that screen's
    // device pixels: DOSBox sizes its window in them.
    const Rect area = ThePlatform().DesktopWorkArea();
    const QScreen* on = LauncherScreen(parentWidget());
    const DosboxSize device = DeviceWorkArea(area.width, area.height, on ? on->devicePixelRatio() : 1.0);
    layout_ = ComputePickerLayout(device.width, device.height, size, ui_->Label1->width());
    result_ = layout_.result;
    // The work area the picker measures against, as DOSBox counts it.
    ui_->Label2->setText(FromAnsi(FormatWxH({device.width, layout_.workHeight})));
    ui_->Label2->adjustSize();

    QFrame* screen = ui_->pnScreen;
    screen->setGeometry(layout_.screenLeft, screen->y(), layout_.screenWidth, screen->height());
    setFixedSize(layout_.clientWidth, kClientHeight);
    ui_->Label1->move(layout_.label1Left, ui_->Label1->y());
    ui_->BtnCancel->move(layout_.cancelLeft, ui_->BtnCancel->y());
    ui_->btnSave->move(layout_.saveLeft, ui_->btnSave->y());
    PlaceDosbox(layout_.dosbox);
    ui_->Label3->move(layout_.label3Left, layout_.label3Top);

    // In this order: a maximum below the current position moves the bar,
    // and each move redraws; setting the position it already has redraws
    // nothing, so Label3 then keeps its design caption.
    QScrollBar* bar = ui_->sb1;
    bar->setMaximum(layout_.barMax);
    // The bar keeps its design offset from pnScreen's left edge.
    bar->setGeometry(bar->x() + layout_.screenLeft - kScreenLeft, bar->y(), layout_.barWidth, bar->height());
    bar->setMinimum(layout_.barMin);
    bar->setValue(layout_.barPosition);

    // Centred in the work area of the launcher's screen.
    PlaceCentredOnScreen(this, parentWidget());
}

void TAdjForm::PlaceDosbox(const Rect& r) {
    ui_->pnDosbox->setGeometry(r.left, r.top, r.width, r.height);
    ui_->pnHeader->setGeometry(0, 0, r.width, kHeaderHeight);
}

void TAdjForm::sb1Change() {
    const DosboxView view = ComputeBarView(ui_->sb1->value(), ui_->sb1->maximum(),
                                           ui_->pnScreen->width(), ui_->pnScreen->height());
    PlaceDosbox(view.dosbox);
    ui_->Label3->setText(FromAnsi(view.caption));
    ui_->Label3->adjustSize();
}

void TAdjForm::btnSaveClick() {
    result_ = SavedSize(ui_->sb1->value());
    accept();
}

void TAdjForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
            return;
        }
        event->ignore();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TAdjForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ui_->sb1 || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // Qt's scroll bars step backwards on Left and forwards on Page Up;
    // Windows scroll bars, which the users of DOSBox know, do the opposite.
    QAbstractSlider::SliderAction action;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: action = QAbstractSlider::SliderSingleStepSub; break;
    case Qt::Key_Right:
    case Qt::Key_Down: action = QAbstractSlider::SliderSingleStepAdd; break;
    case Qt::Key_PageUp: action = QAbstractSlider::SliderPageStepSub; break;
    case Qt::Key_PageDown: action = QAbstractSlider::SliderPageStepAdd; break;
    case Qt::Key_Home: action = QAbstractSlider::SliderToMinimum; break;
    case Qt::Key_End: action = QAbstractSlider::SliderToMaximum; break;
    default: return false;
    }
    ui_->sb1->triggerAction(action);
    return true;
}

bool RunAdjForm(QWidget* owner, DosboxSize& size) {
    const int givenHeight = size.height;
    TAdjForm form(size, owner);
    RunModal(form);
    size = form.Result();
    return size.height != givenHeight;
}

}  // namespace quilo
