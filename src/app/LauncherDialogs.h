// The launcher's dialog service: the task dialogs of the widget set, the
// download progress window, the message viewer and the text viewer, each
// over the main window where it has an owner.
#pragma once

#include "forms/fmTaskDialog.h"

namespace quilo {

class LauncherDialogs : public QtDialogService {
public:
    std::unique_ptr<ProgressDialog> CreateProgressDialog() override;
    void ViewMessages(const std::string& target) override;
    void ViewTextFile(const std::string& title, const std::string& path) override;

protected:
    // The main window, so the start-up offers appear over it.
    QWidget* FallbackOwner() override;
};

}  // namespace quilo
