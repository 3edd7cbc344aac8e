// The message viewer: a modal window that shows the saved messages (".rtf"
// files) of a folder one at a time, newest first, steps to older and newer
// ones, moves the one shown to the trash, and opens web and mail links in
// them. The list and its rules are MessageList's; the window draws them.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "messages/MessageList.h"

namespace Ui {
class TViewAlertForm;
}

namespace quilo {

class TViewAlertForm : public QDialog {
    Q_OBJECT
public:
    explicit TViewAlertForm(QWidget* owner = nullptr);
    ~TViewAlertForm() override;

    const MessageList& Messages() const { return list_; }

    // Lists the target's folder and shows its first message (see ViewMessages).
    void Open(const std::string& target);
    // Shows the list's current message, or the no-message text, and sets
    // the arrows.
    void ShowMessageAt();

    void BtnNextClick();
    void btnPrevClick();
    // Moves the shown message to the trash and shows the next newer one; a
    // message that cannot be moved is kept, list entry and all, and the
    // user is told.
    void btnDeleteClick();
    // A link in the message was clicked: web and mail links are opened with
    // the system's handler while the bottom bar says so; others are refused.
    void rtfEditURLClick(const QString& url);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Opened without a message, the window's caption stays empty under a
    // window manager too.
    void showEvent(QShowEvent* event) override;

private:
    void ApplyLook();
    void FormResize();
    void ShowNoMessages();
    // The window's accessible name and the delete button's description, after
    // the message shown changed.
    void NameForReaders();

    std::unique_ptr<Ui::TViewAlertForm> ui_;
    MessageList list_;
};

// Shows the saved messages modally over the owner. The target is empty (the
// current working directory), a folder path ending in the separator, or a
// path containing ".rtf", whose message is shown first.
void ViewMessages(QWidget* owner, const std::string& target);

}  // namespace quilo
