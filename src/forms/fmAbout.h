// The About box: the launcher's release, the DOS product's release and the
// credits for DOSBox and SumatraPDF, in a borderless window of the main
// window's size and style.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <memory>

#include "widgets/WindowPlacement.h"

namespace Ui {
class TAboutForm;
}

namespace quilo {

// Whether a point of the About box's own area (window coordinates) drags the
// window: the title strip above the close button's bottom (24) and left of
// the close button (661).
bool IsAboutCaptionPoint(int x, int y);

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    // Builds the form (FormCreate) showing backdrop, centred on owner; it is
    // shown with exec() by ShowAbout, or with show() by tests.
    TAboutForm(QWidget* owner, const QPixmap& backdrop);
    ~TAboutForm() override;


    void SpeedButton1Click();
    // Opens a credit's web address; only https addresses are opened.
    void OpenCreditLink(const QString& url);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Enter or Space on a credit's web address opens it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void FormCreate(const QPixmap& backdrop);
    void ApplyLook();
    void LayoutCredits();
    void CentreOn(QWidget* owner);

    std::unique_ptr<Ui::TAboutForm> ui_;
    TitleStripDrag drag_;
};

// Creates the About box, shows it modally over owner and frees it.
void ShowAbout(QWidget* owner, const QPixmap& backdrop);

}  // namespace quilo
