// The download progress window: what is downloaded, how many bytes have
// arrived out of how many, a progress bar, Pause/Resume and Cancel. The
// download runs on a worker; the window's event loop shows its position and
// answers the buttons, and the download reads Paused and Cancelled back.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

#include "support/MessageBoxes.h"

namespace Ui {
class TdlProgressForm;
}

namespace quilo {

class TdlProgressForm : public QDialog, public ProgressDialog {
    Q_OBJECT
public:
    explicit TdlProgressForm(QWidget* parent = nullptr);
    ~TdlProgressForm() override;

    void InitProgress(const std::string& title, const std::string& fileName,
                      std::uint32_t total) override;
    void SetDownloadColours() override;
    void Show() override;
    void SetPosition(std::uint32_t bytes) override;
    bool Cancelled() const override { return FCancelled; }

    void SetTotal(std::uint32_t total);
    void SetUnits(const std::string& unit);
    void SetPaused(bool paused);
    void SetCancelled(bool cancelled);
    bool Paused() const override { return FPaused; }
    std::uint32_t Step() const { return FStep; }


    // The byte count the count label shows; kept for the whole process.
    static std::uint32_t LastShown();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Esc asks to close, like the title bar's close button.
    void reject() override;

private:
    void FormCreate();
    void btnPauseClick();
    void AltPauseClick();
    void btnCancelClick();

    std::unique_ptr<Ui::TdlProgressForm> ui_;
    bool FPaused = false;
    bool FCancelled = false;
    std::uint32_t FTotal = 0;
    std::uint32_t FStep = 0;
    std::string FUnits = "bytes";
    // Which handler the Pause button's next click runs.
    bool pauseResumes_ = false;
};

}  // namespace quilo
