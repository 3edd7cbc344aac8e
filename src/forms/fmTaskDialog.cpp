// Task dialog form and the Qt dialog service.
#include "forms/fmTaskDialog.h"

#include <QApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "widgets/AnsiText.h"
#include "widgets/Widgets.h"
#include "widgets/WindowPlacement.h"
#include "widgets/ModalRun.h"

namespace quilo {

namespace {

// The box's text with every line break as "\n": the messages break lines
// with CR LF, LF or a lone CR, and a label shows a lone CR as a blank.
QString DialogText(const std::string& text) {
    QString t = FromAnsi(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}
// A wrapping label is as wide as its longest line needs, between the
// dialog's narrowest and widest text, so short lines never break early.
void FitWidth(QLabel* label) {
    QFontMetrics fm(label->font());
    int widest = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        widest = qMax(widest, fm.horizontalAdvance(line));
    label->setMinimumWidth(qBound(320, widest + 4, 640));
    label->setMaximumWidth(640);
}

QIcon IconFor(int icon) {
    QStyle* s = QApplication::style();
    switch (icon) {
        case IconWarning: return s->standardIcon(QStyle::SP_MessageBoxWarning);
        case IconQuestion: return s->standardIcon(QStyle::SP_MessageBoxQuestion);
        case IconError: return s->standardIcon(QStyle::SP_MessageBoxCritical);
        case IconInformation: return s->standardIcon(QStyle::SP_MessageBoxInformation);
        default: return QIcon();
    }
}

// Buttons in the order a task dialog shows them.
struct ButtonDef {
    int bit;
    int result;
    const char* caption;
};
constexpr ButtonDef kButtons[] = {{BtnYes, IdYes, "&Yes"},       {BtnNo, IdNo, "&No"},
                                  {BtnOk, IdOk, "OK"},           {BtnRetry, IdRetry, "&Retry"},
                                  {BtnCancel, IdCancel, "Cancel"}};
}  // namespace

TTaskDialogForm::TTaskDialogForm(const TaskDialogSpec& spec, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TaskDialog"));
    setWindowTitle(spec.title.empty() ? QString::fromLatin1(kApplicationTitle)
                                      : FromAnsi(spec.title));
    setModal(true);
    setSizeGripEnabled(false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("body"));
    // White, with text colours that read on it under any desktop palette.
    SetBackground(body, colors::kWhite);
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(16, 16, 16, 16);
    bodyLayout->setSpacing(12);
    QIcon icon = IconFor(spec.icon);
    if (!icon.isNull()) {
        auto* iconLabel = new QLabel(body);
        iconLabel->setObjectName(QStringLiteral("icon"));
        iconLabel->setPixmap(icon.pixmap(32, 32));
        iconLabel->setAlignment(Qt::AlignTop);
        bodyLayout->addWidget(iconLabel, 0, Qt::AlignTop);
    }
    auto* texts = new QVBoxLayout();
    texts->setSpacing(8);
    auto* instruction = new QLabel(DialogText(spec.instruction), body);
    instruction->setObjectName(QStringLiteral("instruction"));
    instruction->setWordWrap(true);
    instruction->setTextFormat(Qt::PlainText);
    instruction->setTextInteractionFlags(Qt::TextSelectableByMouse);
    instruction->setFont(PixelFont(UiFamily(), 16, false));
    instruction->setStyleSheet(QStringLiteral("color: rgb(0, 51, 153);"));
    FitWidth(instruction);
    texts->addWidget(instruction);
    if (!spec.content.empty()) {
        auto* content = new QLabel(DialogText(spec.content), body);
        content->setObjectName(QStringLiteral("content"));
        content->setWordWrap(true);
        content->setTextFormat(Qt::PlainText);
        content->setTextInteractionFlags(Qt::TextSelectableByMouse);
        content->setFont(PixelFont(UiFamily(), 12, false));
        FitWidth(content);
        texts->addWidget(content);
    }
    texts->addStretch(1);
    bodyLayout->addLayout(texts, 1);
    outer->addWidget(body, 1);

    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footer"));
    auto* footLayout = new QHBoxLayout(footer);
    footLayout->setContentsMargins(16, 10, 16, 10);
    if (!spec.checkBoxText.empty()) {
        QString text = FromAnsi(spec.checkBoxText).trimmed();
        check_ = new QCheckBox(text, footer);
        check_->setObjectName(QStringLiteral("verification"));
        footLayout->addWidget(check_);
    }
    footLayout->addStretch(1);
    int buttons = spec.buttons ? spec.buttons : BtnOk;
    QPushButton* first = nullptr;
    for (const ButtonDef& def : kButtons) {
        if (!(buttons & def.bit)) continue;
        auto* b = new QPushButton(QString::fromLatin1(def.caption), footer);
        b->setObjectName(QStringLiteral("button%1").arg(def.result));
        b->setAutoDefault(false);
        buttons_.insert(def.result, b);
        if (!first) first = b;
        int result = def.result;
        connect(b, &QPushButton::clicked, this, [this, result] {
            pressed_ = result;
            accept();
        });
        footLayout->addWidget(b);
    }
    QPushButton* def = buttons_.value(spec.defaultButton, first);
    if (def) {
        def->setDefault(true);
        def->setFocus();
    }
    outer->addWidget(footer);
}

void TTaskDialogForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Qt places a new dialog by its size before the word-wrapped texts are
    // laid out, which puts a wide box off to one side.
    const QWidget* owner = parentWidget();
    QRect area = owner ? owner->frameGeometry() : QRect();
    if (!owner && screen()) area = screen()->availableGeometry();
    if (area.isValid()) move(area.center() - rect().center());
    // An owner partly off the screen does not take the box with it.
    KeepOnScreen(this);
}

TaskDialogAnswer TTaskDialogForm::Answer() const {
    return TaskDialogAnswer{pressed_, check_ && check_->isChecked()};
}

void QtDialogService::InfoBox(const std::string& text) {
    QMessageBox box(QMessageBox::Information, QString::fromLatin1(kApplicationTitle),
                    DialogText(text), QMessageBox::Ok, FallbackOwner());
    RunModal(box);
}

TaskDialogAnswer QtDialogService::ShowTaskDialog(const TaskDialogSpec& spec) {
    QWidget* owner = QApplication::activeWindow();
    TTaskDialogForm form(spec, owner ? owner : FallbackOwner());
    RunModal(form);
    return form.Answer();
}

void QtDialogService::ProcessMessages() { QCoreApplication::processEvents(); }

}  // namespace quilo
