// The launcher's dialog service.
#include "app/LauncherDialogs.h"

#include "app/fmMain.h"
#include "messages/fmViewAlert.h"
#include "forms/fmDlProgress.h"
#include "forms/viewmemo.h"

namespace quilo {

std::unique_ptr<ProgressDialog> LauncherDialogs::CreateProgressDialog() {
    // No owner: the main window stays usable beside it.
    return std::make_unique<TdlProgressForm>(nullptr);
}

void LauncherDialogs::ViewMessages(const std::string& target) { quilo::ViewMessages(MainForm, target); }

QWidget* LauncherDialogs::FallbackOwner() { return MainForm && MainForm->isVisible() ? MainForm : nullptr; }

void LauncherDialogs::ViewTextFile(const std::string& title, const std::string& path) {
    quilo::ViewTextFile(MainForm, title, path);
}

}  // namespace quilo
