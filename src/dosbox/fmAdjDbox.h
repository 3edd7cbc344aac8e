// The DOSBox window-size picker: the desktop's work area as a black
// rectangle, the DOSBox window as a blue one inside it, and a scroll bar that
// picks the window's height (the width follows at 4:3).
#pragma once

#include <QDialog>
#include <memory>

#include "dosbox/DosboxWindow.h"

namespace Ui {
class TAdjForm;
}

namespace quilo {

class TAdjForm : public QDialog {
    Q_OBJECT
public:
    // Sets the picker up for the starting size and the platform's work area.
    explicit TAdjForm(const DosboxSize& size, QWidget* parent = nullptr);
    ~TAdjForm() override;

    // The size handed back: the starting size unless the user saved.
    const DosboxSize& Result() const { return result_; }
    const PickerLayout& Layout() const { return layout_; }

    // The bar moved (by the user or by the set-up): redraw the blue window.
    void sb1Change();
    // Takes the bar's position as the result and closes with OK.
    void btnSaveClick();

protected:
    // Esc closes with the result unchanged; Enter presses the focused button.
    void keyPressEvent(QKeyEvent* event) override;
    // The bar's keys move it the way a Windows scroll bar moves.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyLook();
    void Setup(const DosboxSize& size);
    void PlaceDosbox(const Rect& r);

    std::unique_ptr<Ui::TAdjForm> ui_;
    PickerLayout layout_;
    DosboxSize result_;
};

// Shows the picker modally for the size. The record then holds the result;
// true when its height differs from the height given (Cancel, Esc, the close
// box and a Save at the starting height all give false).
bool RunAdjForm(QWidget* owner, DosboxSize& size);

}  // namespace quilo
