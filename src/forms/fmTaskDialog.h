// The task dialog of the widget set (title, instruction in large type,
// content, icon, buttons, default button, verification check box) and the
// dialog service that shows the launcher's message boxes with it.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QMap>

#include "support/MessageBoxes.h"

class QPushButton;

namespace quilo {

class TTaskDialogForm : public QDialog {
    Q_OBJECT
public:
    explicit TTaskDialogForm(const TaskDialogSpec& spec, QWidget* parent = nullptr);
    // The answer after exec(): the pressed button (Cancel when closed) and the box.
    TaskDialogAnswer Answer() const;
    QPushButton* Button(int result) const { return buttons_.value(result, nullptr); }
    QCheckBox* CheckBox() const { return check_; }

protected:
    // Centres the box, at its laid-out size, over its owner (or the screen).
    void showEvent(QShowEvent* event) override;

private:
    QMap<int, QPushButton*> buttons_;
    QCheckBox* check_ = nullptr;
    int pressed_ = IdCancel;
};

// Shows the message functions with Qt dialogs.
class QtDialogService : public DialogService {
public:
    void InfoBox(const std::string& text) override;
    TaskDialogAnswer ShowTaskDialog(const TaskDialogSpec& spec) override;
    void ProcessMessages() override;

protected:
    // The window a box is centred over when no window has the focus (as at
    // start, before the window manager has given it); none here.
    virtual QWidget* FallbackOwner() { return nullptr; }
};

}  // namespace quilo
